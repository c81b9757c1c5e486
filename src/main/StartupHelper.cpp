#include "main/StartupHelper.h"

#include "form/MainWindow.h"
#include "log/Logger.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/HidMonitor.h"
#include "logic/businessLogic/RecordUploader.h"
#include "logic/device/VoltoDefines.h"
#include "util/Clock.h"
#include "util/UpgradeHelper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QTranslator>

void StartupHelper::selectPlatform()
{
    // Every window draws with the raster engine: without this the xcb
    // platform still loads the OpenGL driver (tens of MiB resident, Mesa's
    // software renderer with LLVM) to look at GLX.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    const bool wayland = qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (wayland)
        qputenv("QT_QPA_PLATFORM", "xcb");
}

int StartupHelper::installTranslators(const QString& language)
{
    if (language != QLatin1String("en"))
        return 0;
    int installed = 0;
    const QString files[]
        = {QStringLiteral(":/resource/translations/en.qm"), qtCataloguePath(QCoreApplication::applicationDirPath())};
    for (const QString& file : files) {
        if (file.isEmpty() || !QFile::exists(file))
            continue;
        auto* translator = new QTranslator(QCoreApplication::instance());
        // Qt's English catalogue holds no messages (English is Qt's own
        // language), so Qt does not count it as installed; the log still says
        // which file was found.
        const bool ok = translator->load(file) && QCoreApplication::installTranslator(translator);
        LOG_INFO() << "翻译文件:" << qUtf8Printable(file) << (ok ? "已安装" : "未安装(无译文或无法读取)");
        if (ok)
            ++installed;
        else
            delete translator;
    }
    return installed;
}

QString StartupHelper::qtCataloguePath(const QString& executableDir)
{
    const QString name = QStringLiteral("translations/qt_en.qm");
    const QDir exe(executableDir);
    const QString candidates[] = {
        QDir::current().filePath(name),
        exe.filePath(name),
        exe.filePath(QStringLiteral("../share/pelmardesk/") + name),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    }
    return QString();
}

bool StartupHelper::hasHiddenSwitch(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument.compare(QLatin1String("-h"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void StartupHelper::setApplicationFont()
{
    // The interface is designed for "Microsoft Yahei"; on other systems the
    // open CJK fonts stand in for it.
    QFont::insertSubstitutions(QStringLiteral("Microsoft Yahei"),
        {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("Droid Sans Fallback")});
    QApplication::setFont(QFont(QStringLiteral("Microsoft Yahei"), 9, QFont::Normal, false));
}

void StartupHelper::registerMetaTypes()
{
    VoltoTypes::registerMetaTypes();
}

void StartupHelper::showMainWindow(MainWindow* window, bool startHidden)
{
    if (!startHidden)
        window->show();
    else if (window->systemTrayAvailable())
        window->hide();
    else
        window->showMinimized();
}

void StartupHelper::startDeferred(MainWindow* window)
{
    HidMonitor* monitor = HidMonitor::instance();
    QObject::connect(monitor, &HidMonitor::newDevice, window, &MainWindow::addDevice);
    // Receivers present at start-up are found by the first scan; later ones
    // by the scan that follows each change of the bus.
    Clock::after(DeviceScanDelay, monitor, [] { HidMonitor::instance()->scan(); });
    monitor->startWatching();
    // The silent update check: an offer the user ignored stays quiet.
    Clock::after(
        UpdateCheckDelay, UpgradeHelper::instance(), [] { UpgradeHelper::instance()->checkUpdate(true, true); });
    // Recordings that could not be uploaded in an earlier run.
    Clock::after(PendingUploadDelay, RecordUploader::instance(), [] { RecordUploader::instance()->retryPending(); });
    // However the event loop ends, the listeners are stopped before the
    // window and the application object go away.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, monitor, &HidMonitor::releaseAll);
}
