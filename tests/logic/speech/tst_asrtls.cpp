// The recognition websocket and the translation requests trust what every
// other request of the program trusts: the system's authorities plus those of
// Network/ExtraCaFile. The simulator runs with TLS and a certificate from an
// authority made for this test.

#include "common/CloudSim.h"
#include "common/LogCapture.h"
#include "common/TestAppDir.h"
#include "common/TestCertificates.h"
#include "config/Configurations.h"
#include "config/ServiceConfig.h"
#include "logic/client/BaiduClient.h"
#include "logic/common/asrmodule/AsrModule.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QSslSocket>
#include <QWebSocket>
#include <QtTest>

// Every test function runs once per row of authorities(), and init gives each row a fresh app
// folder and log capture, so one row's configuration and log lines never leak into the next.
class TestAsrTls : public QObject
{
    Q_OBJECT

private slots:
    // Two authorities are generated, but only ours signs the simulator's certificate, so stranger
    // yields a well-formed CA file that still cannot verify the server.
    void initTestCase()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS support in this Qt");
        // Connections go direct, so the handshake under test is with the simulator and not with a
        // proxy taken from the environment.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QVERIFY2(ours.generate(), qPrintable(ours.error()));
        QVERIFY2(stranger.generate(), qPrintable(stranger.error()));
        QVERIFY2(sim.startTls(ours.certFile(), ours.keyFile(), ours.caFile()), "simulator did not start");
    }
    void init()
    {
        // Reset per row, because the session and request counts read later are expected to be
        // exactly 0 or 1.
        sim.reset();
        appDir.reset(new TestAppDir);
        QDir().mkpath(appDir->filePath(QStringLiteral("/config")));
        Configurations::setValue(QLatin1String(ServiceConfig::AsrUrlKey), sim.asrUrl());
        // Translation requests go to the simulator's base URL with /v1/its appended.
        Configurations::setValue(QLatin1String(ServiceConfig::TranslateUrlKey), sim.baseUrl() + "/v1/its");
        log = LogCapture::install();
    }
    void cleanup()
    {
        // Destinations are cleared before the capture is released, so the logger keeps no
        // destination pointing at a freed LogCapture.
        Logging::Logger::instance().clearDestinations();
        log.reset();
        appDir.reset();
    }

    void recognition_data() { authorities(); }
    void recognition()
    {
        QFETCH(QString, authority);
        QFETCH(bool, trusted);
        useAuthority(authority);

        AsrModule asr;
        asr.setPause([](int) {});
        QSignalSpy results(&asr, &AsrModule::handleResult);
        asr.sendAudio(QByteArray(640, 'x'));
        if (!trusted) {
            // The failure message must be logged exactly once, and so must the name of the
            // ExtraCaFile key, so the user is told which setting to change.
            QTRY_COMPARE(log->count(QStringLiteral("识别服务的证书无法验证:")), 1);
            QCOMPARE(log->count(QLatin1String(ServiceConfig::ExtraCaFileKey)), 1);
            // QTRY is needed because the socket falls back to UnconnectedState only after the
            // handshake error arrives asynchronously.
            QTRY_COMPARE(asr.webSocket()->state(), QAbstractSocket::UnconnectedState);
            QCOMPARE(results.count(), 0);
            // The handshake failed before any request reached the service.
            QCOMPARE(sessions().size(), 0);
            return;
        }
        QTRY_COMPARE(asr.webSocket()->state(), QAbstractSocket::ConnectedState);
        asr.finish();
        QTRY_COMPARE(asr.webSocket()->state(), QAbstractSocket::UnconnectedState);
        // The full transcript is checked only after finish() has closed the socket.
        QTRY_COMPARE(asr.fullText(), QStringLiteral("今天天气很好。我们开始上课。谢谢大家。"));
        const QJsonArray all = sessions();
        QCOMPARE(all.size(), 1);
        // The session must hold exactly the 640 bytes sent and be closed by "end", not dropped.
        QCOMPARE(all.first().toObject().value(QLatin1String("bytes")).toInt(), 640);
        QCOMPARE(all.first().toObject().value(QLatin1String("closedBy")).toString(), QStringLiteral("end"));
        QCOMPARE(log->count(QStringLiteral("识别服务的证书无法验证:")), 0);
    }

    void translation_data() { authorities(); }
    void translation()
    {
        QFETCH(QString, authority);
        QFETCH(bool, trusted);
        useAuthority(authority);

        QString translated;
        bool called = false;
        BaiduClient::instance().translate(QStringLiteral("今天天气很好。"), QStringLiteral("zh"), QStringLiteral("en"),
            [&](const QString& text, int) {
                translated = text;
                called = true;
            });
        if (trusted) {
            QTRY_COMPARE(translated, QStringLiteral("The weather is nice today."));
            return;
        }
        // An untrusted row must log at least one line containing "SSL". It must also leave the
        // callback unrun and the simulator's request list empty.
        QTRY_VERIFY(log->count(QStringLiteral("SSL")) > 0);
        QVERIFY(!called);
        QCOMPARE(
            sim.get(QStringLiteral("/__sim/translate/requests")).value(QLatin1String("requests")).toArray().size(), 0);
    }

private:
    static void authorities()
    {
        QTest::addColumn<QString>("authority");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("authority configured") << "ours" << true;
        // The empty name leads useAuthority to an empty path, so only the system's authorities
        // apply.
        QTest::newRow("no further authority") << "" << false;
        QTest::newRow("another authority configured") << "stranger" << false;
    }

    void useAuthority(const QString& authority)
    {
        // Any name other than "ours" or "stranger" maps to an empty path.
        const QString file = authority == QLatin1String("ours") ? ours.caFile()
            : authority == QLatin1String("stranger")            ? stranger.caFile()
                                                                : QString();
        Configurations::setValue(QLatin1String(ServiceConfig::ExtraCaFileKey), file);
    }

    QJsonArray sessions()
    {
        // The simulator's inspection endpoint returns one JSON object per recognition websocket it
        // has seen.
        return sim.get(QStringLiteral("/__sim/asr/sessions")).value(QLatin1String("sessions")).toArray();
    }

    TestCertificates ours;
    TestCertificates stranger;
    CloudSim sim;
    QScopedPointer<TestAppDir> appDir;
    QSharedPointer<LogCapture> log;
};

QTEST_GUILESS_MAIN(TestAsrTls)
#include "tst_asrtls.moc"
