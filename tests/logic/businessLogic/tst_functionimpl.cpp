// The function dispatcher of one remote: every action type and flag
// combination, the login gate, the notices, the pointer effects and their
// levels, and the release when the remote goes away.

#include "common/LogCapture.h"
#include "common/OfflineConfig.h"
#include "common/Remote.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "form/RecordVolumeDialog.h"
#include "form/floating/FullScreenWidget.h"
#include "form/floating/SubtitleWidget.h"
#include "logic/businessLogic/AudioRecordBL.h"
#include "logic/businessLogic/FunctionImpl.h"
#include "logic/businessLogic/HidDeviceListener.h"
#include "logic/businessLogic/LoginBL.h"
#include "logic/common/AudioFile.h"
#include "logic/common/HidDevice.h"
#include "logic/common/asrmodule/AsrModule.h"
#include "orm/AudioRecordVO.h"
#include "util/AppHelper.h"
#include "util/BarVolume.h"
#include "util/Toast.h"
#include "util/ToastDlg.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// Names of the three run states that the table-driven tests start from and expect; startRun and
// recording compare against them as plain strings.
const QString NoRun = QStringLiteral("none");
const QString RecordRun = QStringLiteral("record");
const QString SubtitleRun = QStringLiteral("subtitle");

// Wraps a raw bit pattern so that table rows can hold flags as plain ints; patterns such as 0xB1
// and 0x71 are kept as they appear in the rows.
Volto_Function_Flags flagsOf(int bits)
{
    return Volto_Function_Flags(bits);
}

// Reads the last notice from the singleton toast's dialog, which every dispatcher shares, so each
// test resets it through clearToast before the step it checks.
QString toastText()
{
    return Toast::instance()->dialog()->text();
}

int toastType()
{
    return Toast::instance()->dialog()->type();
}

// Resets the shared toast to hidden, empty text and the Information type, so an empty text
// afterwards means the step under test showed no notice.
void clearToast()
{
    Toast::instance()->hide();
    Toast::instance()->dialog()->setText(QString());
    Toast::instance()->dialog()->setType(Toast::Information);
}

// Stands in for the main window: counts the status notices it gets.
class StatusWindow : public QWidget
{
    Q_OBJECT
public:
    // Bumped by the slot below; tests read it to see whether a listener notice still reaches the
    // window.
    int notices = 0;
public slots:
    // Takes the same arguments as the listener's notifyChange signal, so the two can be connected;
    // the values themselves are ignored.
    void deviceStatusChange(NotifyType, HidDevice*, QVariant, QVariant) { ++notices; }
};
} // namespace

// Each private slot is one Qt Test function; a slot ending in _data supplies rows for the slot of
// the same name, and init and cleanup run around every test and every row.
class TestFunctionImpl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void construction();
    void recording_data();
    void recording();
    void loginKeptFromAnEarlierRun();
    void recognitionFollowsTheFlag_data();
    void recognitionFollowsTheFlag();
    void volumeIndicatorFollowsTheRun();
    void overlay_data();
    void overlay();
    void volumeKeys_data();
    void volumeKeys();
    void mKeyNotices_data();
    void mKeyNotices();
    void otherActionsDoNothing();
    void actionLogged();

    void releaseWhenIdle();
    void releaseEndsARun();
    void remotesRecordIntoTheirOwnCache();
    void releaseUndoesTheStatusConnection();

private:
    void writeUserFile();
    void logIn();
    void logOut();
    // Brings the dispatcher into the state of `run` (logged in).
    void startRun(FunctionImpl& impl, const QString& run);

    // Temporary application directory for the whole run; it is created in initTestCase and lives
    // as long as the test object.
    std::unique_ptr<TestAppDir> appDir;
    // A fresh capture is installed in init and dropped in cleanup; tests count matching lines in
    // it.
    QSharedPointer<LogCapture> log;
};

void TestFunctionImpl::initTestCase()
{
    // No sound server: the recording flow runs without a microphone.
    static QTemporaryDir pulse;
    // The socket path lies in an empty temporary directory, so nothing answers there; the
    // directory is static so it outlives this function for the whole run.
    qputenv("PULSE_SERVER", ("unix:" + pulse.filePath("nothing-listens-here")).toUtf8());
    qputenv("PULSE_RUNTIME_PATH", pulse.path().toUtf8());
    appDir = std::make_unique<TestAppDir>();
    // Written once, before any dispatcher is built, into the directory that every test shares.
    writeOfflineConfig(appDir->path());
    QDir().mkpath(appDir->filePath("/record/temp"));
    // Registers the project's types with Qt's meta-type system, which queued connections and
    // QVariant need for custom argument types.
    VoltoTypes::registerMetaTypes();
}

