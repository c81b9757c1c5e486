#include "config/ServiceConfig.h"

#include "config/Configurations.h"
#include "log/Logger.h"

#include <QFile>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QUrl>

const char* const ServiceConfig::ServiceBaseUrlKey = "/Cloud/ServiceBaseUrl";
const char* const ServiceConfig::UpdateUrlKey = "/Cloud/UpdateUrl";
const char* const ServiceConfig::RecordShareUrlKey = "/Cloud/RecordShareUrl";
const char* const ServiceConfig::UserAgreementUrlKey = "/Cloud/UserAgreementUrl";
const char* const ServiceConfig::PrivacyPolicyUrlKey = "/Cloud/PrivacyPolicyUrl";
const char* const ServiceConfig::OssEndpointKey = "/Oss/Endpoint";
const char* const ServiceConfig::OssBucketKey = "/Oss/Bucket";
const char* const ServiceConfig::OssAccessKeyIdKey = "/Oss/AccessKeyId";
const char* const ServiceConfig::OssAccessKeySecretKey = "/Oss/AccessKeySecret";
const char* const ServiceConfig::OssPathStyleKey = "/Oss/PathStyle";
const char* const ServiceConfig::OssTimeoutKey = "/Oss/TimeoutMs";
const char* const ServiceConfig::HttpTimeoutKey = "/Network/TimeoutMs";
const char* const ServiceConfig::ExtraCaFileKey = "/Network/ExtraCaFile";
const char* const ServiceConfig::DownloadFolderKey = "/Update/DownloadFolder";

namespace {
// An empty value counts as absent.
QString text(const char* key, const char* defaultValue)
{
    const QString value = Configurations::value(QLatin1String(key)).toString().trimmed();
    return value.isEmpty() ? QString::fromUtf8(defaultValue) : value;
}

int number(const char* key, int defaultValue, int minimum)
{
    bool ok = false;
    const int v = Configurations::value(QLatin1String(key), defaultValue).toInt(&ok);
    return ok && v >= minimum ? v : defaultValue;
}
} // namespace

QString ServiceConfig::serviceBaseUrl()
{
    return text(ServiceBaseUrlKey, "https://cloud.pelmardesk.com/api/");
}

QString ServiceConfig::updateUrl()
{
    return text(UpdateUrlKey, "https://update.pelmardesk.com/getUpdateInfo");
}

QString ServiceConfig::recordShareUrlTemplate()
{
    return text(RecordShareUrlKey, "https://cloud.pelmardesk.com/record-share/index.html?code=%1");
}

QString ServiceConfig::recordShareUrl(const QString& code)
{
    return recordShareUrlTemplate().arg(QString::fromLatin1(QUrl::toPercentEncoding(code)));
}

QString ServiceConfig::userAgreementUrl()
{
    return text(UserAgreementUrlKey, "https://cloud.pelmardesk.com/user-policy.html");
}

QString ServiceConfig::privacyPolicyUrl()
{
    return text(PrivacyPolicyUrlKey, "https://cloud.pelmardesk.com/privacy-agreement.html");
}

QString ServiceConfig::ossEndpoint()
{
    return text(OssEndpointKey, "https://oss-cn-hangzhou.aliyuncs.com");
}

QString ServiceConfig::ossBucket()
{
    return text(OssBucketKey, "pelmardesk-win");
}

QString ServiceConfig::ossAccessKeyId()
{
    return text(OssAccessKeyIdKey, "LTAI5tSimPelmarDeskTest1");
}

QString ServiceConfig::ossAccessKeySecret()
{
    return text(OssAccessKeySecretKey, "SimulatorTestSecretPelmarDesk0");
}

bool ServiceConfig::ossPathStyle()
{
    return Configurations::value(QLatin1String(OssPathStyleKey), false).toBool();
}

int ServiceConfig::ossTimeoutMs()
{
    return number(OssTimeoutKey, 15000, 1);
}

int ServiceConfig::httpTimeoutMs()
{
    return number(HttpTimeoutKey, 30000, 1);
}

QSslConfiguration ServiceConfig::sslConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = Configurations::value(QLatin1String(ExtraCaFileKey), QString()).toString();
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(caFile, QSsl::Pem);
        if (certificates.isEmpty()) {
            LOG_WARN() << "No CA certificate could be read from" << qUtf8Printable(caFile);
        } else {
            config.addCaCertificates(certificates);
        }
    }
    return config;
}

QString ServiceConfig::downloadFolder()
{
    const QString configured = Configurations::value(QLatin1String(DownloadFolderKey), QString()).toString();
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}
