// The update check and the package download against the simulator: silent
// and manual checks, the ignore list, this platform's offer, the package's
// name and size rules, progress, stopping, handing the package to the
// desktop, and bad answers.

#include "common/CloudSim.h"
#include "common/LogCapture.h"
#include "common/ManualClock.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/ServiceConfig.h"
#include "orm/http/FakeHttpServer.h"
#include "util/Toast.h"
#include "util/ToastDlg.h"
#include "util/UpgradeHelper.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

// Stands in for the desktop: records the local files it is asked to open.
class OpenedFiles : public QObject
{
    Q_OBJECT
public:
    // Registers this object as the handler for file URLs, so a local path that QDesktopServices is
    // asked to open reaches open() instead of a real desktop. The destructor removes the handler
    // again, so a test that builds no OpenedFiles has no file handler at all.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // Each local path received, in call order and with repeats kept, so a test can check that a
    // package was opened exactly once.
    QStringList paths;

public slots:
    // Stores the local path rather than the URL, so it compares directly with the path reported by
    // downloadComplete.
    void open(const QUrl& url) { paths << url.toLocalFile(); }
};

// Each test builds its own UpgradeHelper and talks to the simulator in sim. The simulator's knobs
// and faults, the ignore list, the toast and the downloads folder are all set again before every
// row by init().
class TestUpgradeHelper : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test function.
    void initTestCase()
    {
        // Keeps a system proxy from catching the requests to the local simulator.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // requestNamesThePlatform expects the update request to carry this value as appVersion.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.1.0"));
        // A failure here aborts the whole run, because no test below can reach the update service
        // without the simulator.
        QVERIFY2(sim.start(), "simulator did not start");
        // The helper reads both of these keys from the configuration. downloadLinkSchemes swaps
        // the update URL out for a moment and then restores it.
        Configurations::setValue(QLatin1String(ServiceConfig::UpdateUrlKey), sim.updateUrl());
        Configurations::setValue(QLatin1String(ServiceConfig::DownloadFolderKey), downloads());
    }
    // Runs before every row of every test.
    void init()
    {
        // Each test sets its own offer, installer knobs and faults after this call, on top of the
        // simulator's reset state.
        sim.reset();
        Configurations::setValue(QStringLiteral("/UserSetting/IgnoreVersions"), QString());
        // Tests compare the dialog text with an empty string on silent paths, so any text left
        // over from an earlier row would break those checks.
        Toast::instance()->hide();
        Toast::instance()->dialog()->setText(QString());
        // The folder is removed, not just emptied. Later checks therefore accept a folder that is
        // missing as well as one that is empty.
        QDir(downloads()).removeRecursively();
    }

    // The package is saved under a name of our own; a version that is not
    // plain dotted numbers gives no name at all.
    void packageFileName_data()
    {
        // A name is built as prefix-version-arch.package. For example "1.2.0", "deb" and "amd64"
        // give "…-1.2.0-amd64.deb". An empty expected name means the version is refused.
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("arch");
        QTest::addColumn<QString>("name");
        QTest::newRow("deb") << "1.2.0"
                             << "deb"
                             << "amd64"
                             << "PelmarDesk-1.2.0-amd64.deb";
        // Accepted versions here have one to four parts, each made only of ASCII digits.
        QTest::newRow("four parts") << "2.0.1.5"
                                    << "deb"
                                    << "arm64"
                                    << "PelmarDesk-2.0.1.5-arm64.deb";
        // The arch text is used as given, even an unfamiliar value such as "linux".
        QTest::newRow("one part, unknown machine") << "3"
                                                   << "rpm"
                                                   << "linux"
                                                   << "PelmarDesk-3-linux.rpm";
        QTest::newRow("a path") << "../../x/1"
                                << "deb"
                                << "amd64" << QString();
        // Starting with valid numbers is not enough: the whole string must match, or a path could
        // follow the digits.
        QTest::newRow("path after numbers") << "1.2.0/../../.bashrc"
                                            << "deb"
                                            << "amd64" << QString();
        QTest::newRow("five parts") << "1.2.3.4.5"
                                    << "deb"
                                    << "amd64" << QString();
        // Empty parts are refused, whether they sit in the middle or after a trailing dot.
        QTest::newRow("empty part") << "1..2"
                                    << "deb"
                                    << "amd64" << QString();
        QTest::newRow("trailing dot") << "1.2."
                                      << "deb"
                                      << "amd64" << QString();
        // A trailing line break or space is refused just like one inside the string, so nothing is
        // trimmed before the check.
        QTest::newRow("line break") << "1.2.0\n"
                                    << "deb"
                                    << "amd64" << QString();
        QTest::newRow("blank") << "1.2.0 "
                               << "deb"
                               << "amd64" << QString();
        QTest::newRow("letters") << "v1.2.0"
                                 << "deb"
                                 << "amd64" << QString();
        QTest::newRow("shell") << "1;rm -rf ~"
                               << "deb"
                               << "amd64" << QString();
        // Full-width digits are digits in Unicode but not ASCII ones, and they are refused.
        QTest::newRow("wide digits") << QStringLiteral("１.２") << "deb"
                                     << "amd64" << QString();
        // A single part is allowed (see the row for "3"), but this twenty-digit part is refused.
        QTest::newRow("huge number") << "12345678901234567890"
                                     << "deb"
                                     << "amd64" << QString();
        QTest::newRow("empty") << ""
                               << "deb"
                               << "amd64" << QString();
    }
    void packageFileName()
    {
        QFETCH(QString, version);
        QFETCH(QString, package);
        QFETCH(QString, arch);
        QFETCH(QString, name);
        QCOMPARE(UpgradeHelper::packageFileName(version, package, arch), name);
        // Both functions must agree: each row whose name is empty is also an unaccepted version,
        // so a version can never pass the check and still yield no file name.
        QCOMPARE(UpgradeHelper::isAcceptedVersion(version), !name.isEmpty());
    }

    // The service is asked for this platform's package: the system and the
    // package kind come from the configuration, the machine from the system.
    void requestNamesThePlatform_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("sentOs");
        QTest::addColumn<QString>("sentPackage");
        // With neither key set, the request names "Linux" and "deb".
        QTest::newRow("defaults") << QString() << QString() << "Linux"
                                  << "deb";
        // An empty string in the configuration is handled the same way as a missing key.
        QTest::newRow("empty counts as absent") << ""
                                                << ""
                                                << "Linux"
                                                << "deb";
        QTest::newRow("configured") << "Fedora"
                                    << "rpm"
                                    << "Fedora"
                                    << "rpm";
        // The path part of the configured package kind is removed, and only "deb" is sent.
        QTest::newRow("package with a path") << "Linux"
                                             << "../deb"
                                             << "Linux"
                                             << "deb";
    }
    void requestNamesThePlatform()
    {
        QFETCH(QString, os);
        QFETCH(QString, package);
        QFETCH(QString, sentOs);
        QFETCH(QString, sentPackage);
        Configurations::setValue(QLatin1String(ServiceConfig::UpdateOsKey), os);
        Configurations::setValue(QLatin1String(ServiceConfig::UpdatePackageKey), package);
        // Offers are keyed by system. Fedora's entry is null, so only a request for Linux gets a
        // version back.
        setOffers(QJsonObject {{"Linux", QJsonObject {{"version", "1.2.0"}}}, {"Fedora", QJsonValue()}});
        UpgradeHelper helper;
        QSignalSpy offers(&helper, &UpgradeHelper::newVersion);
        LogCapture log;
        // The first argument is silent, so no toast appears. The second is false, so the ignore
        // list is not applied.
        helper.checkUpdate(true, false);
        // Waits for the log line that is written when the answer arrives. Exactly one line means
        // exactly one answer was handled.
        QTRY_COMPARE(log.count(QStringLiteral("[CheckUpdate] Code:")), 1);
        // The keys are cleared before any QCOMPARE. A failed compare returns at once, and would
        // otherwise leave Fedora or rpm configured for later tests.
        Configurations::setValue(QLatin1String(ServiceConfig::UpdateOsKey), QString());
        Configurations::setValue(QLatin1String(ServiceConfig::UpdatePackageKey), QString());

        // The simulator records each update request it receives. One entry shows that the check
        // sent exactly one request.
        const QJsonArray requests = sim.get(QStringLiteral("/__sim/update")).value(QLatin1String("requests")).toArray();
        QCOMPARE(requests.size(), 1);
        const QJsonObject sent = requests.at(0).toObject();
        QCOMPARE(sent.value(QLatin1String("OS")).toString(), sentOs);
        QCOMPARE(sent.value(QLatin1String("package")).toString(), sentPackage);
        // The machine is not configured. The request must carry whatever packageArch() reports on
        // this system.
        QCOMPARE(sent.value(QLatin1String("arch")).toString(), UpgradeHelper::packageArch());
        QCOMPARE(sent.value(QLatin1String("appVersion")).toString(), QStringLiteral("1.1.0"));
        // Only the Linux offer exists.
        QCOMPARE(offers.size(), sentOs == QLatin1String("Linux") ? 1 : 0);
        // The URL of the Linux offer points at the deb package the simulator serves.
        if (!offers.isEmpty())
            QVERIFY(helper.downloadUrl().endsWith(QLatin1String(".deb")));
    }

    // A version that could not name a file is no offer: nothing is announced
    // and nothing is downloaded.
    void hostileVersionIsNoOffer_data()
    {
        QTest::addColumn<QString>("version");
        // Each of these values fails isAcceptedVersion, so none of them can name a file.
        QTest::newRow("path") << "../../../../tmp/evil";
        QTest::newRow("absolute path") << "/etc/cron.d/x";
        QTest::newRow("numbers then a path") << "9.9/../../x";
        QTest::newRow("markup") << "<b>9.9</b>";
        QTest::newRow("blank inside") << "9 9";
    }
    void hostileVersionIsNoOffer()
    {
        QFETCH(QString, version);
        // The offer is marked force. The test expects it to be refused all the same.
        setOffers(QJsonObject {{"Linux", QJsonObject {{"version", version}, {"force", true}}}});
        UpgradeHelper helper;
        QSignalSpy offers(&helper, &UpgradeHelper::newVersion);
        QSignalSpy stopped(&helper, &UpgradeHelper::downloadStop);
        LogCapture log;
        // A manual check, so the refusal shows up as the toast's failure message.
        helper.checkUpdate(false, false);
        QTRY_COMPARE(log.count(QStringLiteral("拒绝版本号:")), 1);
        QCOMPARE(offers.size(), 0);
        QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("检查更新失败，请稍后再试"));
        // The refused answer leaves no offered version behind, and by the later checks no download
        // URL either.
        QVERIFY(helper.offeredVersion().isEmpty());
        // Nothing was taken from the answer, so there is nothing to fetch.
        helper.startDownload();
        QVERIFY(!helper.isDownloading());
        QCOMPARE(log.count(QStringLiteral("下载地址为空!")), 1);
        // init() removed the folder. Nothing may have created it again or put anything in it.
        QVERIFY(!QDir(downloads()).exists() || QDir(downloads()).isEmpty());
    }

    void noUpdate_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("silent start-up check") << true;
        QTest::newRow("manual check") << false;
    }
    // With no offer set, the simulator's answer is logged with code 100. No newVersion signal is
    // emitted in that case.
    void noUpdate()
    {
        QFETCH(bool, silent);
        UpgradeHelper helper;
        QSignalSpy offers(&helper, &UpgradeHelper::newVersion);
        LogCapture log;
        // Passes silent for both arguments. The ignore list plays no part here, because there is
        // no offer.
        helper.checkUpdate(silent, silent);
        QTRY_COMPARE(log.count(QStringLiteral("[CheckUpdate] Code: 100")), 1);
        QCOMPARE(offers.size(), 0);
        // A silent check leaves the dialog text empty, as init() left it. A manual check shows the
        // up-to-date message.
        QCOMPARE(Toast::instance()->dialog()->text(),
            silent ? QString() : QStringLiteral("当前版本已经是最新的，不需要更新"));
        if (!silent)
            QCOMPARE(Toast::instance()->dialog()->type(), int(Toast::Error));
    }

    void ignoreList_data()
    {
        // The ignore list is a run of bracketed versions, for example "[1.0.9][1.2.0]".
        QTest::addColumn<QString>("ignored");
        QTest::addColumn<bool>("honour");
        QTest::addColumn<bool>("announced");
        // Here 1.2.0 is on the list and the list is honoured, so no newVersion signal is emitted.
        QTest::newRow("start-up skips ignored") << "[1.0.9][1.2.0]" << true << false;
        // A manual check passes honour as false, so an ignored version is still announced.
        QTest::newRow("manual shows ignored") << "[1.2.0]" << false << true;
        // "[1.2.00]" and "[11.2.0]" do not make 1.2.0 ignored. Only the same text between brackets
        // counts, not a substring or a numeric match.
        QTest::newRow("only whole versions match") << "[1.2.00][11.2.0]" << true << true;
        QTest::newRow("nothing ignored") << "" << true << true;
    }
    void ignoreList()
    {
        QFETCH(QString, ignored);
        QFETCH(bool, honour);
        QFETCH(bool, announced);
        // is_mandatory, title and contents come back as arguments 1, 2 and 3 of newVersion.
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
        // The version is kept even when the ignore list keeps it from being announced. The list
        // only holds back the signal.
        QCOMPARE(helper.offeredVersion(), QStringLiteral("1.2.0"));
    }

    void downloadWithProgress()
    {
        // A size that is not chunked, so the simulator sends the package with a known length.
        setOffer(QJsonObject {{"version", "1.2.0"}}, QJsonObject {{"size", 200000}, {"chunked", false}});
        UpgradeHelper helper;
        offer(helper);
        QSignalSpy progress(&helper, &UpgradeHelper::downloadProgress);
        QSignalSpy complete(&helper, &UpgradeHelper::downloadComplete);
        helper.startDownload();
        // The download is already running when startDownload returns.
        QVERIFY(helper.isDownloading());
        QTRY_COMPARE(complete.size(), 1);
        QVERIFY(!helper.isDownloading());
        // The expected path is the folder plus the name that packageFileName builds for 1.2.0, deb
        // and this machine's arch.
        const QString path = downloads() + QStringLiteral("/PelmarDesk-1.2.0-%1.deb").arg(UpgradeHelper::packageArch());
        QCOMPARE(complete[0][0].toString(), path);
        QCOMPARE(QFileInfo(path).size(), qint64(200000));
        // The server's name of the file is not used, and no part is left.
        QVERIFY(helper.downloadUrl().contains(QLatin1String("pelmardesk_1.2.0_")));
        // Hidden files are listed too, so a leftover temporary or part file would show up.
        QCOMPARE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList({QFileInfo(path).fileName()}));
        QVERIFY(!progress.isEmpty());
        // Each fraction must lie in (0, 1] and never go down, and the last one must be exactly
        // 1.0.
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
        // Chunked means there is no Content-Length, so no total is known while the download runs.
        setOffer(QJsonObject {{"version", "1.2.0"}}, QJsonObject {{"size", 70000}, {"chunked", true}});
        UpgradeHelper helper;
        offer(helper);
        QSignalSpy progress(&helper, &UpgradeHelper::downloadProgress);
        QSignalSpy complete(&helper, &UpgradeHelper::downloadComplete);
        helper.startDownload();
        QTRY_COMPARE(complete.size(), 1);
        // With no total there is nothing to divide by, so no progress is emitted at all. The file
        // is still complete.
        QCOMPARE(progress.size(), 0);
        QCOMPARE(QFileInfo(complete[0][0].toString()).size(), qint64(70000));
    }

    void stopDuringDownload()
    {
        // 655360 bytes, sent with a 50 ms pause per chunk, so the transfer is still running when
        // the stop comes.
        setOffer(QJsonObject {{"version", "1.2.0"}},
            QJsonObject {{"size", 16 * 1024 * 40}, {"chunked", false}, {"chunkDelayMs", 50}});
        UpgradeHelper helper;
        offer(helper);
        QSignalSpy progress(&helper, &UpgradeHelper::downloadProgress);
        QSignalSpy complete(&helper, &UpgradeHelper::downloadComplete);
        QSignalSpy stopped(&helper, &UpgradeHelper::downloadStop);
        helper.startDownload();
        // Two progress signals show that bytes are arriving before anything else is tried.
        QTRY_VERIFY(progress.size() >= 2);

        // A check meanwhile is refused without a request.
        const int queries = sim.get(QStringLiteral("/__sim/update")).value(QLatin1String("requests")).toArray().size();
        // A check during a download shows the busy message and is refused before any request is
        // sent.
        helper.checkUpdate(false, false);
        QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("已有下载任务"));
        QCOMPARE(sim.get(QStringLiteral("/__sim/update")).value(QLatin1String("requests")).toArray().size(), queries);

        // Logging is captured from here on, so only the stop's own log line is counted.
        LogCapture log;
        helper.stopDownload();
        // downloadStop is emitted within stopDownload itself, before any network event comes in.
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(stopped[0][0].toString(), QStringLiteral("下载已终止"));
        QVERIFY(!helper.isDownloading());
        // The request's end is the last the download hears of it.
        QTRY_COMPARE(log.count(QStringLiteral("下载已终止")), 1);
        QCOMPARE(complete.size(), 0);
        // The partly written file is gone.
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
        // The download fault cuts the transfer short, so fewer bytes arrive than the length the
        // server announced.
        sim.control(QStringLiteral("/__sim/faults"), QJsonObject {{"target", "download"}, {"kind", "truncate"}});
        QSignalSpy complete(&helper, &UpgradeHelper::downloadComplete);
        QSignalSpy stopped(&helper, &UpgradeHelper::downloadStop);
        LogCapture log;
        helper.startDownload();
        QTRY_VERIFY(!helper.isDownloading());
        QCOMPARE(complete.size(), 0);
        QCOMPARE(log.count(QStringLiteral("下载失败:")), 1);
        // The user hears of it; the dialog closes on the stop.
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(stopped[0][0].toString(), QStringLiteral("下载更新失败, 请稍后再试"));
        QCOMPARE(Toast::instance()->dialog()->text(), stopped[0][0].toString());
        // QTRY is used because the partial file may be removed a little after the download ends.
        QTRY_COMPARE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A package is kept and opened only when every byte arrived: as many as
    // the server announced and as many as the offer said. Anything else is
    // deleted, reported and never opened.
    void packageSizeRules_data()
    {
        QTest::addColumn<QJsonValue>("offerSize"); // null: the offer says nothing
        QTest::addColumn<int>("size"); // what the server sends
        QTest::addColumn<bool>("chunked"); // no Content-Length
        QTest::addColumn<bool>("truncated"); // the connection breaks half-way
        QTest::addColumn<bool>("kept");
        // A default QJsonValue is Null, which stands for an offer without a size.
        const QJsonValue none;
        QTest::newRow("with length") << none << 90000 << false << false << true;
        QTest::newRow("without length") << none << 90000 << true << false << true;
        QTest::newRow("offer size, with length") << QJsonValue(90000) << 90000 << false << false << true;
        QTest::newRow("offer size, without length") << QJsonValue(90000) << 90000 << true << false << true;
        // A size mismatch in either direction means the package is not kept, with or without a
        // length.
        QTest::newRow("longer than offered") << QJsonValue(40000) << 90000 << false << false << false;
        QTest::newRow("longer than offered, without length") << QJsonValue(40000) << 90000 << true << false << false;
        QTest::newRow("shorter than offered") << QJsonValue(120000) << 90000 << false << false << false;
        QTest::newRow("shorter than offered, without length") << QJsonValue(120000) << 90000 << true << false << false;
        // A break with no length and no offered size cannot be caught by counting bytes, yet the
        // row still expects the file to be thrown away.
        QTest::newRow("truncated, without length") << none << 90000 << true << true << false;
        QTest::newRow("truncated, offer size") << QJsonValue(90000) << 90000 << false << true << false;
    }
    void packageSizeRules()
    {
        QFETCH(QJsonValue, offerSize);
        QFETCH(int, size);
        QFETCH(bool, chunked);
        QFETCH(bool, truncated);
        QFETCH(bool, kept);
        QJsonObject linux {{"version", "1.2.0"}};
        // The size key is left out rather than set to null, so the offer really says nothing.
        if (!offerSize.isNull())
            linux.insert(QStringLiteral("size"), offerSize);
        setOffers(QJsonObject {{"Linux", linux}}, QJsonObject {{"size", size}, {"chunked", chunked}});
        if (truncated)
            sim.control(QStringLiteral("/__sim/faults"), QJsonObject {{"target", "download"}, {"kind", "truncate"}});
        UpgradeHelper helper;
        offer(helper);
        // An offer without a size reads as 0.
        QCOMPARE(helper.offeredSize(), offerSize.isNull() ? qint64(0) : qint64(offerSize.toInt()));

        // The manual clock holds back the delayed hand-over to the desktop until clock.advance is
        // called. OpenedFiles records the file if it is handed over.
        ManualClock clock;
        OpenedFiles desktop;
        QSignalSpy complete(&helper, &UpgradeHelper::downloadComplete);
        QSignalSpy stopped(&helper, &UpgradeHelper::downloadStop);
        helper.startDownload();
        QTRY_VERIFY(!helper.isDownloading());
        // One delay past the end of the download is when a kept package is opened.
        clock.advance(UpgradeHelper::InstallerDelayMs);

        const QString path = downloads() + QStringLiteral("/PelmarDesk-1.2.0-%1.deb").arg(UpgradeHelper::packageArch());
        if (kept) {
            QCOMPARE(complete.size(), 1);
            QCOMPARE(stopped.size(), 0);
            QCOMPARE(QFileInfo(path).size(), qint64(size));
            QCOMPARE(
                QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList({QFileInfo(path).fileName()}));
            // Handed to the desktop once, after the window had its moment.
            QCOMPARE(desktop.paths, QStringList({path}));
            // Ten more delays pass without a second hand-over, so the opening is not repeated.
            clock.advance(10 * UpgradeHelper::InstallerDelayMs);
            QCOMPARE(desktop.paths.size(), 1);
            return;
        }
        QCOMPARE(complete.size(), 0);
        QCOMPARE(stopped.size(), 1);
        // Whatever the reason for throwing the file away, the stop message is not empty and is
        // shown as an Error toast.
        QVERIFY(!stopped[0][0].toString().isEmpty());
        QCOMPARE(Toast::instance()->dialog()->text(), stopped[0][0].toString());
        QCOMPARE(Toast::instance()->dialog()->type(), int(Toast::Error));
        // QTRY is used because the deletion may lag behind the stop.
        QTRY_COMPARE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(desktop.paths, QStringList());
    }

    // A package removed before the desktop gets it is only logged.
    void packageGoneBeforeItsTurnIsOnlyLogged()
    {
        setOffers(QJsonObject {{"Linux", QJsonObject {{"version", "1.2.0"}}}}, QJsonObject {{"size", 1000}});
        UpgradeHelper helper;
        offer(helper);
        ManualClock clock;
        OpenedFiles desktop;
        QSignalSpy complete(&helper, &UpgradeHelper::downloadComplete);
        helper.startDownload();
        QTRY_COMPARE(complete.size(), 1);
        // The file is removed after downloadComplete but before the delay runs out.
        QVERIFY(QFile::remove(complete[0][0].toString()));
        // Logging is captured from here on, so only the delayed step's line is counted.
        LogCapture log;
        clock.advance(UpgradeHelper::InstallerDelayMs);
        // The desktop gets nothing, and only a log line reports the missing file.
        QCOMPARE(desktop.paths, QStringList());
        QCOMPARE(log.count(QStringLiteral("下载出错: 找不到文件")), 1);
    }

    // With neither a package installer nor a file manager on the desktop the
    // user is told where the package was saved.
    void packageWithoutADesktop()
    {
        // No OpenedFiles is built here, so no handler for file URLs is registered while the
        // package is handed over.
        setOffers(QJsonObject {{"Linux", QJsonObject {{"version", "1.2.0"}}}}, QJsonObject {{"size", 1000}});
        UpgradeHelper helper;
        offer(helper);
        ManualClock clock;
        QSignalSpy complete(&helper, &UpgradeHelper::downloadComplete);
        helper.startDownload();
        QTRY_COMPARE(complete.size(), 1);
        const QString path = complete[0][0].toString();
        // The text is cleared so that the check below sees only what the delayed step wrote.
        Toast::instance()->dialog()->setText(QString());
        clock.advance(UpgradeHelper::InstallerDelayMs);
        // The package is kept, and the toast shows its path with the platform's own separators.
        QVERIFY(QFile::exists(path));
        QCOMPARE(Toast::instance()->dialog()->type(), int(Toast::Information));
        QVERIFY2(Toast::instance()->dialog()->text().contains(QDir::toNativeSeparators(path)),
            qPrintable(Toast::instance()->dialog()->text()));
    }

    // Only an https link is followed, or an http one when the update service
    // itself is reached over http (as the simulator is here).
    void downloadLinkSchemes_data()
    {
        // Rows that contain %1 have the simulator's host and port filled in.
        QTest::addColumn<QString>("url"); // %1: host and port of the simulator
        QTest::addColumn<bool>("httpsService");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("http like the service") << "http://%1/download/PelmarDesk-1.2.0.exe" << false << true;
        // The scheme is compared without regard to case.
        QTest::newRow("HTTP in capitals") << "HTTP://%1/download/PelmarDesk-1.2.0.exe" << false << true;
        QTest::newRow("https") << "https://%1/download/PelmarDesk-1.2.0.exe" << false << true;
        // Once the service uses https, a plain http download link is refused.
        QTest::newRow("http with an https service") << "http://%1/download/PelmarDesk-1.2.0.exe" << true << false;
        QTest::newRow("ftp") << "ftp://%1/download/PelmarDesk-1.2.0.exe" << false << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false << false;
        // A file link is refused even when it names a host.
        QTest::newRow("file with a host") << "file://%1/etc/passwd" << false << false;
        QTest::newRow("data") << "data:application/octet-stream;base64,TVqQAAMAAAAEAAAA" << false << false;
        // Links without their own scheme are refused, so they are never resolved against the
        // service URL.
        QTest::newRow("no scheme") << "//%1/download/PelmarDesk-1.2.0.exe" << false << false;
        QTest::newRow("relative") << "download/PelmarDesk-1.2.0.exe" << false << false;
        // An http link still needs a host.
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
        // The helper keeps the link exactly as the offer gave it.
        QCOMPARE(helper.downloadUrl(), link);
        // The service URL is switched after the offer is taken but before startDownload. This
        // shows that the rule reads the configuration when the download starts.
        if (httpsService)
            Configurations::setValue(
                QLatin1String(ServiceConfig::UpdateUrlKey), QStringLiteral("https://update.example.com/getUpdateInfo"));
        QSignalSpy complete(&helper, &UpgradeHelper::downloadComplete);
        QSignalSpy stopped(&helper, &UpgradeHelper::downloadStop);
        LogCapture log;
        helper.startDownload();
        // The service URL is restored right after the call, before any compare can return early
        // and leave the https URL in place for later tests.
        Configurations::setValue(QLatin1String(ServiceConfig::UpdateUrlKey), sim.updateUrl());
        // A link is accepted or refused within startDownload itself.
        QCOMPARE(helper.isDownloading(), accepted);
        QCOMPARE(log.count(QStringLiteral("拒绝下载地址:")), accepted ? 0 : 1);
        if (accepted) {
            QTRY_VERIFY(!helper.isDownloading());
            // The simulator speaks no TLS, so the https link fails there.
            QCOMPARE(complete.size(), link.startsWith(QLatin1String("https")) ? 0 : 1);
            return;
        }
        // A refused link gets the same message in the toast and in downloadStop, and no file is
        // written.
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
        // A new helper that has run no check, so it holds no download URL.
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
        // Each kind names a simulator fault on the update answer: content that is not JSON,
        // garbage, or a dropped connection.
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
        // Applying the ignore list is turned off, so only the broken answer can stop an offer.
        helper.checkUpdate(silent, false);
        // What the answer leads to comes with its log line.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("[CheckUpdate]")) > 0, 20000);
        QCOMPARE(offers.size(), 0);
        // The failure message appears only for manual checks. Silent ones leave the dialog text
        // empty.
        QCOMPARE(Toast::instance()->dialog()->text(), silent ? QString() : QStringLiteral("检查更新失败，请稍后再试"));
    }

private:
    // This is the same folder that initTestCase writes to DownloadFolderKey.
    QString downloads() const { return appDir.path() + QStringLiteral("/downloads"); }

    // Offers keyed by system, for tests that depend on which system the request names. Installer
    // knobs are sent only when some are given.
    void setOffers(const QJsonObject& offers, const QJsonObject& installer = {})
    {
        QJsonObject knobs {{"offers", offers}};
        if (!installer.isEmpty())
            knobs.insert(QStringLiteral("installer"), installer);
        sim.control(QStringLiteral("/__sim/update"), knobs);
    }

    // A single offer, used where the system named in the request does not matter.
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

    // Gives the downloads folder its place in the test's own application folder.
    TestAppDir appDir;
    CloudSim sim;
};

// Builds the application object and runs every private slot, each with its data rows. The moc
// include is needed because the Q_OBJECT classes are defined in this .cpp file.
QTEST_MAIN(TestUpgradeHelper)
#include "tst_upgradehelper.moc"