void TestFunctionImpl::init()
{
    // A new capture per test keeps earlier tests' lines out of the counts in mKeyNotices and
    // actionLogged.
    log = LogCapture::install();
    // Tests that need to be logged out do it themselves, so every test starts logged in.
    logIn();
    clearToast();
}

void TestFunctionImpl::cleanup()
{
    // A StatusWindow registered as the main widget lives on a test's stack, so the pointer is
    // cleared before the next test could reach it.
    AppHelper::setMainWidget(nullptr);
    // Detaches the capture from the singleton logger before this test's reference to it is
    // dropped.
    Logging::Logger::instance().clearDestinations();
    log.reset();
}

void TestFunctionImpl::writeUserFile()
{
    // QFile does not create missing directories, so the config directory is made before the user
    // file is opened for writing.
    QDir().mkpath(appDir->filePath("/config"));
    QFile file(LoginBL::userFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Just enough content for LoginBL to report a current user, which logIn verifies right after
    // writing it.
    file.write(R"({"id": 42, "name": "tester"})");
    file.close();
}

void TestFunctionImpl::logIn()
{
    // Already logged in from an earlier test, so the file is not rewritten.
    if (LoginBL::instance()->isLogin())
        return;
    writeUserFile();
    // Asking for the current user reads the file just written; isLogin is checked only after that
    // call.
    QVERIFY(LoginBL::instance()->currentUser());
    QVERIFY(LoginBL::instance()->isLogin());
}

void TestFunctionImpl::logOut()
{
    // Guarded so that a test already logged out does not call logout again; the check below holds
    // either way.
    if (LoginBL::instance()->isLogin())
        LoginBL::instance()->logout();
    QVERIFY(!LoginBL::instance()->isLogin());
}

void TestFunctionImpl::startRun(FunctionImpl& impl, const QString& run)
{
    // The record run uses 0xB1 and the subtitle run 0x71, the same patterns whose rows in
    // recording_data show the indicator and the bar. NoRun sends nothing.
    if (run == RecordRun)
        impl.invokeFunction(Action_Record, flagsOf(0xB1), QStringLiteral("Start Record"));
    else if (run == SubtitleRun)
        impl.invokeFunction(Action_Subtitle, flagsOf(0x71), QStringLiteral("Start Record"));
    // Records a failure if the requested state was not reached, for example when the login gate
    // refused the start.
    QCOMPARE(impl.recorder()->isRunning(), run != NoRun);
}

void TestFunctionImpl::construction()
{
    // Keeps the cursor on the primary screen, the screen whose available geometry the indicator's
    // placement is compared with below.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
    Remote remote;
    QWidget window;
    // Built with a parent window and the remote's context; every part checked below holds that
    // same context pointer.
    FunctionImpl impl(&window, &remote.context);

    QCOMPARE(impl.context, &remote.context);
    QCOMPARE(impl.recorder()->context, &remote.context);
    QCOMPARE(impl.subtitleBar()->context, &remote.context);
    QCOMPARE(impl.pointerOverlay()->context, &remote.context);
    QVERIFY(impl.pointerOverlay()->isHidden());
    QVERIFY(impl.subtitleBar()->isHidden());
    QVERIFY(impl.volumeIndicator()->isHidden());
    QCOMPARE(impl.volumeIndicator()->parentWidget(), &window);
    // The recorder has its audio device from construction, before any run starts.
    QVERIFY(impl.recorder()->audioDevice());
    QVERIFY(!impl.recorder()->isRunning());
    // The indicator sits in the bottom-right corner of the screen's free area.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(impl.volumeIndicator()->geometry().bottomRight(), available.bottomRight());

    // Recognised and translated text reach the bar's two lines.
    emit impl.recorder()->text(QStringLiteral("你好"));
    emit impl.recorder()->translatedText(QStringLiteral("Hello"));
    // The recorder's signals are emitted by hand, so no run is needed for the connections made at
    // construction to carry text to the bar.
    QCOMPARE(impl.subtitleBar()->textLabel()->text(), QStringLiteral("你好"));
    QCOMPARE(impl.subtitleBar()->translationLabel()->text(), QStringLiteral("Hello"));
}

void TestFunctionImpl::recording_data()
{
    // Each row sets the login state and the run before, sends one action, and states the notice,
    // the run after, and whether the bar and the indicator show. The type is 0 in the recording
    // rows and 1 in the subtitle rows.
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("before"); // the run going on before the action
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("noticeType");
    QTest::addColumn<QString>("after"); // the run going on after it
    QTest::addColumn<bool>("bar");
    QTest::addColumn<bool>("indicator");

    // Every row expects the Information type except the last, which expects a warning.
    const int info = Toast::Information;
    QTest::newRow("record while logged out")
        << false << NoRun << 0 << 0xB1 << "录音 功能请先登录!" << info << NoRun << false << false;
    QTest::newRow("subtitles while logged out")
        << false << NoRun << 1 << 0x71 << "字幕 功能请先登录!" << info << NoRun << false << false;
    // The login gate also refuses a stop: the subtitle run started while logged in goes on, and
    // its bar stays up.
    QTest::newRow("stop while logged out")
        << false << SubtitleRun << 1 << 0x2 << "字幕 功能请先登录!" << info << SubtitleRun << true << false;
    QTest::newRow("subtitles with the bar")
        << true << NoRun << 1 << 0x71 << "字幕开始!" << info << SubtitleRun << true << false;
    // Differs from the row above only in flags, 0x31 against 0x71: the run still starts, but as a
    // plain recording with no bar.
    QTest::newRow("subtitles without the bar")
        << true << NoRun << 1 << 0x31 << "字幕开始!" << info << RecordRun << false << false;
    QTest::newRow("recording with the indicator")
        << true << NoRun << 0 << 0xB1 << "录音开始!" << info << RecordRun << false << true;
    // Flags 0x3 start a run, but without the other bits of 0xB1 the indicator stays hidden.
    QTest::newRow("open and close is a start")
        << true << NoRun << 0 << 0x3 << "录音开始!" << info << RecordRun << false << false;
    // A stop ends the running run whatever action type carries it, and the notice names the kind
    // of the run that ended, not the action.
    QTest::newRow("subtitle run stopped as a recording")
        << true << SubtitleRun << 0 << 0x2 << "字幕结束!" << info << NoRun << false << false;
    QTest::newRow("recording stopped as subtitles")
        << true << RecordRun << 1 << 0x2 << "录音结束!" << info << NoRun << false << false;
    // Flags 0x30 and 0x70 neither start nor stop: there is no notice, and a subtitle run already
    // going is left as it was.
    QTest::newRow("neither open nor close") << true << NoRun << 0 << 0x30 << "" << info << NoRun << false << false;
    QTest::newRow("neither open nor close while running")
        << true << SubtitleRun << 1 << 0x70 << "" << info << SubtitleRun << true << false;
    // The recording flow's own notice stays on the screen.
    QTest::newRow("stop without a run") << true << NoRun << 0 << 0x2 << "字幕在软件打开前已经开始, 请再次点击开始字幕"
                                        << int(Toast::Warning) << NoRun << false << false;
}

void TestFunctionImpl::recording()
{
    QFETCH(bool, loggedIn);
    QFETCH(QString, before);
    QFETCH(int, type);
    QFETCH(int, flags);
    QFETCH(QString, notice);
    QFETCH(int, noticeType);
    QFETCH(QString, after);
    QFETCH(bool, bar);
    QFETCH(bool, indicator);

    Remote remote;
    FunctionImpl impl(nullptr, &remote.context);
    // The run starts while still logged in, because init logged in; the row's login state is
    // applied only afterwards.
    startRun(impl, before);
    // Kept so the check below can show that a run which goes on keeps its record object.
    const AudioRecordVO* runRecord = impl.recorder()->currentRecord();
    if (!loggedIn)
        logOut();
    // Drops startRun's notice, so only the action under test can set one.
    clearToast();
    int started = 0;
    // Connected after startRun, so only a run started by the action itself is counted.
    connect(impl.recorder(), &AudioRecordBL::startRecord, this, [&started] { ++started; });

    impl.invokeFunction(Volto_Action_Type(type), flagsOf(flags), QStringLiteral("msg"));

    QCOMPARE(toastText(), notice);
    // With no notice the type is left as clearToast set it, so it is not checked.
    if (!notice.isEmpty())
        QCOMPARE(toastType(), noticeType);
    QCOMPARE(impl.recorder()->isRunning(), after != NoRun);
    if (after != NoRun)
        QCOMPARE(impl.recorder()->isSubtitle(), after == SubtitleRun);
    // A run that went on is the same run, not a new one.
    const bool newRun = before == NoRun && after != NoRun;
    QCOMPARE(started, newRun ? 1 : 0);
    if (before != NoRun && after != NoRun)
        QCOMPARE(impl.recorder()->currentRecord(), runRecord);
    // Checked only for a fresh run while logged in: the record title begins with the run's kind.
    if (newRun && loggedIn)
        QCOMPARE(impl.recorder()->currentRecord()->recordTitle.startsWith(
                     after == SubtitleRun ? QStringLiteral("字幕 ") : QStringLiteral("录音 ")),
            true);
    QCOMPARE(impl.subtitleBar()->isVisible(), bar);
    QCOMPARE(impl.volumeIndicator()->isVisible(), indicator);
    // The bar's lines are empty whether the bar was just opened or kept from before, since no text
    // was sent to it.
    if (bar) {
        QVERIFY(impl.subtitleBar()->textLabel()->text().isEmpty());
        QVERIFY(impl.subtitleBar()->translationLabel()->text().isEmpty());
    }
}

// The login of an earlier run of the program is in the user file only, and
// nothing else has asked for the user yet: the remote's keys still work.
void TestFunctionImpl::loginKeptFromAnEarlierRun()
{
    // The user file is written again after logout, but currentUser is not called as logIn does, so
    // the dispatcher must pick the login up from the file.
    logOut();
    writeUserFile();
    Remote remote;
    FunctionImpl impl(nullptr, &remote.context);
    impl.invokeFunction(Action_Subtitle, flagsOf(0x71), QString());
    QCOMPARE(toastText(), QStringLiteral("字幕开始!"));
    QVERIFY(impl.recorder()->isRunning());
}

void TestFunctionImpl::recognitionFollowsTheFlag_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("recognised");
    // The two rows differ only by 0x10 in flags, and that difference decides whether audio reaches
    // recognition.
    QTest::newRow("subtitles") << 0x71 << true;
    QTest::newRow("subtitles without recognition") << 0x61 << false;
}

