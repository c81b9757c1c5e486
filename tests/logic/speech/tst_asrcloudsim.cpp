#include "common/CloudSim.h"
#include "common/LogCapture.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/LasserControlSetting.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/common/asrmodule/AsrModule.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QWebSocket>
#include <QtTest>

namespace {
// A clock that runs `Speed` times faster than the real one: every interval
// and every timer of the module passes that much sooner.
class FastClock : public Clock
{
public:
    static constexpr int Speed = 30;
    FastClock()
    {
        real.start();
        Clock::setInstance(this);
    }
    ~FastClock() override { Clock::setInstance(nullptr); }

    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 elapsed() const override { return 1'000'000 + real.elapsed() * Speed; }
    QObject* singleShot(int ms, QObject* receiver, std::function<void()> callback) override
    {
        auto* timer = new QTimer(receiver);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, receiver, [timer, callback = std::move(callback)] {
            timer->deleteLater();
            callback();
        });
        timer->start(qMax(0, ms / Speed));
        return timer;
    }

private:
    QElapsedTimer real;
};
} // namespace

// The recognition session against the local simulator of the service.
class TestAsrCloudSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sessionsBeyondTheServiceLimitLoseNothing_data();
    void sessionsBeyondTheServiceLimitLoseNothing();
    void refusedSessionGivesNoResult();

private:
    QJsonArray sessions() { return sim.get("/__sim/asr/sessions").value("sessions").toArray(); }

    CloudSim sim;
    TestAppDir* appDir = nullptr;
    QSharedPointer<LogCapture> log;
    LasserControlSetting setting;
    DeviceContext context;
};

void TestAsrCloudSim::initTestCase()
{
    QVERIFY(sim.start());
    context.setting = &setting;
    context.lastActionFlags = 0x40; // a subtitle run
}

void TestAsrCloudSim::init()
{
    sim.reset();
    appDir = new TestAppDir;
    QDir().mkpath(appDir->filePath("/config"));
    Configurations::setValue("/Asr/Url", QString("ws://127.0.0.1:%1/v1/aiui").arg(sim.port()));
    log = LogCapture::install();
}

void TestAsrCloudSim::cleanup()
{
    Logging::Logger::instance().clearDestinations();
    log.reset();
    delete appDir;
    appDir = nullptr;
}

void TestAsrCloudSim::sessionsBeyondTheServiceLimitLoseNothing_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QString>("script"); // everything one session recognises
    QTest::addColumn<int>("resultsPerSession");

    QTest::newRow("english") << "en"
                             << "english"
                             << "Hello world.This is a test." << 4;
    // Each session starts over with "rpl"; the last sentence of the session
    // before is kept all the same.
    QTest::newRow("chinese") << "zh"
                             << "main"
                             << "今天天气很好。我们开始上课。谢谢大家。" << 6;
}

void TestAsrCloudSim::sessionsBeyondTheServiceLimitLoseNothing()
{
    QFETCH(QString, language);
    QFETCH(QString, scene);
    QFETCH(QString, script);
    QFETCH(int, resultsPerSession);
    setting.subtitle_identifyLanguage = language;

    // The service ends a session after 4 s here; the module's clock runs 30
    // times faster than the real one, so it renews a session after about
    // 1.9 s, before the service would cut it.
    sim.control("/__sim/asr", QJsonObject {{"sessionLimit", 4.0}});
    FastClock clock;

    AsrModule asr;
    asr.setContext(&context);
    asr.reset();
    QSignalSpy results(&asr, &AsrModule::handleResult);

    int frames = 0;
    auto feed = [&] {
        ++frames;
        asr.sendAudio(QByteArray(640, char(frames % 100)));
    };
    QTimer microphone; // 20 ms of audio every 20 ms
    connect(&microphone, &QTimer::timeout, this, feed);
    microphone.start(20);
    // Until the module has renewed its session twice.
    QSignalSpy opened(asr.webSocket(), &QWebSocket::connected);
    QTRY_VERIFY_WITH_TIMEOUT(opened.count() >= 3, 60000);
    microphone.stop();

    // Let the last session come up, flush the queue into it, then end the run.
    QTRY_VERIFY_WITH_TIMEOUT(
        asr.webSocket()->state() == QAbstractSocket::ConnectedState && asr.currentAction() == AsrModule::NoAction,
        10000);
    feed();
    QCOMPARE(asr.pendingCount(), 0);
    asr.finish();
    QTRY_VERIFY_WITH_TIMEOUT(asr.webSocket()->state() == QAbstractSocket::UnconnectedState, 10000);
    QTRY_VERIFY(asr.currentAction() == AsrModule::NoAction);

    const QJsonArray all = sessions();
    qInfo() << all.size() << "sessions," << frames << "frames";
    QVERIFY2(all.size() >= 3, qPrintable(QString::number(all.size())));
    qint64 bytes = 0;
    for (const QJsonValue& value : all) {
        const QJsonObject session = value.toObject();
        QCOMPARE(session.value("scene").toString(), scene);
        QCOMPARE(session.value("origin").toString(), QString("http://127.0.0.1"));
        QVERIFY(session.value("refused").isNull());
        QCOMPARE(session.value("endMarker").toBool(), true);
        QCOMPARE(session.value("closedBy").toString(), QString("end"));
        bytes += session.value("bytes").toVariant().toLongLong();
    }
    QCOMPARE(bytes, qint64(frames) * 640);

    // Every session delivers the whole script; the texts pile up across them.
    QCOMPARE(results.count(), resultsPerSession * all.size());
    QCOMPARE(asr.fullText(), script.repeated(all.size()));
    QVERIFY(log->count("秒, 识别断开重连!") >= all.size() - 1);
}

void TestAsrCloudSim::refusedSessionGivesNoResult()
{
    Configurations::setValue("/Asr/ApiKey", "00000000000000000000000000000000");
    AsrModule asr;
    QSignalSpy results(&asr, &AsrModule::handleResult);
    asr.sendAudio(QByteArray(640, 'x'));
    QTRY_COMPARE(log->count("识别出错： response:"), 1);
    QTRY_VERIFY(asr.webSocket()->state() == QAbstractSocket::UnconnectedState);
    QCOMPARE(asr.currentAction(), AsrModule::NoAction);
    QCOMPARE(results.count(), 0);
    QCOMPARE(asr.pendingCount(), 1); // kept for the next attempt
    QCOMPARE(sessions().first().toObject().value("refused").toString(), QString("10105"));
}

QTEST_GUILESS_MAIN(TestAsrCloudSim)
#include "tst_asrcloudsim.moc"
