/*
 * Tests AsrModule in two ways: by calling its message and connection slots directly to check how
 * results are parsed and assembled into text, and through a FakeAsrServer on a local port to check
 * connecting, queueing, replay, end markers and time limits. Before each test, init creates a
 * fresh app directory and server, points "/Asr/Url" at that server, installs a log capture and
 * selects Chinese. cleanup undoes all of this afterwards. Harness pairs a module with a
 * ShiftableClock and records replay pauses instead of sleeping. Time limits are reached by
 * advancing that clock, and the QTRY_ macros spin the event loop until socket traffic has
 * happened.
 */
#include "FakeAsrServer.h"
#include "common/LogCapture.h"
#include "common/ManualClock.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/LasserControlSetting.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/common/asrmodule/AsrModule.h"
#include "util/AppHelper.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QUrlQuery>
#include <QtTest>

namespace {
// Bit in DeviceContext::lastActionFlags that scene_data turns on and off to pick which language
// setting decides the scene.
constexpr int ShowSubtitle = 0x40;

// Builds one compact result message in the service's shape, with code as the string "0", which
// messagesWithoutResult shows is the only accepted form. Each word becomes its own ws entry
// holding a single cw candidate. Example: ("rpl", {"a", "b"}) yields two ws entries, and the
// module joins them into "ab".
QString resultMessage(const QString& pgs, const QStringList& words, bool isFinish = false)
{
    QJsonArray ws;
    for (const QString& word : words)
        ws.append(QJsonObject {{"bg", 0}, {"cw", QJsonArray {QJsonObject {{"w", word}, {"sc", 0}}}}});
    QJsonObject text {{"ws", ws}, {"sn", 1}};
    // With an empty pgs the key is left out entirely, which is how the English tests send results.
    if (!pgs.isEmpty())
        text.insert("pgs", pgs);
    // is_last is always false; only is_finish follows the argument.
    const QJsonObject data {{"text", text}, {"is_finish", isFinish}, {"is_last", false}};
    return QString::fromUtf8(QJsonDocument(
        QJsonObject {{"action", "result"}, {"code", "0"},
            {"data", data}}).toJson(QJsonDocument::Compact));
}

// A manual clock whose wall time can also be set apart from the monotonic
// time, as when the user or the time service corrects the system clock.
class ShiftableClock : public ManualClock
{
public:
    // Only now() is overridden, so shiftMs moves the wall time alone while advance() keeps driving
    // the rest; wallClockDoesNotMatter sets it in the middle of a run.
    QDateTime now() const override { return ManualClock::now().addMSecs(shiftMs); }
    qint64 shiftMs = 0;
};

// A module whose clock and replay pause the test controls.
struct Harness
{
    // Declared before asr, so it is constructed first and destroyed after the module.
    ShiftableClock clock;
    AsrModule asr;
    QList<int> pauses;
    Harness()
    {
        // Replay pauses are recorded rather than slept, so queued frames go out at once and tests
        // can count the pauses against the queue length.
        asr.setPause([this](int ms) { pauses.append(ms); });
    }

    // Lets time pass on a connected session with the service alive: each
    // ping the module sends on the way is answered before time goes on.
    void keepAlive(qint64 ms)
    {
        // A step of a sixth of the idle limit keeps each silent stretch well short of the limit.
        // QTRY_VERIFY then spins the event loop until the ping has been answered and silentMs has
        // dropped back below a third of the limit.
        const qint64 step = AsrModule::idleTimeoutMs() / 6;
        for (qint64 passed = 0; passed < ms;) {
            // qMin shortens the final step so exactly ms passes in total, which the 57999 versus
            // 58000 rows depend on. Example: with a 30000 ms limit, keepAlive(58000) takes eleven
            // 5000 ms steps and then one of 3000.
            const qint64 next = qMin(step, ms - passed);
            clock.advance(next);
            passed += next;
            QTRY_VERIFY(asr.silentMs() < AsrModule::idleTimeoutMs() / 3);
        }
    }
};

// Makes each frame distinct: 640 bytes of a letter chosen by n, then n in decimal, so frame(1) and
// frame(27) share a letter but still differ. Order comparisons rely on this.
QByteArray frame(int n)
{
    return QByteArray(640, char('a' + n % 26)) + QByteArray::number(n);
}
} // namespace

// QtTest runs these slots in declaration order, calls init and cleanup around each one, and runs
// every row a _data slot adds.
class TestAsrModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void authId_data();
    void authId();
    void urlIsSigned();
    void scene_data();
    void scene();

    void chineseProgressiveResults();
    void newSessionKeepsTheLastSentence();
    void englishResults();
    void resultToString();
    void messagesWithoutResult_data();
    void messagesWithoutResult();
    void hostileResultsKeepTheTexts_data();
    void hostileResultsKeepTheTexts();
    void resetClearsTextsAndQueue();

    void firstFrameQueuedThenReplayedAfterConnect();
    void endMarkerAfter58Seconds_data();
    void endMarkerAfter58Seconds();
    void reconnectionLosesNoFrame();
    void finishSendsEndMarker();
    void refusedConnectionQueuesAndWarnsBeyond20();
    void droppedConnectionReconnects();
    void stalledConnectionIsRetried_data();
    void stalledConnectionIsRetried();
    void sessionNotClosedAfterEndMarker();
    void queueKeepsTheNewestAudio_data();
    void queueKeepsTheNewestAudio();

    void oversizeMessageDropsTheConnection_data();
    void oversizeMessageDropsTheConnection();
    void runawaySentenceIsCapped_data();
    void runawaySentenceIsCapped();
    void longMessagesAreLoggedShortened_data();
    void longMessagesAreLoggedShortened();
    void idleConnection_data();
    void idleConnection();
    void waitsAreGivenUpWithoutFrames_data();
    void waitsAreGivenUpWithoutFrames();
    void wallClockDoesNotMatter_data();
    void wallClockDoesNotMatter();

private:
    void setLanguage(const QString& subtitle, const QString& record, int flags);
    // Recreated for every test by init and deleted in cleanup, so no files or configuration carry
    // over between tests.
    TestAppDir* appDir = nullptr;
    FakeAsrServer* server = nullptr;
    // setting and context live as long as the test object; setLanguage changes them in place for
    // each test.
    LasserControlSetting setting;
    DeviceContext context;
    QSharedPointer<LogCapture> log;
};

void TestAsrModule::initTestCase()
{
    // Linked only once: every later change goes through setting, so context always sees the
    // current languages.
    context.setting = &setting;
}

void TestAsrModule::init()
{
    appDir = new TestAppDir;
    // Creates the config directory inside the fresh app directory before any configuration value
    // is written.
    QDir().mkpath(appDir->filePath("/config"));
    server = new FakeAsrServer;
    QVERIFY(server->server.isListening());
    // Every module created afterwards connects to this server. Tests that need an unreachable or
    // silent endpoint overwrite the value before building their Harness.
    Configurations::setValue("/Asr/Url", server->url());
    log = LogCapture::install();
    // Chinese subtitles and recording with no flags, which gives the "main" scene and progressive
    // pgs parsing unless a test says otherwise.
    setLanguage("zh", "zh", 0);
}