// Loud audio goes to recognition only when the action asks for it.
void TestFunctionImpl::recognitionFollowsTheFlag()
{
    QFETCH(int, flags);
    QFETCH(bool, recognised);
    Remote remote;
    FunctionImpl impl(nullptr, &remote.context);
    impl.invokeFunction(Action_Subtitle, flagsOf(flags), QString());
    QVERIFY(impl.recorder()->isRunning());
    AsrModule* asr = impl.recorder()->asrModule();
    // Nothing is queued right after the start, so any pending work after the write comes from this
    // write.
    QCOMPARE(asr->pendingCount(), 0);
    // Filled two bytes per sample; the high byte changes every four bytes, giving two high samples
    // and then two low ones.
    QByteArray loud(3200, '\0');
    for (int i = 0; i + 1 < loud.size(); i += 2) {
        loud[i] = char(0x00);
        loud[i + 1] = char(i % 8 < 4 ? 0x40 : 0xC0); // a square wave at half scale
    }
    // Writing to the recorder's audio device feeds the recording path directly, with no
    // microphone.
    QCOMPARE(impl.recorder()->audioDevice()->write(loud), qint64(loud.size()));
    // Either queued work or a busy module counts as the audio having reached recognition.
    QCOMPARE(asr->pendingCount() > 0 || asr->currentAction() != AsrModule::NoAction, recognised);
}

