// The recording and subtitle flow: what a run sends to recognition, what it
// shows, the record it makes, and the stop sequence through conversion,
// upload and submission against the cloud simulator, including the runs that
// must not be lost (logged out, the flow or the remote going away).
//
// There is no microphone: PulseAudio is pointed at nothing, so the input
// gives up at once, and the tests write the audio into the cache device
// themselves, which is exactly where the microphone's chunks arrive.

#include "common/CloudSim.h"
#include "common/LogCapture.h"
#include "common/ManualClock.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/LasserControlSetting.h"
#include "config/ServiceConfig.h"
#include "logic/businessLogic/AudioRecordBL.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/LoginBL.h"
#include "logic/businessLogic/RecordUploader.h"
#include "logic/client/BaiduClient.h"
#include "logic/common/AudioFile.h"
#include "logic/common/OssCloudHelper.h"
#include "logic/device/lassercontrol/LaserControlDevice.h"
#include "orm/AudioRecordVO.h"
#include "orm/UserVO.h"
#include "util/AppHelper.h"
#include "util/Toast.h"
#include "util/ToastDlg.h"
#include "util/WavHeader.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Signed in at the simulator before each test. The id it returns is compared with the userid of
// the stored records.
const QString Phone = QStringLiteral("13912345678");
// The product name that every stored or queued record is expected to carry for the model used
// here.
const QString Product = QStringLiteral("Pelmar 翻页笔");
// The rate of the 16-bit samples. Durations are whole seconds of this, so 31680 bytes count as 0 s
// and 64000 bytes as 2 s.
constexpr int BytesPerSecond = 32000;
constexpr int ChunkBytes = 3200; // what the microphone delivers in 100 ms

// Whole samples repeating the pattern.
QByteArray samples(const QVector<int>& pattern, int bytes)
{
    // An odd byte count is rounded down, so only whole 16-bit samples are written; for example, 5
    // bytes give 4 bytes, which is two samples.
    QByteArray data(bytes - bytes % 2, Qt::Uninitialized);
    for (int i = 0; i < data.size() / 2; ++i) {
        // Each value goes through qint16 and then quint16, so a negative value keeps its
        // two's-complement bits. The sample is written low byte first: -3000 becomes 0xF448 and is
        // stored as 0x48, 0xF4.
        const auto value = static_cast<quint16>(static_cast<qint16>(pattern[i % pattern.size()]));
        data[2 * i] = char(value & 0xFF);
        data[2 * i + 1] = char(value >> 8);
    }
    return data;
}

// A square wave at level 69.
QByteArray loud(int bytes)
{
    // The mean absolute value is 3000, and 20 * log10(3000) = 69.5, which is reported as 69.
    return samples({3000, -3000}, bytes);
}

// Writes audio into the run's cache device in microphone-sized chunks.
void feed(AudioRecordBL& flow, const QByteArray& audio)
{
    // Each write is one ChunkBytes slice, and the last one is shorter when the size is not a
    // multiple. For example, 32000 bytes make ten chunks, and 31680 bytes make nine full chunks
    // plus 2880 bytes.
    for (int at = 0; at < audio.size(); at += ChunkBytes)
        flow.audioDevice()->write(audio.mid(at, ChunkBytes));
}

// Everything a flow tells, in order; the chunk levels apart.
struct Events
{
    // Each connection uses the flow as its context, so it is dropped when the flow is destroyed.
    // That is why tests that delete the flow early can keep the Events alive.
    explicit Events(AudioRecordBL* flow)
    {
        QObject::connect(flow, &AudioRecordBL::startRecord, flow, [this](AudioRecordVO* r) {
            list << QStringLiteral("startRecord");
            // The record is copied, so its fields can still be read after the flow changes or
            // frees it.
            started = *r;
        });
        // Levels are kept apart from list, so the order checks do not depend on how many chunks
        // were fed.
        QObject::connect(flow, &AudioRecordBL::recording, flow, [this](AudioRecordVO*, int db) { levels << db; });
        QObject::connect(
            flow, &AudioRecordBL::stopRecord, flow, [this](AudioRecordVO*) { list << QStringLiteral("stopRecord"); });
        QObject::connect(flow, &AudioRecordBL::text, flow, [this](const QString& t) { shown << t; });
        QObject::connect(flow, &AudioRecordBL::translatedText, flow, [this](const QString& t) { translated << t; });
        QObject::connect(flow, &AudioRecordBL::SaveRecord_Start, flow,
            [this](AudioRecordVO*) { list << QStringLiteral("SaveRecord_Start"); });
        QObject::connect(flow, &AudioRecordBL::SaveRecord_Doing, flow,
            [this](AudioRecordVO*, const QString& msg) { list << QStringLiteral("SaveRecord_Doing:") + msg; });
        QObject::connect(
            flow, &AudioRecordBL::SaveRecord_Finish, flow, [this](AudioRecordVO* r, int code, const QString& msg) {
                list << QStringLiteral("SaveRecord_Finish:%1:%2").arg(code).arg(msg);
                finishedRecord = *r;
                ++finishes;
            });
    }
    // The callback records its message as "callback:<message>" and counts the call, so ended()
    // also covers runs that report only through the callback.
    AudioRecordBL::StopCallback callback()
    {
        return [this](const QString& message) {
            list << QStringLiteral("callback:") + message;
            ++callbacks;
        };
    }
    // A run counts as ended once either SaveRecord_Finish or a stop callback has been seen. Tests
    // poll this instead of waiting a fixed time.
    bool ended() const { return finishes + callbacks > 0; }

    QStringList list;
    QList<int> levels;
    QStringList shown;
    QStringList translated;
    AudioRecordVO started;
    AudioRecordVO finishedRecord;
    int finishes = 0;
    int callbacks = 0;
};

// A recognition result with text, finishText and isCorrectFinish set, and isFinish passed as
// given. In the translation rows, -1 marks a sentence that replaces the line, 0 a piece that grows
// it, and 1 the end of an utterance.
AsrModule::AsrResult finished(const QString& text, int isFinish)
{
    AsrModule::AsrResult result;
    result.text = text;
    result.finishText = text;
    result.isCorrectFinish = true;
    result.isFinish = isFinish;
    return result;
}

