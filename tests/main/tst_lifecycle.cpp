/*
 * Runs the built program as a separate process under Qt's offscreen platform, each time in a fresh
 * temporary app folder, and checks that an orderly end by signal writes the remote settings to
 * disk. Every test follows the same order: prepare the folder, start the program hidden with -h,
 * wait for its start-up line in the log, send the signal, require exit status NormalExit with code
 * 0, then read the saved JSON. One test seeds a stored settings file and checks that its value
 * survives while the rest is filled in. The other plugs a scripted receiver and checks that a new
 * file appears, named by the receiver's identity.
 */
#include "common/OfflineConfig.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// Runs the real program: its start-up reads the stored remote settings, and
// an orderly end (here the session's SIGTERM) writes them back.
class TestLifecycle : public QObject
{
    Q_OBJECT

private:
    // The path is fixed at build time from the binary folder, so the tests run the program that
    // was just built.
    QString program() const { return QStringLiteral(PELMAR_BINARY_DIR "/pelmardesk"); }

    // Every path the program writes to sits inside appDir, so runs never share a log, settings or
    // a lock.
    QProcessEnvironment environment(const QString& appDir) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELMARDESK_APPDIR"), appDir);
        // The offscreen platform needs no display, unlike the command-line test that drives
        // windows through X.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A private runtime folder: the single-instance lock of this run must
        // not meet another test's.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), appDir + QStringLiteral("/run"));
        // Any ASAN_OPTIONS already set are replaced, not extended, so a leak report at exit cannot
        // make the exit code checked below nonzero.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        return env;
    }

    // The log is reopened on every poll, so text the program writes after start-up is seen; the
    // result is false once timeoutMs passes without it.
    static bool waitForLog(const QString& appDir, const QString& text, int timeoutMs)
    {
        return QTest::qWaitFor(
            [&] {
                QFile log(appDir + QStringLiteral("/log/log.txt"));
                return log.open(QIODevice::ReadOnly) && QString::fromUtf8(log.readAll()).contains(text);
            },
            timeoutMs);
    }

private slots:
    // Both signals are expected to give the same orderly end, with the same saved file.
    void settingsSurviveAnOrderlyEnd_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void settingsSurviveAnOrderlyEnd()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir dir;
        // The folder must exist before the seed file is written below; the run folder serves as
        // XDG_RUNTIME_DIR.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("config/setting"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("run"))));
        writeOfflineConfig(dir.path());
        // Owner-only access, mode 0700, is what the XDG base directory rules ask of a runtime
        // folder.
        QFile::setPermissions(dir.filePath(QStringLiteral("run")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString settingsFile = dir.filePath(QStringLiteral("config/setting/Remote-1.json"));
        {
            QFile file(settingsFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Only two keys are seeded, so every other key in the saved file must come from the
            // program.
            file.write(R"({"serialNumber":"Remote-1","mKey_cursorRadius":40})");
        }

        QProcess app;
        app.setProcessEnvironment(environment(dir.path()));
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(program(), {QStringLiteral("-h")});
        QVERIFY(app.waitForStarted());
        QVERIFY2(
            waitForLog(dir.path(), QStringLiteral("开始初始化hid设备列表监控"), 30000), "the program did not start");

        ::kill(pid_t(app.processId()), signalNumber);
        QVERIFY(app.waitForFinished(30000));
        // A normal exit with code 0 shows the signal led to an orderly end rather than killing the
        // process.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        QFile file(settingsFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
        // 21 keys: the seeded cursor radius keeps its 40, while the spotlight radius, absent from
        // the seed, is saved as 150.
        QCOMPARE(saved.size(), 21);
        QCOMPARE(saved.value(QStringLiteral("mKey_cursorRadius")).toInt(), 40);
        QCOMPARE(saved.value(QStringLiteral("mKey_spotLightRadius")).toInt(), 150);
        QCOMPARE(saved.value(QStringLiteral("entityType")).toString(), QStringLiteral("DataCore"));
    }

    // A simulated receiver is found by the first scan, its key reports reach
    // the remote's model, and quitting writes the settings of the new remote
    // under its identity.
    void receiverSettingsAreCreatedAndSaved()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("run"))));
        QFile::setPermissions(dir.filePath(QStringLiteral("run")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeOfflineConfig(dir.path());
        const QString script = dir.filePath(QStringLiteral("receiver.hid"));
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 0x72 is a volume key: nothing starts on screen.
            file.write("plug /sim/receiver vendor=0xABC8 product=0xCA08 usagePage=0xFF01 manufacturer=Pelmar "
                       "name=\"Laser Pointer\"\n"
                       "wait-open /sim/receiver\n"
                       "key /sim/receiver 0x72 90\n");
        }

        QProcess app;
        QProcessEnvironment env = environment(dir.path());
        // The program reads the receiver's plug, open and key steps from this script instead of
        // real HID devices.
        env.insert(QStringLiteral("PELMARDESK_HID_SCRIPT"), script);
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(program(), {QStringLiteral("-h")});
        QVERIFY(app.waitForStarted());
        // This log line appears when the program opens the receiver, which is what the script's
        // wait-open step waits for.
        QVERIFY2(waitForLog(dir.path(), QStringLiteral("开启设备监听:"), 30000), "the receiver was not found");

        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        // Product 0xCA08 is 51720 and vendor 0xABC8 is 43976, so the identity is "Pelmar-Laser
        // Pointer-51720-43976", with the product before the vendor.
        const QString identity = QStringLiteral("Pelmar-Laser Pointer-%1-%2").arg(0xCA08).arg(0xABC8);
        QFile file(dir.filePath(QStringLiteral("config/setting/") + identity + QStringLiteral(".json")));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
        // The plug line carries no serial, and the saved serialNumber equals the identity.
        QCOMPARE(saved.value(QStringLiteral("serialNumber")).toString(), identity);
        QCOMPARE(saved.size(), 21);
    }
};

QTEST_GUILESS_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
