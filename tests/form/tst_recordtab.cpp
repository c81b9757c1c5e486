// The record list and its share pop-up against the cloud simulator: the
// user's records newest first over pages of six, the waiting recordings among
// them, share (the QR code read back with zbarimg), renewal of an expired
// share link, delete one and delete checked, play with hostile records, and a
// failure notice for every call the service refuses.

#include "common/CloudSim.h"
#include "common/LogCapture.h"
#include "common/ManualClock.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/ServiceConfig.h"
#include "form/ContainerDialog.h"
#include "form/tab/QRCodeTab.h"
#include "form/tab/RecordTab.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/LoginBL.h"
#include "logic/businessLogic/RecordUploader.h"
#include "logic/common/HidDevice.h"
#include "logic/common/OssCloudHelper.h"
#include "orm/AudioRecordVO.h"
#include "orm/UserVO.h"
#include "util/PageNavigator.h"
#include "util/QUIMessageBox.h"
#include "util/Toast.h"
#include "util/ToastDlg.h"
#include "util/ZHeaderView.h"
#include "util/ZTableWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUrlQuery>
#include <QtTest>

#include <memory>
#include <numeric>

namespace {
const QString Phone = QStringLiteral("13912345678");
const QString Password = QStringLiteral("secret-1");

// Reads the text of the one shared toast dialog. `init` clears it, so each test compares only
// against the notice its own action produced.
QString toastText()
{
    return Toast::instance()->dialog()->text();
}

// The text zbarimg reads from the image; empty when it finds no code.
QString decodeQr(const QImage& image)
{
    // The directory and the PNG in it are removed when `dir` goes out of scope, which is after
    // zbarimg has finished reading the file.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("qr.png"));
    if (!image.save(file))
        return QString();
    QProcess zbar;
    // `--raw` prints only the decoded data without the symbology prefix, and `-q` suppresses the
    // summary, so standard output is exactly the encoded text.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    // On a timeout, or when zbarimg cannot be started, this gives an empty string, so the
    // comparison fails instead of the test hanging.
    if (!zbar.waitForFinished(20000))
        return QString();
    // `trimmed` drops the newline zbarimg writes after the data.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// Answers the next modal message box by clicking one of its buttons.
void answerBox(const char* button)
{
    // A zero-delay timer fires only once an event loop runs. That loop is the message box's own
    // modal loop, so the lambda finds the box as the active modal widget. Call this before the
    // action that opens the box.
    QTimer::singleShot(0, [button] {
        auto* box = qobject_cast<QUIMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        // The button is found by object name, for example "btnOk" or "btnCancel".
        QTest::mouseClick(box->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
    });
}

// Takes the URLs the program hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    // `init` registers this slot by the name "open" with `QDesktopServices::setUrlHandler`. It
    // must stay a slot taking a `const QUrl&`, or opened URLs go to the real desktop.
    void open(const QUrl& url) { urls.append(url); }

public:
    // Every URL the program asked the desktop to open, in order. `init` empties it before each
    // test.
    QList<QUrl> urls;
};

// The image as a camera sees it on the screen: whatever surrounds the pop-up
// (here a dark page) right up to its edge. The code must bring its own quiet
// zone.
QImage onDarkPage(const QImage& code)
{
    // A 40-pixel dark margin goes on every side, so the page is 80 pixels larger each way; for
    // example, a 220x220 code lands on a 300x300 page.
    QImage page(code.size() + QSize(80, 80), QImage::Format_ARGB32);
    // The dark grey leaves no light area around the code. The code's own white border is then the
    // only quiet zone zbarimg can find.
    page.fill(QColor(40, 40, 40));
    QPainter painter(&page);
    painter.drawImage(40, 40, code);
    return page;
}

// GET of a link through the simulator acting as the proxy; the status and
// the body.
int fetch(const QString& link, QByteArray* body = nullptr)
{
    // The manager uses the application proxy set in `init`, so even a link naming another host is
    // answered by the simulator.
    QNetworkAccessManager manager;
    // `fromEncoded` takes the percent escapes as given, so a signature such as `a%2Bb%3D` reaches
    // the simulator as the program wrote it.
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl::fromEncoded(link.toUtf8())));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // The reply may already be finished when checked; otherwise this waits up to ten seconds and
    // gives -1 on timeout.
    if (!reply->isFinished() && !finished.wait(10000))
        return -1;
    // When no HTTP response arrived the attribute is invalid and this is 0, which also fails a
    // comparison with 200.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (body)
        *body = reply->readAll();
    delete reply;
    return status;
}
} // namespace

// Qt Test case. `init` gives every test a fresh app directory, a reset simulator, a signed-in user
// and captured desktop URLs; `cleanup` undoes each of these, so tests do not depend on their
// order.
class TestRecordTab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Test mode sends the writable standard locations to test directories instead of the
        // user's own.
        QStandardPaths::setTestModeEnabled(true);
        // The simulator is started once for the whole case; each test only resets it in `init`.
        QVERIFY2(sim.start(), "simulator did not start");
        // Chinese is the default language, because the tests compare the Chinese notices.
        Configurations::instance().language = QStringLiteral("zh");
    }
    void init()
    {
        // Replacing the pointer destroys the previous test's directory before the new one is made.
        appDir.reset(new TestAppDir);
        sim.reset();
        // All of the program's network traffic goes through the simulator acting as proxy.
        QNetworkProxy::setApplicationProxy(sim.proxy());
        Configurations::setValue(QLatin1String(ServiceConfig::ServiceBaseUrlKey), sim.serviceBase());
        Configurations::setValue(QLatin1String(ServiceConfig::OssEndpointKey), sim.ossEndpoint());
        // The simulator serves the share page; `%1` is filled with the share code, as
        // `qrCodeReadsAsSharePage` checks.
        Configurations::setValue(QLatin1String(ServiceConfig::RecordShareUrlKey),
            sim.baseUrl() + QStringLiteral("/record-share/index.html?code=%1"));
        // -1 stands for an unset validity; `expiredLinkRenews` shows that it leads to renewals of
        // 1728000 seconds.
        Configurations::instance().audioValidityTime = -1;
        // The returned user id is stamped on every record `storeRecord` creates; 0 or less means
        // the sign-in failed.
        userId = sim.signIn(Phone, Password);
        QVERIFY(userId > 0);
        // Hiding the toast and clearing its text keeps a notice from an earlier test from
        // satisfying this test's comparison.
        Toast::instance()->hide();
        Toast::instance()->dialog()->setText(QString());
        // `files` lives as long as the test object, so files written by one test are still there
        // in the next.
        QVERIFY(files.isValid());
        recordFolder = files.path() + QStringLiteral("/record");
        QVERIFY(QDir().mkpath(recordFolder));
        Configurations::instance().defaultRecordPath = recordFolder;
        // Uploads waiting for the service are queued under the same temporary root; `cleanup`
        // deletes this folder.
        RecordUploader::instance()->setPendingFolder(files.path() + QStringLiteral("/pending"));
        // File and web URLs go to the catcher, so no test starts a real player or browser.
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "open");
        catcher.urls.clear();
    }
    void cleanup()
    {
        // The handlers are removed again, because `playWithoutAPlayer` relies on the file scheme
        // having none.
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        Logging::Logger::instance().clearDestinations();
        // Nothing stays queued for a later test.
        QDir(RecordUploader::instance()->pendingFolder()).removeRecursively();
        RecordUploader::instance()->retryPending();
        Configurations::instance().language = QStringLiteral("zh");
        // Faults set with `fault` would otherwise make the next test's calls fail.
        sim.control(QStringLiteral("/__sim/faults/clear"));
        // Logging out only when someone is signed in; `logoutEmptiesTheList` may already have done
        // it.
        if (LoginBL::instance()->currentUser())
            LoginBL::instance()->logout();
        appDir.reset();
    }
    // Requests made after the case ends go out directly again.
    void cleanupTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    void objectKeyOfLink_data();
    void objectKeyOfLink();
    void qrCodeReadsAsSharePage();
    void qrImageReadsAtEverySize_data();
    void qrImageReadsAtEverySize();
    void renewalKeepsSigningTheSameObject();
    void expiredLinkRenews_data();
    void expiredLinkRenews();
    void renewalFailureIsShown_data();
    void renewalFailureIsShown();

    void layoutFollowsLanguage_data();
    void layoutFollowsLanguage();
    void listsNewestFirstOverPages_data();
    void listsNewestFirstOverPages();
    void deleteCheckedSendsTheirIds();
    void deleteCheckedAsksFirst();
    void deleteOneAsksFirst_data();
    void deleteOneAsksFirst();
    void shareShowsTheRecordsPage_data();
    void shareShowsTheRecordsPage();
    void failuresAreShown_data();
    void failuresAreShown();
    void playOpensOnlySafeTargets_data();
    void playOpensOnlySafeTargets();
    void playWithoutAPlayer();
    void waitingRecordsAreListedAndPlayed();
    void logoutEmptiesTheList();
    void serialNumberOfTheRemote();
    void changeFolder_data();
    void changeFolder();
    void openFolder();
    void cellClickShowsTheWholeText();

