/*
 * Tests ZComboBox, a combo box whose items carry data values and which can be bound to a named
 * member of a data object. setItems appends texts with their data and selects the constructor's
 * default index. Once fieldNames and addData bind the box, load() selects the item whose data
 * equals the member's value without emitting change signals. Later choices or edited text are
 * written back to the member, marking the object Changed. Filling, clearing and unbound boxes must
 * never write.
 */
#include "config/LasserControlSetting.h"
#include "util/ZComboBox.h"

#include <QListView>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QStringList languages {QStringLiteral("中文"), QStringLiteral("英文")};
// Data values parallel to languages. "en" at index 1 is also the member's default value, as the
// no-write tests expect it to stay.
const QList<QVariant> languageCodes {QStringLiteral("zh"), QStringLiteral("en")};
// Member of LasserControlSetting that most tests bind to by name.
const QString languageField = QStringLiteral("subtitle_transLanuage");

// Collects every item's data in index order, so whole lists can be compared at once.
QList<QVariant> itemDatas(const QComboBox& box)
{
    QList<QVariant> datas;
    for (int i = 0; i < box.count(); ++i)
        datas.append(box.itemData(i));
    return datas;
}
} // namespace

class TestZComboBox : public QObject
{
    Q_OBJECT

private slots:
    void popupIsListView();
    void setItems_data();
    void setItems();
    void fillingBoundBoxWritesNothing();
    void loadSelectsItem_data();
    void loadSelectsItem();
    void editableShowsUnlistedText();
    void choiceWritesData_data();
    void choiceWritesData();
    void editableWritesText();
    void emptiedListWritesNothing();
    void unboundNeverWrites_data();
    void unboundNeverWrites();
};

void TestZComboBox::popupIsListView()
{
    ZComboBox box;
    QVERIFY(qobject_cast<QListView*>(box.view()));
}