QString toastText()
{
    return Toast::instance()->dialog()->text();
}

// A reply of the translation service carrying `dst`.
QByteArray translationReply(const QString& dst)
{
    // The service's text field holds base64 of compact JSON with trans_result.dst. It is wrapped
    // in header.code 0 and payload.result.text.
    const QJsonObject result {{"trans_result", QJsonObject {{"dst", dst}}}};
    const QByteArray text = QJsonDocument(result).toJson(QJsonDocument::Compact).toBase64();
    const QJsonObject reply {{"header", QJsonObject {{"code", 0}}},
        {"payload", QJsonObject {{"result", QJsonObject {{"text", QString::fromLatin1(text)}}}}}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// Returns an empty array when the file cannot be opened, so a missing file never matches non-empty
// expected data.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestAudioRecordBL : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void chunkLevelDecidesRecognition_data();
    void chunkLevelDecidesRecognition();
    void quietRunIsStillSaved();
    void shownTextDropsOneLeadingMark_data();
    void shownTextDropsOneLeadingMark();
    void translationsMakeTheStoredText_data();
    void translationsMakeTheStoredText();
    void lateTranslationsAreDropped_data();
    void lateTranslationsAreDropped();
    void wholeRunAgainstTheServices_data();
    void wholeRunAgainstTheServices();
    void stopSequence_data();
    void stopSequence();
    void serviceFailuresAreReported_data();
    void serviceFailuresAreReported();
    void callbackMayDestroyTheFlow();
    void stopWithoutRunSavesNothing_data();
    void stopWithoutRunSavesNothing();
    void stopWhileLoggedOutKeepsRecording();
    void destroyedDuringConversionQueuesTheRecord();
    void destroyedDuringUploadStillSubmits();
    void remoteGoneRightAfterStop();
    void nextRunDuringConversionKeepsBoth();
    void cacheFailureWarnsAtOnce_data();
    void cacheFailureWarnsAtOnce();
    void guiKeepsTurningDuringLongStop_data();
    void guiKeepsTurningDuringLongStop();

private:
    void logIn();
    // The records the simulator has accepted, read back through its control endpoint.
    QJsonArray simRecords() { return sim.get(QStringLiteral("/__sim/records")).value("records").toArray(); }
    QJsonArray simObjects() { return sim.get(QStringLiteral("/__sim/oss/objects")).value("objects").toArray(); }
    // Each WAV file is expected at this folder plus the record's filepath.
    QString recordFolder() const { return Configurations::instance().defaultRecordPath; }
    // Each queued record is one JSON file in the uploader's pending folder.
    QStringList pendingFiles() const
    {
        return QDir(RecordUploader::instance()->pendingFolder()).entryList({"*.json"}, QDir::Files);
    }
    // A flow set up as the dispatcher sets it up, for this test's remote.
    std::unique_ptr<AudioRecordBL> newFlow();

    // Holds the client config and the socket path that nothing listens on; it lives for the whole
    // test case.
    QTemporaryDir pulseDir;
    CloudSim sim;
    // Created fresh for each test in init and deleted in cleanup.
    TestAppDir* appDir = nullptr;
    // Also created for each test. Tests advance it to move the stop time and, with it, the file
    // names.
    ManualClock* clock = nullptr;
    QSharedPointer<LogCapture> log;
    LasserControlSetting setting;
    // Shared by every flow that newFlow makes; initTestCase points it at model and setting.
    DeviceContext context;
    LaserControlDevice* model = nullptr;
    qint64 userId = 0;
};

void TestAudioRecordBL::initTestCase()
{
    // No sound server: the input reports that it cannot record and delivers
    // nothing, so only the audio written by the tests reaches the flow.
    QFile clientConf(pulseDir.filePath("client.conf"));
    QVERIFY(clientConf.open(QIODevice::WriteOnly));
    // With autospawn off, the client does not start a sound server of its own when none answers.
    clientConf.write("autospawn = no\n");
    clientConf.close();
    // These variables are set before any audio input exists, so the sound client reads them when
    // it starts.
    qputenv("PULSE_CLIENTCONFIG", clientConf.fileName().toUtf8());
    qputenv("PULSE_SERVER", ("unix:" + pulseDir.filePath("nothing-listens-here")).toUtf8());
    qputenv("PULSE_RUNTIME_PATH", pulseDir.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", pulseDir.path().toUtf8());

    // Requests go straight to the local simulator instead of through a proxy taken from the
    // environment.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QVERIFY2(sim.start(), "simulator did not start");
    // One model serves the whole test case and is deleted in cleanupTestCase.
    model = new LaserControlDevice(&context);
    context.model = model;
    context.setting = &setting;
}

void TestAudioRecordBL::cleanupTestCase()
{
    delete model;
}

void TestAudioRecordBL::init()
{
    // The simulator is reset first. Then the object store is told to accept path-style requests,
    // which matches OssPathStyleKey below.
    sim.reset();
    sim.control(QStringLiteral("/__sim/oss"), QJsonObject {{"allowPathStyle", true}});
    appDir = new TestAppDir;
    QDir().mkpath(appDir->filePath("/config"));
    QDir().mkpath(appDir->filePath("/record/temp"));
    // Every service URL is pointed at the simulator before load(), so the loaded configuration
    // uses them.
    Configurations::setValue(QLatin1String(ServiceConfig::ServiceBaseUrlKey), sim.serviceBase());
    Configurations::setValue(QLatin1String(ServiceConfig::OssEndpointKey), sim.baseUrl());
    Configurations::setValue(QLatin1String(ServiceConfig::OssPathStyleKey), true);
    Configurations::setValue(QLatin1String(ServiceConfig::AsrUrlKey), sim.asrUrl());
    Configurations::setValue(QLatin1String(ServiceConfig::TranslateUrlKey), sim.baseUrl() + "/v1/its");
    Configurations::instance().load();
    // Time stands still (at the real time: the services check signed dates),
    // so the names of the files are known.
    clock = new ManualClock(QDateTime::currentDateTime());

    // The languages are reset for each test, because some rows change them.
    setting.subtitle_identifyLanguage = QStringLiteral("zh");
    setting.subtitle_transLanuage = QStringLiteral("en");
    setting.record_identifyLanguage = QStringLiteral("zh");
    context.lastActionFlags = 0;
    // Every test starts logged in, and cleanup logs out only if the user is still logged in.
    logIn();
    // The capture is installed after login, so log counts cover only what the test itself causes.
    log = LogCapture::install();
    Toast::instance()->hide();
    Toast::instance()->dialog()->setText(QString());
}

void TestAudioRecordBL::cleanup()
{
    // An empty transport is what lateTranslationsAreDropped restores before it stops. Resetting it
    // here covers the row that returns early.
    BaiduClient::instance().setTransport({});
    Logging::Logger::instance().clearDestinations();
    log.reset();
    // Guarded because stopWhileLoggedOutKeepsRecording logs out on its own.
    if (LoginBL::instance()->currentUser())
        LoginBL::instance()->logout();
    delete clock;
    clock = nullptr;
    delete appDir;
    appDir = nullptr;
}

void TestAudioRecordBL::logIn()
{
    userId = sim.signIn(Phone, QStringLiteral("secret-1"));
    // The returned id is kept to compare with the userid of stored and queued records.
    QVERIFY(userId > 0);
}

std::unique_ptr<AudioRecordBL> TestAudioRecordBL::newFlow()
{
    auto flow = std::make_unique<AudioRecordBL>();
    flow->init();
    flow->setContext(&context);
    // The replay of queued frames is paced for the service; here it need not be.
    flow->asrModule()->setPause([](int) {});
    return flow;
}

void TestAudioRecordBL::chunkLevelDecidesRecognition_data()
{
    QTest::addColumn<QVector<int>>("pattern");
    QTest::addColumn<bool>("recognize");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("sent");

    // Each row gives the repeated pattern, whether recognition is on, the expected level of every
    // chunk, and whether the chunks went to recognition.
    QTest::newRow("silence") << QVector<int> {0} << true << 0 << false;
    // Mean 1.8: 20 * log10(1.8) = 5.1.
    QTest::newRow("level 5") << QVector<int> {1, 2, -2, 2, -2} << true << 5 << false;
    // The mean is 2, and 20 * log10(2) = 6.02. This is the lowest level here that is sent; level 5
    // is not.
    QTest::newRow("level 6") << QVector<int> {2, -2} << true << 6 << true;
    QTest::newRow("loud") << QVector<int> {3000, -3000} << true << 69 << true;
    QTest::newRow("loud, recognition off") << QVector<int> {3000, -3000} << false << 69 << false;
}

void TestAudioRecordBL::chunkLevelDecidesRecognition()
{
    QFETCH(QVector<int>, pattern);
    QFETCH(bool, recognize);
    QFETCH(int, level);
    QFETCH(bool, sent);

    auto flow = newFlow();
    Events events(flow.get());
    flow->start(QStringLiteral("temp"), recognize, false, false);
    // Five chunks, which means five level signals.
    const QByteArray audio = samples(pattern, 5 * ChunkBytes);
    feed(*flow, audio);

    QCOMPARE(events.levels, QList<int>({level, level, level, level, level}));
    // No connection yet: whatever went to recognition waits in its queue.
    QCOMPARE(flow->asrModule()->pendingCount(), sent ? 5 : 0);
    QCOMPARE(flow->asrModule()->currentAction(), sent ? AsrModule::ToStart : AsrModule::NoAction);
    // The cache file has every chunk, whatever its level.
    QCOMPARE(readAll(flow->audioDevice()->fileName()), audio);
}

void TestAudioRecordBL::quietRunIsStillSaved()
{
    auto flow = newFlow();
    Events events(flow.get());
    flow->start(QStringLiteral("temp"), true, true, true);
    // Two seconds at level 5, below the level that is sent, so recognition gets nothing.
    const QByteArray audio = samples({1, 2, -2, 2, -2}, 2 * BytesPerSecond);
    feed(*flow, audio);
    // With an empty callback, the outcome comes only through SaveRecord_Finish.
    flow->stop({});
    QTRY_VERIFY_WITH_TIMEOUT(events.ended(), 20000);

    QCOMPARE(events.list.last(), QStringLiteral("SaveRecord_Finish:0:"));
    QCOMPARE(events.finishedRecord.content, QString());
    // 64000 bytes / 32000 = 2 seconds.
    QCOMPARE(events.finishedRecord.duration, QStringLiteral("2"));
    // No recognition session was opened, because no chunk reached the threshold.
    QCOMPARE(sim.get("/__sim/asr/sessions").value("sessions").toArray().size(), 0);
    const QJsonArray objects = simObjects();
    QCOMPARE(objects.size(), 1);
    // The uploaded object is the WAV header plus exactly the bytes that were fed.
    QCOMPARE(objects[0].toObject().value("size").toInt(), WavHeader::Size + audio.size());
    const QJsonArray records = simRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].toObject().value("content").toString(), QString());
}

