#pragma once

#include <QSslConfiguration>
#include <QString>

// Addresses and credentials of the remote services, read from volto.ini with
// compiled-in defaults. This class is the only reader of these keys. Every
// value is read when asked for, so a changed configuration takes effect with
// the next request. A value that is empty (or only blanks) counts as absent;
// a number or flag that cannot be read gives the default as well.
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
    static const char* const UpdateOsKey;
    static const char* const UpdatePackageKey;
    static const char* const AsrUrlKey;
    static const char* const AsrAppIdKey;
    static const char* const AsrApiKeyKey;
    static const char* const TranslateUrlKey;
    static const char* const TranslateAppIdKey;
    static const char* const TranslateApiKeyKey;
    static const char* const TranslateApiSecretKey;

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

    // The file named by ExtraCaFileKey, or an empty string.
    static QString extraCaFile();

    // Where installers are saved: the configured folder, else the user's
    // download folder.
    static QString downloadFolder();
    // The platform the update service is asked about ("Linux"), and the kind
    // of package wanted for it ("deb", also the downloaded file's suffix; a
    // value that is not a plain word of letters and digits gives "deb").
    static QString updateOs();
    static QString updatePackage();

    // Speech recognition: the websocket URL (ws:// or wss://) and the account.
    static QString asrUrl();
    static QString asrAppId();
    static QString asrApiKey();

    // Machine translation: the service URL and the account.
    static QString translateUrl();
    static QString translateAppId();
    static QString translateApiKey();
    static QString translateApiSecret();
};
