// The real program driven by its real command line on a display: commands
// with nobody running, with no remote, and against a scripted receiver (the
// spotlight's window comes and goes, the level lands in the saved settings),
// and a quit that ends the program with its settings written.
#include "common/OfflineConfig.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString StartedLine = QStringLiteral("开始初始化hid设备列表监控...");
const QString ReceiverOpenedLine = QStringLiteral("开启设备监听:");
const QString Identity = QStringLiteral("Pelmar-Laser Pointer-51720-43976");

QStringList xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromLatin1(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QSize screenSize()
{
    const QStringList size = xdotool({QStringLiteral("getdisplaygeometry")}).value(0).split(QLatin1Char(' '));
    return size.size() == 2 ? QSize(size.at(0).toInt(), size.at(1).toInt()) : QSize();
}

// True for a window the window manager manages (not the tray icon embedded
// in the notification area).
bool isManaged(const QString& window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_STATE")});
    return xprop.waitForFinished(10000) && xprop.readAllStandardOutput().contains("window state:");
}

// The program's mapped, managed windows that cover the whole screen (the
// pointer effect's overlay), or those that do not (the main window).
int visibleWindows(qint64 pid, bool coveringTheScreen)
{
    const QSize screen = screenSize();
    int found = 0;
    const QStringList windows
        = xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--class"), QStringLiteral(".")});
    for (const QString& window : windows) {
        QSize size;
        for (const QString& line : xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})) {
            if (line.startsWith(QLatin1String("WIDTH=")))
                size.setWidth(line.mid(6).toInt());
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                size.setHeight(line.mid(7).toInt());
        }
        if ((size == screen) == coveringTheScreen && isManaged(window))
            ++found;
    }
    return found;
}

struct Outcome
{
    int code = -1;
    QString err;
};
} // namespace

class TestGuiCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandsDriveTheRunningProgram();

private:
    QProcessEnvironment environment() const;
    // Runs the program with a command line and waits for its end.
    Outcome command(const QString& line) const;
    bool logged(const QString& text) const;

    QTemporaryDir appDir;
    QTemporaryDir runtimeDir;
};

void TestGuiCommandLine::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool");
    QVERIFY(appDir.isValid() && runtimeDir.isValid());
    writeOfflineConfig(appDir.path());
}

QProcessEnvironment TestGuiCommandLine::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELMARDESK_APPDIR"), appDir.path());
    // A private lock folder, apart from any copy the user runs.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    env.insert(QStringLiteral("PELMARDESK_HID_SCRIPT"), appDir.filePath(QStringLiteral("receiver.fifo")));
    env.remove(QStringLiteral("PELMARDESK_QUIT_AFTER_START"));
    // Under AddressSanitizer, strict string checks flag libxkbcommon-x11's
    // strndup() of the (unterminated) keymap names that the X server sends.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty())
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral(":strict_string_checks=0"));
    return env;
}

Outcome TestGuiCommandLine::command(const QString& line) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral(PELMARDESK_EXE), line.split(QLatin1Char(' ')));
    Outcome outcome;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    outcome.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

bool TestGuiCommandLine::logged(const QString& text) const
{
    QFile log(appDir.filePath(QStringLiteral("log/log.txt")));
    return log.open(QIODevice::ReadOnly) && QString::fromUtf8(log.readAll()).contains(text);
}

