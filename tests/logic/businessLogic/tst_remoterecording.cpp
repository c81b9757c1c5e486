// A whole subtitle run from a remote's key to the stored record: a scripted
// receiver, the main window and the dispatcher, a real microphone (a private
// PulseAudio server playing synthesised speech into a null sink) and the
// cloud simulator for recognition, translation, storage and the service.

#include "common/CloudSim.h"
#include "common/LogCapture.h"
#include "common/PrivatePulse.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/DeviceConfigHelper.h"
#include "config/LasserControlSetting.h"
#include "config/ServiceConfig.h"
#include "form/MainWindow.h"
#include "form/SaveProgressDialog.h"
#include "form/floating/SubtitleWidget.h"
#include "logic/DeviceFixture.h"
#include "logic/businessLogic/AudioRecordBL.h"
#include "logic/businessLogic/FunctionImpl.h"
#include "logic/businessLogic/HidMonitor.h"
#include "logic/businessLogic/LoginBL.h"
#include "logic/common/AudioFile.h"
#include "logic/common/OssCloudHelper.h"
#include "logic/common/hid/HidBackend.h"
#include "orm/AudioRecordVO.h"
#include "orm/UserVO.h"
#include "util/Toast.h"
#include "util/ToastDlg.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace DeviceFixture;

namespace {
// The same key is given to DeviceConfigHelper::getSetting in init and to MainWindow::functionImpl
// in the tests, which ties the subtitle settings made in init to the dispatcher the tests drive.
const QString Key = QStringLiteral("Pelmar-Laser Pointer-51720-43976");
// Every plug, key report, reader wait and unplug on the scripted backend names the device by this
// path.
const QByteArray Path("/sim/pelmar");
// Account signed in on the simulator in init; the record stored by a run must carry the user id
// this sign-in returned.
const QString Phone = QStringLiteral("13912345678");
// Bytes of capture audio per second: 16 kHz, 16 bits, mono.
constexpr qint64 BytesPerSecond = 32000;
} // namespace

// pulse, speech and sim are set up once in initTestCase and kept for every test, while appDir,
// backend and window are rebuilt in init and torn down in cleanup.
class TestRemoteRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void subtitleRunToTheService_data();
    void subtitleRunToTheService();
    void startDuringARunKeepsIt();

private:
    // Reads all records the simulator's service holds; the tests count them to see how many saves
    // reached it.
    QJsonArray simRecords() { return sim.get(QStringLiteral("/__sim/records")).value("records").toArray(); }
    void press(int code);

    PrivatePulse pulse;
    QString speech;
    CloudSim sim;
    std::unique_ptr<TestAppDir> appDir;
    // Installed through HidBackend::setInstance, so it has to stay alive until cleanup has cleared
    // that instance.
    std::unique_ptr<ScriptedHidBackend> backend;
    std::unique_ptr<MainWindow> window;
    // Id returned by sim.signIn, compared with the userid field of the stored record.
    qint64 userId = 0;
};

void TestRemoteRecording::initTestCase()
{
    // QSKIP here skips the whole test case, not just one test.
    if (!PrivatePulse::installed())
        QSKIP("PulseAudio is not installed (Debian package pulseaudio)");
    QString error;
    QVERIFY2(pulse.start(&error), qPrintable(error));

    // About ten seconds of speech at the capture rate, more than a run takes.
    const QString spoken = pulse.path() + QStringLiteral("/spoken.wav");
    speech = pulse.path() + QStringLiteral("/speech.wav");
    // espeak-ng writes the spoken text; sox then converts it to 16 kHz, mono, 16 bits, the format
    // BytesPerSecond assumes, and its repeat 2 effect adds two more copies so the playback lasts
    // longer than a run.
    QVERIFY(PrivatePulse::run(QStringLiteral("/usr/bin/espeak-ng"),
        {QStringLiteral("-w"), spoken,
            QStringLiteral("The weather is nice today. We start the class now. Thank you all for coming.")}));
    QVERIFY(PrivatePulse::run(QStringLiteral("/usr/bin/sox"),
        {spoken, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"), QStringLiteral("1"),
            QStringLiteral("-b"), QStringLiteral("16"), speech, QStringLiteral("repeat"), QStringLiteral("2")}));

    // No proxy, so the requests to the local simulator are not routed through a proxy taken from
    // the environment.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QVERIFY2(sim.start(), "simulator did not start");
    VoltoTypes::registerMetaTypes();
}

void TestRemoteRecording::cleanupTestCase()
{
    pulse.stop();
}

