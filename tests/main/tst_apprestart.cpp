// A restart with the real program: the leaving copy (played by this test,
// holding the lock and the channel like a running program) hands the
// single-instance lock over before it starts the new copy, and a new copy that
// still finds the lock held by a copy that does not answer waits for it.

#include "common/OfflineConfig.h"
#include "main/AppRestart.h"
#include "platform/InstanceChannel.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {
// Written once the program holds the lock and has shown (or hidden) its window.
const QString StartedLine = QStringLiteral("开始初始化hid设备列表监控");

QString logText(const QString& appDir)
{
    QFile log(appDir + QStringLiteral("/log/log.txt"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// Processes of the program started for appDir (found by their environment).
QList<qint64> programsOf(const QString& appDir)
{
    QList<qint64> found;
    const QByteArray marker = "PELMARDESK_APPDIR=" + QFile::encodeName(appDir) + '\0';
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (QFileInfo(exe).fileName() != QLatin1String("pelmardesk"))
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && (environ.readAll() + '\0').contains(marker))
            found << pid;
    }
    return found;
}
} // namespace

class TestAppRestart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newCopyTakesOver_data();
    void newCopyTakesOver();

private:
    // A fresh application folder for each case.
    std::unique_ptr<QTemporaryDir> appDir;
    QString runDir;
    QList<QByteArray> savedEnv;
};

void TestAppRestart::init()
{
    appDir = std::make_unique<QTemporaryDir>();
    QVERIFY(appDir->isValid());
    writeOfflineConfig(appDir->path());
    {
        QSettings ini(appDir->path() + QStringLiteral("/config/volto.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("/Setting/Language"), QStringLiteral("en"));
    }
    runDir = appDir->path() + QStringLiteral("/run");
    QVERIFY(QDir().mkpath(runDir));
    QFile::setPermissions(runDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The new copy inherits this environment: its own application folder, a
    // private lock folder, no display, and no leak report of its own.
    for (const char* name : {"PELMARDESK_APPDIR", "XDG_RUNTIME_DIR", "ASAN_OPTIONS", "PELMARDESK_QUIT_AFTER_START"})
        savedEnv << qgetenv(name);
    qputenv("PELMARDESK_APPDIR", QFile::encodeName(appDir->path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runDir));
    qputenv("ASAN_OPTIONS", "detect_leaks=0");
    qunsetenv("PELMARDESK_QUIT_AFTER_START");
}

void TestAppRestart::cleanup()
{
    const QList<qint64> left = programsOf(appDir->path());
    for (qint64 pid : left)
        ::kill(pid_t(pid), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(programsOf(appDir->path()).isEmpty(), 20000);
    const char* names[] = {"PELMARDESK_APPDIR", "XDG_RUNTIME_DIR", "ASAN_OPTIONS", "PELMARDESK_QUIT_AFTER_START"};
    for (int i = 0; i < savedEnv.size(); ++i) {
        if (savedEnv[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], savedEnv[i]);
    }
    savedEnv.clear();
    AppRestart::setInstanceGuards(nullptr, nullptr);
}

void TestAppRestart::newCopyTakesOver_data()
{
    QTest::addColumn<bool>("handOver"); // false: the lock is let go only while the new copy waits
    QTest::newRow("lock handed over before the start") << true;
    QTest::newRow("lock let go while the new copy waits") << false;
}

void TestAppRestart::newCopyTakesOver()
{
    QFETCH(bool, handOver);
    SingleInstance lock(QStringLiteral("Volto"));
    QCOMPARE(lock.lockPath(), runDir + QStringLiteral("/Volto.lock"));
    QVERIFY(lock.tryAcquire());
    InstanceChannel channel(lock.lockPath());
    QVERIFY(channel.listen());
    AppRestart::setInstanceGuards(&lock, &channel);

    const QString program = QStringLiteral(PELMARDESK_EXE);
    qint64 pid = 0;
    if (handOver) {
        pid = AppRestart::startNewInstance(program);
        QVERIFY(pid > 0);
    } else {
        // A copy that is ending: its channel is closed, its lock not yet free.
        channel.close();
        QVERIFY(QProcess::startDetached(program, {}, QString(), &pid));
        QVERIFY2(QTest::qWaitFor([&] { return logText(appDir->path()).contains(QStringLiteral("等待它退出")); }, 60000),
            "the new copy did not wait for the lock");
        lock.release();
    }

    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return logText(appDir->path()).contains(StartedLine)
                         || !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
                 },
                 60000),
        "the new copy did not start");
    const QString log = logText(appDir->path());
    QVERIFY2(log.contains(StartedLine), qPrintable(log.right(2000)));
    // This copy let go of both.
    QVERIFY(!lock.isHeld());
    QVERIFY(!channel.isListening());
    // It runs in English, with its catalogue installed.
    QVERIFY(log.contains(QRegularExpression(QStringLiteral("界面语言: en 已安装翻译: [1-9]"))));
    QCOMPARE(programsOf(appDir->path()), QList<qint64>({pid}));
    // It holds the lock now.
    SingleInstance probe(QStringLiteral("Volto"));
    QVERIFY(!probe.tryAcquire());

    ::kill(pid_t(pid), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(programsOf(appDir->path()).isEmpty(), 30000);
    QVERIFY(probe.tryAcquire());
}

QTEST_MAIN(TestAppRestart)
#include "tst_apprestart.moc"