void TestAsrModule::cleanup()
{
    // Log destinations are detached before the capture is released, so no record is written to it
    // while it is being destroyed.
    Logging::Logger::instance().clearDestinations();
    log.reset();
    delete server;
    server = nullptr;
    delete appDir;
    appDir = nullptr;
}

void TestAsrModule::setLanguage(const QString& subtitle, const QString& record, int flags)
{
    setting.subtitle_identifyLanguage = subtitle;
    setting.record_identifyLanguage = record;
    context.lastActionFlags = flags;
}

void TestAsrModule::authId_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("id");
    // The MAC loses its colons, is lowercased and is left-padded with zeros to 32 characters: 12
    // hex digits plus 20 zeros. With no address the id is 32 zeros.
    QTest::newRow("address") << "A1:B2:C3:D4:E5:F6" << QString(20, '0') + "a1b2c3d4e5f6";
    QTest::newRow("no address") << QString() << QString(32, '0');
}

void TestAsrModule::authId()
{
    QFETCH(QString, mac);
    QFETCH(QString, id);
    QCOMPARE(AsrModule::authId(mac), id);
}

void TestAsrModule::urlIsSigned()
{
    AsrModule asr;
    // before and after bracket the second in which the URL is signed, so curtime must fall between
    // them.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const QString url = asr.buildUrl();
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    // A prefix comparison, so appid must come first and checksum must follow it directly.
    QVERIFY2(url.startsWith(server->url() + "?appid=c10d51b0&checksum="), qPrintable(url));
    QVERIFY(url.endsWith("&signtype=sha256"));
    const QUrlQuery query(QUrl(url).query());
    const QString curtime = query.queryItemValue("curtime");
    QVERIFY(curtime.toLongLong() >= before && curtime.toLongLong() <= after);

    // The param travels as Base64 of the compact object in key order, never
    // percent-encoded, and the checksum covers key, time and param.
    const QString paramBase64 = url.section("&param=", 1).section('&', 0, 0);
    // The raw substring is taken instead of QUrlQuery's value so that the Base64 characters are
    // compared exactly as sent.
    const QByteArray paramText = QByteArray::fromBase64(paramBase64.toLatin1());
    const QString auth = AsrModule::authId(AppHelper::macAddress());
    QCOMPARE(QString::fromUtf8(paramText),
        QString("{\"aue\":\"raw\",\"auth_id\":\"%1\",\"close_delay\":\"200\",\"data_type\":\"audio\","
                "\"dwa\":\"wpgs\",\"interact_mode\":\"continuous\",\"ptt\":\"1\",\"result_level\":\"complete\","
                "\"sample_rate\":\"16000\",\"scene\":\"main\",\"vad_bos\":\"1000\"}")
            .arg(auth));
    // Re-encoding the decoded text must give the same string, which shows the padding and
    // characters were sent unaltered.
    QCOMPARE(QString::fromLatin1(paramText.toBase64()), paramBase64);
    // SHA-256 over the fixed key, then curtime, then the Base64 param, compared as lowercase hex
    // because toHex produces lowercase.
    const QByteArray expected = QCryptographicHash::hash(
        ("5e1f7e57a5e1a5e10000cafec10d51b0" + curtime + paramBase64).toUtf8(), QCryptographicHash::Sha256);
    QCOMPARE(query.queryItemValue("checksum"), QString::fromLatin1(expected.toHex()));
    // sessionParam keeps the object used by the last buildUrl, and buildUrl logs the auth id once
    // per URL.
    QCOMPARE(asr.sessionParam().value("auth_id").toString(), auth);
    QCOMPARE(log->count("AuthId: \"" + auth + "\""), 1);
}

void TestAsrModule::scene_data()
{
    QTest::addColumn<bool>("withContext");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("scene");

    // The rows give the rule. With ShowSubtitle set, the subtitle language decides, and only an
    // exact "en" gives "english", so "EN" and "en-us" give "main". Without ShowSubtitle, the
    // record language decides. With no context the scene is always "main".
    QTest::newRow("subtitle run in en") << true << "en"
                                        << "zh" << ShowSubtitle << "english";
    QTest::newRow("subtitle run in EN") << true << "EN"
                                        << "zh" << ShowSubtitle << "main";
    QTest::newRow("subtitle run in en-us") << true << "en-us"
                                           << "en" << ShowSubtitle << "main";
    QTest::newRow("subtitle run in zh, record language en") << true << "zh"
                                                            << "en" << (ShowSubtitle | 0x3) << "main";
    QTest::newRow("recording in en") << true << "zh"
                                     << "en" << 0x3 << "english";
    QTest::newRow("recording in zh") << true << "en"
                                     << "zh" << 0 << "main";
    QTest::newRow("no context") << false << "en"
                                << "en" << ShowSubtitle << "main";
}

void TestAsrModule::scene()
{
    QFETCH(bool, withContext);
    QFETCH(QString, subtitle);
    QFETCH(QString, record);
    QFETCH(int, flags);
    QFETCH(QString, scene);

    setLanguage(subtitle, record, flags);
    AsrModule asr;
    if (withContext)
        asr.setContext(&context);
    const QString url = asr.buildUrl();
    // Extracts the param the same way urlIsSigned does and reads only its scene key.
    const QByteArray paramText = QByteArray::fromBase64(url.section("&param=", 1).section('&', 0, 0).toLatin1());
    QCOMPARE(QJsonDocument::fromJson(paramText).object().value("scene").toString(), scene);

    // A context whose setting is not linked must fall back to "main" even with ShowSubtitle set.
    // buildUrl is called again because sessionParam only reflects the latest build.
    DeviceContext bare; // a context without settings
    bare.lastActionFlags = ShowSubtitle;
    asr.setContext(&bare);
    asr.buildUrl();
    QCOMPARE(asr.sessionParam().value("scene").toString(), QString("main"));
}

void TestAsrModule::chineseProgressiveResults()
{
    AsrModule asr;
    asr.setContext(&context);
    // The session parameters are built from the context before reset, so parsing follows the
    // configured language with empty texts.
    asr.buildUrl();
    asr.reset();
    QSignalSpy spy(&asr, &AsrModule::handleResult);

    // In Chinese mode "rpl" replaces the open sentence. "apd" first commits it as finishText, with
    // isCorrectFinish true, and then opens a new sentence with its words.
    asr.OnTextMessageReceived(resultMessage("rpl", {"今天"}));
    asr.OnTextMessageReceived(resultMessage("rpl", {"今天", "天气"}));
    asr.OnTextMessageReceived(resultMessage("apd", {"很好"}, true)); // is_finish does not matter here

    QCOMPARE(spy.count(), 3);
    const auto r1 = spy.at(0).at(0).value<AsrModule::AsrResult>();
    const auto r2 = spy.at(1).at(0).value<AsrModule::AsrResult>();
    const auto r3 = spy.at(2).at(0).value<AsrModule::AsrResult>();
    QCOMPARE(r1.text, QString("今天"));
    QCOMPARE(r1.isCorrectFinish, false);
    QCOMPARE(r1.isFinish, -1);
    QCOMPARE(r2.text, QString("今天天气"));
    QVERIFY(r2.finishText.isEmpty());
    // For the "apd" result, text holds the sentence just committed, not the new one. fullText is
    // committed text followed by the open sentence: "今天天气" + "很好".
    QCOMPARE(r3.text, QString("今天天气"));
    QCOMPARE(r3.finishText, QString("今天天气"));
    QCOMPARE(r3.isCorrectFinish, true);
    QCOMPARE(r3.isFinish, -1);
    QCOMPARE(asr.currentSentence(), QString("很好"));
    QCOMPARE(asr.committedText(), QString("今天天气"));
    QCOMPARE(asr.fullText(), QString("今天天气很好"));
}