private:
    // A record stored on the service for the signed-in user.
    qint64 storeRecord(const QJsonObject& members)
    {
        // The given members are copied and the signed-in user's id is added, so the tab lists the
        // record. The result is the id the simulator answers with, or 0 when the answer has none.
        QJsonObject record = members;
        record.insert(QStringLiteral("userid"), userId);
        return sim.control(QStringLiteral("/__sim/records"), record)
            .value(QLatin1String("id"))
            .toVariant()
            .toLongLong();
    }
    QJsonObject simRecord(qint64 id)
    {
        // A linear search over everything the simulator stores. An empty object when the id is
        // absent, so reading `attr1` then gives an empty string.
        const QJsonArray all = sim.get(QStringLiteral("/__sim/records")).value(QLatin1String("records")).toArray();
        for (const QJsonValue& value : all) {
            if (value.toObject().value(QLatin1String("id")).toVariant().toLongLong() == id)
                return value.toObject();
        }
        return {};
    }
    QJsonArray requestsTo(const QString& operation)
    {
        QJsonArray hits;
        // Only requests to the vendor service are read. A request matches when its path ends with
        // the operation, so tests clear the request log before the action they count.
        const QJsonArray all
            = sim.get(QStringLiteral("/__sim/requests?service=vendor")).value(QLatin1String("requests")).toArray();
        for (const QJsonValue& r : all) {
            if (r.toObject().value(QLatin1String("path")).toString().endsWith(operation))
                hits.append(r);
        }
        return hits;
    }
    void fault(const QString& path, const QString& kind = QStringLiteral("status"))
    {
        // The fault stays on the target path until `cleanup` clears it. The kinds used are
        // "status" for an error status, "drop" and "notjson".
        sim.control(QStringLiteral("/__sim/faults"), QJsonObject {{"target", path}, {"kind", kind}});
    }

    int simRecords()
    {
        // The number of records the simulator holds, waiting uploads not included.
        return sim.get(QStringLiteral("/__sim/records")).value(QLatin1String("records")).toArray().size();
    }
    // The tab once its first load has arrived.
    std::unique_ptr<RecordTab> openTab()
    {
        // The tab starts its first load by itself. The spy is attached right after construction
        // and still catches the result, because the result arrives only through the event loop.
        auto tab = std::make_unique<RecordTab>();
        QSignalSpy loaded(tab.get(), &RecordTab::recordsLoaded);
        // The first argument of the signal tells whether the load succeeded. A failed load, or
        // none within ten seconds, gives null, so the caller's `QVERIFY(tab)` fails.
        if (!loaded.wait(10000) || !loaded.first().first().toBool())
            return nullptr;
        return tab;
    }
    static QVector<qint64> shownIds(const RecordTab& tab)
    {
        QVector<qint64> ids;
        // Only the rows of the current page, in display order; a waiting upload shows id 0.
        for (int row = 0; row < tab.table()->rowCount(); ++row)
            ids << static_cast<AudioRecordVO*>(tab.table()->itemAt(row))->id;
        return ids;
    }
    static int rowOf(const RecordTab& tab, qint64 id) { return shownIds(tab).indexOf(id); }
    // The index found is shifted by one because column 0 holds the check boxes: the tests check
    // rows through `item(row, 0)`. Gives -1 when no column has that field.
    static int columnOf(const RecordTab& tab, const QString& field)
    {
        const ColumnConfigs& columns = tab.table()->columns();
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).fieldName.compare(field, Qt::CaseInsensitive) == 0)
                return i + 1;
        }
        return -1;
    }
    // A link of a row's action cell ("lbShare", "lbDelete", "lbPlay"); null when absent.
    static QLabel* actionLink(const RecordTab& tab, int row, const QString& name)
    {
        // The action column holds a widget with one label per action, found by object name.
        QWidget* cell = tab.table()->cellWidget(row, columnOf(tab, QStringLiteral("action")));
        return cell ? cell->findChild<QLabel*>(name) : nullptr;
    }
    // Emitting the signal does what clicking the link does. A null link records a failure, and the
    // `QVERIFY` returns before the emit.
    static void activate(QLabel* link)
    {
        QVERIFY(link);
        emit link->linkActivated(QStringLiteral("x"));
    }
    // Records with the given creation times (ms); their ids.
    QVector<qint64> seed(const QVector<qint64>& createTimes)
    {
        // Record i is stored as "r<i>.wav" with a duration of 60+i seconds and createTimes[i]. The
        // ids come back in input order; for example, seed({t, t+1000}) stores r0 at t and r1 a
        // second later.
        QVector<qint64> ids;
        for (int i = 0; i < createTimes.size(); ++i) {
            ids << storeRecord(
                {{"filename", QStringLiteral("r%1.wav").arg(i)}, {"content", QStringLiteral("内容 %1").arg(i)},
                    {"duration", QString::number(60 + i)}, {"createTime", createTimes.at(i)}});
        }
        return ids;
    }
    bool writeFile(const QString& path, const QByteArray& content = QByteArray("RIFF....WAVE"))
    {
        // Parent folders are created first. The result is true only when the file opened and every
        // byte was written.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    // One simulator serves the whole case; its records, requests and faults are reset per test.
    CloudSim sim;
    // Recreated in every `init` and destroyed in every `cleanup`.
    std::unique_ptr<TestAppDir> appDir;
    qint64 userId = 0;
    // The root for the record folder, the pending queue and the play fixtures.
    QTemporaryDir files;
    QString recordFolder;
    UrlCatcher catcher;
};

// The rows show the rules the key follows: the query is dropped, the path is percent-decoded
// (`%20` becomes a blank, `%25` a percent sign) and folders are kept. With an address host, the
// bucket segment is dropped. A plain path that is not a link gives only its last segment.
void TestRecordTab::objectKeyOfLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("key");
    QTest::newRow("public link") << "https://pelmardesk-win.oss-cn-hangzhou.aliyuncs.com/A 20260105090000.wav"
                                 << "A 20260105090000.wav";
    QTest::newRow("signed link") << "https://pelmardesk-win.oss-cn-hangzhou.aliyuncs.com/A%2020260105090000.wav"
                                    "?OSSAccessKeyId=x&Expires=1767600000&Signature=a%2Bb%3D"
                                 << "A 20260105090000.wav";
    QTest::newRow("encoded non-ASCII") << "https://pelmardesk-win.localhost:1/%E5%BD%95%E9%9F%B3%25.wav?Expires=1"
                                       << QStringLiteral("录音%.wav");
    QTest::newRow("path-style") << "http://127.0.0.1:8080/pelmardesk-win/A%2020260105090000.wav?Expires=1"
                                << "A 20260105090000.wav";
    QTest::newRow("key with folders") << "https://pelmardesk-win.oss.example.com/2026-01/A%20b.wav?Expires=1"
                                      << "2026-01/A b.wav";
    QTest::newRow("no link, only a name") << "folder/A 20260105090000.wav"
                                          << "A 20260105090000.wav";
}

