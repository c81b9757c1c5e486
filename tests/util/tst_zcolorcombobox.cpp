/*
 * Tests ZColorComboBox, a combo box of coloured swatches bound by name to a string member of a
 * LasserControlSetting. A test binds the box by putting the member name in fieldNames and passing
 * the object to addData. After that, load() picks the entry whose colour matches the stored text,
 * and a later choice writes the colour back and marks the object Changed. The tests check the item
 * list, that loading is silent, the written form, and that an unbound box leaves the object alone.
 */
#include "config/LasserControlSetting.h"
#include "util/ZColorComboBox.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Member of LasserControlSetting that the box is bound to by name.
const QString colorField = QStringLiteral("mKey_cursorColor");
// Expected item order: entry i shows names[i] and holds Qt::GlobalColor(Qt::black + i), so the box
// must have as many entries as this list.
const QStringList names {"黑", "白", "深灰", "灰", "浅灰", "红", "绿", "蓝", "青", "洋红", "黄", "暗红", "墨绿", "深蓝",
    "深青", "紫红", "暗黄"};
// Qt::black + 5 is Qt::red and Qt::black + 7 is Qt::blue, the entries used by the load and write
// cases.
const int redIndex = 5;
const int blueIndex = 7;
} // namespace

class TestZColorComboBox : public QObject
{
    Q_OBJECT

private slots:
    void items();
    void loadSelectsColor_data();
    void loadSelectsColor();
    void choiceWritesColorName_data();
    void choiceWritesColorName();
    void unboundNeverWrites();
};

void TestZColorComboBox::items()
{
    ZColorComboBox box;
    QCOMPARE(box.count(), names.size());
    for (int i = 0; i < box.count(); ++i) {
        const QColor color(Qt::GlobalColor(Qt::black + i));
        QCOMPARE(box.itemText(i), names.at(i));
        QCOMPARE(box.itemData(i).value<QColor>(), color);
        const QIcon icon = box.itemIcon(i);
        QVERIFY(!icon.isNull());
        // The icon must render a solid swatch: both opposite corners of a 16x12 pixmap carry the
        // entry's colour.
        const QImage swatch = icon.pixmap(QSize(16, 12)).toImage();
        QCOMPARE(swatch.size(), QSize(16, 12));
        QCOMPARE(swatch.pixelColor(0, 0), color);
        QCOMPARE(swatch.pixelColor(15, 11), color);
    }
    QCOMPARE(box.currentIndex(), 0);
}

void TestZColorComboBox::loadSelectsColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("current");

    QTest::newRow("hash, upper case") << "#FF0000" << redIndex;
    QTest::newRow("hash, lower case") << "#0000ff" << blueIndex;
    QTest::newRow("svg name") << "white" << 1;
    // Besides "#rrggbb" text and SVG names, a "Qt::" enum name is accepted. An unknown one falls
    // back to entry 0, like any text naming no listed colour.
    QTest::newRow("global colour in code") << "Qt::darkBlue" << 13;
    QTest::newRow("dark yellow") << "#808000" << 16;
    QTest::newRow("colour not listed: default") << "#123456" << 0;
    QTest::newRow("not a colour: default") << "no colour" << 0;
    QTest::newRow("unknown code name: default") << "Qt::pink" << 0;
    QTest::newRow("empty: default") << "" << 0;
}

void TestZColorComboBox::loadSelectsColor()
{
    QFETCH(QString, text);
    QFETCH(int, current);

    LasserControlSetting setting;
    setting.mKey_cursorColor = text;
    setting.state = DataCore::Decoded;
    ZColorComboBox box;
    // Index 3 is not the answer of any row, so load() has to move the selection.
    box.setCurrentIndex(3);
    box.fieldNames = QStringList {colorField};
    box.addData(&setting, true);
    QSignalSpy changes(&box, &QComboBox::currentTextChanged);

    box.load();
    QCOMPARE(box.currentIndex(), current);
    // Loading is silent: no currentTextChanged, the stored text is not rewritten in another form,
    // and the state stays Decoded.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(setting.mKey_cursorColor, text);
    QCOMPARE(setting.state, int(DataCore::Decoded));
}

void TestZColorComboBox::choiceWritesColorName_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("written");

    QTest::newRow("blue") << blueIndex << "#0000ff";
    QTest::newRow("black") << 0 << "#000000";
    QTest::newRow("dark magenta") << 15 << "#800080";
}

void TestZColorComboBox::choiceWritesColorName()
{
    QFETCH(int, choice);
    QFETCH(QString, written);

    LasserControlSetting setting;
    setting.state = DataCore::Decoded;
    ZColorComboBox box;
    box.fieldNames = QStringList {colorField};
    box.addData(&setting, true);
    // With no text set, the setting's default cursor colour, "#FF0000", loads as the red entry.
    box.load();
    QCOMPARE(box.currentIndex(), redIndex);

    box.setCurrentIndex(choice);
    // The choice is written as the colour's lower-case #rrggbb name, not as the shown caption.
    QCOMPARE(setting.mKey_cursorColor, written);
    QCOMPARE(setting.state, int(DataCore::Changed));
}

void TestZColorComboBox::unboundNeverWrites()
{
    LasserControlSetting setting;
    setting.state = DataCore::Decoded;
    ZColorComboBox box;
    // Without fieldNames the box has no member to write, so changing the selection keeps the
    // default colour and the Decoded state.
    box.addData(&setting, true);
    box.setCurrentIndex(blueIndex);
    QCOMPARE(setting.mKey_cursorColor, QStringLiteral("#FF0000"));
    QCOMPARE(setting.state, int(DataCore::Decoded));
}

QTEST_MAIN(TestZColorComboBox)
#include "tst_zcolorcombobox.moc"