void TestAsrModule::newSessionKeepsTheLastSentence()
{
    AsrModule asr;
    QSignalSpy spy(&asr, &AsrModule::handleResult);
    // Calls the connection slots directly, with no socket, to mark session boundaries.
    asr.OnConnected();
    asr.OnTextMessageReceived(resultMessage("rpl", {"今天"})); // the run's first session
    asr.OnTextMessageReceived(resultMessage("rpl", {"今天", "天气"}));
    asr.OnUnConnected();

    // The next session starts over with "rpl": a new sentence all the same.
    asr.OnConnected();
    // The first "rpl" after a reconnect commits the previous sentence instead of replacing it, so
    // no text is lost between sessions. That is why spy entry 2 carries the old sentence as
    // finishText.
    asr.OnTextMessageReceived(resultMessage("rpl", {"我们"}));
    asr.OnTextMessageReceived(resultMessage("rpl", {"我们", "开始"}));
    QCOMPARE(spy.count(), 4);
    const auto first = spy.at(0).at(0).value<AsrModule::AsrResult>();
    QCOMPARE(first.text, QString("今天"));
    QCOMPARE(first.isCorrectFinish, false);
    const auto boundary = spy.at(2).at(0).value<AsrModule::AsrResult>();
    QCOMPARE(boundary.finishText, QString("今天天气"));
    QCOMPARE(boundary.isCorrectFinish, true);
    QCOMPARE(spy.at(3).at(0).value<AsrModule::AsrResult>().text, QString("我们开始"));
    QCOMPARE(asr.committedText(), QString("今天天气"));
    QCOMPARE(asr.fullText(), QString("今天天气我们开始"));
}

void TestAsrModule::englishResults()
{
    // English subtitles with ShowSubtitle give the "english" scene and switch off pgs handling.
    setLanguage("en", "zh", ShowSubtitle);
    AsrModule asr;
    asr.setContext(&context);
    asr.buildUrl();
    asr.reset();
    QSignalSpy spy(&asr, &AsrModule::handleResult);

    // In English every result is committed as it arrives. finishText is the piece just received,
    // text is everything committed so far, and isFinish copies is_finish as 0 or 1. Example:
    // "Hello " then "world" gives text "Hello world" and finishText "world".
    asr.OnTextMessageReceived(resultMessage("", {"Hello "}, false));
    asr.OnTextMessageReceived(resultMessage("rpl", {"world"}, true)); // pgs is not used

    QCOMPARE(spy.count(), 2);
    const auto r1 = spy.at(0).at(0).value<AsrModule::AsrResult>();
    const auto r2 = spy.at(1).at(0).value<AsrModule::AsrResult>();
    QCOMPARE(r1.text, QString("Hello "));
    QCOMPARE(r1.finishText, QString("Hello "));
    QCOMPARE(r1.isCorrectFinish, true);
    QCOMPARE(r1.isFinish, 0);
    QCOMPARE(r2.text, QString("Hello world"));
    QCOMPARE(r2.finishText, QString("world"));
    QCOMPARE(r2.isFinish, 1);
    QCOMPARE(asr.committedText(), QString("Hello world"));
    QVERIFY(asr.currentSentence().isEmpty());
    QCOMPARE(asr.fullText(), QString("Hello world"));
}

void TestAsrModule::resultToString()
{
    // A default result has empty texts, isCorrectFinish false and isFinish -1; toString starts
    // with a comma in both cases.
    AsrModule::AsrResult result;
    result.text = "a";
    result.finishText = "b";
    result.isCorrectFinish = true;
    result.isFinish = 1;
    QCOMPARE(result.toString(), QString(",text : a,finishText : b,isCorrectFinish : true,isFinish : 1"));
    QCOMPARE(
        AsrModule::AsrResult().toString(), QString(",text : ,finishText : ,isCorrectFinish : false,isFinish : -1"));
}

void TestAsrModule::messagesWithoutResult_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("logged");

    // Rows that are not a JSON object log one line. A code other than the string "0", even a
    // numeric 0 or no code at all, logs the error line. Other actions, a missing action or a
    // non-string action are ignored silently. None of them emit a result.
    QTest::newRow("not JSON") << "{\"action\": \"result\", "
                              << "not object";
    QTest::newRow("empty") << ""
                           << "not object";
    QTest::newRow("array") << "[1, 2]"
                           << "not object";
    QTest::newRow("string") << "\"result\""
                            << "not object";
    QTest::newRow("non-zero code") << "{\"action\":\"error\",\"code\":\"10105\",\"desc\":\"illegal access\"}"
                                   << "识别出错： response:";
    QTest::newRow("numeric code 0") << "{\"action\":\"result\",\"code\":0,\"data\":{}}"
                                    << "识别出错： response:";
    QTest::newRow("code missing") << "{\"action\":\"result\",\"data\":{}}"
                                  << "识别出错： response:";
    QTest::newRow("started") << "{\"action\":\"started\",\"code\":\"0\",\"data\":\"\"}"
                             << "";
    QTest::newRow("action missing") << "{\"code\":\"0\",\"data\":{}}"
                                    << "";
    QTest::newRow("action of another type") << "{\"code\":\"0\",\"action\":[\"result\"]}"
                                            << "";
    // Ten thousand brackets that must be rejected like any other non-object, without any crash.
    QTest::newRow("deep nesting") << QString(5000, '[') + QString(5000, ']') << "not object";
}

void TestAsrModule::messagesWithoutResult()
{
    QFETCH(QString, msg);
    QFETCH(QString, logged);
    AsrModule asr;
    // Seeds an open sentence so the test can show that a rejected message leaves the texts alone.
    asr.OnTextMessageReceived(resultMessage("rpl", {"保留"}));
    QSignalSpy spy(&asr, &AsrModule::handleResult);
    asr.OnTextMessageReceived(msg);
    QCOMPARE(spy.count(), 0);
    if (!logged.isEmpty())
        QCOMPARE(log->count(logged), 1);
    QCOMPARE(asr.fullText(), QString("保留"));
}