void TestAudioRecordBL::shownTextDropsOneLeadingMark_data()
{
    QTest::addColumn<QString>("recognised");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("comma before text") << QStringLiteral("，你好") << QStringList {QStringLiteral("你好")};
    QTest::newRow("comma alone") << QStringLiteral("，") << QStringList {QString()};
    QTest::newRow("full stop at the end") << QStringLiteral("你好。") << QStringList {QStringLiteral("你好。")};
    QTest::newRow("only one mark dropped") << QStringLiteral("?!好") << QStringList {QStringLiteral("!好")};
    // An empty result shows nothing at all, unlike a lone comma, which shows an empty line.
    QTest::newRow("nothing recognised") << QString() << QStringList();
}

void TestAudioRecordBL::shownTextDropsOneLeadingMark()
{
    QFETCH(QString, recognised);
    QFETCH(QStringList, shown);

    auto flow = newFlow();
    Events events(flow.get());
    flow->start(QStringLiteral("temp"), true, false, true);
    AsrModule::AsrResult result;
    // Only text is set; the finish fields keep the struct's defaults.
    result.text = recognised;
    // Through the recognition module's signal, as results arrive.
    emit flow->asrModule()->handleResult(result);
    QCOMPARE(events.shown, shown);
}

void TestAudioRecordBL::translationsMakeTheStoredText_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QList<int>>("isFinish");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("stored");

    // Each finished sentence replaces the line and is added after a blank.
    QTest::newRow("chinese scene") << "zh"
                                   << "en" << QList<int> {-1, -1, -1} << QStringList {"一。", "二。", "三。"}
                                   << QStringList {"A", "B", "C"} << QStringList {"A", "B", "C"} << " A B C";
    // Pieces grow the line until the utterance ends; it is kept without the
    // blanks around it.
    QTest::newRow("english scene") << "en"
                                   << "zh" << QList<int> {0, 1} << QStringList {"Hello ", "world."}
                                   << QStringList {" 你好，", "世界。 "} << QStringList {" 你好，", " 你好，世界。 "}
                                   << " 你好，世界。";
    // Only the display loses the leading comma.
    QTest::newRow("leading comma") << "zh"
                                   << "en" << QList<int> {-1} << QStringList {"一。"} << QStringList {"，A"}
                                   << QStringList {"A"} << " ，A";
    // The utterance still open when the run stops is kept too.
    QTest::newRow("utterance open at stop")
        << "en"
        << "zh" << QList<int> {0, 1, 0} << QStringList {"a", "b", "c"} << QStringList {"甲", "乙", "丙"}
        << QStringList {"甲", "甲乙", "丙"} << " 甲乙丙";
}