void TestRemoteRecording::init()
{
    // The simulator is reset before each test so records and requests of earlier tests are not
    // counted.
    sim.reset();
    // The simulator's object store accepts path-style addresses, matching OssPathStyleKey set to
    // true on the client below.
    sim.control(QStringLiteral("/__sim/oss"), QJsonObject {{"allowPathStyle", true}});
    appDir = std::make_unique<TestAppDir>();
    // A fresh app directory gets the config and record/temp folders; the stored WAV is later
    // looked up under its record folder.
    QDir().mkpath(appDir->filePath("/config"));
    QDir().mkpath(appDir->filePath("/record/temp"));
    // All service, update, object store, recognition and translation URLs point at the simulator
    // before load() is called.
    Configurations::setValue(QLatin1String(ServiceConfig::ServiceBaseUrlKey), sim.serviceBase());
    Configurations::setValue(QLatin1String(ServiceConfig::UpdateUrlKey), sim.updateUrl());
    Configurations::setValue(QLatin1String(ServiceConfig::OssEndpointKey), sim.baseUrl());
    Configurations::setValue(QLatin1String(ServiceConfig::OssPathStyleKey), true);
    Configurations::setValue(QLatin1String(ServiceConfig::AsrUrlKey), sim.asrUrl());
    Configurations::setValue(QLatin1String(ServiceConfig::TranslateUrlKey), sim.baseUrl() + "/v1/its");
    Configurations::instance().load();

    // The user logged in on the service and on this machine.
    userId = sim.signIn(Phone, QStringLiteral("secret-1"));
    QVERIFY(userId > 0);
    QVERIFY(LoginBL::instance()->isLogin());

    LasserControlSetting* setting = DeviceConfigHelper::getSetting(Key);
    // Recognition in zh, translation to en, and the subtitle bar not disabled, which
    // subtitleRunToTheService relies on when it checks that the bar is visible.
    setting->subtitle_identifyLanguage = QStringLiteral("zh");
    setting->subtitle_transLanuage = QStringLiteral("en");
    setting->subtitle_ui_disable = false;

    // The scripted backend is installed before the window is built and before any scan, so devices
    // come only from backend->plug.
    backend = std::make_unique<ScriptedHidBackend>();
    HidBackend::setInstance(backend.get());
    window = std::make_unique<MainWindow>();
    // Scanning then creates the dispatcher through addDevice; cleanup disconnects the monitor,
    // otherwise the next init would add a second connection and addDevice would run twice per
    // device.
    connect(HidMonitor::instance(), &HidMonitor::newDevice, window.get(), &MainWindow::addDevice);
    // No toast text left over from a previous test.
    Toast::instance()->hide();
    Toast::instance()->dialog()->setText(QString());
}

void TestRemoteRecording::cleanup()
{
    // Teardown order: playback stops, the window goes, the monitor releases its devices and drops
    // its connections, and only after HidBackend has no instance is the scripted backend
    // destroyed.
    pulse.stopPlaying();
    window.reset();
    HidMonitor::instance()->releaseAll();
    HidMonitor::instance()->disconnect();
    HidBackend::setInstance(nullptr);
    backend.reset();
    DeviceConfigHelper::clear();
    // Logs out only when a user is loaded, so the next test's sign-in starts from no user.
    if (LoginBL::instance()->currentUser())
        LoginBL::instance()->logout();
    appDir.reset();
}

void TestRemoteRecording::press(int code)
{
    // The report must be accepted once, and the wait for no pending reports ensures the reader has
    // taken it before the test goes on.
    QCOMPARE(backend->report(Path, report(code)), 1);
    QTRY_COMPARE(backend->pendingReports(Path), 0);
}

void TestRemoteRecording::subtitleRunToTheService_data()
{
    QTest::addColumn<bool>("unplugged"); // the run ends by unplugging, not by the close key
    QTest::newRow("close key") << false;
    QTest::newRow("receiver unplugged") << true;
}