// The indicator follows the levels of the run it was shown for, and no
// longer after that run ended.
void TestFunctionImpl::volumeIndicatorFollowsTheRun()
{
    Remote remote;
    FunctionImpl impl(nullptr, &remote.context);
    impl.invokeFunction(Action_Record, flagsOf(0xB1), QString());
    RecordVolumeDialog* dialog = impl.volumeIndicator();
    AudioRecordVO* record = impl.recorder()->currentRecord();
    // Levels are pushed by emitting the recorder's signal: 50 shows as 10 on the meter, and 90
    // later shows as 18, one fifth of each.
    emit impl.recorder()->recording(record, 50);
    QCOMPARE(dialog->meter()->value(), 10);
    // This early in the run the elapsed-time label reads zero hours and zero minutes.
    QVERIFY(dialog->timeLabel()->text().contains(QStringLiteral("0 : 0 : ")));

    // A close alone ends the run and hides the indicator.
    impl.invokeFunction(Action_Record, flagsOf(Flag_Close), QString());
    QVERIFY(dialog->isHidden());
    emit impl.recorder()->recording(record, 90);
    // Still 10: the level of 90 was sent after the run ended and no longer reaches the meter.
    QCOMPARE(dialog->meter()->value(), 10);
    QVERIFY(dialog->isHidden());

    // A second run connects it again, once.
    impl.invokeFunction(Action_Record, flagsOf(0xB1), QString());
    // The start is sent twice; the second send arrives while the run is already going.
    impl.invokeFunction(Action_Record, flagsOf(0xB1), QString());
    emit impl.recorder()->recording(impl.recorder()->currentRecord(), 90);
    // 18 is 90 scaled as before, this time sent for the new run's record.
    QCOMPARE(dialog->meter()->value(), 18);
    QVERIFY(dialog->isVisible());
}