void TestAudioRecordBL::translationsMakeTheStoredText()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QList<int>, isFinish);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, shown);
    QFETCH(QString, stored);

    setting.subtitle_identifyLanguage = from;
    setting.subtitle_transLanuage = to;
    // Canned answers are keyed first by the client's language codes joined with '>', then by the
    // source text.
    const QString pair = QStringLiteral("%1>%2").arg(BaiduClient::languageCode(from), BaiduClient::languageCode(to));
    QJsonObject canned;
    for (int i = 0; i < sources.size(); ++i)
        canned.insert(sources[i], answers[i]);
    sim.control(QStringLiteral("/__sim/translate"), QJsonObject {{"translations", QJsonObject {{pair, canned}}}});

    auto flow = newFlow();
    Events events(flow.get());
    flow->start(QStringLiteral("temp"), false, true, true);
    for (int i = 0; i < sources.size(); ++i) {
        // Results go straight into the flow. Recognition was turned off in start, so only these
        // results exist.
        flow->asrModule_result(finished(sources[i], isFinish[i]));
        // Each translation is awaited before the next result is sent, so the answers arrive in
        // order.
        QTRY_COMPARE_WITH_TIMEOUT(events.translated.size(), i + 1, 10000);
    }
    QCOMPARE(events.translated, shown);

    // One loud second gives the run a duration of 1, so it is saved. Shorter runs are rejected as
    // 0 s, as in stopSequence.
    feed(*flow, loud(BytesPerSecond));
    flow->stop({});
    QTRY_VERIFY_WITH_TIMEOUT(events.ended(), 20000);
    QCOMPARE(events.finishedRecord.translatedText, stored);
    QCOMPARE(simRecords().at(0).toObject().value("translatedText").toString(), stored);
}

void TestAudioRecordBL::lateTranslationsAreDropped_data()
{
    QTest::addColumn<bool>("destroyFlow");
    QTest::newRow("next run started") << false;
    QTest::newRow("flow destroyed") << true;
}

void TestAudioRecordBL::lateTranslationsAreDropped()
{
    QFETCH(bool, destroyFlow);

    // The answers are held back until the test gives them.
    QList<BaiduClient::SuccessHook> waiting;
    // Each request's success hook is kept instead of being sent, and the fail hook is dropped, so
    // the test decides when each answer lands.
    BaiduClient::instance().setTransport([&](const QString&, const QByteArray&, BaiduClient::SuccessHook onSuccess,
                                             BaiduClient::FailHook) { waiting << onSuccess; });

    auto flow = newFlow();
    Events events(flow.get());
    flow->start(QStringLiteral("temp"), false, true, true);
    flow->asrModule_result(finished(QStringLiteral("一。"), -1));
    // Exactly one request, for the one finished sentence.
    QCOMPARE(waiting.size(), 1);

    if (destroyFlow) {
        // The held hook is called after the flow is destroyed; the row passes if this call
        // returns.
        flow.reset();
        waiting[0](translationReply(QStringLiteral("A")));
        return;
    }
    // Starting again while the first request is still open makes its answer late.
    flow->start(QStringLiteral("temp"), false, true, true);
    flow->asrModule_result(finished(QStringLiteral("二。"), -1));
    // The first run's answer arrives first, yet it is not shown; only B is.
    waiting[0](translationReply(QStringLiteral("A")));
    waiting[1](translationReply(QStringLiteral("B")));
    QCOMPARE(events.translated, QStringList {QStringLiteral("B")});

    BaiduClient::instance().setTransport({});
    feed(*flow, loud(BytesPerSecond));
    flow->stop({});
    QTRY_VERIFY_WITH_TIMEOUT(events.ended(), 20000);
    // Only the second run's answer is stored, with its leading blank.
    QCOMPARE(events.finishedRecord.translatedText, QStringLiteral(" B"));
}

void TestAudioRecordBL::wholeRunAgainstTheServices_data()
{
    QTest::addColumn<bool>("subtitle");
    QTest::addColumn<QString>("title");
    QTest::newRow("subtitles") << true << QStringLiteral("字幕");
    QTest::newRow("recording") << false << QStringLiteral("录音");
}

