// The update check and the installer download against the simulator: silent
// and manual checks, the ignore list, progress, stopping, and bad answers.

#include "common/CloudSim.h"
#include "common/LogCapture.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/ServiceConfig.h"
#include "orm/http/FakeHttpServer.h"
#include "util/Toast.h"
#include "util/ToastDlg.h"
#include "util/UpgradeHelper.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

class TestUpgradeHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QCoreApplication::setApplicationVersion(QStringLiteral("1.1.0"));
        QVERIFY2(sim.start(), "simulator did not start");
        Configurations::setValue(QLatin1String(ServiceConfig::UpdateUrlKey), sim.updateUrl());
        Configurations::setValue(QLatin1String(ServiceConfig::DownloadFolderKey), downloads());
    }
    void init()
    {
        sim.reset();
        Configurations::setValue(QStringLiteral("/UserSetting/IgnoreVersions"), QString());
        Toast::instance()->hide();
        Toast::instance()->dialog()->setText(QString());
        QDir(downloads()).removeRecursively();
    }

    void installerFileName_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("name");
        QTest::newRow("exe") << "http://h/d/PelmarDesk-1.2.0.exe"
                             << "1.2.0"
                             << "PelmarDesk-win-1.2.0.exe";
        QTest::newRow("msi") << "https://h/a.b/setup.msi"
                             << "2.0"
                             << "PelmarDesk-win-2.0.msi";
        QTest::newRow("query after the name") << "http://h/d/setup.exe?sig=a.b/c"
                                              << "1.2.0"
                                              << "PelmarDesk-win-1.2.0.exe";
        QTest::newRow("no suffix") << "http://h.example.com/download"
                                   << "1.2.0"
                                   << "PelmarDesk-win-1.2.0.exe";
        QTest::newRow("version with a path") << "http://h/s.exe"
                                             << "../../x/1"
                                             << "PelmarDesk-win-.._.._x_1.exe";
    }
    void installerFileName()
    {
        QFETCH(QString, url);
        QFETCH(QString, version);
        QFETCH(QString, name);
        QCOMPARE(UpgradeHelper::installerFileName(url, version), name);
    }

    void noUpdate_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("silent start-up check") << true;
        QTest::newRow("manual check") << false;
    }
    void noUpdate()
    {
        QFETCH(bool, silent);
        UpgradeHelper helper;
        QSignalSpy offers(&helper, &UpgradeHelper::newVersion);
        LogCapture log;
        helper.checkUpdate(silent, silent);
        QTRY_COMPARE(log.count(QStringLiteral("[CheckUpdate] Code: 100")), 1);
        QCOMPARE(offers.size(), 0);
        QCOMPARE(Toast::instance()->dialog()->text(),
            silent ? QString() : QStringLiteral("当前版本已经是最新的，不需要更新"));
        if (!silent)
            QCOMPARE(Toast::instance()->dialog()->type(), int(Toast::Error));
    }

    void ignoreList_data()
    {
        QTest::addColumn<QString>("ignored");
        QTest::addColumn<bool>("honour");
        QTest::addColumn<bool>("announced");
        QTest::newRow("start-up skips ignored") << "[1.0.9][1.2.0]" << true << false;
        QTest::newRow("manual shows ignored") << "[1.2.0]" << false << true;
        QTest::newRow("only whole versions match") << "[1.2.00][11.2.0]" << true << true;
        QTest::newRow("nothing ignored") << "" << true << true;
    }
    void ignoreList()
    {
        QFETCH(QString, ignored);
        QFETCH(bool, honour);
        QFETCH(bool, announced);
        setOffer(QJsonObject {{"version", "1.2.0"}, {"title", "标题"}, {"contents", "说明"}, {"is_mandatory", true}});
        Configurations::setValue(QStringLiteral("/UserSetting/IgnoreVersions"), ignored);
        UpgradeHelper helper;
        QSignalSpy offers(&helper, &UpgradeHelper::newVersion);
        LogCapture log;
        helper.checkUpdate(true, honour);
        // The offer, if any, goes out with the answer's log line.
        QTRY_COMPARE(log.count(QStringLiteral("[CheckUpdate] Code: 101")), 1);
        QCOMPARE(offers.size(), announced ? 1 : 0);
        if (announced) {
            QCOMPARE(offers[0][0].toString(), QStringLiteral("1.2.0"));
            QCOMPARE(offers[0][1].toBool(), true);
            QCOMPARE(offers[0][2].toString(), QStringLiteral("标题"));
            QCOMPARE(offers[0][3].toString(), QStringLiteral("说明"));
        }
        QCOMPARE(helper.offeredVersion(), QStringLiteral("1.2.0"));
    }

    void downloadWithProgress()
    {
        setOffer(QJsonObject {{"version", "1.2.0"}}, QJsonObject {{"size", 200000}, {"chunked", false}});
        UpgradeHelper helper;
        offer(helper);
        QSignalSpy progress(&helper, &UpgradeHelper::downloadProgress);
        QSignalSpy complete(&helper, &UpgradeHelper::downloadComplete);
        helper.startDownload();
        QVERIFY(helper.isDownloading());
        QTRY_COMPARE(complete.size(), 1);
        QVERIFY(!helper.isDownloading());
        const QString path = downloads() + QStringLiteral("/PelmarDesk-win-1.2.0.exe");
        QCOMPARE(complete[0][0].toString(), path);
        QCOMPARE(QFileInfo(path).size(), qint64(200000));
        QVERIFY(!progress.isEmpty());
        double last = 0;
        for (const auto& args : qAsConst(progress)) {
            const double p = args[0].toDouble();
            QVERIFY(p > 0 && p <= 1.0);
            QVERIFY(p >= last);
            last = p;
        }
        QCOMPARE(last, 1.0);
    }

    void downloadWithoutLengthSendsNoFraction()
    {
        setOffer(QJsonObject {{"version", "1.2.0"}}, QJsonObject {{"size", 70000}, {"chunked", true}});
        UpgradeHelper helper;
        offer(helper);
        QSignalSpy progress(&helper, &UpgradeHelper::downloadProgress);
        QSignalSpy complete(&helper, &UpgradeHelper::downloadComplete);
        helper.startDownload();
        QTRY_COMPARE(complete.size(), 1);
        QCOMPARE(progress.size(), 0);
        QCOMPARE(QFileInfo(complete[0][0].toString()).size(), qint64(70000));
    }

    void stopDuringDownload()
    {
        setOffer(QJsonObject {{"version", "1.2.0"}},
            QJsonObject {{"size", 16 * 1024 * 40}, {"chunked", false}, {"chunkDelayMs", 50}});
        UpgradeHelper helper;
        offer(helper);
        QSignalSpy progress(&helper, &UpgradeHelper::downloadProgress);
        QSignalSpy complete(&helper, &UpgradeHelper::downloadComplete);
        QSignalSpy stopped(&helper, &UpgradeHelper::downloadStop);
        helper.startDownload();
        QTRY_VERIFY(progress.size() >= 2);

        // A check meanwhile is refused without a request.
        const int queries = sim.get(QStringLiteral("/__sim/update")).value(QLatin1String("requests")).toArray().size();
        helper.checkUpdate(false, false);
        QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("已有下载任务"));
        QCOMPARE(sim.get(QStringLiteral("/__sim/update")).value(QLatin1String("requests")).toArray().size(), queries);

        LogCapture log;
        helper.stopDownload();
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(stopped[0][0].toString(), QStringLiteral("下载已终止"));
        QVERIFY(!helper.isDownloading());
        // The request's end is the last the download hears of it.
        QTRY_COMPARE(log.count(QStringLiteral("下载已终止")), 1);
        QCOMPARE(complete.size(), 0);
        QCOMPARE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList());

        // Stopping again does nothing.
        helper.stopDownload();
        QCOMPARE(stopped.size(), 1);
    }

    void brokenDownloadKeepsNoPartialFile()
    {
        setOffer(QJsonObject {{"version", "1.2.0"}}, QJsonObject {{"size", 100000}, {"chunked", false}});
        UpgradeHelper helper;
        offer(helper);
        sim.control(QStringLiteral("/__sim/faults"), QJsonObject {{"target", "download"}, {"kind", "truncate"}});
        QSignalSpy complete(&helper, &UpgradeHelper::downloadComplete);
        LogCapture log;
        helper.startDownload();
        QTRY_VERIFY(!helper.isDownloading());
        QCOMPARE(complete.size(), 0);
        QCOMPARE(log.count(QStringLiteral("下载失败:")), 1);
        QTRY_COMPARE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Only an https link is followed, or an http one when the update service
    // itself is reached over http (as the simulator is here).
    void downloadLinkSchemes_data()
    {
        QTest::addColumn<QString>("url"); // %1: host and port of the simulator
        QTest::addColumn<bool>("httpsService");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("http like the service") << "http://%1/download/PelmarDesk-1.2.0.exe" << false << true;
        QTest::newRow("HTTP in capitals") << "HTTP://%1/download/PelmarDesk-1.2.0.exe" << false << true;
        QTest::newRow("https") << "https://%1/download/PelmarDesk-1.2.0.exe" << false << true;
        QTest::newRow("http with an https service") << "http://%1/download/PelmarDesk-1.2.0.exe" << true << false;
        QTest::newRow("ftp") << "ftp://%1/download/PelmarDesk-1.2.0.exe" << false << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false << false;
        QTest::newRow("file with a host") << "file://%1/etc/passwd" << false << false;
        QTest::newRow("data") << "data:application/octet-stream;base64,TVqQAAMAAAAEAAAA" << false << false;
        QTest::newRow("no scheme") << "//%1/download/PelmarDesk-1.2.0.exe" << false << false;
        QTest::newRow("relative") << "download/PelmarDesk-1.2.0.exe" << false << false;
        QTest::newRow("http without a host") << "http:///download/PelmarDesk-1.2.0.exe" << false << false;
    }
    void downloadLinkSchemes()
    {
        QFETCH(QString, url);
        QFETCH(bool, httpsService);
        QFETCH(bool, accepted);
        const QString link
            = url.contains(QLatin1String("%1")) ? url.arg(QStringLiteral("127.0.0.1:%1").arg(sim.port())) : url;
        setOffer(QJsonObject {{"version", "1.2.0"}, {"url", link}});
        UpgradeHelper helper;
        offer(helper);
        QCOMPARE(helper.downloadUrl(), link);
        if (httpsService)
            Configurations::setValue(
                QLatin1String(ServiceConfig::UpdateUrlKey), QStringLiteral("https://update.example.com/getUpdateInfo"));
        QSignalSpy complete(&helper, &UpgradeHelper::downloadComplete);
        QSignalSpy stopped(&helper, &UpgradeHelper::downloadStop);
        LogCapture log;
        helper.startDownload();
        Configurations::setValue(QLatin1String(ServiceConfig::UpdateUrlKey), sim.updateUrl());
        QCOMPARE(helper.isDownloading(), accepted);
        QCOMPARE(log.count(QStringLiteral("拒绝下载地址:")), accepted ? 0 : 1);
        if (accepted) {
            QTRY_VERIFY(!helper.isDownloading());
            // The simulator speaks no TLS, so the https link fails there.
            QCOMPARE(complete.size(), link.startsWith(QLatin1String("https")) ? 0 : 1);
            return;
        }
        const QString message = QStringLiteral("更新的下载地址无效, 已取消下载");
        QCOMPARE(Toast::instance()->dialog()->text(), message);
        QCOMPARE(Toast::instance()->dialog()->type(), int(Toast::Error));
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(stopped[0][0].toString(), message);
        QCOMPARE(complete.size(), 0);
        QCOMPARE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void startWithoutOffer()
    {
        UpgradeHelper helper;
        LogCapture log;
        helper.startDownload();
        QVERIFY(!helper.isDownloading());
        QCOMPARE(log.count(QStringLiteral("下载地址为空!")), 1);
    }

    void unusableAnswers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("silent");
        QTest::newRow("not json, manual") << "notjson" << false;
        QTest::newRow("not json, silent") << "notjson" << true;
        QTest::newRow("garbage, manual") << "garbage" << false;
        QTest::newRow("dropped, manual") << "drop" << false;
        QTest::newRow("dropped, silent") << "drop" << true;
    }
    void unusableAnswers()
    {
        QFETCH(QString, kind);
        QFETCH(bool, silent);
        setOffer(QJsonObject {{"version", "1.2.0"}});
        sim.control(QStringLiteral("/__sim/faults"), QJsonObject {{"target", "update"}, {"kind", kind}});
        UpgradeHelper helper;
        QSignalSpy offers(&helper, &UpgradeHelper::newVersion);
        LogCapture log;
        helper.checkUpdate(silent, false);
        // What the answer leads to comes with its log line.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("[CheckUpdate]")) > 0, 20000);
        QCOMPARE(offers.size(), 0);
        QCOMPARE(Toast::instance()->dialog()->text(), silent ? QString() : QStringLiteral("检查更新失败，请稍后再试"));
    }

private:
    QString downloads() const { return appDir.path() + QStringLiteral("/downloads"); }

    void setOffer(const QJsonObject& offer, const QJsonObject& installer = {})
    {
        QJsonObject knobs {{"offer", offer}};
        if (!installer.isEmpty())
            knobs.insert(QStringLiteral("installer"), installer);
        sim.control(QStringLiteral("/__sim/update"), knobs);
    }

    // Runs a manual check so that the helper holds the simulator's offer.
    void offer(UpgradeHelper& helper)
    {
        QSignalSpy offers(&helper, &UpgradeHelper::newVersion);
        helper.checkUpdate(false, false);
        QTRY_COMPARE(offers.size(), 1);
    }

    TestAppDir appDir;
    CloudSim sim;
};

QTEST_MAIN(TestUpgradeHelper)
#include "tst_upgradehelper.moc"
