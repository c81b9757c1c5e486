#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QtTest>

// Every picture, style sheet and font the program refers to by resource path
// is compiled in and readable.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Nothing else here uses the core library, so its resources are named
        // explicitly (which also keeps the library linked in).
        Q_INIT_RESOURCE(images);
        Q_INIT_RESOURCE(themes);
        Q_INIT_RESOURCE(fonts);
        Q_INIT_RESOURCE(translations);
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size"); // empty: any size
        const QSize any;
        QTest::newRow("logo ico") << ":/logo/logo.ico" << any;
        QTest::newRow("logo png") << ":/logo/logo.png" << any;
        QTest::newRow("remote") << ":/logo/laserControl.png" << any;
        QTest::newRow("customer service") << ":/logo/customerService.png" << any;
        const QString status = QStringLiteral(":/volto/ui/resource/image/status/1.5x/");
        for (const char* name : {"bluetooth_searching", "bluetooth_disabled", "usb", "usb_unconnected", "battery_empty",
                 "battery_half", "battery_full"})
            QTest::newRow(name) << status + name + ".png" << QSize(24, 24);
        for (int style = 1; style <= 4; ++style) {
            const QSize size = style == 4 ? QSize(36, 20) : QSize(87, 28);
            for (const char* state : {"off", "on"}) {
                const QString path
                    = QStringLiteral(":/volto/ui/resource/image/imageswitch/btncheck%1%2.png").arg(state).arg(style);
                QTest::newRow(qPrintable(path.section('/', -1))) << path << size;
            }
        }
        QTest::newRow("info icon") << ":/volto/ui/resource/icon2.png" << any;
        const QString box = QStringLiteral(":/volto/ui/resource/image/messageBox/");
        for (const char* name : {"msg_question", "msg_error", "btn_ok", "btn_close"})
            QTest::newRow(name) << box + name + ".png" << any;
        QTest::newRow("volume background") << ":/volto/ui/resource/image/volumebg.png" << QSize(252, 62);
        QTest::newRow("pager left") << ":/qss/volto/add_left.png" << any;
        QTest::newRow("pager right") << ":/qss/volto/add_right.png" << any;
    }

    void pictures()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        if (size.isValid())
            QCOMPARE(image.size(), size);
        // Not a blank canvas.
        QVERIFY(image.pixelColor(image.width() / 2, image.height() / 2).alpha() > 0
            || image.pixelColor(image.width() / 4, image.height() / 2).alpha() > 0);
    }

    // The window icon comes in the sizes a tray and a task bar ask for.
    void iconSizes()
    {
        const QIcon icon(QStringLiteral(":/logo/logo.ico"));
        const QList<QSize> sizes = icon.availableSizes();
        QVERIFY2(sizes.contains(QSize(16, 16)), "16 x 16");
        QVERIFY2(sizes.contains(QSize(32, 32)), "32 x 32");
        QVERIFY2(sizes.contains(QSize(256, 256)), "256 x 256");
    }

    void styleSheets_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* name : {"silvery", "blue", "lightblue", "darkblue", "gray", "lightgray", "darkgray", "black",
                 "lightblack", "darkblack", "psblack", "flatblack", "flatwhite", "volto", "volto2"})
            QTest::newRow(name) << QStringLiteral(":/qss/%1.css").arg(name);
        QTest::newRow("customization") << ":/customization.css";
    }

    void styleSheets()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        QVERIFY(file.size() > 100);
    }

    // FontAwesome is shipped and loadable; the proprietary icon fonts and the
    // Alibaba text font are not part of the program (their loaders skip them).
    void iconFont()
    {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/font/fontawesome-webfont.ttf"));
        QVERIFY(id >= 0);
        QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList {QStringLiteral("FontAwesome")});
    }

    void translations() { QVERIFY(QFile::exists(QStringLiteral(":/resource/translations/en.qm"))); }
};

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