void TestAudioRecordBL::wholeRunAgainstTheServices()
{
    QFETCH(bool, subtitle);
    QFETCH(QString, title);

    context.lastActionFlags = subtitle ? 0x71 : 0xB1;
    auto flow = newFlow();
    Events events(flow.get());
    // Read from the manual clock, which stands still, so this equals the time the flow records.
    const QDateTime startedAt = Clock::currentDateTime();
    flow->start(QStringLiteral("temp"), true, true, subtitle);
    QCOMPARE(flow->isSubtitle(), subtitle);

    QCOMPARE(events.list, QStringList {QStringLiteral("startRecord")});
    QCOMPARE(events.started.recordTime, startedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    QCOMPARE(events.started.userid, userId);
    // The title is the kind of run, a space, and the start time to the second.
    QCOMPARE(events.started.recordTitle, title + " " + startedAt.toString(QStringLiteral("yyyyMMddhhmmss")));

    // Speak until both finished sentences of the service's script are
    // translated (frames go out as further frames arrive).
    int fed = 0;
    // The comma expression feeds one more chunk on each poll and adds it to fed. When the check
    // succeeds, fed is exactly what reached the cache.
    QTRY_VERIFY_WITH_TIMEOUT((feed(*flow, loud(ChunkBytes)), fed += ChunkBytes, events.translated.size() >= 2), 30000);
    QCOMPARE(events.translated,
        QStringList({QStringLiteral("The weather is nice today."), QStringLiteral("Let's start the class.")}));

    // An advance of 1.5 s always moves to another second, so a file name built from the start time
    // could not match.
    clock->advance(1500);
    const QDateTime stoppedAt = Clock::currentDateTime();
    flow->stop({});
    QTRY_VERIFY_WITH_TIMEOUT(events.ended(), 20000);
    QCOMPARE(events.list.last(), QStringLiteral("SaveRecord_Finish:0:"));

    // The file name is the MAC address without colons, a space and the stop time. It sits in a
    // year-month folder.
    const QString fileName
        = AppHelper::macAddress().remove(':') + " " + stoppedAt.toString(QStringLiteral("yyyyMMddhhmmss")) + ".wav";
    const QString filePath = "/" + stoppedAt.toString(QStringLiteral("yyyy-MM")) + "/" + fileName;
    const AudioRecordVO& r = events.finishedRecord;
    // content holds all three recognised sentences, while translatedText holds only the two the
    // script translated, each after a blank.
    QCOMPARE(r.content, QStringLiteral("今天天气很好。我们开始上课。谢谢大家。"));
    QCOMPARE(r.translatedText, QStringLiteral(" The weather is nice today. Let's start the class."));
    QCOMPARE(r.channalname, QStringLiteral("1"));
    QCOMPARE(r.filename, fileName);
    QCOMPARE(r.filepath, filePath);
    // Whole seconds: the fed bytes divided by 32000, truncated.
    QCOMPARE(r.duration, QString::number(fed / BytesPerSecond));
    QCOMPARE(r.attr2, QStringLiteral("9"));
    QCOMPARE(r.productname, Product);
    QCOMPARE(r.recordTitle, events.started.recordTitle);
    QCOMPARE(r.recordTime, events.started.recordTime);

    // The WAV file stays in the record folder, and that is what was uploaded.
    const QByteArray wav = readAll(recordFolder() + filePath);
    QCOMPARE(wav.size(), WavHeader::Size + fed);
    // The object is stored under the bare file name, which is percent-encoded because it holds a
    // space.
    QCOMPARE(sim.getRaw("/__sim/oss/object?key=" + QUrl::toPercentEncoding(fileName)), wav);

    const QJsonArray records = simRecords();
    QCOMPARE(records.size(), 1);
    const QJsonObject stored = records[0].toObject();
    QCOMPARE(stored.value("userid").toInt(), userId);
    // attr1 is the public URL of the uploaded object.
    QCOMPARE(stored.value("attr1").toString(), OssCloudHelper::publicBase() + "/" + fileName);
    const QMap<QString, QString> sent {{"content", r.content}, {"translatedText", r.translatedText},
        {"channalname", r.channalname}, {"filename", r.filename}, {"filepath", r.filepath}, {"duration", r.duration},
        {"attr2", r.attr2}, {"productname", r.productname}, {"recordTitle", r.recordTitle},
        {"recordTime", r.recordTime}};
    // Every text field that the flow reported must match the one the simulator stored.
    for (auto it = sent.cbegin(); it != sent.cend(); ++it)
        QCOMPARE(stored.value(it.key()).toString(), it.value());
    // The cache of the run is gone once it is in the WAV file.
    QCOMPARE(QDir(appDir->filePath("/record/temp")).entryList({"stopped-*"}, QDir::Files), QStringList());
}

void TestAudioRecordBL::stopSequence_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("withCallback");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("logged");

    // The progress a run without a callback shows before its outcome.
    const QStringList opening {"startRecord", "stopRecord", "SaveRecord_Start", "SaveRecord_Doing:生成音频文件..."};
    QTest::newRow("one second") << BytesPerSecond << false
                                << opening
            + QStringList {"SaveRecord_Doing:上传音频文件到云端...", "SaveRecord_Doing:保存录音记录数据...",
                "SaveRecord_Finish:0:"}
                                << "提交录音记录到数据库";
    // With a callback, stopRecord and the progress signals are not emitted. Failures go only to
    // the callback, while success also emits SaveRecord_Finish after the callback.
    QTest::newRow("one second, callback")
        << BytesPerSecond << true << QStringList {"startRecord", "callback:提交成功!", "SaveRecord_Finish:0:"}
        << "提交录音记录到数据库";
    // 31680 bytes is 0.99 s, which truncates to 0 and is rejected.
    QTest::newRow("0.99 s") << 31680 << false << opening + QStringList {"SaveRecord_Finish:1:录音时长为0, 录音记录无效"}
                            << "录音时长为0, 不再上传录音记录!";
    QTest::newRow("0.99 s, callback") << 31680 << true
                                      << QStringList {"startRecord", "callback:录音时长为0, 录音记录无效"}
                                      << "录音时长为0, 不再上传录音记录!";
    // Nothing was fed, so no WAV can be made.
    QTest::newRow("no audio") << 0 << false << opening + QStringList {"SaveRecord_Finish:1:生成音频文件失败"}
                              << "生成wav文件失败, 可能的原因: 没有pcm文件, pcm文件为空等等";
    QTest::newRow("no audio, callback") << 0 << true << QStringList {"startRecord", "callback:生成音频文件失败"}
                                        << "生成wav文件失败, 可能的原因: 没有pcm文件, pcm文件为空等等";
}

