/*
 * Checks an update service for a newer package, validates its answer, and downloads the package
 * with size checks. checkUpdate posts the platform details. handleAnswer stores the offered url,
 * version and size in the singleton and emits newVersion. startDownload needs that stored offer;
 * it streams to a .part file, and finishDownload renames the file and opens it after a delay. The
 * downloading, stopping and refusal flags are shared by the progress callback, the failure
 * callback and stopDownload to tell a user stop, a size refusal and a network failure apart.
 */
#include "util/UpgradeHelper.h"

#include "config/Configurations.h"
#include "config/ServiceConfig.h"
#include "log/Logger.h"
#include "orm/http/HttpHelper.h"
#include "util/Clock.h"
#include "util/JsonHelper.h"
#include "util/Toast.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

namespace {
// Only this answer code is an offer; any other code in a JSON object is reported as already up to
// date.
constexpr int UpdateOfferCode = 101;
const char* const AppId = "Fnujp-Fkqooq-Azucsc";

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

bool UpgradeHelper::isAcceptedVersion(const QString& version)
{
    // Anchored as a whole: "$" alone would let a final line break through.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}(\\.[0-9]{1,9}){0,3}")));
    return pattern.match(version).hasMatch();
}

QString UpgradeHelper::packageArch()
{
    const QString cpu = QSysInfo::currentCpuArchitecture();
    if (cpu == QLatin1String("x86_64"))
        return QStringLiteral("amd64");
    if (cpu == QLatin1String("arm64"))
        return QStringLiteral("arm64");
    if (cpu == QLatin1String("i386"))
        return QStringLiteral("i386");
    return QStringLiteral("linux");
}

QString UpgradeHelper::packageFileName(const QString& version, const QString& package, const QString& arch)
{
    if (!isAcceptedVersion(version))
        return QString();
    // Version "2.1.0", arch "amd64" and package "deb" give a name ending in "-2.1.0-amd64.deb". A
    // refused version gives an empty string, which startDownload treats as a refusal.
    return QStringLiteral("PelmarDesk-%1-%2.%3").arg(version, arch, package);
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

// silent suppresses the toasts, but failures are still logged. honourIgnoreList makes versions
// found in the configured ignore list pass without a signal.
void UpgradeHelper::checkUpdate(bool silent, bool honourIgnoreList)
{
    if (downloading) {
        LOG_WARN() << "正在下载中";
        if (!silent)
            Toast::instance()->show(Toast::Error, tr("已有下载任务"), 2000);
        return;
    }
    // The offer of this platform: the service is told the system, the
    // package kind and the machine.
    HttpClient client(ServiceConfig::updateUrl());
    auto* interceptor = HttpHelper::createInterceptor<HttpRequest::RawHttpInterceptor>(client);
    client.param(QStringLiteral("action"), QStringLiteral("checkVersion"));
    client.param(QStringLiteral("appid"), QString::fromLatin1(AppId));
    client.param(QStringLiteral("appVersion"), applicationVersion());
    client.param(QStringLiteral("OS"), ServiceConfig::updateOs());
    client.param(QStringLiteral("package"), ServiceConfig::updatePackage());
    client.param(QStringLiteral("arch"), packageArch());
    client.useJson(true);

    // The answer arrives later; through the QPointer it is dropped if the helper no longer exists.
    QPointer<UpgradeHelper> self(this);
    interceptor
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
    client.post();
}

// Code and message are logged before the body is checked, and a body that is not a JSON object
// counts as a failure. A valid offer overwrites url, version, title and expectedSize even when the
// ignore list then suppresses the signal.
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

    const QString offered = answer.value(QLatin1String("version")).toString();
    if (!isAcceptedVersion(offered)) {
        // The version names the package file: anything but plain numbers is
        // refused, and the offer with it.
        LOG_WARN() << "[CheckUpdate]"
                   << "拒绝版本号:" << qUtf8Printable(offered.left(64));
        if (!silent)
            Toast::instance()->show(Toast::Error, tr("检查更新失败，请稍后再试"), 2000);
        return;
    }
    url = answer.value(QLatin1String("url")).toString();
    version = offered;
    title = answer.value(QLatin1String("title")).toString();
    // JSON numbers are read as double. A missing, zero or negative size becomes 0, meaning no size
    // is known, so only the server's announced total or the package limit bounds the download.
    const qint64 size = qint64(answer.value(QLatin1String("size")).toDouble());
    expectedSize = size > 0 ? size : 0;
    const bool isMandatory = answer.value(QLatin1String("is_mandatory")).toBool();
    const QString contents = answer.value(QLatin1String("contents")).toString();

    // The version is looked up in brackets, so an entry "[2.1]" never matches an offer of 2.1.0.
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
    // Built from the stored offer, so handleAnswer must have accepted one first.
    const QString name = packageFileName(version, ServiceConfig::updatePackage(), packageArch());
    if (!isAcceptedDownloadUrl(url) || name.isEmpty()) {
        // The answer of the update service names the package; a link to a
        // local file or another protocol is never followed.
        LOG_ERROR() << "拒绝下载地址:" << qUtf8Printable(url) << "版本:" << qUtf8Printable(version.left(64));
        const QString message = tr("更新的下载地址无效, 已取消下载");
        Toast::instance()->show(Toast::Error, message, 2000);
        emit downloadStop(message);
        return;
    }

    const QString folder = ServiceConfig::downloadFolder();
    QDir().mkpath(folder);
    // filePath keeps the final name; the bytes go to filePath plus ".part" until finishDownload
    // renames the file.
    filePath = folder + QLatin1Char('/') + name;
    const QString partPath = filePath + QStringLiteral(".part");
    LOG_WARN() << "filepath:" << qUtf8Printable(filePath);
    // A part left by an earlier run is no start for this one.
    QFile::remove(partPath);

    // Held as a member so the request outlives this call and can be aborted by stopDownload and by
    // the progress callback.
    request = std::make_unique<HttpClient>(url);
    auto* interceptor = HttpHelper::createInterceptor<HttpRequest::RawHttpInterceptor>(*request);
    QPointer<UpgradeHelper> self(this);
    interceptor
        ->success([self](const QString&) {
            if (self)
                self->finishDownload();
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
            self->abandon(self->refusal.isEmpty() ? tr("下载更新失败, 请稍后再试") : self->refusal);
        });

    downloading = true;
    stopping = false;
    refusal.clear();
    received = 0;
    // Runs for each received chunk with the server's announced total, which is 0 or less when
    // unknown. With expectedSize 5000000, an announced total of 6000000 is refused at once.
    // Otherwise the received bytes may not exceed expectedSize, or else the total, or else
    // MaxPackageBytes. A refusal aborts the request, whose failure callback then calls abandon
    // with the refusal text.
    request->download(partPath, [self](qint64 total, qint64 chunk) {
        if (!self || !self->refusal.isEmpty())
            return;
        self->received += chunk;
        const qint64 expected = self->expectedSize;
        if (expected > 0 && total > 0 && total != expected) {
            LOG_WARN() << "下载大小与更新信息不符:" << total << "/" << expected;
            self->refusal = tr("下载的更新包大小不符, 已删除");
        } else {
            const qint64 limit = expected > 0 ? expected : (total > 0 ? total : MaxPackageBytes);
            if (self->received > limit) {
                LOG_WARN() << "下载超过预期大小:" << self->received << "/" << limit;
                self->refusal = tr("下载的更新包大小不符, 已删除");
            }
        }
        if (!self->refusal.isEmpty()) {
            self->request->abort();
            return;
        }
        // Without an announced size there is no fraction to show.
        if (total > 0)
            emit self->downloadProgress(qMin(1.0, double(self->received) / double(total)));
    });
}

// Runs on success. The size of the .part file on disk is compared with the offered size before the
// file is accepted.
void UpgradeHelper::finishDownload()
{
    downloading = false;
    const QString partPath = filePath + QStringLiteral(".part");
    const qint64 size = QFileInfo(partPath).size();
    if (expectedSize > 0 && size != expectedSize) {
        LOG_WARN() << "下载大小与更新信息不符:" << size << "/" << expectedSize;
        abandon(tr("下载的更新包大小不符, 已删除"));
        return;
    }
    // The package takes its name only when it is whole.
    if (QFileInfo::exists(filePath) && !QFile::remove(filePath)) {
        LOG_WARN() << "无法替换旧的更新包:" << qUtf8Printable(filePath);
    }
    if (!QFile::rename(partPath, filePath)) {
        LOG_WARN() << "无法保存更新包:" << qUtf8Printable(filePath);
        abandon(tr("无法保存更新包, 请检查下载文件夹"));
        return;
    }
    LOG_TRACE() << "下载完成";
    emit downloadComplete(filePath);
    const QString path = filePath;
    // The path is copied into the callback so that a later download changing filePath cannot
    // redirect it.
    Clock::after(InstallerDelayMs, this, [path] { openPackage(path); });
}

// Shared end of failed or refused downloads: deletes the .part file, toasts the reason and emits
// it.
void UpgradeHelper::abandon(const QString& message)
{
    downloading = false;
    QFile::remove(filePath + QStringLiteral(".part"));
    Toast::instance()->show(Toast::Error, message, 2000);
    emit downloadStop(message);
}

// Tries the package itself, then its folder, then a toast naming the path. Each step runs only
// when the one before could not open anything.
void UpgradeHelper::openPackage(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        LOG_ERROR() << qUtf8Printable(QStringLiteral("下载出错: 找不到文件 ") + path);
        return;
    }
    LOG_INFO() << "打开更新包:" << qUtf8Printable(path);
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    // Nothing installs this kind of package here: the folder is shown, so
    // that the user can install it by hand.
    LOG_WARN() << "没有程序可以打开更新包, 显示其文件夹";
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())))
        return;
    // Not even a file manager: the user is told where the package is.
    LOG_WARN() << "也没有文件管理器可以显示更新包的文件夹";
    Toast::instance()->show(
        Toast::Information, tr("更新包已下载到: %1, 请手动安装").arg(QDir::toNativeSeparators(path)), 8000);
}

void UpgradeHelper::stopDownload()
{
    if (!downloading || !request)
        return;
    // The package is written to a temporary file and only renamed into place
    // when complete, so aborting leaves no partial file behind.
    stopping = true;
    // stopping is set before the abort so the failure callback recognises a stop, clears the flag
    // and shows no failure toast. The stop itself is announced here.
    request->abort();
    downloading = false;
    emit downloadStop(tr("下载已终止"));
}