void TestRemoteRecording::subtitleRunToTheService()
{
    QFETCH(bool, unplugged);

    backend->plug(pelmar(Path));
    HidMonitor::instance()->scan();
    FunctionImpl* impl = window->functionImpl(Key);
    QVERIFY(impl);
    // Waits up to 5 s for one reader on the device, so key reports are not sent before anything
    // reads them.
    QVERIFY(backend->waitForReaders(Path, 1, 5000));
    AudioRecordBL* recorder = impl->recorder();
    SubtitleWidget* bar = impl->subtitleBar();
    // Unplugging can delete the dispatcher; the QPointer turns null then, while recorder and bar
    // would dangle, so the unplugged path checks only through alive.
    const QPointer<FunctionImpl> alive(impl);

    // The close-key run expects 5 here: one stopRecord, one SaveRecord_Start and three
    // SaveRecord_Doing.
    int progress = 0; // stopRecord, SaveRecord_Start, SaveRecord_Doing
    // Codes from SaveRecord_Finish; 0 is the successful save the test waits for.
    QList<int> outcomes;
    auto count = [&progress] { ++progress; };
    connect(recorder, &AudioRecordBL::stopRecord, this, count);
    connect(recorder, &AudioRecordBL::SaveRecord_Start, this, count);
    connect(recorder, &AudioRecordBL::SaveRecord_Doing, this, count);
    connect(recorder, &AudioRecordBL::SaveRecord_Finish, this,
        [&outcomes](AudioRecordVO*, int code, const QString&) { outcomes << code; });

    // Speech is already playing into the microphone when the subtitle key arrives.
    QVERIFY(pulse.play(speech));
    press(0x7A); // the subtitle key
    QTRY_VERIFY(recorder->isRunning());
    QVERIFY(bar->isVisible());
    QVERIFY(recorder->isSubtitle());

    // The recognised text reaches the bar's first line, the translation of
    // a finished sentence its second (translations come in the order the
    // service answers).
    const QString script = QStringLiteral("今天天气很好。我们开始上课。谢谢大家。");
    const QStringList translations {QStringLiteral("The weather is nice today."),
        QStringLiteral("Let's start the class."), QStringLiteral("Thank you all.")};
    QTRY_VERIFY_WITH_TIMEOUT(!bar->textLabel()->text().isEmpty(), 20000);
    QVERIFY2(script.contains(bar->textLabel()->text()), qPrintable(bar->textLabel()->text()));
    QTRY_VERIFY_WITH_TIMEOUT(!bar->translationLabel()->text().isEmpty(), 20000);
    const QString shown = bar->translationLabel()->text();
    QVERIFY2(translations.contains(shown), qPrintable(shown));
    // At least two seconds recorded.
    const QString cache = recorder->audioDevice()->fileName();
    // 2 * 32000 = 64000 bytes in the cache file, two seconds of audio.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(cache).size() >= 2 * BytesPerSecond, 20000);

    // Captures the log from before the run ends, so the removal message written during the save is
    // counted.
    LogCapture log;
    if (unplugged)
        backend->unplug(Path);
    else
        press(0x7B); // its close key
    // After an unplug a deleted dispatcher counts as stopped; after the close key the recorder
    // still exists.
    QTRY_VERIFY(unplugged ? !alive || !alive->recorder()->isRunning() : !recorder->isRunning());
    pulse.stopPlaying();

    // The record reaches the service.
    QTRY_VERIFY_WITH_TIMEOUT(outcomes.contains(0), 30000);
    // Exactly one finished save, and it succeeded.
    QCOMPARE(outcomes, QList<int> {0});
    // Without the callback: stopRecord, SaveRecord_Start and three steps.
    QCOMPARE(progress, unplugged ? 0 : 5);
    const QJsonArray records = simRecords();
    QCOMPARE(records.size(), 1);
    const QJsonObject stored = records.first().toObject();
    QCOMPARE(stored.value("userid").toVariant().toLongLong(), userId);
    QCOMPARE(stored.value("channalname").toString(), QStringLiteral("1"));
    QCOMPARE(stored.value("attr2").toString(), QStringLiteral("9"));
    QCOMPARE(stored.value("productname").toString(), QStringLiteral("Pelmar 翻页笔"));
    QVERIFY(stored.value("recordTitle").toString().startsWith(QStringLiteral("字幕 ")));
    QVERIFY(stored.value("content").toString().startsWith(QStringLiteral("今天天气很好。")));
    const QString translated = stored.value("translatedText").toString();
    QVERIFY2(translated.startsWith(QLatin1Char(' ')) && translated.contains(shown), qPrintable(translated));
    const QString fileName = stored.value("filename").toString();
    const QString filePath = stored.value("filepath").toString();
    // filepath must be a slash, a folder of four digits, a dash and two digits, a slash, a name, a
    // space, fourteen digits and .wav.
    const QRegularExpression relative(QStringLiteral("^/\\d{4}-\\d{2}/[^/]+ \\d{14}\\.wav$"));
    QVERIFY2(relative.match(filePath).hasMatch(), qPrintable(filePath));
    QVERIFY(filePath.endsWith(QLatin1Char('/') + fileName));
    // attr1 is the public base of the object store followed by the file name.
    QCOMPARE(stored.value("attr1").toString(), OssCloudHelper::publicBase() + QLatin1Char('/') + fileName);

    // The WAV file reads back with the recorded length.
    const QString wav = appDir->filePath(QStringLiteral("/record") + filePath);
    QVERIFY2(QFile::exists(wav), qPrintable(wav));
    QByteArray out;
    QVERIFY(PrivatePulse::run(QStringLiteral("/usr/bin/soxi"), {QStringLiteral("-r"), wav}, &out));
    QCOMPARE(out.trimmed(), QByteArray("16000"));
    QVERIFY(PrivatePulse::run(QStringLiteral("/usr/bin/soxi"), {QStringLiteral("-c"), wav}, &out));
    QCOMPARE(out.trimmed(), QByteArray("1"));
    QVERIFY(PrivatePulse::run(QStringLiteral("/usr/bin/soxi"), {QStringLiteral("-s"), wav}, &out));
    const qint64 samples = out.trimmed().toLongLong();
    // 16-bit mono is 2 bytes per sample, and a plain PCM WAV header is 44 bytes, so this holds
    // only when the file has no chunks beyond data.
    QCOMPARE(samples * 2, QFileInfo(wav).size() - 44);
    // 32000 samples is two seconds at 16 kHz.
    QVERIFY2(samples >= 2 * 16000, qPrintable(QString::number(samples)));
    // Duration is in whole seconds, cut down: 52000 samples give 52000 / 16000 = 3.
    QCOMPARE(stored.value("duration").toString(), QString::number(samples / 16000));

    // The object store checked the upload's signature and holds the file.
    QList<QJsonObject> puts;
    // Only the PUT requests in the object store's log are uploads.
    for (const QJsonValue& request : sim.get(QStringLiteral("/__sim/oss/requests")).value("requests").toArray()) {
        if (request.toObject().value("method").toString() == QLatin1String("PUT"))
            puts << request.toObject();
    }
    QCOMPARE(puts.size(), 1);
    QVERIFY2(puts.first().value("error").toString().isEmpty(), qPrintable(puts.first().value("error").toString()));
    QVERIFY(puts.first().value("headers").toObject().value("Authorization").toString().startsWith("OSS "));
    QCOMPARE(puts.first().value("key").toString(), fileName);
    // The object held by the store has the same size as the local WAV.
    QCOMPARE(sim.getRaw("/__sim/oss/object?key=" + QUrl::toPercentEncoding(fileName)).size(), QFileInfo(wav).size());

    if (unplugged) {
        // The dispatcher goes once the save has ended.
        QTRY_VERIFY(!alive);
        QCOMPARE(log.count(QStringLiteral("移除设备的录音: 提交成功!")), 1);
    } else {
        // After the close key the bar is hidden and its text cleared.
        QVERIFY(bar->isHidden());
        QVERIFY(bar->textLabel()->text().isEmpty());
    }
    // The window follows the save to its end.
    const auto saveText
        = [this] { return window->saveProgressDialog() ? window->saveProgressDialog()->text() : QString(); };
    QTRY_COMPARE(saveText(), QStringLiteral("录音记录保存成功!"));
}