void TestZComboBox::setItems_data()
{
    QTest::addColumn<bool>("withEmptyItem");
    QTest::addColumn<int>("defaultIndex");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<QVariant>>("datas");
    QTest::addColumn<int>("fills");
    QTest::addColumn<QStringList>("shownTexts");
    QTest::addColumn<QList<QVariant>>("shownDatas");
    QTest::addColumn<int>("current");

    const QStringList three {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const QList<QVariant> two {1, 2};
    // Columns: the constructor's flags, one text and data list given to setItems "fills" times,
    // then the expected texts, data and current index.
    QTest::newRow("own data") << false << 1 << languages << languageCodes << 1 << languages << languageCodes << 1;
    // When the data count differs from the text count, or no data is given, each item's text
    // becomes its data.
    QTest::newRow("lengths differ: texts as data")
        << false << 0 << three << two << 1 << three << QList<QVariant> {"a", "b", "c"} << 0;
    QTest::newRow("no data: texts as data")
        << false << 2 << three << QList<QVariant>() << 1 << three << QList<QVariant> {"a", "b", "c"} << 2;
    QTest::newRow("empty item first") << true << 0 << languages << languageCodes << 1
                                      << QStringList {QString(), languages.at(0), languages.at(1)}
                                      << QList<QVariant> {QVariant(), "zh", "en"} << 0;
    // Two fills append the items twice but the leading empty item only once, with an invalid
    // QVariant as its data. For example, {"x"} with {10} filled twice gives "", "x", "x" with data
    // invalid, 10, 10.
    QTest::newRow("empty item added once") << true << 1 << QStringList {QStringLiteral("x")} << QList<QVariant> {10}
                                           << 2 << QStringList {QString(), QStringLiteral("x"), QStringLiteral("x")}
                                           << QList<QVariant> {QVariant(), 10, 10} << 1;
}

void TestZComboBox::setItems()
{
    QFETCH(bool, withEmptyItem);
    QFETCH(int, defaultIndex);
    QFETCH(QStringList, texts);
    QFETCH(QList<QVariant>, datas);
    QFETCH(int, fills);
    QFETCH(QStringList, shownTexts);
    QFETCH(QList<QVariant>, shownDatas);
    QFETCH(int, current);

    // No parent. withEmptyItem and defaultIndex decide the leading empty item and the selection
    // after filling.
    ZComboBox box(nullptr, withEmptyItem, defaultIndex);
    for (int i = 0; i < fills; ++i)
        box.setItems(texts, datas);

    QStringList shown;
    for (int i = 0; i < box.count(); ++i)
        shown.append(box.itemText(i));
    QCOMPARE(shown, shownTexts);
    QCOMPARE(itemDatas(box), shownDatas);
    QCOMPARE(box.currentIndex(), current);
    QCOMPARE(box.emptyItemAdded, withEmptyItem);
}

void TestZComboBox::fillingBoundBoxWritesNothing()
{
    LasserControlSetting setting;
    setting.state = DataCore::Decoded;
    // With an empty item first, index 2 is the second language, "en".
    ZComboBox box(nullptr, true, 2);
    box.fieldNames = QStringList {languageField};
    box.addData(&setting, true);

    box.setItems(languages, languageCodes);
    QCOMPARE(box.currentIndex(), 2);
    // Filling moves the selection to the default index, yet the state stays Decoded, so the bound
    // box wrote nothing.
    QCOMPARE(setting.subtitle_transLanuage, QStringLiteral("en"));
    QCOMPARE(setting.state, int(DataCore::Decoded));
}

void TestZComboBox::loadSelectsItem_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("defaultIndex");
    QTest::addColumn<QList<QVariant>>("datas");
    QTest::addColumn<int>("current");

    const QList<QVariant> sizes {16, 24, 32};
    // Rows: member, value stored before binding (invalid means none), default index, item data,
    // and the index expected after load().
    QTest::newRow("text data, second") << languageField << QVariant("en") << 0 << languageCodes << 1;
    QTest::newRow("text data, first") << languageField << QVariant("zh") << 1 << languageCodes << 0;
    QTest::newRow("int data") << "subtitle_ui_fontSize" << QVariant(32) << 0 << sizes << 2;
    QTest::newRow("unknown value: default") << languageField << QVariant("fr") << 1 << languageCodes << 1;
    // Matching compares data exactly, so "EN" finds no item and the default index stays.
    QTest::newRow("case differs: default") << languageField << QVariant("EN") << 0 << languageCodes << 0;
    QTest::newRow("empty member: default") << languageField << QVariant(QString()) << 1 << languageCodes << 1;
    // An unknown member name yields nothing to match, so load() falls back to the default index.
    QTest::newRow("unknown member: default") << "noSuchMember" << QVariant() << 1 << languageCodes << 1;
}

void TestZComboBox::loadSelectsItem()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(int, defaultIndex);
    QFETCH(QList<QVariant>, datas);
    QFETCH(int, current);

    LasserControlSetting setting;
    // An invalid value leaves the member at its default; an empty QString is still valid and is
    // stored.
    if (value.isValid())
        setting.setValue(field, value);
    setting.state = DataCore::Decoded;

    ZComboBox box(nullptr, false, defaultIndex);
    QStringList texts;
    for (const QVariant& data : datas)
        texts.append(QStringLiteral("item ") + data.toString());
    box.setItems(texts, datas);
    // Something other than the answer, so that loading has to move.
    box.setCurrentIndex(current == 0 ? 1 : 0);
    box.fieldNames = QStringList {field};
    // Bound after the items are set; the spy then shows that load() changes the index without
    // emitting currentTextChanged.
    box.addData(&setting, true);
    QSignalSpy changes(&box, &QComboBox::currentTextChanged);

    box.load();
    QCOMPARE(box.currentIndex(), current);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(setting.state, int(DataCore::Decoded));
}

void TestZComboBox::editableShowsUnlistedText()
{
    LasserControlSetting setting;
    setting.mKey_magnifierSize = QStringLiteral("800*500");
    setting.state = DataCore::Decoded;
    ZComboBox box;
    box.setEditable(true);
    box.setItems({QStringLiteral("600*400"), QStringLiteral("400*300")});
    box.fieldNames = QStringList {QStringLiteral("mKey_magnifierSize")};
    box.addData(&setting, true);

    box.load();
    // An editable box shows stored text that matches no item instead of falling back to the
    // default.
    QCOMPARE(box.currentText(), QStringLiteral("800*500"));
    QCOMPARE(setting.state, int(DataCore::Decoded));

    setting.mKey_magnifierSize = QStringLiteral("400*300");
    // Once the stored text is listed, load() selects that item by index.
    box.load();
    QCOMPARE(box.currentIndex(), 1);
}