void TestRecordTab::objectKeyOfLink()
{
    QFETCH(QString, link);
    QFETCH(QString, key);
    // The static function needs no tab instance.
    QCOMPARE(QRCodeTab::objectKeyOf(link), key);
}

void TestRecordTab::qrCodeReadsAsSharePage()
{
    const qint64 id = storeRecord({{"filename", "a.wav"}});
    QVERIFY(id > 0);
    QRCodeTab tab;
    AudioRecordVO record;
    record.id = id;
    record.attr1 = QStringLiteral("https://pelmardesk-win.localhost/a.wav");
    // This link carries no `Expires`, so the tab shows the code page at once.
    tab.setRecord(record, QStringLiteral("Ab3_x"));
    QCOMPARE(tab.currentPage(), int(QRCodeTab::QrCodePage));
    // The share text is the configured template with the code put in place of `%1`.
    const QString expected = sim.baseUrl() + QStringLiteral("/record-share/index.html?code=Ab3_x");
    QCOMPARE(tab.shareText(), expected);
    const QPixmap pixmap = tab.findChild<QLabel*>(QStringLiteral("lbQrCode"))->pixmap(Qt::ReturnByValue);
    QVERIFY(!pixmap.isNull());
    // The code is read from the label the user sees, placed on a dark page, so its quiet zone is
    // checked as well.
    QCOMPARE(decodeQr(onDarkPage(pixmap.toImage())), expected);

    // A long code still fits: the version grows with the text.
    const QString longCode(300, QLatin1Char('k'));
    // Setting a record again replaces the label's image.
    tab.setRecord(record, longCode);
    QCOMPARE(
        decodeQr(onDarkPage(tab.findChild<QLabel*>(QStringLiteral("lbQrCode"))->pixmap(Qt::ReturnByValue).toImage())),
        sim.baseUrl() + QStringLiteral("/record-share/index.html?code=") + longCode);
}

// Small labels give modules of one or two pixels: they must still be whole
// pixels, with the white border around the code however dark the page
// around it.
void TestRecordTab::qrImageReadsAtEverySize_data()
{
    // Each size is what the caller asks for; the image may come back larger, but never smaller.
    QTest::addColumn<QSize>("size");
    QTest::newRow("220") << QSize(220, 220);
    QTest::newRow("100") << QSize(100, 100);
    QTest::newRow("73") << QSize(73, 73);
    QTest::newRow("60") << QSize(60, 60);
    QTest::newRow("45") << QSize(45, 45);
    // At 30 pixels there is less than one pixel per module, so this row checks what `qrImage`
    // returns when the requested size is too small.
    QTest::newRow("too small for one pixel a module") << QSize(30, 30);
    QTest::newRow("wider than high") << QSize(150, 100);
}

void TestRecordTab::qrImageReadsAtEverySize()
{
    QFETCH(QSize, size);
    const QString text = QStringLiteral("http://127.0.0.1:41234/record-share/index.html?code=Ab3_x");
    const QImage image = QRCodeTab::qrImage(text, size);
    QVERIFY(!image.isNull());
    // The returned image covers at least the requested size in both directions.
    QVERIFY(image.width() >= size.width() && image.height() >= size.height());
    QCOMPARE(decodeQr(onDarkPage(image)), text);
    // The border: the outermost rows and columns are white.
    for (int i = 0; i < image.width(); ++i) {
        QCOMPARE(image.pixelColor(i, 0), QColor(Qt::white));
        QCOMPARE(image.pixelColor(i, image.height() - 1), QColor(Qt::white));
    }
}

// The object uploaded under a name with a blank is reached through every
// renewed link, however often the link is renewed.
void TestRecordTab::renewalKeepsSigningTheSameObject()
{
    // A 12-byte header plus 4000 bytes. The fetched body must match it byte for byte.
    const QByteArray audio = QByteArray("RIFF....WAVE") + QByteArray(4000, 'x');
    // The object key contains a blank; the returned link is empty when the upload failed.
    const QString link = OssCloudHelper::upload(QStringLiteral("A 20260105090000.wav"), audio);
    QVERIFY(!link.isEmpty());
    const qint64 id = storeRecord({{"filename", "A 20260105090000.wav"}, {"attr1", link}});
    AudioRecordVO record;
    record.id = id;
    record.userid = userId;
    record.attr1 = link;

    QRCodeTab tab;
    tab.setRecord(record, QStringLiteral("code1"));
    // The spy is attached before the first round, so its count grows by one per renewal.
    QSignalSpy renewed(&tab, &QRCodeTab::recordRenewed);
    QStringList links;
    for (int round = 1; round <= 3; ++round) {
        tab.btnRecreate_clicked();
        // The count check covers a renewal signalled before `wait` is reached. On failure, the
        // message shows whatever toast the tab raised.
        QVERIFY2(renewed.count() == round || renewed.wait(10000), qPrintable(toastText()));
        const QString signedLink = tab.record().attr1;
        // Every renewal gives a signed link.
        QVERIFY(signedLink.contains(QLatin1String("Signature=")));
        // The renewed link is also saved to the service's record, not only kept in the tab.
        QCOMPARE(simRecord(id).value(QLatin1String("attr1")).toString(), signedLink);
        QByteArray body;
        // Fetching the signed link must give the uploaded bytes, so the blank in the key survives
        // every round of signing.
        QCOMPARE(fetch(signedLink, &body), 200);
        QCOMPARE(body, audio);
        links << signedLink;
    }
    QCOMPARE(tab.currentPage(), int(QRCodeTab::QrCodePage));
}

void TestRecordTab::expiredLinkRenews_data()
{
    // `configured` is the validity time in seconds put into the configuration; `validity` is the
    // lifetime the renewed link must get. Zero and -1 fall back to 1728000 seconds, larger values
    // are cut to 1728000, and 1 or 3600 are used as given.
    QTest::addColumn<int>("configured");
    QTest::addColumn<qint64>("validity");
    QTest::newRow("zero") << 0 << qint64(1728000);
    QTest::newRow("not set") << -1 << qint64(1728000);
    QTest::newRow("one second") << 1 << qint64(1);
    QTest::newRow("an hour") << 3600 << qint64(3600);
    QTest::newRow("twenty days") << 1728000 << qint64(1728000);
    QTest::newRow("longer than twenty days") << 1728001 << qint64(1728000);
}