void TestFunctionImpl::overlay_data()
{
    // Each list is read two ints at a time, as an action type and its flags, and sent in order.
    QTest::addColumn<QList<int>>("actions"); // pairs of type and flags
    QTest::addColumn<int>("mode");
    const int open = Flag_Open;
    const int close = Flag_Close;
    // Expected modes are 2 for the cursor, 1 for the magnifier, 0 for the spotlight, and 3
    // wherever no effect should be shown.
    QTest::newRow("cursor") << QList<int> {Action_Cursor, open} << 2;
    QTest::newRow("magnifier") << QList<int> {Action_Magnifier, open} << 1;
    QTest::newRow("spotlight") << QList<int> {Action_Spotlight, open} << 0;
    // Opening another effect replaces the running one.
    QTest::newRow("spotlight switched to the magnifier")
        << QList<int> {Action_Spotlight, open, Action_Magnifier, open} << 1;
    QTest::newRow("magnifier switched to the cursor") << QList<int> {Action_Magnifier, open, Action_Cursor, open} << 2;
    QTest::newRow("cursor stopped") << QList<int> {Action_Cursor, open, Action_Cursor, close} << 3;
    // Any close ends the running effect, even one that names a different effect.
    QTest::newRow("stop names another effect") << QList<int> {Action_Spotlight, open, Action_Cursor, close} << 3;
    QTest::newRow("stop without a start") << QList<int> {Action_Magnifier, close} << 3;
    QTest::newRow("open and close is a start") << QList<int> {Action_Spotlight, open | close} << 0;
    // Flag_Up alone neither opens nor closes, so nothing is shown.
    QTest::newRow("neither open nor close") << QList<int> {Action_Cursor, Flag_Up} << 3;
    // An air-mouse open leaves the running spotlight as it was.
    QTest::newRow("air mouse") << QList<int> {Action_Spotlight, open, Action_AirMouse, open} << 0;
}

void TestFunctionImpl::overlay()
{
    QFETCH(QList<int>, actions);
    QFETCH(int, mode);
    Remote remote;
    FunctionImpl impl(nullptr, &remote.context);
    // The condition i + 1 < size ignores a trailing odd entry.
    for (int i = 0; i + 1 < actions.size(); i += 2)
        impl.invokeFunction(Volto_Action_Type(actions[i]), flagsOf(actions[i + 1]), QString());
    QCOMPARE(impl.pointerOverlay()->mode(), mode);
    QCOMPARE(impl.pointerOverlay()->isVisible(), mode != FullScreenWidget::NoMode);
    // Pointer effects never start a recording or show a notice.
    QVERIFY(!impl.recorder()->isRunning());
    QVERIFY(toastText().isEmpty());
}

void TestFunctionImpl::volumeKeys_data()
{
    QTest::addColumn<int>("effect"); // action type started first, or -1
    QTest::addColumn<int>("key"); // Flag_Up or Flag_Down
    QTest::addColumn<int>("cursorRadius");
    QTest::addColumn<int>("spotLightRadius");
    QTest::addColumn<QString>("magnifierSize");

    const int up = Flag_Up;
    const int down = Flag_Down;
    // From the starting values set in volumeKeys, the cursor radius 25 goes up to 50 and stays at
    // 25 going down. The spotlight radius 250 goes down to 150 or up to 400, and the magnifier
    // size 400*266 goes up to 600*400.
    QTest::newRow("cursor up") << int(Action_Cursor) << up << 50 << 250 << "400*266";
    QTest::newRow("cursor down at the bottom") << int(Action_Cursor) << down << 25 << 250 << "400*266";
    QTest::newRow("spotlight down") << int(Action_Spotlight) << down << 25 << 150 << "400*266";
    QTest::newRow("spotlight up") << int(Action_Spotlight) << up << 25 << 400 << "400*266";
    QTest::newRow("magnifier up") << int(Action_Magnifier) << up << 25 << 250 << "600*400";
    // With no effect open, Up changes none of the three settings.
    QTest::newRow("no effect running") << -1 << up << 25 << 250 << "400*266";
    // A zero flag is neither up nor down, so the cursor radius stays at 25.
    QTest::newRow("neither up nor down") << int(Action_Cursor) << 0 << 25 << 250 << "400*266";
}

