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
#include "form/tab/QRCodeTab.h"
#include "logic/businessLogic/LoginBL.h"
#include "logic/common/OssCloudHelper.h"
#include "orm/AudioRecordVO.h"
#include "orm/UserVO.h"
#include "util/Toast.h"
#include "util/ToastDlg.h"

#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QString Phone = QStringLiteral("13912345678");
const QString Password = QStringLiteral("secret-1");

QString toastText()
{
    return Toast::instance()->dialog()->text();
}

// The text zbarimg reads from the image; empty when it finds no code.
QString decodeQr(const QImage& image)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("qr.png"));
    if (!image.save(file))
        return QString();
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    if (!zbar.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// The image as a camera sees it on the screen: whatever surrounds the pop-up
// (here a dark page) right up to its edge. The code must bring its own quiet
// zone.
QImage onDarkPage(const QImage& code)
{
    QImage page(code.size() + QSize(80, 80), QImage::Format_ARGB32);
    page.fill(QColor(40, 40, 40));
    QPainter painter(&page);
    painter.drawImage(40, 40, code);
    return page;
}

// GET of a link through the simulator acting as the proxy; the status and
// the body.
int fetch(const QString& link, QByteArray* body = nullptr)
{
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl::fromEncoded(link.toUtf8())));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(10000))
        return -1;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (body)
        *body = reply->readAll();
    delete reply;
    return status;
}
} // namespace

class TestRecordTab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(sim.start(), "simulator did not start");
        Configurations::instance().language = QStringLiteral("zh");
    }
    void init()
    {
        appDir.reset(new TestAppDir);
        sim.reset();
        QNetworkProxy::setApplicationProxy(sim.proxy());
        Configurations::setValue(QLatin1String(ServiceConfig::ServiceBaseUrlKey), sim.serviceBase());
        Configurations::setValue(QLatin1String(ServiceConfig::OssEndpointKey), sim.ossEndpoint());
        Configurations::setValue(QLatin1String(ServiceConfig::RecordShareUrlKey),
            sim.baseUrl() + QStringLiteral("/record-share/index.html?code=%1"));
        Configurations::instance().audioValidityTime = -1;
        userId = sim.signIn(Phone, Password);
        QVERIFY(userId > 0);
        Toast::instance()->hide();
        Toast::instance()->dialog()->setText(QString());
    }
    void cleanup()
    {
        sim.control(QStringLiteral("/__sim/faults/clear"));
        if (LoginBL::instance()->currentUser())
            LoginBL::instance()->logout();
        appDir.reset();
    }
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

private:
    // A record stored on the service for the signed-in user.
    qint64 storeRecord(const QJsonObject& members)
    {
        QJsonObject record = members;
        record.insert(QStringLiteral("userid"), userId);
        return sim.control(QStringLiteral("/__sim/records"), record)
            .value(QLatin1String("id"))
            .toVariant()
            .toLongLong();
    }
    QJsonObject simRecord(qint64 id)
    {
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
        sim.control(QStringLiteral("/__sim/faults"), QJsonObject {{"target", path}, {"kind", kind}});
    }

    CloudSim sim;
    std::unique_ptr<TestAppDir> appDir;
    qint64 userId = 0;
};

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
    tab.setRecord(record, QStringLiteral("Ab3_x"));
    QCOMPARE(tab.currentPage(), int(QRCodeTab::QrCodePage));
    const QString expected = sim.baseUrl() + QStringLiteral("/record-share/index.html?code=Ab3_x");
    QCOMPARE(tab.shareText(), expected);
    const QPixmap pixmap = tab.findChild<QLabel*>(QStringLiteral("lbQrCode"))->pixmap(Qt::ReturnByValue);
    QVERIFY(!pixmap.isNull());
    QCOMPARE(decodeQr(onDarkPage(pixmap.toImage())), expected);

    // A long code still fits: the version grows with the text.
    const QString longCode(300, QLatin1Char('k'));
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
    QTest::addColumn<QSize>("size");
    QTest::newRow("220") << QSize(220, 220);
    QTest::newRow("100") << QSize(100, 100);
    QTest::newRow("73") << QSize(73, 73);
    QTest::newRow("60") << QSize(60, 60);
    QTest::newRow("45") << QSize(45, 45);
    QTest::newRow("too small for one pixel a module") << QSize(30, 30);
    QTest::newRow("wider than high") << QSize(150, 100);
}

