// The command line's commands in the running program: scripted receivers
// wired through the monitor and the main window, commands carried out
// through the remote's own model and dispatcher, and the replies that say
// whether the function ended up as asked.
#include "common/SignedInWindow.h"
#include "common/TestAppDir.h"
#include "config/DeviceConfigHelper.h"
#include "config/LasserControlSetting.h"
#include "form/MainWindow.h"
#include "form/floating/FullScreenWidget.h"
#include "form/floating/SubtitleWidget.h"
#include "logic/DeviceFixture.h"
#include "logic/businessLogic/AudioRecordBL.h"
#include "logic/businessLogic/FunctionImpl.h"
#include "logic/businessLogic/HidMonitor.h"
#include "logic/businessLogic/LoginBL.h"
#include "logic/common/hid/HidBackend.h"
#include "main/RemoteControl.h"
#include "util/Toast.h"
#include "util/ToastDlg.h"

#include <QtTest>

#include <memory>

using namespace DeviceFixture;

namespace {
// The identities under which the window registers the pelmar() and second() fixture remotes;
// actionCounts and settings are keyed by them.
const QString PelmarKey = QStringLiteral("Pelmar-Laser Pointer-51720-43976");
const QString SecondKey = QStringLiteral("Volto-Remote-41495-46940");
const QByteArray PelmarPath("/sim/pelmar");
const QByteArray SecondPath("/sim/second");
// Overlay modes in the data rows are 0 for the spotlight, 1 for the magnifier and 2 for the
// cursor, as the on and toggle rows show; Off means no effect shown.
const int Off = FullScreenWidget::NoMode;

// "function spotlight on" as words.
QStringList words(const QString& command)
{
    // Splitting keeps empty parts, so a doubled space would give an empty word.
    return command.split(QLatin1Char(' '));
}
} // namespace

class TestRemoteControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pointerCommands_data();
    void pointerCommands();
    void levelCommandsStepTheShownEffect();
    void recordCommands_data();
    void recordCommands();
    void recordingNeedsALogIn();
    void remoteIsChosen_data();
    void remoteIsChosen();
    void noRemoteConnected();
    void unknownCommandsRefused_data();
    void unknownCommandsRefused();
    void showBringsTheWindowUp();
    void quitAnswersThenSavesAndEnds();

private:
    // Each caller checks the result for null before it uses the remote.
    FunctionImpl* connectRemote(const ScriptedHidBackend::Interface& iface, const QString& key)
    {
        return session.connectRemote(iface, key);
    }
    // Runs a command and waits for its reply; the reply's code, its text to `text`.
    int run(const QString& command, const QString& remote = QString(), QString* text = nullptr);

    // The session owns the app folder, backend, window and action counts; the reference members
    // below name its unique_ptrs, so they follow whatever start() creates.
    SignedInWindow session;
    std::unique_ptr<TestAppDir>& appDir = session.appDir;
    std::unique_ptr<ScriptedHidBackend>& backend = session.backend;
    std::unique_ptr<MainWindow>& window = session.window;
    // Built in init() after the window exists and reset in cleanup() before session.stop(), so it
    // never outlives the window it drives.
    std::unique_ptr<RemoteControl> control;
    // Per identity, how many actions the remote's model dispatched, which shows whether a command
    // did anything.
    QMap<QString, int>& actionCounts = session.actionCounts;
};

void TestRemoteControl::initTestCase()
{
    SignedInWindow::withoutSoundServer();
    VoltoTypes::registerMetaTypes();
}

void TestRemoteControl::init()
{
    // Every test function, and every data row, starts a new session, so remotes and settings do
    // not carry over between rows.
    QVERIFY(session.start());
    control = std::make_unique<RemoteControl>(window.get());
}

void TestRemoteControl::cleanup()
{
    control.reset();
    session.stop();
}

int TestRemoteControl::run(const QString& command, const QString& remote, QString* text)
{
    // Shared ownership keeps the list alive if the callback fires after run() has given up
    // waiting.
    auto replies = std::make_shared<QList<QByteArray>>();
    control->execute(ControlCommand(words(command), remote), [replies](const QByteArray& line) { *replies << line; });
    // Negative results are never reply codes: -1 means no reply within 5 s, -2 more than one
    // reply, -3 a reply that does not parse.
    if (!QTest::qWaitFor([&replies] { return !replies->isEmpty(); }, 5000))
        return -1;
    // Anything the command set going has been carried out by now.
    QCoreApplication::sendPostedEvents();
    if (replies->size() != 1)
        return -2;
    int code = -3;
    QString said;
    if (!ControlCommand::parseReply(replies->first(), &code, &said))
        return -3;
    if (text)
        *text = said;
    return code;
}