// The volume keys step the running effect's size in the remote's settings;
// without an effect they do nothing.
void TestFunctionImpl::volumeKeys()
{
    QFETCH(int, effect);
    QFETCH(int, key);
    QFETCH(int, cursorRadius);
    QFETCH(int, spotLightRadius);
    QFETCH(QString, magnifierSize);

    Remote remote;
    // The settings are written on the remote before the dispatcher is built and read back from the
    // same object, so the dispatcher changes them in place.
    remote.setting.mKey_cursorRadius = 25;
    remote.setting.mKey_spotLightRadius = 250;
    remote.setting.mKey_magnifierSize = QStringLiteral("400*266");
    FunctionImpl impl(nullptr, &remote.context);
    if (effect >= 0)
        impl.invokeFunction(Volto_Action_Type(effect), flagsOf(Flag_Open), QString());
    impl.invokeFunction(Action_Volume, flagsOf(key), QStringLiteral("Volume"));
    QCOMPARE(remote.setting.mKey_cursorRadius, cursorRadius);
    QCOMPARE(remote.setting.mKey_spotLightRadius, spotLightRadius);
    QCOMPARE(remote.setting.mKey_magnifierSize, magnifierSize);
}

void TestFunctionImpl::mKeyNotices_data()
{
    // functions is a comma-separated list of codes and index picks one entry; function, when it is
    // not -1, is a fixed code used instead of the list.
    QTest::addColumn<QString>("functions");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("noticeType");
    QTest::addColumn<bool>("warned"); // a bad function code is logged

    const int open = Flag_Open;
    const int info = Toast::Information;
    // With the list 3,2,0,1, index 1 picks code 2; in the next two rows, index 0 picks 3 and index
    // 2 picks 0.
    QTest::newRow("list entry") << "3,2,0,1" << 1 << -1 << open << "M Key clicked"
                                << "飞鼠键切换至: 数码光 " << info << false;
    QTest::newRow("list entry air mouse") << "3,2,0,1" << 0 << -1 << open << ""
                                          << "飞鼠键切换至: 飞鼠 " << info << false;
    QTest::newRow("list entry spotlight") << "3,2,0,1" << 2 << -1 << open << ""
                                          << "飞鼠键切换至: 聚光灯 " << info << false;
    // A fixed function of 1 takes precedence over the list entry at index 0, which would be 3.
    QTest::newRow("fixed function") << "3,2,0,1" << 0 << 1 << open << ""
                                    << "飞鼠键切换至: 放大镜 " << info << false;
    // "x" reads as 0 and gives the same notice as code 0 in the spotlight row.
    QTest::newRow("entry not a number") << "x,1" << 0 << -1 << open << ""
                                        << "飞鼠键切换至: 聚光灯 " << info << false;
    // The empty entry keeps its place and reads as 0: index 1 lands on it, not on 2, which would
    // give another notice.
    QTest::newRow("empty entry kept") << "1,,2" << 1 << -1 << open << ""
                                      << "飞鼠键切换至: 聚光灯 " << info << false;
    // Each bad case (an unknown code, an index past the end, an empty list or an unknown fixed
    // code) falls back to the notice of code 3 and logs one warning.
    QTest::newRow("unknown code in the list") << "7,1" << 0 << -1 << open << ""
                                              << "飞鼠键切换至: 飞鼠 " << info << true;
    QTest::newRow("index past the list") << "3,2" << 5 << -1 << open << ""
                                         << "飞鼠键切换至: 飞鼠 " << info << true;
    QTest::newRow("empty list") << "" << 0 << -1 << open << ""
                                << "飞鼠键切换至: 飞鼠 " << info << true;
    QTest::newRow("unknown fixed function") << "0" << 0 << 9 << open << ""
                                            << "飞鼠键切换至: 飞鼠 " << info << true;
    // With the message flag, the given text itself is shown, as a warning.
    QTest::newRow("message") << "" << 0 << -1 << int(Flag_Message) << "没有设置常用功能, 无法切换，请设置后再尝试!"
                             << "没有设置常用功能, 无法切换，请设置后再尝试!" << int(Toast::Warning) << false;
    // A close alone shows nothing.
    QTest::newRow("neither") << "0" << 0 << -1 << int(Flag_Close) << "x"
                             << "" << info << false;
}

void TestFunctionImpl::mKeyNotices()
{
    QFETCH(QString, functions);
    QFETCH(int, index);
    QFETCH(int, function);
    QFETCH(int, flags);
    QFETCH(QString, msg);
    QFETCH(QString, notice);
    QFETCH(int, noticeType);
    QFETCH(bool, warned);

    Remote remote;
    remote.setting.mKey_functions = functions;
    remote.setting.mKey_functionIndex = index;
    remote.setting.mKey_function = function;
    FunctionImpl impl(nullptr, &remote.context);
    impl.invokeFunction(Action_MKey, flagsOf(flags), msg);
    QCOMPARE(toastText(), notice);
    QCOMPARE(toastType(), noticeType);
    // Counted only in this test's capture, so lines from other tests cannot add to the count.
    QCOMPARE(log->count(QStringLiteral("飞鼠键的功能无效")), warned ? 1 : 0);
    // The switch is the model's: the dispatcher only tells it.
    QCOMPARE(remote.setting.mKey_functionIndex, index);
    QCOMPARE(remote.setting.mKey_function, function);
    // The M key action itself opens no pointer effect.
    QCOMPARE(impl.pointerOverlay()->mode(), int(FullScreenWidget::NoMode));
}