void TestAsrModule::hostileResultsKeepTheTexts_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("sentence"); // after the message; "保留" was there before

    // Every row passes the action and code checks, so each one reaches result parsing and emits
    // exactly one result.
    const QString head = "{\"action\":\"result\",\"code\":\"0\",";
    // Missing or wrong-typed data, text or pgs, or an unknown pgs, keep the old sentence.
    QTest::newRow("data missing") << head + "\"x\":1}"
                                  << "保留";
    QTest::newRow("data a string") << head + "\"data\":\"text\"}"
                                   << "保留";
    QTest::newRow("text an array") << head + "\"data\":{\"text\":[1]}}"
                                   << "保留";
    QTest::newRow("pgs a number") << head + "\"data\":{\"text\":{\"pgs\":1,\"ws\":[]}}}"
                                  << "保留";
    QTest::newRow("pgs unknown") << head + "\"data\":{\"text\":{\"pgs\":\"xyz\",\"ws\":[{\"cw\":[{\"w\":\"a\"}]}]}}}"
                                 << "保留";
    // With "rpl", a ws that is not an array, candidates that are not strings, or no ws at all
    // replace the sentence with nothing. Entries of the wrong type are skipped, so only the string
    // "ok" remains.
    QTest::newRow("ws an object") << head + "\"data\":{\"text\":{\"pgs\":\"rpl\",\"ws\":{\"cw\":1}}}}"
                                  << "";
    QTest::newRow("cw entries of wrong types")
        << head + "\"data\":{\"text\":{\"pgs\":\"rpl\",\"ws\":[1,\"a\",null,{\"cw\":[1,{\"w\":5},{\"w\":\"ok\"}]}]}}}"
        << "ok";
    QTest::newRow("is_finish a string") << head + "\"data\":{\"is_finish\":\"yes\",\"text\":{\"pgs\":\"rpl\"}}}"
                                        << "";
    // Close to the message limit; the sentence is cut to its own limit.
    QTest::newRow("very long text") << resultMessage("rpl", {QString(300000, QChar(0x4e00))})
                                    << QString(AsrModule::MaxSentenceChars, QChar(0x4e00));
    QTest::newRow("nested candidates") << head
            + "\"data\":{\"text\":{\"pgs\":\"rpl\",\"ws\":[{\"cw\":[{\"w\":{\"w\":\"x\"}}]}]}}}"
                                       << "";
}

void TestAsrModule::hostileResultsKeepTheTexts()
{
    QFETCH(QString, msg);
    QFETCH(QString, sentence);
    AsrModule asr;
    asr.OnTextMessageReceived(resultMessage("rpl", {"保留"}));
    QSignalSpy spy(&asr, &AsrModule::handleResult);
    asr.OnTextMessageReceived(msg);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(asr.currentSentence(), sentence);
    // No row commits anything, not even the seeded sentence, because none of them is an "apd" or
    // the first result after a reconnect.
    QVERIFY(asr.committedText().isEmpty());
}

void TestAsrModule::resetClearsTextsAndQueue()
{
    Harness h;
    // With no connection, the first frame starts connecting and waits in the queue.
    h.asr.sendAudio(frame(1));
    h.asr.OnTextMessageReceived(resultMessage("rpl", {"a"}));
    h.asr.OnTextMessageReceived(resultMessage("apd", {"b"}));
    QCOMPARE(h.asr.fullText(), QString("ab"));
    QCOMPARE(h.asr.pendingCount(), 1);
    // reset empties the texts and the queue but leaves the connection attempt's state as it was.
    h.asr.reset();
    QVERIFY(h.asr.fullText().isEmpty());
    QCOMPARE(h.asr.pendingCount(), 0);
    QCOMPARE(h.asr.currentAction(), AsrModule::ToStart); // the connection attempt goes on
}

void TestAsrModule::firstFrameQueuedThenReplayedAfterConnect()
{
    Harness h;
    QCOMPARE(h.asr.currentAction(), AsrModule::NoAction);
    h.asr.sendAudio(frame(1));
    QCOMPARE(h.asr.currentAction(), AsrModule::ToStart);
    QCOMPARE(h.asr.pendingCount(), 1);
    // One attempt to open a connection is logged per connect, which later tests count to tell a
    // retry from a wait.
    QCOMPARE(log->count("识别服务正在打开连接:"), 1);

    h.asr.sendAudio(frame(2)); // still connecting: queued
    QCOMPARE(h.asr.pendingCount(), 2);
    // Connecting does not send the queued frames by itself: pendingCount stays at 2 until the next
    // sendAudio replays them.
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(h.asr.currentAction(), AsrModule::NoAction);
    QCOMPARE(server->requestUrls.size(), 1);
    QCOMPARE(server->requestUrls.first().path(), QString("/v1/aiui"));

    // This send first replays the two queued frames in order, pausing after each, and then sends
    // frame 3 directly.
    h.asr.sendAudio(frame(3));
    QCOMPARE(h.asr.pendingCount(), 0);
    QCOMPARE(h.pauses, QList<int>({40, 40})); // one pause after each queued frame, none after the new one
    QTRY_COMPARE(server->allFrames(), QList<QByteArray>({frame(1), frame(2), frame(3)}));

    h.asr.sendAudio(frame(4)); // a live connection sends at once
    QCOMPARE(h.pauses.size(), 2);
    QTRY_COMPARE(server->allFrames().size(), 4);
    QCOMPARE(server->connections.size(), 1);
}

void TestAsrModule::endMarkerAfter58Seconds_data()
{
    // The rows bracket the 58000 ms session limit on both sides, and add one row far beyond it.
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<bool>("reconnect");
    QTest::newRow("57 s") << qint64(57000) << false;
    QTest::newRow("57.999 s") << qint64(57999) << false;
    QTest::newRow("58 s") << qint64(58000) << true;
    QTest::newRow("2 minutes") << qint64(120000) << true;
}

void TestAsrModule::endMarkerAfter58Seconds()
{
    QFETCH(qint64, ageMs);
    QFETCH(bool, reconnect);

    Harness h;
    // The server keeps the session open after the marker, so the test can watch frames pile up
    // while the module is in ToStop.
    server->closeOnEndMarker = false;
    h.asr.sendAudio(frame(1));
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    h.asr.sendAudio(frame(2));
    QTRY_COMPARE(server->allFrames().size(), 2);

    // keepAlive answers pings on the way, so the idle limit never fires and only the session age
    // matters.
    h.keepAlive(ageMs);
    h.asr.sendAudio(frame(3));
    if (!reconnect) {
        QCOMPARE(h.asr.currentAction(), AsrModule::NoAction);
        QCOMPARE(h.asr.pendingCount(), 0);
        QTRY_COMPARE(server->allFrames().size(), 3);
        QCOMPARE(server->allFrames().last(), frame(3));
        return;
    }
    // The send that finds the session too old sends "--end--" instead and queues its own frame for
    // the next session.
    QCOMPARE(h.asr.currentAction(), AsrModule::ToStop);
    QCOMPARE(h.asr.pendingCount(), 1);
    // The log states the age in whole seconds: 58000 gives "58" and 120000 gives "120".
    QCOMPARE(log->count("服务连接超过 " + QString::number(ageMs / 1000) + " 秒, 识别断开重连!"), 1);
    QTRY_COMPARE(server->allFrames().size(), 3);
    QCOMPARE(server->allFrames().last(), QByteArray("--end--"));
    h.asr.sendAudio(frame(4)); // until the service closes, frames wait
    QCOMPARE(h.asr.pendingCount(), 2);
}

