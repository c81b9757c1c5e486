#pragma once

#include <QSslConfiguration>
#include <QString>

// Addresses and credentials of the remote services, read from volto.ini with
// compiled-in defaults. Every value is read when asked for, so a changed
// configuration takes effect with the next request.
class ServiceConfig
{
public:
    // Keys of volto.ini.
    static const char* const ServiceBaseUrlKey;
    static const char* const UpdateUrlKey;
    static const char* const RecordShareUrlKey;
    static const char* const UserAgreementUrlKey;
    static const char* const PrivacyPolicyUrlKey;
    static const char* const OssEndpointKey;
    static const char* const OssBucketKey;
    static const char* const OssAccessKeyIdKey;
    static const char* const OssAccessKeySecretKey;
    static const char* const OssPathStyleKey;
    static const char* const OssTimeoutKey;
    static const char* const HttpTimeoutKey;
    static const char* const ExtraCaFileKey;
    static const char* const DownloadFolderKey;

    // Base of the account and record service, ending in "/api/".
    static QString serviceBaseUrl();
    // Update information, path "/getUpdateInfo".
    static QString updateUrl();
    // Record-share page with "%1" where the share code goes.
    static QString recordShareUrlTemplate();
    static QString recordShareUrl(const QString& code);
    static QString userAgreementUrl();
    static QString privacyPolicyUrl();

    // Object storage: endpoint with its scheme ("https://oss-cn-hangzhou.aliyuncs.com").
    static QString ossEndpoint();
    static QString ossBucket();
    static QString ossAccessKeyId();
    static QString ossAccessKeySecret();
    // true: http://host/<bucket>/<key>; false: http://<bucket>.host/<key>.
    static bool ossPathStyle();
    static int ossTimeoutMs();

    // Time without any transfer after which a request is given up.
    static int httpTimeoutMs();

    // The system's CA certificates plus those of the file named by
    // ExtraCaFileKey (PEM), with peer verification on.
    static QSslConfiguration sslConfiguration();

    // Where installers are saved: the configured folder, else the user's
    // download folder.
    static QString downloadFolder();
};
