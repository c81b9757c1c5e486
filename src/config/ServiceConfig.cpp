/*
 * Answers each service address, account, timeout and option from the configuration store, falling
 * back to a default built into each getter. The helpers read the key anew on every call: text
 * treats an empty value as absent, while number and flag also reject values they cannot read, log
 * a warning and return the default. Some getters add a rule: recordShareUrl escapes the code,
 * updatePackage accepts only a short word, downloadFolder falls back to the system download
 * folder, and sslConfiguration builds a fresh TLS setup on each call.
 */
#include "config/ServiceConfig.h"

#include "config/Configurations.h"
#include "log/Logger.h"

#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QUrl>

// Keys are paths of the form "/Group/Name", passed as Latin-1 to Configurations::text.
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
const char* const ServiceConfig::UpdateOsKey = "/Update/OS";
const char* const ServiceConfig::UpdatePackageKey = "/Update/Package";
const char* const ServiceConfig::AsrUrlKey = "/Asr/Url";
const char* const ServiceConfig::AsrAppIdKey = "/Asr/AppId";
const char* const ServiceConfig::AsrApiKeyKey = "/Asr/ApiKey";
const char* const ServiceConfig::TranslateUrlKey = "/Translate/Url";
const char* const ServiceConfig::TranslateAppIdKey = "/Translate/AppId";
const char* const ServiceConfig::TranslateApiKeyKey = "/Translate/ApiKey";
const char* const ServiceConfig::TranslateApiSecretKey = "/Translate/ApiSecret";

namespace {
QString stored(const char* key)
{
    return Configurations::text(QLatin1String(key));
}

// An empty value counts as absent.
QString text(const char* key, const char* defaultValue)
{
    const QString value = stored(key);
    return value.isEmpty() ? QString::fromUtf8(defaultValue) : value;
}

// The value must parse as an int and be at least minimum: with minimum 1, "0", "-5" or "15s" each
// give a warning and defaultValue, while "20000" gives 20000.
int number(const char* key, int defaultValue, int minimum)
{
    const QString value = stored(key);
    if (value.isEmpty())
        return defaultValue;
    bool ok = false;
    const int v = value.toInt(&ok);
    if (ok && v >= minimum)
        return v;
    LOG_WARN() << "Configuration" << key << "is no number of at least" << minimum << ":" << qUtf8Printable(value)
               << ", using" << defaultValue;
    return defaultValue;
}

bool flag(const char* key, bool defaultValue)
{
    // Lower-cased first, so "TRUE", "Yes" and "On" are accepted; anything outside the eight words,
    // such as "2", warns and gives defaultValue.
    const QString value = stored(key).toLower();
    if (value.isEmpty())
        return defaultValue;
    if (value == QLatin1String("true") || value == QLatin1String("1") || value == QLatin1String("yes")
        || value == QLatin1String("on"))
        return true;
    if (value == QLatin1String("false") || value == QLatin1String("0") || value == QLatin1String("no")
        || value == QLatin1String("off"))
        return false;
    LOG_WARN() << "Configuration" << key << "is neither true nor false:" << qUtf8Printable(value) << ", using"
               << (defaultValue ? "true" : "false");
    return defaultValue;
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
    // The code is percent-encoded before it replaces %1, so a code "a b/c" goes in as "a%20b%2Fc"
    // and cannot add path or query parts.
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
    return flag(OssPathStyleKey, false);
}

int ServiceConfig::ossTimeoutMs()
{
    // With minimum 1, a zero or negative timeout is replaced by the default.
    return number(OssTimeoutKey, 15000, 1);
}

int ServiceConfig::httpTimeoutMs()
{
    return number(HttpTimeoutKey, 30000, 1);
}

QSslConfiguration ServiceConfig::sslConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Peer verification is set explicitly, so a server whose certificate chains to none of the
    // known CAs fails the handshake.
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = extraCaFile();
    if (!caFile.isEmpty()) {
        // When the file yields no certificate, the warning is logged and the configuration keeps
        // only the default CA list.
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(caFile, QSsl::Pem);
        if (certificates.isEmpty()) {
            LOG_WARN() << "No CA certificate could be read from" << qUtf8Printable(caFile);
        } else {
            config.addCaCertificates(certificates);
        }
    }
    return config;
}

QString ServiceConfig::extraCaFile()
{
    return text(ExtraCaFileKey, "");
}

QString ServiceConfig::downloadFolder()
{
    // Read without text(): the fallback is the system's download location rather than a fixed
    // string, and that location can itself be empty when the system has none.
    const QString configured = stored(DownloadFolderKey);
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString ServiceConfig::updateOs()
{
    return text(UpdateOsKey, "Linux");
}

QString ServiceConfig::updatePackage()
{
    // It becomes part of a file name: nothing but a short plain word.
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{1,16}")));
    // The pattern is anchored, so the whole value must be 1 to 16 letters or digits: "rpm" passes,
    // "tar.gz" or "../x" give "deb". An empty setting has already become "deb" in text().
    const QString value = text(UpdatePackageKey, "deb");
    if (plain.match(value).hasMatch())
        return value;
    LOG_WARN() << "Configuration" << UpdatePackageKey << "is no plain package kind:" << qUtf8Printable(value)
               << ", using deb";
    return QStringLiteral("deb");
}

QString ServiceConfig::asrUrl()
{
    return text(AsrUrlKey, "wss://wsapi.xfyun.cn/v1/aiui");
}

QString ServiceConfig::asrAppId()
{
    return text(AsrAppIdKey, "c10d51b0");
}

QString ServiceConfig::asrApiKey()
{
    return text(AsrApiKeyKey, "5efdf4b4b185a95c1013f7f9fe1cae9c");
}

QString ServiceConfig::translateUrl()
{
    return text(TranslateUrlKey, "https://itrans.xf-yun.com/v1/its");
}

QString ServiceConfig::translateAppId()
{
    return text(TranslateAppIdKey, "c10d51b1");
}

QString ServiceConfig::translateApiKey()
{
    return text(TranslateApiKeyKey, "c1a0ac97390d8b900a4132f1262a4f67");
}

QString ServiceConfig::translateApiSecret()
{
    return text(TranslateApiSecretKey, "5e8e3452e836ab633eb60dff55b15f91");
}