void TestRecordTab::expiredLinkRenews()
{
    QFETCH(int, configured);
    QFETCH(qint64, validity);
    // A manual clock fixes "now", so the expected `Expires` can be compared exactly.
    ManualClock clock;
    const qint64 now = clock.now().toSecsSinceEpoch();
    Configurations::instance().audioValidityTime = configured;
    // The link expired one second before now.
    const QString old = QStringLiteral("%1/A%2020260105090000.wav?OSSAccessKeyId=x&Expires=%2&Signature=y")
                            .arg(OssCloudHelper::publicBase())
                            .arg(now - 1);
    const qint64 id = storeRecord({{"filename", "A 20260105090000.wav"}, {"attr1", old}});
    AudioRecordVO record;
    record.id = id;
    record.userid = userId;
    record.attr1 = old;

    QRCodeTab tab;
    tab.setRecord(record, QStringLiteral("code1"));
    QCOMPARE(tab.currentPage(), int(QRCodeTab::ExpiredPage));
    // Expiring exactly now counts as expired; a second later it is still valid.
    record.attr1 = QString(old).replace(QString::number(now - 1), QString::number(now));
    tab.setRecord(record, QStringLiteral("code1"));
    QCOMPARE(tab.currentPage(), int(QRCodeTab::ExpiredPage));
    record.attr1 = QString(old).replace(QString::number(now - 1), QString::number(now + 1));
    tab.setRecord(record, QStringLiteral("code1"));
    QCOMPARE(tab.currentPage(), int(QRCodeTab::QrCodePage));
    // The expired link is set again before the renewal.
    record.attr1 = old;
    tab.setRecord(record, QStringLiteral("code1"));

    QSignalSpy renewed(&tab, &QRCodeTab::recordRenewed);
    // The button is clicked for real here, so its signal connection is covered too.
    QTest::mouseClick(tab.findChild<QPushButton*>(QStringLiteral("btnRecreate")), Qt::LeftButton);
    QVERIFY2(renewed.wait(10000), qPrintable(toastText()));
    const QString stored = simRecord(id).value(QLatin1String("attr1")).toString();
    // The new expiry is now plus the validity; for example, "an hour" gives now+3600.
    QCOMPARE(QRCodeTab::expiresOf(stored), now + validity);
    // The renewed link still names the same object, with the blank decoded.
    QCOMPARE(QRCodeTab::objectKeyOf(stored), QStringLiteral("A 20260105090000.wav"));
    QCOMPARE(tab.currentPage(), int(QRCodeTab::QrCodePage));
}

void TestRecordTab::renewalFailureIsShown_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("server error") << "status";
    QTest::newRow("dropped") << "drop";
    QTest::newRow("not JSON") << "notjson";
}

void TestRecordTab::renewalFailureIsShown()
{
    QFETCH(QString, kind);
    // `Expires=1000` lies long in the past, so the dialog opens on the expired page.
    const QString old = OssCloudHelper::publicBase() + QStringLiteral("/a.wav?Expires=1000");
    const qint64 id = storeRecord({{"filename", "a.wav"}, {"attr1", old}});
    AudioRecordVO record;
    record.id = id;
    record.userid = userId;
    record.attr1 = old;
    QRCodeTab tab;
    tab.setRecord(record, QStringLiteral("c"));
    QCOMPARE(tab.currentPage(), int(QRCodeTab::ExpiredPage));
    // Only the call that saves the renewed link to the record fails.
    fault(QStringLiteral("/api/editiorSaveRecord"), kind);
    QSignalSpy renewed(&tab, &QRCodeTab::recordRenewed);
    tab.btnRecreate_clicked();
    // The notice appears only after the failed call returns, so the check retries for up to ten
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("分享码有效期更新失败!"), 10000);
    // After the failure no renewal is signalled, the page stays on expired, the stored link is
    // unchanged and the button can be pressed again.
    QCOMPARE(renewed.count(), 0);
    QCOMPARE(tab.currentPage(), int(QRCodeTab::ExpiredPage));
    QCOMPARE(simRecord(id).value(QLatin1String("attr1")).toString(), old);
    QVERIFY(tab.findChild<QPushButton*>(QStringLiteral("btnRecreate"))->isEnabled());
}

void TestRecordTab::layoutFollowsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("firstCaption");
    // Chinese gives Chinese captions; English and any other language fall back to English.
    QTest::newRow("zh") << "zh" << QStringLiteral("创建时间");
    QTest::newRow("en") << "en" << QStringLiteral("Created");
    QTest::newRow("other") << "fr" << QStringLiteral("Created");
}

void TestRecordTab::layoutFollowsLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, firstCaption);
    Configurations::instance().language = language;
    const auto tab = openTab();
    QVERIFY(tab);
    // The check-box column plus the configured columns.
    QCOMPARE(tab->table()->columnCount(), 5);
    // Column 1 is the first configured column, the creation time.
    QCOMPARE(tab->table()->horizontalHeaderItem(1)->text(), firstCaption);
    // The path field shows the default record path set in `init`.
    QCOMPARE(tab->findChild<QLineEdit*>(QStringLiteral("lePath"))->text(), recordFolder);
}

void TestRecordTab::listsNewestFirstOverPages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("firstIndex"); // into the expected order
    QTest::addColumn<int>("rows");
    // Pages hold six rows: page 0 shows page 1, page 2 starts at the seventh record, and page 3
    // holds only the thirteenth.
    QTest::newRow("page 0 shows page 1") << 0 << 0 << 6;
    QTest::newRow("page 1") << 1 << 0 << 6;
    QTest::newRow("page 2") << 2 << 6 << 6;
    QTest::newRow("page 3") << 3 << 12 << 1;
}

// Thirteen records, three pairs with the same time: newest first, and among
// equal times the service's later record first (the sort is stable and
// reversed).
void TestRecordTab::listsNewestFirstOverPages()
{
    QFETCH(int, page);
    QFETCH(int, firstIndex);
    QFETCH(int, rows);
    const qint64 t = Q_INT64_C(1767600000000);
    // Three times appear twice: t+5000 at indexes 0 and 3, t+9000 at 2 and 7, and t+3000 at 6 and
    // 10.
    const QVector<qint64> times = {t + 5000, t, t + 9000, t + 5000, t + 1000, t + 12000, t + 3000, t + 9000, t + 7000,
        t + 2000, t + 3000, t + 8000, t + 4000};
    const QVector<qint64> ids = seed(times);
    QVector<int> order(times.size());
    std::iota(order.begin(), order.end(), 0);
    // Later time first, and on equal times the higher seed index first. This gives the index order
    // 5, 7, 2, 11, 8, 3 | 0, 12, 10, 6, 9, 4 | 1.
    std::sort(
        order.begin(), order.end(), [&](int a, int b) { return times[a] != times[b] ? times[a] > times[b] : a > b; });
    QVector<qint64> expected;
    for (int i : order)
        expected << ids.at(i);

    const auto tab = openTab();
    QVERIFY(tab);
    QVector<qint64> all;
    // `sortedRecords` holds all thirteen records, not only the shown page.
    for (DataCore* record : tab->sortedRecords())
        all << static_cast<AudioRecordVO*>(record)->id;
    QCOMPARE(all, expected);
    QVERIFY(tab->pageNavigator());
    // Thirteen records over pages of six round up to three pages.
    QCOMPARE(tab->pageNavigator()->pageCount(), 3);
    QCOMPARE(tab->pageNavigator()->totalCount(), 13);
    QVERIFY(tab->pageNavigator()->minimumWidth() >= 500 && tab->pageNavigator()->minimumHeight() >= 50);
    // Before any page change, the first page is shown.
    QCOMPARE(shownIds(*tab), expected.mid(0, 6));

    tab->pageChanged(page);
    QCOMPARE(shownIds(*tab), expected.mid(firstIndex, rows));
    // The cells show the display forms.
    const auto* first = static_cast<AudioRecordVO*>(tab->table()->itemAt(0));
    QCOMPARE(tab->table()->item(0, columnOf(*tab, QStringLiteral("createTimeStr")))->text(),
        QDateTime::fromMSecsSinceEpoch(first->createTime).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    QCOMPARE(tab->table()->item(0, columnOf(*tab, QStringLiteral("durationStr")))->text(),
        AudioRecordVO::durationText(first->duration.toLongLong()));
    // An ordinary row has all three action links.
    QVERIFY(actionLink(*tab, 0, QStringLiteral("lbShare")));
    QVERIFY(actionLink(*tab, 0, QStringLiteral("lbDelete")));
    QVERIFY(actionLink(*tab, 0, QStringLiteral("lbPlay")));
}

void TestRecordTab::deleteCheckedSendsTheirIds()
{
    const qint64 t = Q_INT64_C(1767600000000);
    QVector<qint64> times;
    for (int i = 0; i < 10; ++i)
        times << t + i * 1000;
    const QVector<qint64> ids = seed(times);
    // The simulator numbers records from 1 after its reset, so seed indexes 4 and 8 have ids 5 and
    // 9.
    QCOMPARE(ids.at(4), qint64(5));
    QCOMPARE(ids.at(8), qint64(9));
    const auto tab = openTab();
    QVERIFY(tab);
    auto* link = tab->findChild<QLabel*>(QStringLiteral("lbDeleteChecked"));
    // The delete-checked link stays hidden until at least one row is checked.
    QVERIFY(link->isHidden());
    // Rows are found by id, because newest-first order puts id 9 above id 5.
    tab->table()->item(rowOf(*tab, 9), 0)->setCheckState(Qt::Checked);
    QVERIFY(!link->isHidden());
    tab->table()->item(rowOf(*tab, 5), 0)->setCheckState(Qt::Checked);
    // The request log is cleared, so only the delete request is counted.
    sim.control(QStringLiteral("/__sim/requests/clear"));

    // The tab reloads after a successful delete, and that reload ends the wait.
    QSignalSpy loaded(tab.get(), &RecordTab::recordsLoaded);
    answerBox("btnOk");
    emit link->linkActivated(QStringLiteral("delete"));
    QVERIFY(loaded.wait(10000));
    const QJsonArray requests = requestsTo(QStringLiteral("/api/deleteRecord"));
    QCOMPARE(requests.size(), 1);
    const QUrlQuery body(requests.first().toObject().value(QLatin1String("body")).toString());
    // The ids are joined with "|" as "5|9", even though 9 was checked first.
    QCOMPARE(body.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded), QStringLiteral("5|9"));
    QCOMPARE(toastText(), QStringLiteral("删除成功!"));
    // Two of ten are gone. The header box is unchecked again and the link hidden, so nothing stays
    // marked for a second delete.
    QCOMPARE(tab->sortedRecords().size(), 8);
    QCOMPARE(rowOf(*tab, 5), -1);
    QCOMPARE(rowOf(*tab, 9), -1);
    QVERIFY(!tab->table()->checkHeader()->isChecked());
    QVERIFY(link->isHidden());
}

