#include "common/OfflineConfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <sys/file.h>

namespace {
// The program writes this line right after it has taken the single-instance
// lock and shown (or hidden) its window.
const QByteArray startedLine = "开始初始化hid设备列表监控...";

QStringList runXdotool(const QStringList& arguments, int timeoutMs = 10000)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(timeoutMs)) {
        xdotool.kill();
        xdotool.waitForFinished();
        return {};
    }
    return QString::fromLatin1(xdotool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// True for a window the window manager does not manage, such as a tray icon
// embedded in the notification area.
bool isUnmanaged(const QString& window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_STATE")});
    return !xprop.waitForFinished(10000) || !xprop.readAllStandardOutput().contains("window state:");
}

QStringList visibleWindowsOf(qint64 pid)
{
    // Every condition must hold (--all): a search by process id alone also
    // lists windows that carry no process id at all.
    QStringList windows
        = runXdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--class"), QStringLiteral(".")});
    windows.erase(std::remove_if(windows.begin(), windows.end(), isUnmanaged), windows.end());
    return windows;
}
} // namespace

// Two copies of the real program on one display: the second is refused with
// the already-running box and ends with exit code 1, and the first, started
// hidden, shows its window.
class TestGuiSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secondCopyIsRefused();

private:
    QProcessEnvironment environment(const QString& appDir) const;
    QTemporaryDir runtimeDir;
};

void TestGuiSingleInstance::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool");
    QVERIFY(runtimeDir.isValid());
}

QProcessEnvironment TestGuiSingleInstance::environment(const QString& appDir) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELMARDESK_APPDIR"), appDir);
    writeOfflineConfig(appDir);
    // A private lock folder, apart from any copy the user runs.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    env.remove(QStringLiteral("PELMARDESK_QUIT_AFTER_START"));
    // Under AddressSanitizer, strict string checks flag libxkbcommon-x11's
    // strndup() of the (unterminated) keymap names that the X server sends,
    // before the program reaches its own code: check the program, not that.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty())
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral(":strict_string_checks=0"));
    return env;
}

void TestGuiSingleInstance::secondCopyIsRefused()
{
    QTemporaryDir firstDir;
    QTemporaryDir secondDir;
    QVERIFY(firstDir.isValid() && secondDir.isValid());

    // The switch in capitals starts hidden as well.
    QProcess first;
    first.setProcessEnvironment(environment(firstDir.path()));
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(PELMARDESK_EXE), {QStringLiteral("-H")});
    QVERIFY(first.waitForStarted(10000));
    auto cleanup = qScopeGuard([&first] {
        first.kill();
        first.waitForFinished(10000);
    });

    const QString firstLog = firstDir.filePath(QStringLiteral("log/log.txt"));
    auto logged = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(startedLine);
    };
    QVERIFY2(QTest::qWaitFor([&] { return logged(firstLog) || first.state() != QProcess::Running; }, 30000)
            && logged(firstLog),
        "the first copy did not finish its start-up");
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY2(visibleWindowsOf(first.processId()).isEmpty(), "the hidden copy shows a window");

    QProcess second;
    second.setProcessEnvironment(environment(secondDir.path()));
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QStringLiteral(PELMARDESK_EXE), QStringList());
    QVERIFY(second.waitForStarted(10000));

    // The refusal is a modal box: its window is the only one of the second
    // copy; closing it with Escape lets the copy end.
    QStringList windows;
    QVERIFY(QTest::qWaitFor(
        [&] {
            windows = visibleWindowsOf(second.processId());
            return !windows.isEmpty() || second.state() != QProcess::Running;
        },
        30000));
    QCOMPARE(windows.size(), 1);
    QVERIFY(second.state() == QProcess::Running); // waiting for the user
    runXdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), windows.first()});
    runXdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    if (!second.waitForFinished(5000)) {
        // The box takes Return as well.
        runXdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), windows.first()});
        runXdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(second.waitForFinished(10000));
    }
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);

    // The second copy never got past the check.
    QFile secondLog(secondDir.filePath(QStringLiteral("log/log.txt")));
    QVERIFY(secondLog.open(QIODevice::ReadOnly));
    QVERIFY(!secondLog.readAll().contains(startedLine));

    // The first copy came to the front when the second one started.
    QVERIFY2(QTest::qWaitFor([&] { return !visibleWindowsOf(first.processId()).isEmpty(); }, 15000),
        "the running copy did not show its window");

    // The first copy is unaffected: it runs and still holds the lock.
    QFile lock(runtimeDir.filePath(QStringLiteral("Volto.lock")));
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QCOMPARE(::flock(lock.handle(), LOCK_EX | LOCK_NB), -1);
    QCOMPARE(first.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestGuiSingleInstance)
#include "tst_gui_singleinstance.moc"