void TestRemoteControl::pointerCommands_data()
{
    QTest::addColumn<bool>("secondModel");
    // Per step: the command, its reply code and the effect shown after it.
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("actions"); // what the remote's model dispatched in all

    // Steps pair each reply code with the mode after it: (0,0), (0,0), (0,Off). Only 2 dispatches
    // happen, so the repeated on is answered 0 without one.
    QTest::newRow("on, on again, off") << false
                                       << QStringList {"function spotlight on", "function spotlight on",
                                              "function spotlight off"}
                                       << QList<int> {0, 0, 0, 0, 0, Off} << 2;
    // Switching off an effect that is not shown replies 0 and dispatches nothing.
    QTest::newRow("off when it is not on")
        << false << QStringList {"function magnifier off"} << QList<int> {0, Off} << 0;
    // Cursor on is the single dispatch; spotlight off replies 0 and leaves mode 2 in place.
    QTest::newRow("off leaves another effect alone")
        << false << QStringList {"function cursor on", "function spotlight off"} << QList<int> {0, 2, 0, 2} << 1;
    QTest::newRow("toggle on and off") << false
                                       << QStringList {"function magnifier toggle", "function magnifier toggle"}
                                       << QList<int> {0, 1, 0, Off} << 2;
    QTest::newRow("toggle takes over from another effect")
        << false << QStringList {"function spotlight on", "function cursor toggle"} << QList<int> {0, 0, 0, 2} << 2;
    // Each of the three commands dispatches: cursor 2, then magnifier 1, then Off.
    QTest::newRow("on replaces another effect")
        << false << QStringList {"function cursor on", "function magnifier on", "function magnifier off"}
        << QList<int> {0, 2, 0, 1, 0, Off} << 3;
    QTest::newRow("second model") << true << QStringList {"function cursor on", "function cursor off"}
                                  << QList<int> {0, 2, 0, Off} << 2;
    // Reply 4 refuses a level step when no effect is shown.
    QTest::newRow("level without an effect") << false << QStringList {"level up"} << QList<int> {4, Off} << 0;
}

void TestRemoteControl::pointerCommands()
{
    QFETCH(bool, secondModel);
    QFETCH(QStringList, commands);
    QFETCH(QList<int>, steps);
    QFETCH(int, actions);
    const QString key = secondModel ? SecondKey : PelmarKey;
    FunctionImpl* impl = connectRemote(secondModel ? second(SecondPath) : pelmar(PelmarPath), key);
    QVERIFY(impl);
    const FullScreenWidget* overlay = impl->pointerOverlay();
    for (int i = 0; i < commands.size(); ++i) {
        // Even indexes hold the reply code and odd indexes hold the mode after the command.
        QCOMPARE(run(commands.at(i)), steps.at(2 * i));
        QVERIFY2(overlay->mode() == steps.at(2 * i + 1),
            qPrintable(QStringLiteral("after %1: mode %2").arg(commands.at(i)).arg(overlay->mode())));
        // The overlay is visible exactly when a mode is set.
        QCOMPARE(overlay->isVisible(), overlay->mode() != Off);
    }
    QCOMPARE(actionCounts.value(key), actions);
}

// The volume keys' steps, in the remote's settings, for the effect shown.
void TestRemoteControl::levelCommandsStepTheShownEffect()
{
    FunctionImpl* impl = connectRemote(pelmar(PelmarPath), PelmarKey);
    QVERIFY(impl);
    // The same settings object the commands change, so each read below sees the effect of the last
    // run.
    LasserControlSetting* setting = DeviceConfigHelper::getSetting(PelmarKey);
    QCOMPARE(setting->mKey_spotLightRadius, 150);
    QCOMPARE(run("function spotlight on"), 0);
    // One step up takes the spotlight radius from 150 to 250; two steps down return it to 150, and
    // the second one still replies 0.
    QCOMPARE(run("level up"), 0);
    QCOMPARE(setting->mKey_spotLightRadius, 250);
    QCOMPARE(run("level down"), 0);
    QCOMPARE(run("level down"), 0); // already the lowest
    QCOMPARE(setting->mKey_spotLightRadius, 150);
    QCOMPARE(run("function spotlight off"), 0);
    QString text;
    // With the spotlight off, the step is refused with 4 and the radius stays 150.
    QCOMPARE(run("level up", QString(), &text), 4);
    QCOMPARE(text, QStringLiteral("没有打开的指针效果, 无法调节档位"));
    QCOMPARE(setting->mKey_spotLightRadius, 150);
}