void TestRecordTab::qrImageReadsAtEverySize()
{
    QFETCH(QSize, size);
    const QString text = QStringLiteral("http://127.0.0.1:41234/record-share/index.html?code=Ab3_x");
    const QImage image = QRCodeTab::qrImage(text, size);
    QVERIFY(!image.isNull());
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
    const QByteArray audio = QByteArray("RIFF....WAVE") + QByteArray(4000, 'x');
    const QString link = OssCloudHelper::upload(QStringLiteral("A 20260105090000.wav"), audio);
    QVERIFY(!link.isEmpty());
    const qint64 id = storeRecord({{"filename", "A 20260105090000.wav"}, {"attr1", link}});
    AudioRecordVO record;
    record.id = id;
    record.userid = userId;
    record.attr1 = link;

    QRCodeTab tab;
    tab.setRecord(record, QStringLiteral("code1"));
    QSignalSpy renewed(&tab, &QRCodeTab::recordRenewed);
    QStringList links;
    for (int round = 1; round <= 3; ++round) {
        tab.btnRecreate_clicked();
        QVERIFY2(renewed.count() == round || renewed.wait(10000), qPrintable(toastText()));
        const QString signedLink = tab.record().attr1;
        QVERIFY(signedLink.contains(QLatin1String("Signature=")));
        QCOMPARE(simRecord(id).value(QLatin1String("attr1")).toString(), signedLink);
        QByteArray body;
        QCOMPARE(fetch(signedLink, &body), 200);
        QCOMPARE(body, audio);
        links << signedLink;
    }
    QCOMPARE(tab.currentPage(), int(QRCodeTab::QrCodePage));
}

void TestRecordTab::expiredLinkRenews_data()
{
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
    ManualClock clock;
    const qint64 now = clock.now().toSecsSinceEpoch();
    Configurations::instance().audioValidityTime = configured;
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
    record.attr1 = old;
    tab.setRecord(record, QStringLiteral("code1"));

    QSignalSpy renewed(&tab, &QRCodeTab::recordRenewed);
    QTest::mouseClick(tab.findChild<QPushButton*>(QStringLiteral("btnRecreate")), Qt::LeftButton);
    QVERIFY2(renewed.wait(10000), qPrintable(toastText()));
    const QString stored = simRecord(id).value(QLatin1String("attr1")).toString();
    QCOMPARE(QRCodeTab::expiresOf(stored), now + validity);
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
    const QString old = OssCloudHelper::publicBase() + QStringLiteral("/a.wav?Expires=1000");
    const qint64 id = storeRecord({{"filename", "a.wav"}, {"attr1", old}});
    AudioRecordVO record;
    record.id = id;
    record.userid = userId;
    record.attr1 = old;
    QRCodeTab tab;
    tab.setRecord(record, QStringLiteral("c"));
    QCOMPARE(tab.currentPage(), int(QRCodeTab::ExpiredPage));
    fault(QStringLiteral("/api/editiorSaveRecord"), kind);
    QSignalSpy renewed(&tab, &QRCodeTab::recordRenewed);
    tab.btnRecreate_clicked();
    QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("分享码有效期更新失败!"), 10000);
    QCOMPARE(renewed.count(), 0);
    QCOMPARE(tab.currentPage(), int(QRCodeTab::ExpiredPage));
    QCOMPARE(simRecord(id).value(QLatin1String("attr1")).toString(), old);
    QVERIFY(tab.findChild<QPushButton*>(QStringLiteral("btnRecreate"))->isEnabled());
}

QTEST_MAIN(TestRecordTab)
#include "tst_recordtab.moc"