void TestAsrModule::reconnectionLosesNoFrame()
{
    Harness h;
    QList<QByteArray> sent;
    int n = 0;
    // Keeps every frame fed in order, so the audio the server received can be compared with it.
    auto feed = [&] {
        sent.append(frame(++n));
        h.asr.sendAudio(sent.last());
    };
    // Each pass feeds 8 frames: one opens the connection, five go live, the seventh triggers the
    // end marker and is queued, and the eighth is queued too. Three passes plus one last frame
    // make 25 frames over 4 connections.
    for (int session = 0; session < 3; ++session) {
        feed(); // opens (or reopens) the connection
        QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
        for (int i = 0; i < 5; ++i)
            feed();
        h.keepAlive(58000);
        feed(); // ends the session; the service closes it
        // The default server closes the session when the marker arrives, which brings the action
        // back to NoAction.
        QTRY_COMPARE(h.asr.currentAction(), AsrModule::NoAction);
        QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::UnconnectedState);
        feed(); // queued, still unconnected
    }
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    feed();
    QCOMPARE(h.asr.pendingCount(), 0);

    // End markers are filtered out before comparing, because they sit between sessions and are not
    // audio.
    QTRY_COMPARE(server->connections.size(), 4);
    auto audioReceived = [this] {
        QList<QByteArray> received;
        for (const QByteArray& f : server->allFrames()) {
            if (f != "--end--")
                received.append(f);
        }
        return received;
    };
    QTRY_COMPARE(audioReceived(), sent);
    // Each of the first three sessions must end with the marker, after its last frame.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(server->framesOf(i).last(), QByteArray("--end--"));
}

void TestAsrModule::finishSendsEndMarker()
{
    {
        // A run that sent nothing opens no session just to end it.
        Harness idle;
        idle.asr.finish();
        QCOMPARE(idle.asr.currentAction(), AsrModule::NoAction);
        QCOMPARE(idle.asr.webSocket()->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(idle.asr.pendingCount(), 0);
    }

    Harness h;
    h.asr.sendAudio(frame(1));
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    // finish on a live session sends the marker immediately and waits in ToStop until the service
    // closes the session.
    h.asr.finish();
    QCOMPARE(h.asr.currentAction(), AsrModule::ToStop);
    QTRY_COMPARE(server->allFrames(), QList<QByteArray>({frame(1), "--end--"}));
    QTRY_COMPARE(h.asr.currentAction(), AsrModule::NoAction); // the service closed the session
    QCOMPARE(server->connections.size(), 1);

    // Finishing while the session is still being opened: the marker waits in
    // the queue behind the audio.
    h.asr.sendAudio(frame(2));
    QCOMPARE(h.asr.currentAction(), AsrModule::ToStart);
    // finish while connecting turns ToStart into ToStop and queues the marker behind frame 2. The
    // connection still completes, returning the action to NoAction with both items still queued.
    h.asr.finish();
    QCOMPARE(h.asr.currentAction(), AsrModule::ToStop);
    QCOMPARE(h.asr.pendingCount(), 2);
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(h.asr.currentAction(), AsrModule::NoAction);
}

void TestAsrModule::refusedConnectionQueuesAndWarnsBeyond20()
{
    // Nothing listens on this port any more.
    QTcpServer probe;
    // Port 0 lets the system pick a free port; closing the probe leaves that port with nothing
    // listening.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    Configurations::setValue("/Asr/Url", QString("ws://127.0.0.1:%1/v1/aiui").arg(port));

    Harness h;
    const QString warning = "识别服务的wss端口没有连接上 !";
    // Each frame makes one attempt that is refused and queued. The warning appears only on the
    // 21st refusal, and the attempt log line appears once per frame, 21 times in all.
    for (int i = 1; i <= 21; ++i) {
        h.asr.sendAudio(frame(i));
        QCOMPARE(h.asr.pendingCount(), i);
        QCOMPARE(log->count(warning), i <= 20 ? 0 : 1);
        // The refusal brings the module back to idle, so the next frame tries again.
        QTRY_COMPARE(h.asr.currentAction(), AsrModule::NoAction);
    }
    QCOMPARE(log->count("识别服务正在打开连接:"), 21);
    QVERIFY(log->count("识别服务出错:") >= 1);

    // The service comes back: everything queued arrives in order.
    Configurations::setValue("/Asr/Url", server->url());
    // Frame 22 opens the connection, and the send of frame 23 replays all 22 queued frames before
    // it.
    h.asr.sendAudio(frame(22));
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    h.asr.sendAudio(frame(23));
    QList<QByteArray> expected;
    for (int i = 1; i <= 23; ++i)
        expected.append(frame(i));
    QTRY_COMPARE(server->allFrames(), expected);
}

void TestAsrModule::droppedConnectionReconnects()
{
    Harness h;
    h.asr.sendAudio(frame(1));
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    h.asr.sendAudio(frame(2));
    QTRY_COMPARE(server->allFrames().size(), 2);

    // abort drops the TCP connection directly, so the module sees a plain disconnection.
    server->connections.first()->abort(); // the service vanishes without a close frame
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(h.asr.currentAction(), AsrModule::NoAction);

    h.asr.sendAudio(frame(3));
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    h.asr.sendAudio(frame(4));
    // The second connection receives only frames 3 and 4; frames already delivered before the loss
    // are not sent again.
    QTRY_COMPARE(server->framesOf(1), QList<QByteArray>({frame(3), frame(4)}));
}

void TestAsrModule::stalledConnectionIsRetried_data()
{
    QTest::addColumn<QString>("url");
    // A server that takes the connection and never answers the handshake.
    QTest::newRow("silent server") << QString();
    // An address the socket rejects at once, without a disconnection.
    QTest::newRow("unusable address") << QString("https://127.0.0.1:1/v1/aiui");
}

void TestAsrModule::stalledConnectionIsRetried()
{
    QFETCH(QString, url);
    QTcpServer silent;
    // The silent server accepts TCP connections but never completes the WebSocket handshake.
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    Configurations::setValue(
        "/Asr/Url", url.isEmpty() ? QString("ws://127.0.0.1:%1/v1/aiui").arg(silent.serverPort()) : url);

    Harness h;
    h.asr.sendAudio(frame(1));
    QCOMPARE(h.asr.currentAction(), AsrModule::ToStart);
    if (url.isEmpty()) {
        // The handshake request arrives and is never answered.
        QTRY_VERIFY(silent.hasPendingConnections());
        // Bytes waiting on the accepted socket show that the handshake request was sent and simply
        // never answered.
        QTcpSocket* peer = silent.nextPendingConnection();
        QTRY_VERIFY(peer->bytesAvailable() > 0);
    } else {
        QTRY_COMPARE(log->count("识别服务出错:"), 1);
    }
    // One millisecond short of ConnectTimeoutMs the attempt is still awaited, so the send only
    // queues and no new attempt is logged.
    h.clock.advance(AsrModule::ConnectTimeoutMs - 1);
    h.asr.sendAudio(frame(2)); // still waiting
    QCOMPARE(h.asr.currentAction(), AsrModule::ToStart);
    QCOMPARE(log->count("识别服务正在打开连接:"), 1);

    // The service is reachable again; the attempt that hangs is given up.
    Configurations::setValue("/Asr/Url", server->url());
    // At exactly ConnectTimeoutMs the next send abandons the hanging attempt and opens a new one
    // to the restored URL. Frames 1 to 3 wait in the queue and go out ahead of frame 4.
    h.clock.advance(1);
    h.asr.sendAudio(frame(3));
    QCOMPARE(log->count("识别服务正在打开连接:"), 2);
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    h.asr.sendAudio(frame(4));
    QTRY_COMPARE(server->allFrames(), QList<QByteArray>({frame(1), frame(2), frame(3), frame(4)}));
}

void TestAsrModule::sessionNotClosedAfterEndMarker()
{
    Harness h;
    server->closeOnEndMarker = false; // the service never ends the session
    h.asr.sendAudio(frame(1));
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    // Frame 1 was queued while connecting and never replayed, so session 0 receives only the
    // marker.
    h.keepAlive(58000);
    h.asr.sendAudio(frame(2));
    QCOMPARE(h.asr.currentAction(), AsrModule::ToStop);
    QTRY_COMPARE(server->framesOf(0), QList<QByteArray>({"--end--"}));

    // keepAlive keeps the idle limit away, so only the ConnectTimeoutMs wait for the session to
    // end is being measured.
    h.keepAlive(AsrModule::ConnectTimeoutMs - 1);
    h.asr.sendAudio(frame(3));
    QCOMPARE(h.asr.currentAction(), AsrModule::ToStop);
    // The wait counts from the moment the marker was sent; reaching ConnectTimeoutMs lets the next
    // send give up the wait.
    h.clock.advance(1);
    h.asr.sendAudio(frame(4)); // the wait is given up: a new session
    QCOMPARE(h.asr.currentAction(), AsrModule::ToStart);
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    h.asr.sendAudio(frame(5));
    // Nothing is lost: the frame queued before the first session was
    // ended goes with the new one.
    QTRY_COMPARE(server->framesOf(1), QList<QByteArray>({frame(1), frame(2), frame(3), frame(4), frame(5)}));

    // Finishing a run on such a session does not block the next run either.
    h.asr.finish();
    QCOMPARE(h.asr.currentAction(), AsrModule::ToStop);
    QTRY_COMPARE(server->framesOf(1).size(), 6);
    // reset leaves the ToStop wait in place, and advancing the clock past the limit is what lets
    // frame 6 start a third session.
    h.asr.reset();
    h.clock.advance(AsrModule::ConnectTimeoutMs);
    h.asr.sendAudio(frame(6));
    QCOMPARE(h.asr.currentAction(), AsrModule::ToStart);
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    h.asr.sendAudio(frame(7));
    QTRY_COMPARE(server->framesOf(2), QList<QByteArray>({frame(6), frame(7)}));
}

void TestAsrModule::queueKeepsTheNewestAudio_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("frameBytes");
    QTest::addColumn<bool>("withEndMarker");
    // One second of audio per frame unless stated.
    QTest::newRow("below the limit") << 9 << 32000 << false;
    QTest::newRow("exactly the limit") << 10 << 32000 << false;
    QTest::newRow("five seconds over") << 15 << 32000 << false;
    QTest::newRow("an hour of small frames") << 3600 * 10 << 3200 << false;
    QTest::newRow("end marker queued") << 15 << 32000 << true;
}