void TestRemoteControl::recordCommands_data()
{
    QTest::addColumn<bool>("secondModel");
    // Per step: the command, its reply code, then the run after it: 0 none,
    // 1 a recording, 2 one with the subtitle bar.
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QList<int>>("steps");

    QTest::newRow("start, start again, stop, stop again")
        << false
        << QStringList {"function record start", "function record start", "function record stop",
               "function record stop"}
        << QList<int> {0, 1, 0, 1, 0, 0, 0, 0};
    // Trace: subtitle start gives (0, subtitle); record start gives (4, subtitle); record stop
    // gives (0, subtitle); record toggle gives (4, subtitle); subtitle toggle gives (0, none);
    // record toggle gives (0, recording).
    QTest::newRow("subtitles keep their run from the other kind")
        << false
        << QStringList {"function subtitle start", "function record start", "function record stop",
               "function record toggle", "function subtitle toggle", "function record toggle"}
        << QList<int> {0, 2, 4, 2, 0, 2, 4, 2, 0, 0, 0, 1};
    // On the second model, a started run reports isSubtitle, so it counts as state 2.
    QTest::newRow("second model records")
        << true << QStringList {"function record start", "function record stop"} << QList<int> {0, 2, 0, 0};
    QTest::newRow("second model: its runs are recordings")
        << true << QStringList {"function record toggle", "function record start", "function record toggle"}
        << QList<int> {0, 2, 0, 2, 0, 0};
    // The second model answers subtitle commands with 4 and starts nothing.
    QTest::newRow("second model has no subtitle key")
        << true << QStringList {"function subtitle start", "function subtitle toggle"} << QList<int> {4, 0, 4, 0};
}

void TestRemoteControl::recordCommands()
{
    QFETCH(bool, secondModel);
    QFETCH(QStringList, commands);
    QFETCH(QList<int>, steps);
    const QString key = secondModel ? SecondKey : PelmarKey;
    FunctionImpl* impl = connectRemote(secondModel ? second(SecondPath) : pelmar(PelmarPath), key);
    QVERIFY(impl);
    const AudioRecordBL* audio = impl->recorder();
    for (int i = 0; i < commands.size(); ++i) {
        // Captured before the command so that a run still going afterwards can be checked as the
        // same record object.
        const AudioRecordVO* before = audio->currentRecord();
        const bool wasRunning = audio->isRunning();
        QCOMPARE(run(commands.at(i)), steps.at(2 * i));
        // 0 means no run, 2 a run with isSubtitle, 1 any other run.
        const int state = !audio->isRunning() ? 0 : audio->isSubtitle() ? 2 : 1;
        QVERIFY2(
            state == steps.at(2 * i + 1), qPrintable(QStringLiteral("after %1: %2").arg(commands.at(i)).arg(state)));
        // A run that goes on is the same run, not a new one.
        if (wasRunning && audio->isRunning())
            QCOMPARE(audio->currentRecord(), before);
    }
    // On the Pelmar remote, the subtitle bar is hidden once each row ends.
    if (!secondModel)
        QVERIFY(impl->subtitleBar()->isHidden());
}

// Logged out, the start key only tells the user to log in; the command
// says so too, and nothing runs.
void TestRemoteControl::recordingNeedsALogIn()
{
    // Logged out before the remote connects, so the connection already sees the logged-out state.
    LoginBL::instance()->logout();
    FunctionImpl* impl = connectRemote(pelmar(PelmarPath), PelmarKey);
    QVERIFY(impl);
    QString text;
    // The reply's text and the toast's text differ in wording; both are checked exactly.
    QCOMPARE(run("function subtitle start", QString(), &text), 4);
    QCOMPARE(text, QStringLiteral("字幕功能请先登录"));
    QVERIFY(!impl->recorder()->isRunning());
    QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("字幕 功能请先登录!"));
}

void TestRemoteControl::remoteIsChosen_data()
{
    // Decides the connection order, which picks the remote when no remote is named.
    QTest::addColumn<bool>("secondFirst"); // the second model was connected first
    QTest::addColumn<QString>("remote");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("chosen"); // whose cursor shows
    QTest::newRow("the first connected") << false << "" << 0 << PelmarKey;
    QTest::newRow("the first connected, other order") << true << "" << 0 << SecondKey;
    // "S-1" is the serial given to the Pelmar remote at connection, and it is matched case for
    // case: "s-1" is refused with 3.
    QTest::newRow("by serial number") << true << "S-1" << 0 << PelmarKey;
    QTest::newRow("by identity") << false << SecondKey << 0 << SecondKey;
    QTest::newRow("unknown serial") << false << "S-2" << 3 << "";
    QTest::newRow("serial in other letters") << false << "s-1" << 3 << "";
}