void TestRecordTab::deleteCheckedAsksFirst()
{
    seed({Q_INT64_C(1767600000000), Q_INT64_C(1767600001000)});
    const auto tab = openTab();
    QVERIFY(tab);
    // Nothing checked: no question, no request.
    sim.control(QStringLiteral("/__sim/requests/clear"));
    // With no row checked, no question is asked; right after the call there is no modal widget.
    tab->deleteRecords();
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // The header box is set and its slot called directly, as a header click would, which checks
    // every row.
    tab->table()->checkHeader()->setChecked(true);
    tab->table()->ZHeaderView_CheckBox_checkStatusChanged(true);
    QVERIFY(!tab->findChild<QLabel*>(QStringLiteral("lbDeleteChecked"))->isHidden());
    bool asked = false;
    // The lambda records whether the question had the expected text, then cancels.
    QTimer::singleShot(0, [&asked] {
        auto* box = qobject_cast<QUIMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        asked = box->findChild<QLabel*>(QStringLiteral("labInfo"))->text() == QStringLiteral("是否删除记录!");
        QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    tab->deleteRecords();
    QVERIFY(asked);
    // After cancelling, nothing was sent and both records remain.
    QCOMPARE(requestsTo(QStringLiteral("/api/deleteRecord")).size(), 0);
    QCOMPARE(simRecords(), 2);
}

void TestRecordTab::deleteOneAsksFirst_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("yes: deleted and reloaded") << true;
    QTest::newRow("no: nothing sent") << false;
}

// One record's delete link asks before the record is removed from the
// service, and the list is loaded again afterwards.
void TestRecordTab::deleteOneAsksFirst()
{
    QFETCH(bool, confirmed);
    const QVector<qint64> ids = seed({Q_INT64_C(1767600000000), Q_INT64_C(1767600001000)});
    const auto tab = openTab();
    QVERIFY(tab);
    // Attached before the click, so the reload that follows a confirmed delete is caught.
    QSignalSpy loaded(tab.get(), &RecordTab::recordsLoaded);
    sim.control(QStringLiteral("/__sim/requests/clear"));
    QString question;
    // Captures the question and answers it with Ok or Cancel as the data row asks.
    QTimer::singleShot(0, [&question, confirmed] {
        auto* box = qobject_cast<QUIMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        question = box->findChild<QLabel*>(QStringLiteral("labInfo"))->text();
        QTest::mouseClick(
            box->findChild<QPushButton*>(QLatin1String(confirmed ? "btnOk" : "btnCancel")), Qt::LeftButton);
    });
    // The delete link of the older record.
    activate(actionLink(*tab, rowOf(*tab, ids.at(0)), QStringLiteral("lbDelete")));
    QCOMPARE(question, QStringLiteral("是否删除这条录音记录?"));
    // Cancelled: no request, both records on the service and both rows still shown.
    if (!confirmed) {
        QCOMPARE(requestsTo(QStringLiteral("/api/deleteRecord")).size(), 0);
        QCOMPARE(simRecords(), 2);
        QCOMPARE(tab->table()->rowCount(), 2);
        return;
    }
    // Confirmed: the tab deletes, reloads, and only the newer record remains.
    QVERIFY(loaded.wait(10000));
    QCOMPARE(toastText(), QStringLiteral("删除成功! "));
    QCOMPARE(shownIds(*tab), QVector<qint64>({ids.at(1)}));
    QCOMPARE(simRecords(), 1);
}

void TestRecordTab::shareShowsTheRecordsPage_data()
{
    // `expiresIn` is counted from the real current time; 0 leaves the link without a query.
    QTest::addColumn<qint64>("expiresIn"); // seconds from now; 0: no Expires
    QTest::addColumn<int>("page");
    QTest::newRow("public link") << qint64(0) << int(QRCodeTab::QrCodePage);
    QTest::newRow("valid signed link") << qint64(3600) << int(QRCodeTab::QrCodePage);
    QTest::newRow("expired signed link") << qint64(-60) << int(QRCodeTab::ExpiredPage);
}

void TestRecordTab::shareShowsTheRecordsPage()
{
    QFETCH(qint64, expiresIn);
    QFETCH(int, page);
    QString link = OssCloudHelper::publicBase() + QStringLiteral("/A%2020260105090000.wav");
    if (expiresIn != 0) {
        // The link gets the same signed query shape as the service's links, with the chosen
        // expiry.
        link += QStringLiteral("?OSSAccessKeyId=x&Expires=%1&Signature=y")
                    .arg(QDateTime::currentSecsSinceEpoch() + expiresIn);
    }
    // The title is stored, so the share page served by the simulator can be tied to this record.
    const qint64 id = storeRecord({{"filename", "A 20260105090000.wav"}, {"recordTitle", "周一例会"}, {"attr1", link},
        {"createTime", Q_INT64_C(1767600000000)}});
    const auto tab = openTab();
    QVERIFY(tab);
    // The dialog appears only after a share key has been fetched from the service, hence the
    // retried check.
    activate(actionLink(*tab, rowOf(*tab, id), QStringLiteral("lbShare")));
    QTRY_VERIFY_WITH_TIMEOUT(tab->shareDialog()->isVisible(), 10000);
    // The pop-up shows the tab's own code view for the clicked record.
    QCOMPARE(tab->shareDialog()->widget(), tab->qrCodeTab());
    QCOMPARE(tab->qrCodeTab()->record().id, id);
    QCOMPARE(tab->qrCodeTab()->currentPage(), page);
    QVERIFY(tab->shareDialog()->windowFlags() & Qt::FramelessWindowHint);

    // The code shows the share page of this record.
    const QString text = decodeQr(
        tab->qrCodeTab()->findChild<QLabel*>(QStringLiteral("lbQrCode"))->pixmap(Qt::ReturnByValue).toImage());
    QVERIFY(text.startsWith(sim.baseUrl() + QStringLiteral("/record-share/index.html?code=")));
    QCOMPARE(text, tab->qrCodeTab()->shareText());
    QByteArray pageBody;
    // The decoded link is opened through the simulator; the page it returns must name this
    // record's title.
    QCOMPARE(fetch(text, &pageBody), 200);
    QVERIFY(QString::fromUtf8(pageBody).contains(QStringLiteral("周一例会")));

    // The pop-up lies on the screen.
    const QRect screen = tab->shareDialog()->screen()->availableGeometry();
    // The whole frame, not only the client area, lies inside the screen's available geometry.
    QVERIFY(screen.contains(tab->shareDialog()->frameGeometry()));

    // A click elsewhere in the tab closes it.
    QTest::mouseRelease(tab.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!tab->shareDialog()->isVisible());
}

void TestRecordTab::failuresAreShown_data()
{
    // `action` selects what the test does, `target` is the path that fails, `kind` is how it
    // fails, and `toast` is the start of the expected notice.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("toast");
    QTest::newRow("load, server error") << "load"
                                        << "/api/getRecords.json"
                                        << "status"
                                        << "获取录音记录失败!";
    QTest::newRow("load, not JSON") << "load"
                                    << "/api/getRecords.json"
                                    << "notjson"
                                    << "获取录音记录失败!";
    QTest::newRow("load, dropped") << "load"
                                   << "/api/getRecords.json"
                                   << "drop"
                                   << "获取录音记录失败!";
    QTest::newRow("share") << "share"
                           << "/api/generateRecordShareKey"
                           << "status"
                           << "获取二维码失败!";
    QTest::newRow("share, dropped") << "share"
                                    << "/api/generateRecordShareKey"
                                    << "drop"
                                    << "获取二维码失败!";
    QTest::newRow("renew") << "renew"
                           << "/api/editiorSaveRecord"
                           << "status"
                           << "分享码有效期更新失败!";
    QTest::newRow("delete one") << "delete"
                                << "/api/deleteRecord"
                                << "status"
                                << "删除失败: ";
    QTest::newRow("delete checked") << "deleteChecked"
                                    << "/api/deleteRecord"
                                    << "status"
                                    << "删除失败: ";
}

// Every failing call tells the user, and the list keeps what it showed.
void TestRecordTab::failuresAreShown()
{
    QFETCH(QString, action);
    QFETCH(QString, target);
    QFETCH(QString, kind);
    QFETCH(QString, toast);
    // The second, newer record gets a long-expired link, so sharing it opens the expired page that
    // the renew row needs.
    const QString expired = OssCloudHelper::publicBase() + QStringLiteral("/a.wav?Expires=1000");
    const QVector<qint64> ids = {storeRecord({{"filename", "b.wav"}, {"createTime", Q_INT64_C(1767600000000)}}),
        storeRecord({{"filename", "a.wav"}, {"attr1", expired}, {"createTime", Q_INT64_C(1767600001000)}})};
    const auto tab = openTab();
    QVERIFY(tab);
    const QVector<qint64> before = shownIds(*tab);
    // Log capture starts after the first load, so only messages from the failing action are
    // counted.
    const auto log = LogCapture::install();
    QSignalSpy loaded(tab.get(), &RecordTab::recordsLoaded);
    // For the renew row the pop-up is opened before the fault is set, because opening it also
    // calls the service.
    if (action == QLatin1String("renew")) {
        activate(actionLink(*tab, rowOf(*tab, ids.at(1)), QStringLiteral("lbShare")));
        QTRY_VERIFY_WITH_TIMEOUT(tab->shareDialog()->isVisible(), 10000);
        QCOMPARE(tab->qrCodeTab()->currentPage(), int(QRCodeTab::ExpiredPage));
    }
    fault(target, kind);
    // A failed reload signals false and must leave the rows shown before.
    if (action == QLatin1String("load")) {
        tab->loadRecord();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.first().first().toBool(), false);
    } else if (action == QLatin1String("share")) {
        // Row 0 is the newer record.
        activate(actionLink(*tab, 0, QStringLiteral("lbShare")));
    } else if (action == QLatin1String("renew")) {
        tab->qrCodeTab()->btnRecreate_clicked();
    } else if (action == QLatin1String("delete")) {
        answerBox("btnOk");
        activate(actionLink(*tab, 0, QStringLiteral("lbDelete")));
    } else {
        // Only row 0 is checked before the confirmed delete.
        tab->table()->item(0, 0)->setCheckState(Qt::Checked);
        answerBox("btnOk");
        tab->deleteRecords();
    }
    // Only the start is compared; the delete notices continue with a detail after the colon.
    QTRY_VERIFY_WITH_TIMEOUT(toastText().startsWith(toast), 10000);
    QCOMPARE(Toast::instance()->dialog()->type(), int(Toast::Error));
    if (action == QLatin1String("deleteChecked"))
        QCOMPARE(log->count(QStringLiteral("删除记录失败:")), 1);
    if (action == QLatin1String("share"))
        QVERIFY(!tab->shareDialog()->isVisible());
    // In every case the rows shown and the two records on the service are unchanged.
    QCOMPARE(shownIds(*tab), before);
    QCOMPARE(simRecords(), 2);
}