void TestGuiCommandLine::commandsDriveTheRunningProgram()
{
    // Nobody runs: the command ends at once, and starts nothing (no log of
    // a start-up).
    Outcome outcome = command(QStringLiteral("--function spotlight on"));
    QCOMPARE(outcome.code, 1);
    QVERIFY2(outcome.err.contains(QStringLiteral("PelmarDesk 没有在运行")), qPrintable(outcome.err));
    QVERIFY(!QFile::exists(appDir.filePath(QStringLiteral("log/log.txt"))));

    // The receiver is plugged through a FIFO when the test says so.
    const QString fifoPath = appDir.filePath(QStringLiteral("receiver.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifoPath).constData(), 0600), 0);
    // Read and write: opening does not wait for the reader, and the reader
    // never sees the end of the script.
    const int fifo = ::open(QFile::encodeName(fifoPath).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(fifo >= 0);
    auto closeFifo = qScopeGuard([fifo] { ::close(fifo); });

    QProcess app;
    app.setProcessEnvironment(environment());
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(PELMARDESK_EXE), {QStringLiteral("-h")});
    QVERIFY(app.waitForStarted(10000));
    auto cleanup = qScopeGuard([&app] {
        app.kill();
        app.waitForFinished(10000);
    });
    QVERIFY2(QTest::qWaitFor([&] { return logged(StartedLine) || app.state() != QProcess::Running; }, 60000)
            && logged(StartedLine),
        "the program did not start");

    outcome = command(QStringLiteral("--level up"));
    QCOMPARE(outcome.code, 3);
    QVERIFY2(outcome.err.contains(QStringLiteral("没有连接的翻页笔")), qPrintable(outcome.err));
    outcome = command(QStringLiteral("--function laser on"));
    QCOMPARE(outcome.code, 2);
    QVERIFY2(outcome.err.contains(QStringLiteral("laser")), qPrintable(outcome.err));

    const QByteArray plug = "plug /sim/r1 vendor=0xABC8 product=0xCA08 usagePage=0xFF01 manufacturer=Pelmar "
                            "name=\"Laser Pointer\" serial=S1\n";
    QCOMPARE(::write(fifo, plug.constData(), size_t(plug.size())), ssize_t(plug.size()));
    QVERIFY2(QTest::qWaitFor([&] { return logged(ReceiverOpenedLine); }, 30000), "the receiver was not found");

    outcome = command(QStringLiteral("--function spotlight on --remote S2"));
    QCOMPARE(outcome.code, 3);
    QVERIFY2(outcome.err.contains(QStringLiteral("S2")), qPrintable(outcome.err));
    QCOMPARE(visibleWindows(app.processId(), true), 0);

    outcome = command(QStringLiteral("--function spotlight on --remote S1"));
    QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
    QVERIFY2(QTest::qWaitFor([&] { return visibleWindows(app.processId(), true) == 1; }, 15000),
        "the spotlight did not show");
    QCOMPARE(command(QStringLiteral("--level up")).code, 0);
    QCOMPARE(command(QStringLiteral("--function spotlight toggle")).code, 0);
    QVERIFY2(
        QTest::qWaitFor([&] { return visibleWindows(app.processId(), true) == 0; }, 15000), "the spotlight did not go");

    // Started hidden: once the notices of the commands have gone, nothing
    // shows, until the command brings the window up.
    QVERIFY2(QTest::qWaitFor([&] { return visibleWindows(app.processId(), false) == 0; }, 30000), "a window stays up");
    QCOMPARE(command(QStringLiteral("--show")).code, 0);
    QVERIFY2(
        QTest::qWaitFor([&] { return visibleWindows(app.processId(), false) == 1; }, 15000), "the window did not show");

    // The quit answers, then ends the program the tray's way.
    QCOMPARE(command(QStringLiteral("--quit")).code, 0);
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QFile settings(appDir.filePath(QStringLiteral("config/setting/") + Identity + QStringLiteral(".json")));
    QVERIFY2(settings.open(QIODevice::ReadOnly), qPrintable(settings.fileName()));
    const QJsonObject saved = QJsonDocument::fromJson(settings.readAll()).object();
    QCOMPARE(saved.value(QStringLiteral("mKey_spotLightRadius")).toInt(), 250);

    outcome = command(QStringLiteral("--show"));
    QCOMPARE(outcome.code, 1);
    QVERIFY2(outcome.err.contains(QStringLiteral("PelmarDesk 没有在运行")), qPrintable(outcome.err));
}

QTEST_GUILESS_MAIN(TestGuiCommandLine)
#include "tst_gui_commandline.moc"
