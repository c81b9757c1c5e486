/*
 * Starts the program in one of two modes. When the arguments form a command, a console-only
 * application loads the settings and the interface language, opens the channel of the running copy
 * through the shared lock name and hands the arguments to CommandLine, whose result becomes the
 * exit code. Otherwise the GUI start loads configuration, translations and device settings and
 * builds the main window and theme, then claims the single-instance lock. Only the copy that holds
 * the lock listens on the channel, routes show requests and remote commands to the window and
 * enters the event loop.
 */
#include "config/Configurations.h"
#include "config/DeviceConfigHelper.h"
#include "form/MainWindow.h"
#include "log/Logger.h"
#include "main/AppInit.h"
#include "main/AppRestart.h"
#include "main/CommandLine.h"
#include "main/RemoteControl.h"
#include "main/StartupHelper.h"
#include "platform/CrashHandler.h"
#include "platform/InstanceChannel.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationWatcher.h"
#include "util/AppHelper.h"
#include "util/QUIMessageBox.h"
#include "util/ThemeHelper.h"

#include <QApplication>
#include <QDebug>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QTextCodec>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {
// A start with command-line options controls the running copy: no window,
// no tray, no lock of its own.
int runCommand(int argc, char* argv[])
{
    // A QCoreApplication is enough here because the command path shows no widgets.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(PELMAR_VERSION));
    // Messages in the interface language.
    Configurations::instance().load();
    // The language comes from the settings just loaded, so load() has to come first.
    StartupHelper::installTranslators(Configurations::instance().language);
    // Same lock name as the GUI path, so the channel reaches the copy that holds that lock.
    const SingleInstance instance(QStringLiteral("Volto"));
    const InstanceChannel channel(instance.lockPath());
    QTextStream out(stdout);
    QTextStream err(stderr);
    // CommandLine writes to the two streams, and its return value becomes the process exit code.
    return CommandLine::run(QCoreApplication::arguments(), channel, out, err);
}
} // namespace

int main(int argc, char* argv[])
{
    // Done before the arguments are examined, so it covers both the command path and the GUI path.
    CrashHandler::install(PELMAR_VERSION);
    // Decoded with the system's local 8-bit codec, before the locale codec is switched to UTF-8
    // further down.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // A command start returns here and never creates a QApplication.
    if (CommandLine::isCommand(arguments))
        return runCommand(argc, argv);
    // Kept ahead of the QApplication constructor.
    StartupHelper::selectPlatform();

    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(PELMAR_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/logo/logo.ico")));

    // The translator language below is read from this configuration, so it is initialised first.
    Configurations::instance().init();
    qDebug() << "初始化日志和App配置完成...";

    const int translators = StartupHelper::installTranslators(Configurations::instance().language);
    LOG_INFO() << "界面语言:" << qUtf8Printable(Configurations::instance().language) << "已安装翻译:" << translators;
    // Read now, but used only when the window is shown further down.
    const bool startHidden = StartupHelper::hasHiddenSwitch(QCoreApplication::arguments());

    LOG_INFO() << "开始初始化设备的本地配置...";
    DeviceConfigHelper::loadAll();

    LOG_INFO() << "开始初始化事件处理...";
    AppInit::instance()->start();

    LOG_INFO() << "创建主窗体...";
    // The window is built before the single-instance check, so a second copy constructs a window
    // that it discards when it exits.
    MainWindow window;
    AppHelper::setMainWidget(&window);

    StartupHelper::setApplicationFont();

    LOG_INFO() << "设置样式...";
    // From here on, conversions through the locale codec use UTF-8. The arguments above were
    // decoded before this switch.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    ThemeHelper::applyStyleSheetFile(QStringLiteral(":/customization.css"));

    SingleInstance instance(QStringLiteral("Volto"));
    InstanceChannel channel(instance.lockPath());
    // A copy that is ending (a restart) is waited for a moment; a running one
    // comes to the front, and this one says why it ends.
    if (!AppRestart::acquireInstance(instance, channel)) {
        // The window was never shown, so this message box is all the user sees before exit code 1.
        QUIMessageBox::showInfo(QCoreApplication::translate("TUI", "程序已经在运行，请不要同时开启两个程序!"));
        return 1;
    }

    // Listening starts only once the lock is held, so a copy that failed the check never answers
    // on the channel.
    channel.listen();
    // Both are locals of main and stay alive until exec returns.
    AppRestart::setInstanceGuards(&instance, &channel);
    QObject::connect(&channel, &InstanceChannel::showRequested, &window, &MainWindow::showAndActivate);
    RemoteControl control(&window);
    // The handler captures control by reference; control is a local that outlives the event loop.
    channel.setCommandHandler([&control](const ControlCommand& command, const InstanceChannel::Reply& reply) {
        control.execute(command, reply);
    });

    StartupHelper::registerMetaTypes();

    // startHidden decides whether the window appears at once.
    StartupHelper::showMainWindow(&window, startHidden);

    // The session ending (or Ctrl+C) quits like the tray's quit entry.
    TerminationWatcher termination;
    // The window is the connection's context object, so the handler is dropped if the window is
    // destroyed first.
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &window, [&window](int signalNumber) {
        LOG_INFO() << "收到结束信号" << signalNumber;
        window.quitApplication();
    });

    LOG_INFO() << "开始初始化hid设备列表监控...";
    StartupHelper::startDeferred(&window);

    // Start-up measurements end the run at the first event-loop iteration.
    if (qEnvironmentVariableIsSet("PELMARDESK_QUIT_AFTER_START"))
        QTimer::singleShot(0, &app, [] { QApplication::exit(0); });

    return QApplication::exec();
}