void TestRemoteControl::remoteIsChosen()
{
    QFETCH(bool, secondFirst);
    QFETCH(QString, remote);
    QFETCH(int, code);
    QFETCH(QString, chosen);
    FunctionImpl* a = nullptr;
    FunctionImpl* b = nullptr;
    if (secondFirst)
        b = connectRemote(second(SecondPath), SecondKey);
    // Connected with serial "S-1", so it can be named by serial as well as by identity.
    a = connectRemote(pelmar(PelmarPath, 0xFF01, 0xCA08, "S-1"), PelmarKey);
    if (!secondFirst)
        b = connectRemote(second(SecondPath), SecondKey);
    QVERIFY(a && b);
    QString text;
    QCOMPARE(run("function cursor on", remote, &text), code);
    // Only the chosen remote's overlay shows the cursor (mode 2); when the command is refused,
    // neither does.
    QCOMPARE(a->pointerOverlay()->mode(), chosen == PelmarKey ? 2 : Off);
    QCOMPARE(b->pointerOverlay()->mode(), chosen == SecondKey ? 2 : Off);
    if (code == 3)
        QCOMPARE(text, QStringLiteral("没有序列号为 %1 的翻页笔").arg(remote));
}

void TestRemoteControl::noRemoteConnected()
{
    // With nothing connected, pointer, record and level commands all reply 3 with the same text.
    for (const QString& command : QStringList {"function spotlight on", "function record start", "level down"}) {
        QString text;
        QCOMPARE(run(command, QString(), &text), 3);
        QCOMPARE(text, QStringLiteral("没有连接的翻页笔"));
    }
    // Once it was unplugged as well.
    QVERIFY(connectRemote(pelmar(PelmarPath), PelmarKey));
    // QTRY_VERIFY waits until the window has dropped the unplugged remote, so the command below
    // meets an empty list again.
    backend->unplug(PelmarPath);
    QTRY_VERIFY(!window->functionImpl(PelmarKey));
    QCOMPARE(run("function cursor on"), 3);
}

void TestRemoteControl::unknownCommandsRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("remote");
    QTest::newRow("unknown function") << "function laser on"
                                      << "";
    QTest::newRow("recording action for a pointer") << "function spotlight start"
                                                    << "";
    QTest::newRow("pointer action for a recording") << "function record on"
                                                    << "";
    QTest::newRow("missing action") << "function cursor"
                                    << "";
    QTest::newRow("extra word") << "level up now"
                                << "";
    QTest::newRow("unknown level step") << "level left"
                                        << "";
    QTest::newRow("unknown word") << "jump"
                                  << "";
    QTest::newRow("capitals") << "QUIT"
                              << "";
    QTest::newRow("show for a remote") << "show"
                                       << "S-1";
    QTest::newRow("quit for a remote") << "quit"
                                       << "S-1";
}

void TestRemoteControl::unknownCommandsRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, remote);
    // The remote has serial "S-1", so rows naming that remote are refused for the command itself,
    // with 2, not for an unknown remote, which would give 3.
    FunctionImpl* impl = connectRemote(pelmar(PelmarPath, 0xFF01, 0xCA08, "S-1"), PelmarKey);
    QVERIFY(impl);
    // A refusal dispatches nothing, leaves the window hidden and keeps the remote connected.
    QCOMPARE(run(command, remote), 2);
    QCOMPARE(actionCounts.value(PelmarKey), 0);
    QVERIFY(window->isHidden());
    QVERIFY(window->functionImpl(PelmarKey));
}

void TestRemoteControl::showBringsTheWindowUp()
{
    // The session starts with the window hidden, so visibility afterwards comes from the command.
    QVERIFY(window->isHidden());
    QCOMPARE(run("show"), 0);
    QVERIFY(window->isVisible());
}

// The reply leaves before the quit, which then saves the remotes' settings
// and ends the event loop, as the tray's quit does.
void TestRemoteControl::quitAnswersThenSavesAndEnds()
{
    QVERIFY(connectRemote(pelmar(PelmarPath), PelmarKey));
    QCOMPARE(run("function spotlight on"), 0);
    QCOMPARE(run("level up"), 0);
    const QString settings = appDir->filePath("/config/setting/" + PelmarKey + ".json");
    // The file is removed first, so finding it afterwards proves the quit wrote it.
    QFile::remove(settings);

    bool runningAtReply = false;
    // The callback runs before execute() returns, because runningAtReply is checked right after
    // with no wait; at that point the remote is still connected.
    control->execute(ControlCommand({"quit"}), [&](const QByteArray& line) {
        QCOMPARE(line, ControlCommand::okReply());
        runningAtReply = window->functionImpl(PelmarKey) != nullptr;
    });
    QVERIFY(runningAtReply);
    // The quit takes effect only once the event loop runs; it ends the loop with code 0 after
    // releasing the remote.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!window->functionImpl(PelmarKey));
    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // 250 is the spotlight radius after the single level up above.
    QVERIFY(file.readAll().contains("\"mKey_spotLightRadius\":250"));
}

QTEST_MAIN(TestRemoteControl)
#include "tst_remotecontrol.moc"
