/*
 * Tests ImageSwitch, a two-image on/off toggle. Each button style picks a pair of resource images
 * and a size hint, and the checked state picks which image is drawn. A bound data object receives
 * the state on each click and supplies it on load. Painting is compared pixel by pixel with an
 * image composed by QPainter, both over the same magenta background so that transparent areas
 * compare equal.
 */
#include "config/LasserControlSetting.h"
#include "util/ImageSwitch.h"

#include <QMetaProperty>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QString folder = QStringLiteral(":/volto/ui/resource/image/imageswitch/");

// The switch as painted over a uniform background.
QImage paint(ImageSwitch& button)
{
    // Both this and expected use the same premultiplied format, so the two images can be compared
    // directly.
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    // Passing DrawChildren without DrawWindowBackground leaves the magenta fill wherever the
    // switch paints nothing.
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// `file` drawn centred on the same background at `size`.
QImage expected(const QString& file, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    const QPixmap picture(file);
    // Integer halves of the spare room centre the picture. With an odd difference the extra pixel
    // falls right or below, and the switch must round the same way for the images to match.
    painter.drawPixmap((size.width() - picture.width()) / 2, (size.height() - picture.height()) / 2, picture);
    return image;
}
} // namespace

class TestImageSwitch : public QObject
{
    Q_OBJECT

private slots:
    void styles_data();
    void styles();
    void properties();
    void pressToggles_data();
    void pressToggles();
    void loadShowsMember_data();
    void loadShowsMember();
    void painting_data();
    void painting();
};

void TestImageSwitch::styles_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QSize>("hint");

    // The first three styles share an 87×28 hint; only style 4 is smaller.
    QTest::newRow("style 1") << int(ImageSwitch::ButtonStyle_1) << "1" << QSize(87, 28);
    QTest::newRow("style 2") << int(ImageSwitch::ButtonStyle_2) << "2" << QSize(87, 28);
    QTest::newRow("style 3") << int(ImageSwitch::ButtonStyle_3) << "3" << QSize(87, 28);
    QTest::newRow("style 4") << int(ImageSwitch::ButtonStyle_4) << "4" << QSize(36, 20);
}

void TestImageSwitch::styles()
{
    QFETCH(int, style);
    QFETCH(QString, number);
    QFETCH(QSize, hint);

    ImageSwitch button;
    // Setting style 1 and then switching shows that the file names follow the latest style set,
    // not an earlier one.
    button.setButtonStyle(ImageSwitch::ButtonStyle_1);
    button.setButtonStyle(ImageSwitch::ButtonStyle(style));
    QCOMPARE(int(button.buttonStyle()), style);
    QCOMPARE(button.imageOffFile(), folder + "btncheckoff" + number + ".png");
    QCOMPARE(button.imageOnFile(), folder + "btncheckon" + number + ".png");
    // The named files must also load as resources, not just be spelled right.
    QVERIFY(!QPixmap(button.imageOffFile()).isNull());
    QVERIFY(!QPixmap(button.imageOnFile()).isNull());
    QCOMPARE(button.sizeHint(), hint);
}

void TestImageSwitch::properties()
{
    ImageSwitch button;
    // A new switch starts in style 4 and unchecked, so it shows the off image.
    QCOMPARE(button.buttonStyle(), ImageSwitch::ButtonStyle_4);
    QCOMPARE(button.isChecked(), false);
    QCOMPARE(button.imageFile(), button.imageOffFile());

    QSignalSpy changes(&button, &ImageSwitch::checkedChanged);
    // Writing through the meta-object shows that isChecked and buttonStyle are writable declared
    // properties; setProperty returns false for a name that is not declared.
    QVERIFY(button.setProperty("isChecked", true));
    QCOMPARE(button.imageFile(), button.imageOnFile());
    QVERIFY(button.setProperty("buttonStyle", QVariant::fromValue(ImageSwitch::ButtonStyle_2)));
    QCOMPARE(button.property("buttonStyle").value<ImageSwitch::ButtonStyle>(), ImageSwitch::ButtonStyle_2);
    // Setting the value it already holds emits nothing, so the spy holds only the change made
    // through the property.
    button.setChecked(true);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toBool(), true);
}