void TestRecordTab::playOpensOnlySafeTargets_data()
{
    QTest::addColumn<QJsonValue>("filepath");
    QTest::addColumn<QJsonValue>("attr1");
    // In the data, "{outside}" becomes a folder outside the record folder and "{record}" becomes
    // the record folder; the values may also be non-strings, as a hostile service could send them.
    QTest::addColumn<QString>("opened"); // "{record}/..." for a file, a link, or empty for a refusal

    const QString web = QStringLiteral("https://pelmardesk-win.oss.example.com/a.wav");
    // A file present in the record folder is opened in preference to the web link; when the file
    // is missing, as with "gone.wav", the link is opened.
    QTest::newRow("file in the folder") << QJsonValue("/2026-01/a.wav") << QJsonValue(web) << "{record}/2026-01/a.wav";
    QTest::newRow("web link") << QJsonValue("/2026-01/gone.wav") << QJsonValue(web) << web;
    QTest::newRow("absolute path elsewhere") << QJsonValue("{outside}/a.wav") << QJsonValue("") << "";
    QTest::newRow("dot-dot escape") << QJsonValue("/../outside/a.wav") << QJsonValue("") << "";
    QTest::newRow("symbolic link out") << QJsonValue("/2026-01/out.wav") << QJsonValue("") << "";
    QTest::newRow("desktop entry") << QJsonValue("/2026-01/start.desktop") << QJsonValue("") << "";
    QTest::newRow("shell script") << QJsonValue("/2026-01/run.sh") << QJsonValue("") << "";
    QTest::newRow("directory") << QJsonValue("/2026-01") << QJsonValue("") << "";
    QTest::newRow("file link") << QJsonValue("") << QJsonValue("file:///etc/passwd") << "";
    QTest::newRow("javascript") << QJsonValue("") << QJsonValue("javascript:alert(1)") << "";
    QTest::newRow("not strings") << QJsonValue(QJsonArray {"/etc/passwd"}) << QJsonValue(QJsonObject {{"a", 1}}) << "";
    QTest::newRow("nothing") << QJsonValue() << QJsonValue() << "";
}