void TestFunctionImpl::otherActionsDoNothing()
{
    Remote remote;
    FunctionImpl impl(nullptr, &remote.context);
    // The air-mouse action plus two values outside the handled types, 8 and -1, each tried with a
    // spread of flag bits including one far above the rest.
    for (int type : {int(Action_AirMouse), 8, -1}) {
        for (int flags : {0x1, 0x2, 0x4, 0xF1, 0x10000}) {
            // All fifteen combinations go to one dispatcher, so any leftover from one combination
            // would fail the next check.
            impl.invokeFunction(Volto_Action_Type(type), flagsOf(flags), QStringLiteral("x"));
            QVERIFY(toastText().isEmpty());
            QCOMPARE(impl.pointerOverlay()->mode(), int(FullScreenWidget::NoMode));
            QVERIFY(!impl.recorder()->isRunning());
        }
    }
}

void TestFunctionImpl::actionLogged()
{
    Remote remote;
    FunctionImpl impl(nullptr, &remote.context);
    impl.invokeFunction(Action_Spotlight, flagsOf(Flag_Open), QString());
    // The exact expected line includes both numbers and the double space before the flags value.
    QCOMPARE(log->count(QStringLiteral("唤起功能: functionType - 4, flags -  1")), 1);
    // At Info level the close is not logged, so the prefix is still counted once: the action line
    // is written below that level.
    Logging::Logger::instance().setLevel(Logging::InfoLevel);
    impl.invokeFunction(Action_Spotlight, flagsOf(Flag_Close), QString());
    QCOMPARE(log->count(QStringLiteral("唤起功能:")), 1);
    // Restored because the logger is a singleton shared with the tests that follow.
    Logging::Logger::instance().setLevel(Logging::TraceLevel);
}

// Nothing runs: the callback comes at once, and the owner may delete the
// dispatcher in it.
void TestFunctionImpl::releaseWhenIdle()
{
    Remote remote;
    // Allocated with new because the callback deletes it.
    auto* impl = new FunctionImpl(nullptr, &remote.context);
    impl->invokeFunction(Action_Cursor, flagsOf(Flag_Open), QString());
    QVERIFY(impl->pointerOverlay()->isVisible());
    // The guarded pointer becomes null when the overlay is destroyed, which shows that the overlay
    // goes with the dispatcher.
    const QPointer<FullScreenWidget> overlay(impl->pointerOverlay());

    int calls = 0;
    QString message = QStringLiteral("not called");
    impl->releaseDevice([&](const QString& m) {
        ++calls;
        message = m;
        delete impl;
    });
    // Called exactly once, before releaseDevice returned, with an empty message.
    QCOMPARE(calls, 1);
    QVERIFY(message.isEmpty());
    QVERIFY(!overlay);
    // Running the event loop brings no second call.
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
}

// A run going on is ended and saved; its outcome reaches the callback once,
// from the event loop, and none of the progress signals is emitted. Until
// then nothing of the remote is shown, and its later actions are ignored.
void TestFunctionImpl::remotesRecordIntoTheirOwnCache()
{
    // Two receivers recording at the same time: each run's audio goes to a
    // cache file of its own, so neither recording is written over.
    Remote first;
    Remote second;
    HidDevice a;
    HidDevice b;
    // The keys differ only in the device path, and the two cache names must still differ.
    a.key = QStringLiteral("ABC8:CA08:0:/dev/hidraw1");
    b.key = QStringLiteral("ABC8:CA08:0:/dev/hidraw2");
    first.context.device = &a;
    second.context.device = &b;
    QWidget window;
    // Both dispatchers share one parent window, but each has its own context and recorder.
    FunctionImpl one(&window, &first.context);
    FunctionImpl two(&window, &second.context);
    startRun(one, RecordRun);
    startRun(two, RecordRun);

    AudioFile* cacheOne = one.recorder()->audioDevice();
    AudioFile* cacheTwo = two.recorder()->audioDevice();
    QVERIFY(cacheOne->fileName() != cacheTwo->fileName());
    const QByteArray loud(3200, '\x40');
    // Writing to one cache grows only its own file: 3200 bytes there, and nothing in the other.
    QCOMPARE(cacheOne->write(loud), qint64(loud.size()));
    QCOMPARE(QFileInfo(cacheOne->fileName()).size(), qint64(loud.size()));
    QCOMPARE(QFileInfo(cacheTwo->fileName()).size(), qint64(0));

    // The name stays the same for the same receiver.
    const QString nameOne = cacheOne->fileName();
    // Both runs are ended before the first context is used again; these callbacks ignore the
    // outcome.
    one.releaseDevice([](const QString&) {});
    two.releaseDevice([](const QString&) {});
    FunctionImpl again(&window, &first.context);
    startRun(again, RecordRun);
    // A new dispatcher on the first receiver's context writes to the same file name as before.
    QCOMPARE(again.recorder()->audioDevice()->fileName(), nameOne);
    again.releaseDevice([](const QString&) {});
}