void TestAsrModule::queueKeepsTheNewestAudio()
{
    QFETCH(int, frames);
    QFETCH(int, frameBytes);
    QFETCH(bool, withEndMarker);

    // Each frame is its number padded with dots to frameBytes, so all frames have the same size
    // and each is distinct.
    auto audio = [frameBytes](int n) { return QByteArray::number(n).leftJustified(frameBytes, '.'); };
    Harness h;
    server->closeOnEndMarker = false;
    QList<QByteArray> fed;
    const int markerAfter = withEndMarker ? 2 : -1;
    // The loop never spins the event loop, so the socket cannot connect and every item stays
    // queued.
    for (int i = 0; i < frames; ++i) {
        // The connection is still being opened: everything is queued.
        fed.append(audio(i));
        h.asr.sendAudio(fed.last());
        if (i == markerAfter) {
            h.asr.finish();
            fed.append("--end--");
        }
        // The queue stays within its byte limit after every send, not just at the end.
        QVERIFY(h.asr.pendingSize() <= AsrModule::PendingLimitBytes);
    }
    // The 7 bytes of "--end--" are reserved when a marker is queued. The newest frames that fit in
    // the rest are kept, that is room divided by frameBytes, rounded down.
    const qint64 room = AsrModule::PendingLimitBytes - (withEndMarker ? 7 : 0);
    const int kept = int(qMin<qint64>(frames, room / frameBytes));
    QList<QByteArray> expected = fed.mid(fed.size() - kept);
    // The oldest audio is dropped, but the marker is never dropped: if its neighbours are dropped,
    // it moves to the front of the queue.
    if (withEndMarker && !expected.contains("--end--"))
        expected.prepend("--end--");
    QCOMPARE(h.asr.pendingCount(), expected.size());
    // Dropping is logged once per run of drops, not once per dropped frame.
    QCOMPARE(log->count("丢弃最早的音频"), expected.size() < fed.size() ? 1 : 0);

    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    h.asr.sendAudio(audio(frames));
    expected.append(audio(frames));
    // One pause follows each replayed queued item, marker included, and none follows the new
    // frame.
    QCOMPARE(h.pauses.size(), expected.size() - 1);
    QTRY_COMPARE(server->allFrames().size(), expected.size());
    QCOMPARE(server->allFrames(), expected);
    QCOMPARE(h.asr.pendingSize(), qint64(0));
}

void TestAsrModule::oversizeMessageDropsTheConnection_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("accepted");
    const int limit = AsrModule::MaxMessageBytes;
    // Routes: "frame" sends the message in one WebSocket frame, "frames" splits it into 64 KiB
    // frames, and "direct" calls the slot itself. Only MaxMessageBytes or fewer is accepted.
    QTest::newRow("one frame over the limit") << "frame" << limit + 1 << false;
    QTest::newRow("many frames over the limit") << "frames" << limit + 1 << false;
    QTest::newRow("ten megabytes in frames") << "frames" << 10 * limit << false;
    QTest::newRow("handed over the limit") << "direct" << limit + 1 << false;
    QTest::newRow("exactly the limit") << "frames" << limit << true;
}