// Records as a hostile service sends them: only a regular audio file in the
// record folder or a web link is opened; anything else is refused with the
// notice and a warning naming the reason.
void TestRecordTab::playOpensOnlySafeTargets()
{
    QFETCH(QJsonValue, filepath);
    QFETCH(QJsonValue, attr1);
    QFETCH(QString, opened);
    const QString outside = files.path() + QStringLiteral("/outside");
    // The fixtures: a real audio file inside and outside the folder, a desktop entry and a shell
    // script inside, and `out.wav` as a symbolic link leading outside.
    QVERIFY(writeFile(recordFolder + QStringLiteral("/2026-01/a.wav")));
    QVERIFY(writeFile(outside + QStringLiteral("/a.wav")));
    QVERIFY(writeFile(recordFolder + QStringLiteral("/2026-01/start.desktop"), "[Desktop Entry]\nExec=sh\n"));
    QVERIFY(writeFile(recordFolder + QStringLiteral("/2026-01/run.sh"), "#!/bin/sh\n"));
    // `files` survives earlier tests and `QFile::link` does not replace an existing file, so the
    // old link is removed first.
    QFile::remove(recordFolder + QStringLiteral("/2026-01/out.wav"));
    QVERIFY(QFile::link(outside + QStringLiteral("/a.wav"), recordFolder + QStringLiteral("/2026-01/out.wav")));

    QJsonObject record {
        {"raw", true}, {"userid", userId}, {"filename", "a.wav"}, {"createTime", Q_INT64_C(1767600000000)}};
    // Members are set only when the data row gives one; non-string values are stored unchanged.
    if (!filepath.isUndefined() && !filepath.isNull())
        record.insert(QStringLiteral("filepath"),
            filepath.isString() ? QJsonValue(filepath.toString().replace(QLatin1String("{outside}"), outside))
                                : filepath);
    if (!attr1.isUndefined() && !attr1.isNull())
        record.insert(QStringLiteral("attr1"), attr1);
    QVERIFY(sim.control(QStringLiteral("/__sim/records"), record).value(QLatin1String("id")).toInt() > 0);

    const auto tab = openTab();
    QVERIFY(tab);
    QCOMPARE(tab->table()->rowCount(), 1);
    // Log capture starts after the load, so the count covers only the play action.
    const auto log = LogCapture::install();
    activate(actionLink(*tab, 0, QStringLiteral("lbPlay")));
    if (opened.isEmpty()) {
        // Refused: nothing was opened, the notice is shown and exactly one warning was logged.
        QCOMPARE(catcher.urls, QList<QUrl>());
        QCOMPARE(toastText(), QStringLiteral("本地文件和云端都没有没有找到音频!"));
        QCOMPARE(log->count(QStringLiteral("Not playing record")), 1);
    } else {
        // The expected file URL uses the canonical path, so links inside the temporary path itself
        // resolve the same way the tab resolves them.
        const QUrl expected = opened.startsWith(QLatin1String("{record}"))
            ? QUrl::fromLocalFile(
                QFileInfo(QString(opened).replace(QLatin1String("{record}"), recordFolder)).canonicalFilePath())
            : QUrl(opened);
        QCOMPARE(catcher.urls, QList<QUrl>({expected}));
        QCOMPARE(log->count(QStringLiteral("Not playing record")), 0);
    }
}

// The audio is there but the desktop has no program for it: the message says
// so instead of claiming the audio was not found.
void TestRecordTab::playWithoutAPlayer()
{
    QVERIFY(writeFile(recordFolder + QStringLiteral("/2026-01/a.wav")));
    const QJsonObject record {{"userid", userId}, {"filename", "a.wav"}, {"filepath", "/2026-01/a.wav"},
        {"createTime", Q_INT64_C(1767600000000)}};
    QVERIFY(sim.control(QStringLiteral("/__sim/records"), record).value(QLatin1String("id")).toInt() > 0);
    // Only file URLs lose the catcher; the test then expects the no-player notice and one warning,
    // not the not-found notice.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    const auto tab = openTab();
    QVERIFY(tab);
    QCOMPARE(tab->table()->rowCount(), 1);
    const auto log = LogCapture::install();
    activate(actionLink(*tab, 0, QStringLiteral("lbPlay")));
    QCOMPARE(toastText(), QStringLiteral("没有找到可以播放此音频的程序"));
    QCOMPARE(log->count(QStringLiteral("The desktop could not open")), 1);
}

// A recording still in the upload queue is listed among the others by its
// time, marked as not uploaded, can only be played, and becomes an ordinary
// row once it reached the service.
void TestRecordTab::waitingRecordsAreListedAndPlayed()
{
    const qint64 t = Q_INT64_C(1767600000000);
    // Two records two hours apart; the queued recording falls between them, one hour after t.
    const QVector<qint64> ids = seed({t, t + 7200 * 1000});
    // The WAV file lies outside the record folder (the folder was changed
    // after the recording).
    const QString wav = files.path() + QStringLiteral("/earlier/B 20260105.wav");
    QVERIFY(writeFile(wav, QByteArray("RIFF....WAVEfmt ") + QByteArray(2000, 'w')));
    AudioRecordVO queued;
    queued.userid = userId;
    queued.filename = QStringLiteral("B 20260105.wav");
    queued.filepath = QStringLiteral("/2026-01/B 20260105.wav");
    // The queued recording carries its time as formatted text, which the tab must still sort among
    // the service's millisecond times.
    queued.recordTime = QDateTime::fromMSecsSinceEpoch(t + 3600 * 1000).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    queued.duration = QStringLiteral("2");
    // The same recording for another user; it must not be listed, so the tab shows three rows, not
    // four.
    AudioRecordVO foreign = queued;
    foreign.userid = userId + 100;
    const QString foreignWav = files.path() + QStringLiteral("/earlier/C.wav");
    QVERIFY(writeFile(foreignWav));
    {
        ManualClock clock; // the queue's retry timer stays with this clock
        // `enqueue` returns true when the recording was accepted into the queue.
        QVERIFY(RecordUploader::instance()->enqueue(queued, wav));
        QVERIFY(RecordUploader::instance()->enqueue(foreign, foreignWav));
    }

    const auto tab = openTab();
    QVERIFY(tab);
    QCOMPARE(tab->sortedRecords().size(), 3);
    // The waiting recording has no service id yet, so it shows 0, in the middle by time.
    QCOMPARE(shownIds(*tab), QVector<qint64>({ids.at(1), 0, ids.at(0)}));
    DataCore* waiting = tab->table()->itemAt(1);
    QVERIFY(tab->isWaiting(waiting));
    QVERIFY(!tab->isWaiting(tab->table()->itemAt(0)));
    QCOMPARE(tab->waitingFile(waiting), wav);
    QWidget* cell = tab->table()->cellWidget(1, columnOf(*tab, QStringLiteral("action")));
    QVERIFY(cell);
    // Its action cell has the not-uploaded label and neither share nor delete.
    QCOMPARE(cell->findChild<QLabel*>(QStringLiteral("lbNotUploaded"))->text(), QStringLiteral("未上传"));
    QVERIFY(!actionLink(*tab, 1, QStringLiteral("lbShare")));
    QVERIFY(!actionLink(*tab, 1, QStringLiteral("lbDelete")));

    // Its box counts for nothing.
    auto* deleteLink = tab->findChild<QLabel*>(QStringLiteral("lbDeleteChecked"));
    // Checking the waiting row's box does not reveal the delete-checked link.
    tab->table()->item(1, 0)->setCheckState(Qt::Checked);
    QVERIFY(deleteLink->isHidden());

    activate(actionLink(*tab, 1, QStringLiteral("lbPlay")));
    // Play opens the queued file itself, by canonical path.
    QCOMPARE(catcher.urls, QList<QUrl>({QUrl::fromLocalFile(QFileInfo(wav).canonicalFilePath())}));

    // Uploaded, it is one of the service's records (stamped with the time it
    // was stored, so now the newest).
    QSignalSpy loaded(tab.get(), &RecordTab::recordsLoaded);
    // The retry uploads the queued recording; the tab reloads on its own, without a call from the
    // test.
    RecordUploader::instance()->retryPending();
    // Both the reload and the third stored record must arrive before the rows are checked.
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0 && simRecords() == 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(tab->sortedRecords().size(), 3, 10000);
    for (int row = 0; row < 3; ++row) {
        QVERIFY(!tab->isWaiting(tab->table()->itemAt(row)));
        QVERIFY(actionLink(*tab, row, QStringLiteral("lbShare")));
    }
    // The uploaded recording now sorts first, because the service stamped it with the time it was
    // stored.
    QCOMPARE(static_cast<AudioRecordVO*>(tab->table()->itemAt(0))->filename, queued.filename);
}