void TestFunctionImpl::releaseEndsARun()
{
    // Held in a unique_ptr so it can be destroyed partway through the test while the dispatcher
    // still lives.
    auto remote = std::make_unique<Remote>();
    auto* impl = new FunctionImpl(nullptr, &remote->context);
    impl->invokeFunction(Action_Subtitle, flagsOf(0x71), QString());
    // A spotlight is opened as well, so the release is seen to end it too.
    impl->invokeFunction(Action_Spotlight, flagsOf(Flag_Open), QString());
    AudioRecordBL* recorder = impl->recorder();
    QVERIFY(recorder->isRunning());
    QVERIFY(impl->subtitleBar()->isVisible());
    int progress = 0;
    auto count = [&progress] { ++progress; };
    // Any of these three signals adds to progress, and none is expected.
    connect(recorder, &AudioRecordBL::stopRecord, this, count);
    connect(recorder, &AudioRecordBL::SaveRecord_Start, this, count);
    connect(recorder, &AudioRecordBL::SaveRecord_Doing, this, count);
    // The callback deletes through this guard, and the later check confirms the dispatcher is
    // gone.
    const QPointer<FunctionImpl> alive(impl);

    int calls = 0;
    QString message;
    impl->releaseDevice([&](const QString& m) {
        ++calls;
        message = m;
        delete alive.data();
    });
    // No call yet: the outcome arrives later, from the event loop.
    QCOMPARE(calls, 0);
    QVERIFY(!recorder->isRunning());
    QVERIFY(impl->subtitleBar()->isHidden());
    QVERIFY(impl->pointerOverlay()->isHidden());
    QCOMPARE(impl->pointerOverlay()->mode(), int(FullScreenWidget::NoMode));
    QVERIFY(impl->volumeIndicator()->isHidden());
    // The remote's context is gone with it.
    QVERIFY(!impl->context);
    QVERIFY(!impl->pointerOverlay()->context);
    // Destroying the remote here shows that the dispatcher no longer touches its context.
    remote.reset();

    // Text of the ended run no longer reaches the bar; actions are ignored.
    emit recorder->text(QStringLiteral("late"));
    QVERIFY(impl->subtitleBar()->textLabel()->text().isEmpty());
    impl->invokeFunction(Action_Subtitle, flagsOf(0x71), QString());
    impl->invokeFunction(Action_Cursor, flagsOf(Flag_Open), QString());
    QVERIFY(!recorder->isRunning());
    QCOMPARE(impl->pointerOverlay()->mode(), int(FullScreenWidget::NoMode));

    // Without a microphone the run holds no audio: the save fails, and says so.
    QTRY_COMPARE(calls, 1);
    QCOMPARE(message, QStringLiteral("生成音频文件失败"));
    QVERIFY(!alive);
    QCOMPARE(progress, 0);
    // A further pass of the event loop must not call the callback again.
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
}

void TestFunctionImpl::releaseUndoesTheStatusConnection()
{
    StatusWindow window;
    // Registered as the main widget, so the dispatcher built below can connect the listener's
    // notices to this window.
    AppHelper::setMainWidget(&window);
    Remote remote;
    HidDeviceListener listener(&remote.context);
    remote.context.listener = &listener;
    FunctionImpl impl(&window, &remote.context);
    // Emitted by hand with empty values; one notice arrives through the connection the dispatcher
    // made.
    emit listener.notifyChange(StatusChanged, nullptr, QVariant(), QVariant());
    QCOMPARE(window.notices, 1);
    // A null callback is accepted, and the release cuts the connection, so the second notice is
    // not counted.
    impl.releaseDevice(nullptr);
    emit listener.notifyChange(StatusChanged, nullptr, QVariant(), QVariant());
    QCOMPARE(window.notices, 1);
}

// Expands to a main that creates the Qt application the widgets need and runs every test slot in
// order.
QTEST_MAIN(TestFunctionImpl)
#include "tst_functionimpl.moc"