// A message beyond the limit ends the connection with a log line and the
// failure signal, keeps the texts, and the next frame connects again.
void TestAsrModule::oversizeMessageDropsTheConnection()
{
    QFETCH(QString, route);
    QFETCH(int, bytes);
    QFETCH(bool, accepted);

    // A result padded with a long word to exactly `bytes` bytes.
    const int overhead = resultMessage("rpl", {QString()}).toUtf8().size();
    const QString message = resultMessage("rpl", {QString(bytes - overhead, QLatin1Char('a'))});
    QCOMPARE(message.toUtf8().size(), bytes);

    Harness h;
    QSignalSpy failures(&h.asr, &AsrModule::failed);
    QSignalSpy results(&h.asr, &AsrModule::handleResult);
    h.asr.sendAudio(frame(1));
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE(server->connections.size(), 1);
    // An open sentence that the oversize message must not disturb.
    h.asr.OnTextMessageReceived(resultMessage("rpl", {"保留"}));

    QWebSocket* peer = server->connections.first();
    if (route == "direct") {
        h.asr.OnTextMessageReceived(message);
    } else {
        peer->setOutgoingFrameSize(route == "frame" ? quint64(bytes) : 64 * 1024);
        peer->sendTextMessage(message);
    }

    if (accepted) {
        // A message of exactly the limit is parsed, and its long word is cut to MaxSentenceChars.
        QTRY_COMPARE(results.count(), 2);
        QCOMPARE(h.asr.currentSentence().size(), AsrModule::MaxSentenceChars);
        QCOMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(failures.count(), 0);
        return;
    }
    // Rejection emits failed once with the message text, logs one line and drops the connection.
    // The result count stays at the seeded one.
    QTRY_COMPARE(failures.count(), 1);
    QCOMPARE(failures.first().first().toString(), QString("识别服务的消息过大, 连接已断开"));
    QCOMPARE(log->count("消息过大"), 1);
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(results.count(), 1);
    QCOMPARE(h.asr.currentSentence(), QString("保留"));

    // The next frame connects again; the frame queued before the first
    // connection came up goes with it.
    h.asr.sendAudio(frame(2));
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    h.asr.sendAudio(frame(3));
    // Frame 1 was still queued when the first connection dropped, so it goes out with the new
    // session.
    QTRY_COMPARE(server->framesOf(1), QList<QByteArray>({frame(1), frame(2), frame(3)}));
    server->connections.last()->abort(); // an ordinary loss is no oversize message
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::UnconnectedState);
    // Lets any late signal arrive, so the test shows that an ordinary loss adds no failure.
    QCoreApplication::processEvents();
    QCOMPARE(failures.count(), 1);
}

void TestAsrModule::runawaySentenceIsCapped_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("pgs");
    QTest::addColumn<int>("pieceChars");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("committed"); // characters committed at the end
    QTest::addColumn<int>("sentence"); // characters of the open sentence
    QTest::addColumn<bool>("lossless"); // everything recognised is kept

    const int cap = AsrModule::MaxSentenceChars;
    // Columns: language and pgs select the mode, pieceChars times pieces is what is fed, and
    // committed and sentence are the expected lengths. Example: 100 pieces of 100 characters give
    // 10000 characters, expected as two full caps committed and the rest left open.
    QTest::newRow("english never finished") << "en"
                                            << "" << 100 << 100 << 2 * cap << 10000 - 2 * cap << true;
    // Lossy rows: a piece longer than the cap loses its excess. A huge "rpl" piece is only cut,
    // while each huge "apd" piece also commits the previous capped sentence.
    QTest::newRow("english one huge piece") << "en"
                                            << "" << 3 * cap << 1 << cap << cap << false;
    QTest::newRow("chinese replaced by a huge piece") << "zh"
                                                      << "rpl" << 2 * cap << 3 << 0 << cap << false;
    QTest::newRow("chinese appended huge pieces") << "zh"
                                                  << "apd" << 2 * cap << 2 << cap << cap << false;
    QTest::newRow("chinese at the limit") << "zh"
                                          << "rpl" << cap << 1 << 0 << cap << true;
}

void TestAsrModule::runawaySentenceIsCapped()
{
    QFETCH(QString, language);
    QFETCH(QString, pgs);
    QFETCH(int, pieceChars);
    QFETCH(int, pieces);
    QFETCH(int, committed);
    QFETCH(int, sentence);
    QFETCH(bool, lossless);

    setLanguage(language, language, ShowSubtitle);
    AsrModule asr;
    asr.setContext(&context);
    asr.buildUrl();
    QSignalSpy spy(&asr, &AsrModule::handleResult);
    QString all;
    for (int i = 0; i < pieces; ++i) {
        const QString piece = QString(pieceChars, QChar('a' + i % 26));
        // all is what the module would hold with no cap: "rpl" replaces it and anything else
        // appends to it.
        all = pgs == "rpl" ? piece : all + piece;
        asr.OnTextMessageReceived(resultMessage(pgs, {piece}));
        QVERIFY(asr.currentSentence().size() <= AsrModule::MaxSentenceChars);
    }
    QCOMPARE(spy.count(), pieces);
    for (const auto& args : qAsConst(spy)) {
        const auto result = args.at(0).value<AsrModule::AsrResult>();
        QVERIFY(result.text.size() <= AsrModule::MaxSentenceChars);
        QVERIFY(result.finishText.size() <= AsrModule::MaxSentenceChars);
    }
    QCOMPARE(asr.committedText().size(), committed);
    QCOMPARE(asr.currentSentence().size(), sentence);
    if (lossless)
        QCOMPARE(asr.fullText(), all);
    // In English each sentence that reaches the cap is handed on with isFinish 1. The count of
    // such results equals committed divided by the cap, for example 2 in the first row.
    if (language == "en" && committed > 0) {
        // The sentence that reached the limit was handed on as finished.
        int finished = 0;
        for (const auto& args : qAsConst(spy))
            finished += args.at(0).value<AsrModule::AsrResult>().isFinish == 1 ? 1 : 0;
        QCOMPARE(finished, committed / AsrModule::MaxSentenceChars);
    }
}

void TestAsrModule::longMessagesAreLoggedShortened_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<bool>("whole");
    // A short message is logged whole. A long one is logged by its first LoggedMessageChars
    // characters plus its size.
    QTest::newRow("short result") << resultMessage("rpl", {"今天"}) << true;
    QTest::newRow("long result") << resultMessage("rpl", {QString(100000, QChar(0x4e00))}) << false;
    QTest::newRow("long refusal") << "{\"action\":\"error\",\"code\":\"1\",\"desc\":\"" + QString(50000, 'x') + "\"}"
                                  << false;
}

// The log shows the start of a message and its size, never a whole big one.
void TestAsrModule::longMessagesAreLoggedShortened()
{
    QFETCH(QString, msg);
    QFETCH(bool, whole);
    setLanguage("zh", "zh", ShowSubtitle);
    AsrModule asr;
    asr.setContext(&context);
    asr.buildUrl();
    asr.OnTextMessageReceived(msg);
    const QStringList received = log->records().filter("AsrModule get result:");
    QCOMPARE(received.size(), 1);
    // The size is in UTF-8 bytes, so a long message of CJK characters reports three bytes per
    // character.
    const QString size = QString("(%1 bytes)").arg(msg.toUtf8().size());
    QCOMPARE(received.first().contains(size), !whole);
    // QDebug quotes the text and escapes its quotes.
    QString start = msg.left(whole ? msg.size() : AsrModule::LoggedMessageChars);
    start.replace("\"", "\\\"");
    QVERIFY2(received.first().contains(start), qPrintable(received.first().left(400)));
    for (const QString& record : log->records())
        QVERIFY2(record.size() < 3 * AsrModule::LoggedMessageChars + 200, qPrintable(record.left(400)));
}