void TestAudioRecordBL::stopSequence()
{
    QFETCH(int, bytes);
    QFETCH(bool, withCallback);
    QFETCH(QStringList, expected);
    QFETCH(QString, logged);

    auto flow = newFlow();
    Events events(flow.get());
    flow->start(QStringLiteral("temp"), false, false, false);
    feed(*flow, loud(bytes));
    flow->stop(withCallback ? events.callback() : AudioRecordBL::StopCallback());
    // stop ends the run at once, and the save goes on after it returns.
    QVERIFY(!flow->isRunning());
    // The test also waits for savesInProgress to reach 0, so the simulator checks below see the
    // finished save.
    QTRY_VERIFY_WITH_TIMEOUT(events.ended() && flow->savesInProgress() == 0, 20000);
    QCOMPARE(events.list, expected);
    // The outcome must be logged exactly once; the message shows every captured record.
    QVERIFY2(log->count(logged) == 1, qPrintable(log->records().join('\n')));
    // No microphone here: the input has stopped at once.
    QCOMPARE(log->count("音源没有打开，状态: StoppedState ; 可能是麦没有打开!!!"), 1);
    QCOMPARE(log->count("结束录制 , 音源状态: StoppedState"), 1);

    // Only a successful save leaves a record and an object. Rejected runs queue nothing either.
    const bool kept = expected.last() == "SaveRecord_Finish:0:";
    QCOMPARE(simRecords().size(), kept ? 1 : 0);
    QCOMPARE(simObjects().size(), kept ? 1 : 0);
    QCOMPARE(RecordUploader::instance()->pendingCount(), 0);
}

void TestAudioRecordBL::serviceFailuresAreReported_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("withCallback");
    QTest::addColumn<QStringList>("progress");

    const QStringList upload {"SaveRecord_Doing:生成音频文件...", "SaveRecord_Doing:上传音频文件到云端..."};
    QTest::newRow("upload refused") << "oss" << false << upload;
    QTest::newRow("upload refused, callback") << "oss" << true << QStringList();
    QTest::newRow("submission refused") << "/api/editiorSaveRecord" << false
                                        << upload + QStringList {"SaveRecord_Doing:保存录音记录数据..."};
    QTest::newRow("submission refused, callback") << "/api/editiorSaveRecord" << true << QStringList();
}

void TestAudioRecordBL::serviceFailuresAreReported()
{
    QFETCH(QString, target);
    QFETCH(bool, withCallback);
    QFETCH(QStringList, progress);

    // Every request to the target gets status 500.
    sim.control(QStringLiteral("/__sim/faults"), QJsonObject {{"target", target}, {"kind", "status"}, {"status", 500}});
    auto flow = newFlow();
    Events events(flow.get());
    flow->start(QStringLiteral("temp"), false, false, false);
    feed(*flow, loud(BytesPerSecond));
    flow->stop(withCallback ? events.callback() : AudioRecordBL::StopCallback());
    QTRY_VERIFY_WITH_TIMEOUT(events.ended() && flow->savesInProgress() == 0, 20000);

    // Progress stops at the step that failed, and with a callback no progress is emitted at all.
    QCOMPARE(events.list.filter("SaveRecord_Doing"), progress);
    const QString outcome = events.list.last();
    QVERIFY2(outcome.startsWith(withCallback ? "callback:" : "SaveRecord_Finish:1:"), qPrintable(outcome));
    // Exactly one outcome: either a finish or a callback, never both.
    QCOMPARE(events.finishes + events.callbacks, 1);
    // The user learns where the recording is; it waits for a later upload.
    QVERIFY2(outcome.contains(AppHelper::macAddress().remove(':')), qPrintable(outcome));
    QCOMPARE(pendingFiles().size(), 1);
    QCOMPARE(log->count("录音记录上传服务器端失败"), 1);
}

void TestAudioRecordBL::callbackMayDestroyTheFlow()
{
    // The owner of a removed remote deletes everything once it is told.
    auto* flow = newFlow().release();
    QPointer<AudioRecordBL> guard(flow);
    Events events(flow);
    QString told;
    flow->start(QStringLiteral("temp"), false, false, false);
    feed(*flow, loud(BytesPerSecond));
    // The flow is deleted from inside its own stop callback.
    flow->stop([&](const QString& message) {
        told = message;
        delete flow;
    });
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 20000);
    QCOMPARE(told, QStringLiteral("提交成功!"));
    QCOMPARE(simRecords().size(), 1);
}

void TestAudioRecordBL::stopWithoutRunSavesNothing_data()
{
    QTest::addColumn<bool>("runFirst");
    QTest::addColumn<bool>("withCallback");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("logged");

    QTest::newRow("never started") << false << false << "字幕在软件打开前已经开始, 请再次点击开始字幕"
                                   << "记录无效： record为空, 可能的原因是: 1. 没有进start, 直接进的stop";
    // With a callback, no toast is shown and the callback gets an empty message.
    QTest::newRow("never started, callback") << false << true << ""
                                             << "记录无效： record为空";
    // A second close key must not store the run again.
    QTest::newRow("stopped already") << true << false << "录音在软件打开前已经开始, 请再次点击开始录音"
                                     << "没有正在进行的录制";
    QTest::newRow("stopped already, callback") << true << true << ""
                                               << "没有正在进行的录制";
}