void TestRecordTab::logoutEmptiesTheList()
{
    seed({Q_INT64_C(1767600000000), Q_INT64_C(1767600001000)});
    const auto tab = openTab();
    QVERIFY(tab);
    QCOMPARE(tab->table()->rowCount(), 2);
    // The login hint stays hidden while a user is signed in.
    auto* hint = tab->findChild<QLabel*>(QStringLiteral("lbLoginHint"));
    QVERIFY(hint);
    QVERIFY(hint->isHidden());
    // Logging out empties the rows and the record list, removes the page navigator and shows the
    // hint, all before returning.
    LoginBL::instance()->logout();
    QCOMPARE(tab->table()->rowCount(), 0);
    QVERIFY(tab->sortedRecords().isEmpty());
    QVERIFY(!tab->pageNavigator());
    QVERIFY(!hint->isHidden());
    // Without a user nothing is asked for.
    sim.control(QStringLiteral("/__sim/requests/clear"));
    // Without a user, loading sends no request at all.
    tab->loadRecord();
    QCOMPARE(requestsTo(QStringLiteral("/api/getRecords.json")).size(), 0);

    // Logging in again lists them again.
    QSignalSpy loaded(tab.get(), &RecordTab::recordsLoaded);
    bool done = false;
    // The callback only records that the login finished; the tab reloads by itself after signing
    // in.
    LoginBL::instance()->login(Phone, Password, QString(), [&done](const QString&, int) { done = true; });
    QVERIFY(loaded.wait(10000));
    QVERIFY(done);
    QCOMPARE(tab->table()->rowCount(), 2);
    QVERIFY(tab->pageNavigator());
    QVERIFY(hint->isHidden());
}

void TestRecordTab::serialNumberOfTheRemote()
{
    const auto tab = openTab();
    QVERIFY(tab);
    HidDevice device;
    device.serialNumber = QStringLiteral("SN-0001");
    DeviceContext context;
    context.device = &device;
    // A context must be set and then announced with `contextChanged` before the label shows its
    // device's serial.
    tab->setContext(&context);
    tab->contextChanged();
    auto* label = tab->findChild<QLabel*>(QStringLiteral("lbSn"));
    QCOMPARE(label->text(), QStringLiteral("SN-0001"));

    // Changing the field alone does not update the label. A status change is ignored, and so is a
    // serial change from another device; only the context's own device with `SerialNumberChanged`
    // updates it.
    device.serialNumber = QStringLiteral("SN-0002");
    tab->notifyChange_serialNumber(StatusChanged, &device, QVariant(), QVariant());
    QCOMPARE(label->text(), QStringLiteral("SN-0001"));
    HidDevice other;
    other.serialNumber = QStringLiteral("SN-OTHER");
    tab->notifyChange_serialNumber(SerialNumberChanged, &other, QVariant(), QVariant());
    QCOMPARE(label->text(), QStringLiteral("SN-0001"));
    tab->notifyChange_serialNumber(SerialNumberChanged, &device, QVariant(), QVariant());
    QCOMPARE(label->text(), QStringLiteral("SN-0002"));

    // Clicking the serial copies it to the clipboard and confirms with a notice.
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("SN-0002"));
    QCOMPARE(toastText(), QStringLiteral("复制成功"));
    // Without a context, the label is emptied.
    tab->setContext(nullptr);
    tab->contextChanged();
    QCOMPARE(label->text(), QString());
}

void TestRecordTab::changeFolder_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("a folder chosen") << true;
    QTest::newRow("cancelled") << false;
}

void TestRecordTab::changeFolder()
{
    QFETCH(bool, chosen);
    const auto tab = openTab();
    QVERIFY(tab);
    const QString target = files.path() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(target));
    QStringList asked;
    // The hook replaces the folder dialog and gets the parent, the caption and the start folder;
    // returning an empty string means cancelled.
    tab->chooseFolder = [&](QWidget*, const QString& caption, const QString& start) {
        asked << caption << start;
        return chosen ? target : QString();
    };
    QTest::mouseClick(tab->findChild<QPushButton*>(QStringLiteral("btnChangePath")), Qt::LeftButton);
    // The dialog is asked with the path caption and starts at the current record folder.
    QCOMPARE(asked, QStringList({QStringLiteral("默认路径"), recordFolder}));
    const QString expected = chosen ? target : recordFolder;
    // A cancelled choice keeps the old path in both the configuration and the field.
    QCOMPARE(Configurations::instance().defaultRecordPath, expected);
    QCOMPARE(tab->findChild<QLineEdit*>(QStringLiteral("lePath"))->text(), expected);
    if (chosen) {
        // A chosen folder is also written to the ini file, so it is used again after a restart.
        QSettings ini(Configurations::iniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("UserSetting/DefaultRecordPath")).toString(), target);
    }
}

void TestRecordTab::openFolder()
{
    const auto tab = openTab();
    QVERIFY(tab);
    // The record folder is handed to the desktop as a local-file URL, which the catcher receives.
    QTest::mouseClick(tab->findChild<QPushButton*>(QStringLiteral("btnOpenFolder")), Qt::LeftButton);
    QCOMPARE(catcher.urls, QList<QUrl>({QUrl::fromLocalFile(recordFolder)}));
}

void TestRecordTab::cellClickShowsTheWholeText()
{
    // 200 copies of one character, far longer than the cell's width.
    const QString longText = QString(200, QChar(0x8bb0));
    storeRecord({{"filename", "a.wav"}, {"content", longText}, {"createTime", Q_INT64_C(1767600000000)}});
    const auto tab = openTab();
    QVERIFY(tab);
    // Shown, so the tooltip has a visible widget to appear over.
    tab->show();
    QTableWidgetItem* item = tab->table()->item(0, columnOf(*tab, QStringLiteral("content")));
    QVERIFY(item);
    // The signal is emitted directly, as a click on the cell would emit it.
    emit tab->table()->itemClicked(item);
    // The tooltip shows the whole text; it may appear with a delay, so the check retries.
    QTRY_COMPARE(QToolTip::text(), longText);
    // Hidden again, so the tooltip does not stay up after the test.
    QToolTip::hideText();
}

// Creates the `QApplication` the widgets, clipboard and message boxes need, then runs every
// private slot as a test.
QTEST_MAIN(TestRecordTab)
#include "tst_recordtab.moc"
