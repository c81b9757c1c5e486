// Pictures of the record list on a real display, in Chinese and English: the
// list with its pager, a checked row (the delete link shows), a recording
// that waits for its upload, and the share pop-up with the QR code and with
// an expired link. The pictures land in the test's screenshot folder.

#include "common/CloudSim.h"
#include "common/Pictures.h"
#include "common/TestAppDir.h"
#include "common/WindowWait.h"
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
#include "util/PageNavigator.h"
#include "util/Toast.h"
#include "util/ZTableWidget.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// Runs against the simulated cloud with one signed-in user: thirteen uploaded records and one
// queued recording, set up once in initTestCase, feed both language rows of screenshots.
class TestGuiRecordTab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Everything below goes to the simulator: its proxy carries the application's traffic, and
        // the service, storage and share URLs point at it. These settings are written before any
        // record is fetched.
        QVERIFY2(sim.start(), "simulator did not start");
        QNetworkProxy::setApplicationProxy(sim.proxy());
        Configurations::setValue(QLatin1String(ServiceConfig::ServiceBaseUrlKey), sim.serviceBase());
        Configurations::setValue(QLatin1String(ServiceConfig::OssEndpointKey), sim.ossEndpoint());
        Configurations::setValue(QLatin1String(ServiceConfig::RecordShareUrlKey),
            sim.baseUrl() + QStringLiteral("/record-share/index.html?code=%1"));
        QVERIFY(files.isValid());
        // Recordings and the upload queue are placed under the temporary folder, which goes away
        // with the test object.
        Configurations::instance().defaultRecordPath = files.path() + QStringLiteral("/record");
        RecordUploader::instance()->setPendingFolder(files.path() + QStringLiteral("/pending"));
        // The sign-in returns the user's id, which every seeded record and the queued recording
        // carry; a value of zero or less fails the check.
        userId = sim.signIn(QStringLiteral("13912345678"), QStringLiteral("secret-1"));
        QVERIFY(userId > 0);

        const qint64 t = QDateTime(QDate(2026, 1, 5), QTime(9, 0)).toMSecsSinceEpoch();
        const QStringList contents = {QStringLiteral("周一例会：确认第一季度的发布计划，测试在下周三前完成。"),
            QStringLiteral("客户拜访纪要"), QStringLiteral("产品评审会议，讨论翻页笔的新功能和字幕显示效果。"),
            QStringLiteral("培训录音"), QStringLiteral("Weekly sync with the design team")};
        // Thirteen records an hour apart. Contents cycle through the five texts, so record 7 gets
        // the third. Durations grow by 397 seconds, e.g. record 2 lasts 35 + 2 × 397 = 829.
        for (int i = 0; i < 13; ++i) {
            QJsonObject record {{"userid", userId}, {"filename", QStringLiteral("r%1.wav").arg(i)},
                {"content", contents.at(i % contents.size())}, {"duration", QString::number(35 + i * 397)},
                {"createTime", t + qint64(i) * 3600 * 1000},
                {"attr1", OssCloudHelper::publicBase() + QStringLiteral("/r%1.wav").arg(i)}};
            // The newest record gets a link with an Expires query; sharing it is what the check
            // below expects to end on the expired page.
            if (i == 12) {
                record.insert(QStringLiteral("attr1"),
                    OssCloudHelper::publicBase()
                        + QStringLiteral("/r12.wav?OSSAccessKeyId=x&Expires=1000&Signature=y"));
            }
            // The simulator answers with the new record's id; a missing id reads as 0 and fails
            // the check.
            QVERIFY(sim.control(QStringLiteral("/__sim/records"), record).value(QLatin1String("id")).toInt() > 0);
        }
        // A recording of this morning still waits for its upload.
        AudioRecordVO waiting;
        waiting.userid = userId;
        waiting.filename = QStringLiteral("AABBCCDDEEFF 20260105230000.wav");
        waiting.recordTime = QStringLiteral("2026-01-05 23:00:00");
        waiting.duration = QStringLiteral("95");
        waiting.content = QStringLiteral("尚未上传的录音");
        // Queued but not uploaded, it is listed together with the thirteen records, which makes
        // the 14 checked below.
        QVERIFY(RecordUploader::instance()->enqueue(waiting, files.path() + QStringLiteral("/record/w.wav")));
    }
    void cleanupTestCase()
    {
        // The pending folder is removed first, so the retry that follows finds no queued recording
        // left.
        QDir(RecordUploader::instance()->pendingFolder()).removeRecursively();
        RecordUploader::instance()->retryPending();
        if (LoginBL::instance()->currentUser())
            LoginBL::instance()->logout();
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        // The label text the newest row must show in each row's language.
        QTest::addColumn<QString>("notUploaded");
        QTest::newRow("zh") << "zh" << QStringLiteral("未上传");
        QTest::newRow("en") << "en" << QStringLiteral("Not uploaded");
    }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(QString, notUploaded);
        // Both the translation and the configured language follow the row; the language is set
        // back to zh at the end of the row.
        PictureLanguage translation(language);
        QVERIFY(translation.ok());
        Configurations::instance().language = language;

        QWidget window;
        window.resize(760, 720);
        // Hosted as the main window hosts its pages: a grey background for
        // everything inside, unless the page says otherwise.
        window.setStyleSheet(QStringLiteral("background-color: rgb(243, 243, 243);"));
        auto* tab = new RecordTab(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(tab);
        // The spy is made right after the tab, before control returns to the event loop, so the
        // load's completion signal cannot pass unseen.
        QSignalSpy loaded(tab, &RecordTab::recordsLoaded);
        QVERIFY(loaded.wait(10000));
        HidDevice device;
        device.serialNumber = QStringLiteral("A1B2C3D4E5F6");
        DeviceContext context;
        context.device = &device;
        // A device with a serial number gives the tab a context; contextChanged is called
        // directly, as nothing else emits it here.
        tab->setContext(&context);
        tab->contextChanged();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, WindowWaitMs));
        Toast::instance()->hide();

        // 14 is 13 seeded plus 1 queued. Three pages with 2 rows on the last agree with six rows
        // per page (6 + 6 + 2).
        QCOMPARE(tab->sortedRecords().size(), 14);
        QCOMPARE(tab->pageNavigator()->pageCount(), 3);
        // The waiting recording is the newest.
        QWidget* cell = tab->table()->cellWidget(0, tab->table()->columnCount() - 1);
        QVERIFY(cell);
        QCOMPARE(cell->findChild<QLabel*>(QStringLiteral("lbNotUploaded"))->text(), notUploaded);
        const QImage list = window.grab().toImage();
        QVERIFY(savePicture(list, language + QStringLiteral("-list")));
        // The table and the pager stand on white, not on the page's grey.
        const QPoint pager = tab->pageNavigator()->mapTo(&window, QPoint(2, 2));
        QCOMPARE(list.pixelColor(pager), QColor(Qt::white));

        // Checking a row's first cell is what makes the delete link appear.
        tab->table()->item(2, 0)->setCheckState(Qt::Checked);
        QVERIFY(tab->findChild<QLabel*>(QStringLiteral("lbDeleteChecked"))->isVisible());
        QVERIFY(savePicture(window.grab().toImage(), language + QStringLiteral("-checked")));

        // Pages count from 1: page 3 is the last one, holding the 13th and 14th records.
        tab->pageNavigator()->setCurrentPage(3);
        QCOMPARE(tab->table()->rowCount(), 2);
        QVERIFY(savePicture(window.grab().toImage(), language + QStringLiteral("-last-page")));

        // The share pop-up: the QR code, then an expired link.
        tab->pageNavigator()->setCurrentPage(1);
        // Sorted newest first, row 2 holds an ordinary seeded link, so the pop-up shows the QR
        // code once the simulator answers.
        tab->shareRecord(tab->table()->itemAt(2), window.mapToGlobal(QPoint(500, 300)));
        QTRY_VERIFY_WITH_TIMEOUT(tab->shareDialog()->isVisible(), 10000);
        QVERIFY(QTest::qWaitForWindowExposed(tab->shareDialog(), WindowWaitMs));
        QCOMPARE(tab->qrCodeTab()->currentPage(), int(QRCodeTab::QrCodePage));
        QVERIFY(savePicture(tab->shareDialog()->grab().toImage(), language + QStringLiteral("-share")));

        // Row 1 holds the newest seeded record, whose link carries the Expires query, so the same
        // pop-up switches to its expired page.
        tab->shareRecord(tab->table()->itemAt(1), window.mapToGlobal(QPoint(500, 300)));
        QTRY_COMPARE_WITH_TIMEOUT(tab->qrCodeTab()->currentPage(), int(QRCodeTab::ExpiredPage), 10000);
        QCOMPARE(tab->qrCodeTab()->findChild<QPushButton*>(QStringLiteral("btnRecreate"))->text(),
            language == QLatin1String("en") ? QStringLiteral("Regenerate") : QStringLiteral("重新生成"));
        const QImage expired = tab->shareDialog()->grab().toImage();
        QVERIFY(savePicture(expired, language + QStringLiteral("-share-expired")));
        // The pop-up is white, whatever the page around it.
        for (const QPoint& at : {QPoint(3, 3), QPoint(30, 30), QPoint(expired.width() / 2, 20)})
            QCOMPARE(expired.pixelColor(at), QColor(Qt::white));
        tab->shareDialog()->hide();
        // The tab outlives context and device, which are destroyed first when the scope ends, so
        // its pointer to them is cleared here.
        tab->setContext(nullptr);
        // Reset so the next row starts from Chinese.
        Configurations::instance().language = QStringLiteral("zh");
    }

private:
    // The simulated service that every request of the tab reaches through the application proxy.
    CloudSim sim;
    TestAppDir appDir;
    QTemporaryDir files;
    // Set by the sign-in in initTestCase and written into every seeded record.
    qint64 userId = 0;
};

QTEST_MAIN(TestGuiRecordTab)
#include "tst_gui_recordtab.moc"