void TestAudioRecordBL::stopWithoutRunSavesNothing()
{
    QFETCH(bool, runFirst);
    QFETCH(bool, withCallback);
    QFETCH(QString, toast);
    QFETCH(QString, logged);

    auto flow = newFlow();
    Events events(flow.get());
    if (runFirst) {
        flow->start(QStringLiteral("temp"), false, false, false);
        feed(*flow, loud(BytesPerSecond));
        flow->stop({});
        QTRY_VERIFY_WITH_TIMEOUT(events.ended(), 20000);
        QCOMPARE(simRecords().size(), 1);
    }
    // The first run's events, so only what the second stop adds is compared.
    const QStringList before = events.list;

    flow->stop(withCallback ? events.callback() : AudioRecordBL::StopCallback());
    QCOMPARE(toastText(), toast);
    if (!toast.isEmpty())
        QCOMPARE(Toast::instance()->dialog()->type(), int(Toast::Warning));
    QCOMPARE(events.list, before + (withCallback ? QStringList {"callback:"} : QStringList()));
    QCOMPARE(flow->savesInProgress(), 0);
    QCOMPARE(log->count(logged), 1);
    // Only the first, real run is stored.
    QCOMPARE(simRecords().size(), runFirst ? 1 : 0);
}

void TestAudioRecordBL::stopWhileLoggedOutKeepsRecording()
{
    auto flow = newFlow();
    Events events(flow.get());
    flow->start(QStringLiteral("temp"), false, false, false);
    feed(*flow, loud(BytesPerSecond));
    // Logging out after audio was written makes stop the first step to meet the missing login.
    LoginBL::instance()->logout();

    // stop is refused: the run goes on and nothing is emitted or saved.
    flow->stop({});
    QCOMPARE(toastText(), QStringLiteral("用户未登录或者登录状态不对!"));
    QCOMPARE(log->count("用户未登录或者登录状态不对, 记录不上传"), 1);
    QCOMPARE(events.list, QStringList {"startRecord"});
    // Still recording.
    QVERIFY(flow->isRunning());
    QVERIFY(flow->audioDevice()->isOpen());
    // A second loud second, so the record queued below has duration 2.
    feed(*flow, loud(BytesPerSecond));

    // The program quits: the run is finished and waits in the queue.
    flow.reset();
    const QStringList pending = pendingFiles();
    QCOMPARE(pending.size(), 1);
    const QJsonObject job
        = QJsonDocument::fromJson(readAll(RecordUploader::instance()->pendingFolder() + "/" + pending[0])).object();
    const QJsonObject record = job.value("record").toObject();
    QCOMPARE(record.value("duration").toString(), QStringLiteral("2"));
    QCOMPARE(record.value("userid").toInt(), userId);
    QCOMPARE(record.value("productname").toString(), Product);
    QCOMPARE(record.value("channalname").toString(), QStringLiteral("1"));
    const QString wavPath = job.value("wavPath").toString();
    QCOMPARE(wavPath, recordFolder() + record.value("filepath").toString());
    // The WAV holds both seconds, the one before the refused stop and the one after it.
    QCOMPARE(QFileInfo(wavPath).size(), WavHeader::Size + 2 * BytesPerSecond);
}

void TestAudioRecordBL::destroyedDuringConversionQueuesTheRecord()
{
    auto flow = newFlow();
    Events events(flow.get());
    flow->start(QStringLiteral("temp"), false, false, false);
    feed(*flow, loud(3 * BytesPerSecond));
    // The flow is destroyed right after stop, while its WAV is still being made.
    flow->stop(events.callback());
    flow.reset();

    // The callback is never called once the flow is gone.
    QCOMPARE(events.callbacks, 0);
    QCOMPARE(pendingFiles().size(), 1);
    // It is a complete record: the next try stores it.
    RecordUploader::instance()->retryPending();
    QTRY_COMPARE_WITH_TIMEOUT(simRecords().size(), 1, 20000);
    const QJsonObject stored = simRecords()[0].toObject();
    QCOMPARE(stored.value("duration").toString(), QStringLiteral("3"));
    QVERIFY(!stored.value("attr1").toString().isEmpty());
    // The job file is removed once the record is stored.
    QTRY_COMPARE(pendingFiles().size(), 0);
}

void TestAudioRecordBL::destroyedDuringUploadStillSubmits()
{
    // Object uploads are delayed by 300 ms, so the flow can be destroyed while one is under way.
    sim.control(QStringLiteral("/__sim/faults"), QJsonObject {{"target", "oss"}, {"kind", "delay"}, {"delayMs", 300}});
    auto flow = newFlow();
    Events events(flow.get());
    flow->start(QStringLiteral("temp"), false, false, false);
    feed(*flow, loud(BytesPerSecond));
    flow->stop({});
    // The test waits until the upload step has begun before it destroys the flow.
    QTRY_VERIFY_WITH_TIMEOUT(events.list.contains("SaveRecord_Doing:上传音频文件到云端..."), 20000);
    flow.reset();
    // The record is submitted without the flow, and nothing stays queued.
    QTRY_COMPARE_WITH_TIMEOUT(simRecords().size(), 1, 20000);
    QTRY_COMPARE(pendingFiles().size(), 0);
}

void TestAudioRecordBL::remoteGoneRightAfterStop()
{
    // A remote of its own, removed as soon as its run has been stopped.
    LasserControlSetting ownSetting;
    ownSetting.subtitle_identifyLanguage = QStringLiteral("zh");
    ownSetting.subtitle_transLanuage = QStringLiteral("ja");
    // The context is on the heap so it can be deleted before the run's save completes.
    auto* ownContext = new DeviceContext;
    ownContext->setting = &ownSetting;
    ownContext->model = new LaserControlDevice(ownContext);

    auto flow = std::make_unique<AudioRecordBL>();
    flow->init();
    flow->setContext(ownContext);
    Events events(flow.get());
    flow->start(QStringLiteral("temp"), false, true, false);
    feed(*flow, loud(BytesPerSecond));
    // uninit and then stop, after which the context and model are deleted before any result
    // arrives.
    flow->uninit();
    flow->stop(events.callback());
    delete ownContext->model;
    delete ownContext;
    // The service's last result comes after the end of the run.
    flow->asrModule_result(finished(QStringLiteral("一。"), -1));

    QTRY_VERIFY_WITH_TIMEOUT(events.ended(), 20000);
    QCOMPARE(events.list.last(), QStringLiteral("SaveRecord_Finish:0:"));
    // The record still carries the product name, although its model was deleted before the save
    // finished.
    QCOMPARE(simRecords()[0].toObject().value("productname").toString(), Product);
    // Translated with the languages the run ended with.
    QTRY_COMPARE(events.translated, QStringList {QStringLiteral("[ja] 一。")});
}