// The subtitle key pressed while a recording runs: the recording is ended and
// stored as its close key would, then the subtitles start.
void TestRemoteRecording::startDuringARunKeepsIt()
{
    backend->plug(pelmar(Path));
    HidMonitor::instance()->scan();
    FunctionImpl* impl = window->functionImpl(Key);
    QVERIFY(impl);
    QVERIFY(backend->waitForReaders(Path, 1, 5000));
    AudioRecordBL* recorder = impl->recorder();
    QList<int> outcomes;
    connect(recorder, &AudioRecordBL::SaveRecord_Finish, this,
        [&outcomes](AudioRecordVO*, int code, const QString&) { outcomes << code; });

    QVERIFY(pulse.play(speech));
    press(0x74); // the record key
    QTRY_VERIFY(recorder->isRunning());
    // The record key starts a plain recording, not subtitles.
    QVERIFY(!recorder->isSubtitle());
    const QString cache = recorder->audioDevice()->fileName();
    // At least one second, 32000 bytes, before the subtitle key.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(cache).size() >= BytesPerSecond, 20000);

    press(0x7A); // the subtitle key, without closing the recording
    // The recorder keeps running and switches to subtitles, while the first recording is saved.
    QTRY_VERIFY(recorder->isRunning() && recorder->isSubtitle());
    QTRY_VERIFY_WITH_TIMEOUT(outcomes.contains(0), 30000);
    QJsonArray records = simRecords();
    QCOMPARE(records.size(), 1);
    // The first stored record has the plain recording's title, not the subtitle one.
    QVERIFY(records.first().toObject().value("recordTitle").toString().startsWith(QStringLiteral("录音 ")));
    QVERIFY(records.first().toObject().value("duration").toString().toInt() >= 1);

    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(cache).size() >= BytesPerSecond, 20000);
    press(0x7B); // the subtitles' close key
    QTRY_VERIFY(!recorder->isRunning());
    pulse.stopPlaying();
    QTRY_VERIFY_WITH_TIMEOUT(outcomes.size() == 2, 30000);
    // Two saves, the plain recording and the subtitle run, both successful.
    QCOMPARE(outcomes, QList<int>({0, 0}));
    records = simRecords();
    QCOMPARE(records.size(), 2);
}

QTEST_MAIN(TestRemoteRecording)
#include "tst_remoterecording.moc"