void TestImageSwitch::pressToggles_data()
{
    QTest::addColumn<QStringList>("fieldNames");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QVariant>("afterOne");
    QTest::addColumn<QVariant>("afterTwo");

    // Columns: which members are bound, whether the setting is attached, the member read back, and
    // its value before and after each of two clicks.
    const QString flag = QStringLiteral("subtitle_ui_disable");
    QTest::newRow("bound flag") << QStringList {flag} << true << flag << QVariant(false) << QVariant(true)
                                << QVariant(false);
    // Without a field name, or without a data object, the click still toggles the switch but
    // writes nothing.
    QTest::newRow("no field name") << QStringList() << true << flag << QVariant(false) << QVariant(false)
                                   << QVariant(false);
    QTest::newRow("no data object") << QStringList {flag} << false << flag << QVariant(false) << QVariant(false)
                                    << QVariant(false);
    // A text member without a value reports null: it is left alone.
    QTest::newRow("null member") << QStringList {QStringLiteral("mKey_functions")} << true
                                 << QStringLiteral("mKey_functions") << QVariant() << QVariant() << QVariant();
}

void TestImageSwitch::pressToggles()
{
    QFETCH(QStringList, fieldNames);
    QFETCH(bool, withData);
    QFETCH(QString, member);
    QFETCH(QVariant, before);
    QFETCH(QVariant, afterOne);
    QFETCH(QVariant, afterTwo);

    LasserControlSetting setting;
    // Clearing mKey_functions gives the null text member that the last row needs.
    setting.mKey_functions.clear();
    setting.state = DataCore::Decoded;
    ImageSwitch button;
    button.resize(button.sizeHint());
    button.fieldNames = fieldNames;
    if (withData)
        button.addData(&setting, true);
    QSignalSpy changes(&button, &ImageSwitch::checkedChanged);
    QCOMPARE(setting.value(member), before);

    // Each click flips the state and swaps the image. When a flag member is bound, it also writes
    // the new state into that member.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(button.isChecked(), true);
    QCOMPARE(button.imageFile(), button.imageOnFile());
    QCOMPARE(setting.value(member), afterOne);

    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(button.isChecked(), false);
    QCOMPARE(button.imageFile(), button.imageOffFile());
    QCOMPARE(setting.value(member), afterTwo);

    // Exactly one checkedChanged per click, carrying the new state.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.at(0).at(0).toBool(), true);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
}

void TestImageSwitch::loadShowsMember_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("startChecked");
    QTest::addColumn<bool>("checked");

    // Columns: the bound member, the state before load and the state expected after it.
    QTest::newRow("true member") << "record_enableMicTray" << false << true;
    QTest::newRow("false member") << "subtitle_ui_disable" << true << false;
    // A null or unknown member leaves the switch as it was, whichever state that is.
    QTest::newRow("null member keeps on") << "mKey_functions" << true << true;
    QTest::newRow("null member keeps off") << "mKey_functions" << false << false;
    QTest::newRow("unknown member keeps state") << "noSuchMember" << true << true;
}

void TestImageSwitch::loadShowsMember()
{
    QFETCH(QString, field);
    QFETCH(bool, startChecked);
    QFETCH(bool, checked);

    LasserControlSetting setting;
    setting.mKey_functions.clear();
    setting.state = DataCore::Decoded;
    ImageSwitch button;
    button.setChecked(startChecked);
    button.fieldNames = QStringList {field};
    button.addData(&setting, true);
    QSignalSpy changes(&button, &ImageSwitch::checkedChanged);

    // load copies the member into the checked state silently. No checkedChanged is emitted and the
    // setting stays Decoded, so loading does not count as an edit.
    button.load();
    QCOMPARE(button.isChecked(), checked);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(setting.state, int(DataCore::Decoded));
}

void TestImageSwitch::painting_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QSize>("size");

    QTest::newRow("style 4 at its hint") << int(ImageSwitch::ButtonStyle_4) << QSize(36, 20);
    // A widget larger than the hint must draw the image centred, not stretched or in a corner.
    QTest::newRow("style 4 centred in more room") << int(ImageSwitch::ButtonStyle_4) << QSize(80, 40);
    QTest::newRow("style 1 at its hint") << int(ImageSwitch::ButtonStyle_1) << QSize(87, 28);
}

void TestImageSwitch::painting()
{
    QFETCH(int, style);
    QFETCH(QSize, size);

    ImageSwitch button;
    button.setButtonStyle(ImageSwitch::ButtonStyle(style));
    button.resize(size);

    // The off image is painted first, then the on image after one click. The final on != off check
    // guards against both pictures being the same file.
    const QImage off = paint(button);
    QCOMPARE(off, expected(button.imageOffFile(), size));
    QTest::mouseClick(&button, Qt::LeftButton);
    const QImage on = paint(button);
    QCOMPARE(on, expected(button.imageOnFile(), size));
    QVERIFY(on != off);
}

QTEST_MAIN(TestImageSwitch)
#include "tst_imageswitch.moc"