void TestAudioRecordBL::nextRunDuringConversionKeepsBoth()
{
    auto flow = newFlow();
    Events events(flow.get());
    // A long first run: its conversion is still going when the next run
    // starts on the same cache file, in the same second.
    const QByteArray first = loud(150 * BytesPerSecond);
    flow->start(QStringLiteral("temp"), false, false, false);
    feed(*flow, first);
    flow->stop({});
    // Started on the same cache name before the first save ends. The clock has not moved, so both
    // stops fall in the same second.
    flow->start(QStringLiteral("temp"), false, false, false);
    feed(*flow, samples({1000, -1000}, 2 * BytesPerSecond));
    flow->stop({});
    // The longer timeout covers converting and uploading the 150 s run.
    QTRY_VERIFY_WITH_TIMEOUT(events.finishes == 2 && flow->savesInProgress() == 0, 60000);
    QCOMPARE(events.list.filter("SaveRecord_Finish"), QStringList({"SaveRecord_Finish:0:", "SaveRecord_Finish:0:"}));

    const QJsonArray records = simRecords();
    QCOMPARE(records.size(), 2);
    QStringList durations;
    QSet<QString> paths;
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        durations << record.value("duration").toString();
        paths << record.value("filepath").toString();
        const QString wav = recordFolder() + record.value("filepath").toString();
        // Each WAV holds exactly its own run's audio, so neither run overwrote the other's file.
        QCOMPARE(QFileInfo(wav).size(), WavHeader::Size + record.value("duration").toString().toInt() * BytesPerSecond);
    }
    durations.sort();
    QCOMPARE(durations, QStringList({"150", "2"}));
    // Two distinct paths, even though both runs stopped in the same second.
    QCOMPARE(paths.size(), 2);
    QCOMPARE(simObjects().size(), 2);
}

void TestAudioRecordBL::cacheFailureWarnsAtOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("blocker"); // what lies where the cache file goes

    QTest::newRow("cannot be created") << "blocked"
                                       << "folder";
    QTest::newRow("disk full") << "full"
                               << "/dev/full";
}

void TestAudioRecordBL::cacheFailureWarnsAtOnce()
{
    QFETCH(QString, name);
    QFETCH(QString, blocker);

    const QString path = AudioFile::cachePath(name);
    // A folder where the file should go makes creation fail. A link to /dev/full makes every write
    // fail with no space left.
    if (blocker == "folder")
        QVERIFY(QDir().mkpath(path));
    else
        QVERIFY(QFile::link(blocker, path));

    auto flow = newFlow();
    flow->start(name, false, false, false);
    // One chunk is enough to trigger the warning.
    feed(*flow, loud(ChunkBytes));
    QCOMPARE(Toast::instance()->dialog()->type(), int(Toast::Warning));
    QVERIFY2(toastText().startsWith("录音文件写入失败("), qPrintable(toastText()));
    QVERIFY2(toastText().endsWith("), 之后的声音不会被录下"), qPrintable(toastText()));
    // Logged only once.
    QCOMPARE(log->count("录音缓存文件写入失败"), 1);
    // The run itself goes on.
    QVERIFY(flow->isRunning());
}

void TestAudioRecordBL::guiKeepsTurningDuringLongStop_data()
{
    QTest::addColumn<int>("minutes");
    QTest::newRow("11 minutes, 20 MB") << 11;
    // Long enough that making the WAV file on the GUI thread would stop the
    // event loop for longer than allowed, even from the page cache.
    QTest::newRow("35 minutes, 67 MB") << 35;
}

void TestAudioRecordBL::guiKeepsTurningDuringLongStop()
{
    QFETCH(int, minutes);

    auto flow = newFlow();
    Events events(flow.get());
    flow->start(QStringLiteral("temp"), false, false, false);
    const QByteArray minute = loud(60 * BytesPerSecond);
    // Written a minute at a time straight into the cache device.
    for (int i = 0; i < minutes; ++i)
        flow->audioDevice()->write(minute);

    // Real time on purpose: this measures how long the GUI thread's event
    // loop is kept from turning, which no test clock can stand in for.
    QElapsedTimer watch;
    qint64 last = -1;
    qint64 worst = 0;
    QTimer tick;
    // The largest gap between ticks of this 5 ms timer is how long the event loop was blocked.
    tick.setInterval(5);
    connect(&tick, &QTimer::timeout, this, [&] {
        const qint64 now = watch.elapsed();
        // The first tick only sets last.
        if (last >= 0)
            worst = qMax(worst, now - last);
        last = now;
    });
    QSignalSpy finished(flow.get(), &AudioRecordBL::SaveRecord_Finish);
    QVERIFY(finished.isValid());
    watch.start();
    tick.start();
    // stop is called from the event loop 20 ms after the timer starts, so ticks are measured both
    // before and during the stop.
    QTimer::singleShot(20, flow.get(), [&] { flow->stop({}); });
    // Waits up to 120 s for the save to finish, processing events meanwhile.
    QVERIFY(finished.wait(120000));
    tick.stop();

    // The second argument of SaveRecord_Finish is the code, and 0 is success.
    QCOMPARE(finished.at(0).at(1).toInt(), 0);
    QCOMPARE(events.finishedRecord.duration, QString::number(minutes * 60));
    // A gap of 50 ms or more fails the row.
    QVERIFY2(worst < 50, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(worst)));
}

QTEST_MAIN(TestAudioRecordBL)
#include "tst_audiorecordbl.moc"