void TestAsrModule::idleConnection_data()
{
    QTest::addColumn<bool>("serviceAlive");
    // The service answers the pings of a quiet session: it stays open.
    QTest::newRow("quiet service") << true;
    // Nothing at all arrives, not even an answer to a ping.
    QTest::newRow("silent service") << false;
}

void TestAsrModule::idleConnection()
{
    QFETCH(bool, serviceAlive);
    Harness h;
    QSignalSpy failures(&h.asr, &AsrModule::failed);
    h.asr.sendAudio(frame(1));
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    // The idle limit comes from the module, so the test follows whatever value it returns.
    const qint64 timeout = AsrModule::idleTimeoutMs();

    if (serviceAlive) {
        // One and a half idle limits pass while pings are answered, yet the total stays under the
        // 58 s session limit.
        h.keepAlive(timeout + timeout / 2); // (within the session limit)
        QCOMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(log->count("没有回应"), 0);
        h.asr.sendAudio(frame(2));
        QTRY_COMPARE(server->allFrames(), QList<QByteArray>({frame(1), frame(2)}));
        QCoreApplication::processEvents();
        QCOMPARE(failures.count(), 0);
        return;
    }

    // No frame arrives while the clock runs, and none is sent: the time-out
    // fires on its own.
    h.clock.advance(timeout - 1);
    QCOMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    h.clock.advance(1);
    QCOMPARE(log->count("没有回应, 断开连接"), 1);
    QTRY_COMPARE(failures.count(), 1);
    QCOMPARE(failures.first().first().toString(), QString("识别服务没有回应"));
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::UnconnectedState);
    // The drop returns the action to NoAction, so the next frame starts a new session at once.
    QCOMPARE(h.asr.currentAction(), AsrModule::NoAction);

    h.asr.sendAudio(frame(2)); // the next frame starts a new session
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    h.asr.sendAudio(frame(3));
    // Frame 1 was never replayed in the first session, so it opens the second.
    QTRY_COMPARE(server->framesOf(1), QList<QByteArray>({frame(1), frame(2), frame(3)}));
}

void TestAsrModule::waitsAreGivenUpWithoutFrames_data()
{
    QTest::addColumn<bool>("connecting");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<int>("failures");
    // The handshake is never answered; the run ends meanwhile.
    QTest::newRow("connection never completes") << true << "识别服务连接超时" << 1;
    // The service keeps the session open after the end marker.
    QTest::newRow("session never ends") << false << "识别服务没有结束会话" << 0;
}

// A run that has ended sends no more frames: its waits still end.
void TestAsrModule::waitsAreGivenUpWithoutFrames()
{
    QFETCH(bool, connecting);
    QFETCH(QString, logged);
    QFETCH(int, failures);
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    // Only the connecting row uses the silent server; the other connects to the normal server.
    if (connecting)
        Configurations::setValue("/Asr/Url", QString("ws://127.0.0.1:%1/v1/aiui").arg(silent.serverPort()));
    // Keeps the normal server from closing on the marker, so the "session never ends" row really
    // waits.
    server->closeOnEndMarker = false;

    Harness h;
    QSignalSpy failed(&h.asr, &AsrModule::failed);
    h.asr.sendAudio(frame(1));
    if (connecting) {
        QTRY_VERIFY(silent.hasPendingConnections());
    } else {
        QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    }
    h.asr.finish();
    const AsrModule::AsrModuleAction waiting = h.asr.currentAction();
    QCOMPARE(waiting, AsrModule::ToStop);

    // Both waits last exactly ConnectTimeoutMs and end with no further sendAudio. The action
    // returns to NoAction and the line is logged only on the final millisecond.
    h.clock.advance(AsrModule::ConnectTimeoutMs - 1);
    QCOMPARE(h.asr.currentAction(), waiting);
    QCOMPARE(log->count(logged), 0);
    h.clock.advance(1);
    QCOMPARE(h.asr.currentAction(), AsrModule::NoAction);
    QCOMPARE(log->count(logged), 1);
    QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(failed.count(), failures);
    // Counted again after processing events, so a second failure signal arriving late would be
    // caught.
    QCoreApplication::processEvents();
    QCOMPARE(failed.count(), failures);
}

void TestAsrModule::wallClockDoesNotMatter_data()
{
    QTest::addColumn<qint64>("shiftMs");
    QTest::addColumn<bool>("connected");
    // Shifts of an hour or a day in either direction. A wall-clock session age would pass 58 s,
    // and a wall-clock wait would end or never end.
    QTest::newRow("an hour ahead, connected") << qint64(3600000) << true;
    QTest::newRow("a day back, connected") << qint64(-86400000) << true;
    QTest::newRow("an hour ahead, connecting") << qint64(3600000) << false;
    QTest::newRow("an hour back, connecting") << qint64(-3600000) << false;
}

// Setting the system clock neither ends a session nor a wait early, nor
// keeps a wait from ending.
void TestAsrModule::wallClockDoesNotMatter()
{
    QFETCH(qint64, shiftMs);
    QFETCH(bool, connected);
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    if (!connected)
        Configurations::setValue("/Asr/Url", QString("ws://127.0.0.1:%1/v1/aiui").arg(silent.serverPort()));
    server->closeOnEndMarker = false;

    Harness h;
    h.asr.sendAudio(frame(1));
    if (connected)
        QTRY_COMPARE(h.asr.webSocket()->state(), QAbstractSocket::ConnectedState);
    else
        QTRY_VERIFY(silent.hasPendingConnections());

    // The shift happens after the session or attempt has started, as if the system clock were set
    // while it runs.
    h.clock.shiftMs = shiftMs;
    h.asr.sendAudio(frame(2));
    if (connected) {
        // An hour ahead does not make the session look older than 58 s, so frame 2 goes out live.
        QCOMPARE(h.asr.currentAction(), AsrModule::NoAction);
        QTRY_COMPARE(server->allFrames(), QList<QByteArray>({frame(1), frame(2)}));
        return;
    }
    // A wait shifted either way neither ends early nor retries; one logged attempt remains.
    QCOMPARE(h.asr.currentAction(), AsrModule::ToStart);
    QCOMPARE(log->count("识别服务正在打开连接:"), 1);
    // Advancing by ConnectTimeoutMs still ends the wait, whatever the shift is.
    h.clock.advance(AsrModule::ConnectTimeoutMs);
    QCOMPARE(h.asr.currentAction(), AsrModule::NoAction);
    QCOMPARE(log->count("识别服务连接超时"), 1);
}

// Runs the suite with a QCoreApplication event loop and no GUI; the moc include is needed because
// TestAsrModule is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAsrModule)
#include "tst_asrmodule.moc"
