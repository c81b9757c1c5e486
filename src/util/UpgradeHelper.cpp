#include "util/UpgradeHelper.h"

#include "config/Configurations.h"
#include "config/ServiceConfig.h"
#include "log/Logger.h"
#include "orm/http/HttpHelper.h"
#include "util/JsonHelper.h"
#include "util/Toast.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace {
constexpr int UpdateOfferCode = 101;

QString applicationVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(PELMAR_VERSION) : version;
}
} // namespace

bool UpgradeHelper::isAcceptedDownloadUrl(const QString& url)
{
    const QUrl target(url, QUrl::StrictMode);
    if (!target.isValid() || target.host().isEmpty())
        return false;
    const QString scheme = target.scheme();
    if (scheme == QLatin1String("https"))
        return true;
    // Plain http only where the update service itself is reached that way
    // (a test or company set-up with its own update server).
    return scheme == QLatin1String("http") && QUrl(ServiceConfig::updateUrl()).scheme() == scheme;
}

UpgradeHelper* UpgradeHelper::instance()
{
    static UpgradeHelper helper;
    return &helper;
}

UpgradeHelper::UpgradeHelper(QObject* parent)
    : QObject(parent)
{
}

UpgradeHelper::~UpgradeHelper() = default;

QString UpgradeHelper::installerFileName(const QString& url, const QString& version)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    static const QRegularExpression plainSuffix(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    const QString name = QUrl(url).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString suffix = dot >= 0 ? name.mid(dot + 1) : QString();
    if (!plainSuffix.match(suffix).hasMatch())
        suffix = QStringLiteral("exe");
    QString safeVersion = version;
    safeVersion.replace(unsafe, QStringLiteral("_"));
    return QStringLiteral("%1-win-%2.%3").arg(QStringLiteral("PelmarDesk"), safeVersion, suffix);
}

void UpgradeHelper::checkUpdate(bool silent, bool honourIgnoreList)
{
    if (downloading) {
        LOG_WARN() << "正在下载中";
        if (!silent)
            Toast::instance()->show(Toast::Error, tr("已有下载任务"), 2000);
        return;
    }
    QPointer<UpgradeHelper> self(this);
    HttpHelper::checkVersion(applicationVersion())
        ->success([self, silent, honourIgnoreList](const QString& body) {
            if (self)
                self->handleAnswer(body, silent, honourIgnoreList);
        })
        ->fail([silent](const QString& message, int code) {
            LOG_WARN() << "[CheckUpdate]"
                       << "failed:" << qUtf8Printable(message) << ",code" << code;
            if (!silent)
                Toast::instance()->show(Toast::Error, tr("检查更新失败，请稍后再试"), 2000);
        });
}

void UpgradeHelper::handleAnswer(const QString& body, bool silent, bool honourIgnoreList)
{
    const QJsonDocument document = JsonHelper::Parse(body.toUtf8());
    const QJsonObject answer = document.object();
    const int code = answer.value(QLatin1String("code")).toInt();
    const QString message = answer.value(QLatin1String("message")).toString();
    LOG_INFO() << "[CheckUpdate]"
               << "Code:" << code << ", Message:" << qUtf8Printable(message);

    if (!document.isObject()) {
        // No answer at all is not "up to date".
        if (!silent)
            Toast::instance()->show(Toast::Error, tr("检查更新失败，请稍后再试"), 2000);
        return;
    }
    if (code != UpdateOfferCode) {
        if (!silent)
            Toast::instance()->show(Toast::Error, tr("当前版本已经是最新的，不需要更新"), 2000);
        return;
    }

    url = answer.value(QLatin1String("url")).toString();
    version = answer.value(QLatin1String("version")).toString();
    title = answer.value(QLatin1String("title")).toString();
    const bool isMandatory = answer.value(QLatin1String("is_mandatory")).toBool();
    const QString contents = answer.value(QLatin1String("contents")).toString();

    if (honourIgnoreList
        && Configurations::instance().ignoreVersions().contains(QLatin1Char('[') + version + QLatin1Char(']')))
        return;
    emit newVersion(version, isMandatory, title, contents);
}

void UpgradeHelper::startDownload()
{
    if (downloading) {
        LOG_WARN() << "正在下载中";
        return;
    }
    if (url.isEmpty()) {
        LOG_ERROR() << "下载地址为空!";
        return;
    }
    if (!isAcceptedDownloadUrl(url)) {
        // The answer of the update service names the installer; a link to a
        // local file or another protocol is never followed.
        LOG_ERROR() << "拒绝下载地址:" << qUtf8Printable(url);
        const QString message = tr("更新的下载地址无效, 已取消下载");
        Toast::instance()->show(Toast::Error, message, 2000);
        emit downloadStop(message);
        return;
    }

    const QString folder = ServiceConfig::downloadFolder();
    QDir().mkpath(folder);
    filePath = folder + QLatin1Char('/') + installerFileName(url, version);
    LOG_WARN() << "filepath:" << qUtf8Printable(filePath);

    request = std::make_unique<HttpClient>(url);
    auto* interceptor = HttpHelper::createInterceptor<HttpRequest::RawHttpInterceptor>(*request);
    QPointer<UpgradeHelper> self(this);
    interceptor
        ->success([self](const QString&) {
            if (!self)
                return;
            self->downloading = false;
            LOG_TRACE() << "下载完成";
            emit self->downloadComplete(self->filePath);
        })
        ->fail([self](const QString& message, int code) {
            if (!self)
                return;
            self->downloading = false;
            if (self->stopping) {
                self->stopping = false;
                LOG_INFO() << "下载已终止";
                return;
            }
            LOG_WARN() << "下载失败:" << qUtf8Printable(message) << ",code" << code;
        });

    downloading = true;
    stopping = false;
    received = 0;
    request->download(filePath, [self](qint64 total, qint64 chunk) {
        if (!self)
            return;
        self->received += chunk;
        // Without an announced size there is no fraction to show.
        if (total > 0)
            emit self->downloadProgress(qMin(1.0, double(self->received) / double(total)));
    });
}

void UpgradeHelper::stopDownload()
{
    if (!downloading || !request)
        return;
    // The installer is written to a temporary file and only renamed into
    // place when complete, so aborting leaves no partial file behind.
    stopping = true;
    request->abort();
    downloading = false;
    emit downloadStop(tr("下载已终止"));
}