void TestZComboBox::choiceWritesData_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QList<QVariant>>("datas");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QVariant>("written");

    QTest::newRow("first language") << languageField << languageCodes << 0 << QVariant("zh");
    QTest::newRow("int member") << "subtitle_ui_fontSize" << QList<QVariant> {16, 40} << 1 << QVariant(40);
}

void TestZComboBox::choiceWritesData()
{
    QFETCH(QString, field);
    QFETCH(QList<QVariant>, datas);
    QFETCH(int, choice);
    QFETCH(QVariant, written);

    LasserControlSetting setting;
    setting.state = DataCore::Decoded;
    // The default is the other of the two indexes, so load() leaves the box on 1 - choice and the
    // later choice is a real change.
    ZComboBox box(nullptr, false, 1 - choice);
    QStringList texts;
    for (const QVariant& data : datas)
        texts.append(QStringLiteral("item ") + data.toString());
    box.setItems(texts, datas);
    box.fieldNames = QStringList {field};
    box.addData(&setting, true);
    box.load();

    box.setCurrentIndex(choice);
    // The chosen item's data is written with its own type, an int for the font size member.
    QCOMPARE(setting.value(field), written);
    QCOMPARE(setting.state, int(DataCore::Changed));
}

void TestZComboBox::editableWritesText()
{
    LasserControlSetting setting;
    ZComboBox box;
    box.setEditable(true);
    box.setItems({QStringLiteral("600*400")});
    box.fieldNames = QStringList {QStringLiteral("mKey_magnifierSize")};
    box.addData(&setting, true);

    // Typing into an editable bound box writes the text itself to the member.
    box.setEditText(QStringLiteral("1024*768"));
    QCOMPARE(setting.mKey_magnifierSize, QStringLiteral("1024*768"));
}

void TestZComboBox::emptiedListWritesNothing()
{
    LasserControlSetting setting;
    ZComboBox box;
    box.setItems(languages, languageCodes);
    box.fieldNames = QStringList {languageField};
    box.addData(&setting, true);
    // The state is set after binding, so any write made by clear() would show as a change.
    setting.state = DataCore::Decoded;

    // Removing every item must not write the now empty selection into the member.
    box.clear();
    QCOMPARE(setting.subtitle_transLanuage, QStringLiteral("en"));
    QCOMPARE(setting.state, int(DataCore::Decoded));
}

void TestZComboBox::unboundNeverWrites_data()
{
    QTest::addColumn<bool>("withData");
    QTest::addColumn<QStringList>("fieldNames");
    QTest::addColumn<bool>("editable");

    QTest::newRow("no field name") << true << QStringList() << false;
    QTest::newRow("no data object") << false << QStringList {languageField} << false;
    QTest::newRow("editable, no field name") << true << QStringList() << true;
}

void TestZComboBox::unboundNeverWrites()
{
    QFETCH(bool, withData);
    QFETCH(QStringList, fieldNames);
    QFETCH(bool, editable);

    LasserControlSetting setting;
    setting.state = DataCore::Decoded;
    // Default index 1. Each case lacks either a member name or a data object.
    ZComboBox box(nullptr, false, 1);
    box.setEditable(editable);
    box.setItems(languages, languageCodes);
    box.fieldNames = fieldNames;
    if (withData)
        box.addData(&setting, true);
    box.setCurrentIndex(0);
    // Even unbound, load() restores the default index.
    box.load();
    QCOMPARE(box.currentIndex(), 1);

    box.setCurrentIndex(0);
    if (editable)
        box.setEditText(QStringLiteral("typed"));
    // Neither the selection change nor the typed text reaches the object.
    QCOMPARE(setting.subtitle_transLanuage, QStringLiteral("en"));
    QCOMPARE(setting.state, int(DataCore::Decoded));
}

QTEST_MAIN(TestZComboBox)
#include "tst_zcombobox.moc"
