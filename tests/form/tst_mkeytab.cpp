/*
 * Tests the M key settings page against one remote's settings. Tests that bind a remote call
 * setContext and then contextChanged before reading the page. They then compare the function row,
 * the add button's menu, the long-press choice rows and the option combo boxes with the remote's
 * setting fields. The helpers turn the page's widgets back into function codes 0 to 3, so each
 * data row can state what it expects as short code lists. Each test builds its own Remote and tab,
 * so no state is carried from one test to the next.
 */
#include "common/LogCapture.h"
#include "common/ManualClock.h"
#include "common/Pictures.h"
#include "common/Remote.h"
#include "form/floating/FullScreenWidget.h"
#include "form/tab/MKeyTab.h"
#include "util/FormItem.h"
#include "util/ZCheckBox.h"
#include "util/ZColorComboBox.h"
#include "util/ZComboBox.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QPushButton>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

namespace {
using Codes = QList<int>;

// The codes of the buttons in the row of common functions, left to right.
Codes shownCodes(const MKeyTab& tab)
{
    // Walks the buttons in the row's own order and, for each, looks for the code whose entry owns
    // it. The result follows the row, not code order: buttons for 2 and then 0 give {2, 0}. A
    // button that belongs to no code is skipped.
    Codes codes;
    for (QPushButton* button : tab.functionButtons()) {
        // Codes 0 to 3 are the four pointer functions; form() checks that pointerRows holds
        // exactly these four in code order.
        for (int code = 0; code < 4; ++code) {
            if (tab.entry(code).button == button)
                codes.append(code);
        }
    }
    return codes;
}

// The codes the add button offers, in code order.
Codes offeredCodes(const MKeyTab& tab)
{
    // Unlike shownCodes, the result is in code order whatever order the menu lists its actions in,
    // so it can be compared with complement().
    Codes codes;
    for (int code = 0; code < 4; ++code) {
        if (tab.addButton()->actions().contains(tab.entry(code).action))
            codes.append(code);
    }
    return codes;
}

// The rows whose front check box is checked, by position on the page.
Codes checkedRows(const MKeyTab& tab)
{
    // The results are indices into choiceRows, the page order, so tests compare them with rowOf
    // rather than with codes.
    Codes rows;
    const QVector<FormItem*> items = tab.choiceRows();
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i)->frontCheckBox()->isChecked())
            rows.append(i);
    }
    return rows;
}

// The position on the page of a pointer function's row.
int rowOf(const MKeyTab& tab, int code)
{
    // pointerRows is in code order while choiceRows is in page order, so the two differ. For
    // example, code 3 (air mouse) is choice row 0 and code 1 (magnifier) is choice row 3.
    return tab.choiceRows().indexOf(tab.pointerRows().at(code));
}

// Returns the combo box of the position-th option row under a pointer function. A colour row's
// colour combo box comes first; the return converts it to ZComboBox, so it derives from it.
ZComboBox* optionBox(const MKeyTab& tab, int code, int position)
{
    FormItem* row = tab.optionRows(tab.pointerRows().at(code)).at(position);
    if (row->colorComboBox())
        return row->colorComboBox();
    return row->comboBox();
}

// The add button should offer exactly the functions missing from the row, so the expected offer is
// this complement in code order.
Codes complement(const Codes& codes)
{
    Codes rest;
    for (int code = 0; code < 4; ++code) {
        if (!codes.contains(code))
            rest.append(code);
    }
    return rest;
}
} // namespace

// Registers QList<int> with the meta-type system, which QTest needs to use it as a data column and
// to QFETCH it.
Q_DECLARE_METATYPE(Codes)

class TestMKeyTab : public QObject
{
    Q_OBJECT

private slots:
    // Each *_data slot feeds the slot of the same name, which QtTest runs once per data row.
    void form();
    void functionRow_data();
    void functionRow();
    void rebinding();
    void editFunctions_data();
    void editFunctions();
    void longPressChoice_data();
    void longPressChoice();
    void options_data();
    void options();
    void optionsShown_data();
    void optionsShown();
    void remoteActions();
    void sharedWithOverlay_data();
    void sharedWithOverlay();
    void clickWithoutSender();
    void withoutContext();
    void picture_data();
    void picture();
};

// The page's parts and its rows, in the order the user sees them.
void TestMKeyTab::form()
{
    MKeyTab tab;
    // QVERIFY2 passes the name, so a failure says which named part is missing.
    for (const char* name : {"vltMain", "lbTitle", "text1", "fmFunctions", "hltFunctionBtns", "tbAddFunction", "text2"})
        QVERIFY2(tab.findChild<QObject*>(QLatin1String(name)), name);
    QStringList names;
    for (FormItem* row : tab.choiceRows()) {
        names << row->frontCheckBox()->text();
        QCOMPARE(row->frontCheckBox()->property("mode").toString(), QStringLiteral("MKey"));
        QVERIFY(row->isCutLineVisible());
    }
    QCOMPARE(names, QStringList({"飞鼠", "数码光", "聚光灯", "放大镜", "语音打字", "语音搜索"}));
    QStringList pointer;
    for (FormItem* row : tab.pointerRows())
        pointer << row->frontCheckBox()->text() + QLatin1Char('=') + row->userData.toString();
    QCOMPARE(pointer, QStringList({"聚光灯=0", "放大镜=1", "数码光=2", "飞鼠=3"}));
    // The voice typing row carries no code, so its userData is an empty QVariant, unlike the
    // pointer rows.
    QCOMPARE(tab.choiceRows().at(4)->userData, QVariant());
    for (int code = 0; code < 4; ++code) {
        QCOMPARE(tab.entry(code).action->text(), LasserControlSetting::functionName(code));
        QCOMPARE(tab.entry(code).button->text(), LasserControlSetting::functionName(code));
    }
}

void TestMKeyTab::functionRow_data()
{
    QTest::addColumn<QString>("functions");
    QTest::addColumn<Codes>("shown");

    QTest::newRow("all four") << "3,2,0,1" << Codes {3, 2, 0, 1};
    QTest::newRow("two") << "2,0" << Codes {2, 0};
    QTest::newRow("empty") << "" << Codes {};
    // Loading skips empty parts, non-numbers and codes outside 0 to 3, and keeps the rest in
    // order. So ",2,,x,9,-1,0," shows {2, 0}.
    QTest::newRow("empty parts and unknown codes") << ",2,,x,9,-1,0," << Codes {2, 0};
    // A repeated code shows one button, and the add button does not offer that code.
    QTest::newRow("a code twice") << "1,1" << Codes {1};
}

// The row shows the listed functions in list order; the add button offers
// exactly the others.
void TestMKeyTab::functionRow()
{
    QFETCH(QString, functions);
    QFETCH(Codes, shown);
    Remote remote;
    remote.setting.mKey_functions = functions;
    MKeyTab tab;
    tab.setContext(&remote.context);
    tab.contextChanged();

    QCOMPARE(shownCodes(tab), shown);
    QCOMPARE(offeredCodes(tab), complement(shown));
    // Loading the page leaves the stored string untouched, even when it holds junk or duplicates.
    QCOMPARE(remote.setting.mKey_functions, functions);
}

// A page shown for a second remote shows that remote's row only.
void TestMKeyTab::rebinding()
{
    Remote first;
    Remote second;
    second.setting.mKey_functions = QStringLiteral("2,0");
    second.setting.mKey_spotLightRadius = 400;
    MKeyTab tab;
    tab.setContext(&first.context);
    tab.contextChanged();
    tab.setContext(&second.context);
    tab.contextChanged();

    QCOMPARE(shownCodes(tab), Codes({2, 0}));
    QCOMPARE(offeredCodes(tab), Codes({1, 3}));
    // The second remote's radius of 400 must show as 大, so rebinding reloads the options as well
    // as the row.
    QCOMPARE(optionBox(tab, 0, 0)->currentText(), QStringLiteral("大"));
    optionBox(tab, 0, 0)->setCurrentIndex(0);
    QCOMPARE(second.setting.mKey_spotLightRadius, 150);
    QCOMPARE(first.setting.mKey_spotLightRadius, 150);
    // The new code is appended to the second remote's list. The first remote keeps the default
    // list it was loaded with.
    tab.entry(1).action->trigger();
    QCOMPARE(second.setting.mKey_functions, QStringLiteral("2,0,1"));
    QCOMPARE(first.setting.mKey_functions, QStringLiteral("3,2,0,1"));
}

void TestMKeyTab::editFunctions_data()
{
    QTest::addColumn<QString>("functions");
    QTest::addColumn<int>("index");
    // Each step: a code to add (its action) or, negated minus one, a code to
    // remove (its button): 1 adds the magnifier, -1 removes the spotlight.
    QTest::addColumn<Codes>("steps");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("indexAfter");
    // The pointer function the long-press choice shows afterwards.
    QTest::addColumn<int>("chosen");

    // Trace: "2,0" at index 0 (code 2). Adding 1 gives "2,0,1", and removing code 0 gives "2,1".
    // The index stays 0, still code 2.
    QTest::newRow("add, then remove") << "2,0" << 0 << Codes {1, -1} << "2,1" << 0 << 2;
    // Adding does not set the index. With index -1, the long-press choice falls back to code 3,
    // the air mouse.
    QTest::newRow("add to an empty list") << "" << -1 << Codes {0} << "0" << -1 << 3;
    QTest::newRow("remove the only one") << "3" << 0 << Codes {-4} << "" << -1 << 3;
    // Removing code 2 from "2,0,1" shifts index 2 down to 1, so it still points at code 1.
    QTest::newRow("remove the first") << "2,0,1" << 2 << Codes {-3} << "0,1" << 1 << 1;
    // Removing code 1, which the index pointed at, leaves "2,0". The index is pulled back to 1,
    // the last entry, which is code 0.
    QTest::newRow("remove the last at the index") << "2,0,1" << 2 << Codes {-2} << "2,0" << 1 << 0;
    QTest::newRow("remove one in the middle") << "3,2,0,1" << 1 << Codes {-3} << "3,0,1" << 1 << 0;
    QTest::newRow("remove all, add back") << "1,3" << 1 << Codes {-2, -4, 3, 1} << "3,1" << -1 << 3;
}

void TestMKeyTab::editFunctions()
{
    QFETCH(QString, functions);
    QFETCH(int, index);
    QFETCH(Codes, steps);
    QFETCH(QString, after);
    QFETCH(int, indexAfter);
    QFETCH(int, chosen);
    Remote remote;
    remote.setting.mKey_functions = functions;
    remote.setting.mKey_functionIndex = index;
    MKeyTab tab;
    tab.setContext(&remote.context);
    tab.contextChanged();

    // A non-negative step fires that code's add action. A negative step s clicks the button of
    // code -s-1, so -3 removes code 2.
    for (int step : qAsConst(steps)) {
        if (step >= 0)
            tab.entry(step).action->trigger();
        else
            tab.entry(-step - 1).button->click();
    }
    QCOMPARE(remote.setting.mKey_functions, after);
    QCOMPARE(remote.setting.mKey_functionIndex, indexAfter);
    // The expected row and menu are derived from the expected string, so the list, the buttons and
    // the menu must agree.
    Codes listed;
    for (const QString& part : after.split(QLatin1Char(','), Qt::SkipEmptyParts))
        listed.append(part.toInt());
    QCOMPARE(shownCodes(tab), listed);
    QCOMPARE(offeredCodes(tab), complement(listed));
    // Exactly one row stays checked after each edit: the one for the pointer function the index
    // now selects.
    QCOMPARE(checkedRows(tab), Codes {rowOf(tab, chosen)});
    // The add button and the closing spacer stay at the end of the row.
    QLayout* row = tab.findChild<QLayout*>(QStringLiteral("hltFunctionBtns"));
    // Buttons are inserted before the add button and the trailing spacer, never after them.
    QCOMPARE(row->itemAt(row->count() - 2)->widget(), tab.addButton());
    QVERIFY(row->itemAt(row->count() - 1)->spacerItem());
}

void TestMKeyTab::longPressChoice_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("shownRow");
    QTest::addColumn<int>("clickedRow");
    QTest::addColumn<int>("functionAfter");

    // Rows: 0 air mouse, 1 cursor, 2 spotlight, 3 magnifier, 4 voice typing, 5 voice search.
    QTest::newRow("magnifier") << -1 << 0 << 0 << 3 << 1;
    // A fixed function (1, the magnifier, at row 3) is shown whatever the index says.
    QTest::newRow("air mouse") << 1 << 0 << 3 << 0 << 3;
    QTest::newRow("spotlight, from the list's index") << -1 << 2 << 2 << 2 << 0;
    // Rows 4 and 5 carry no code. Clicking them moves the check but leaves mKey_function as it
    // was: 2 stays 2 here, and -1 stays -1 below.
    QTest::newRow("voice typing") << 2 << 0 << 1 << 4 << 2;
    QTest::newRow("voice search") << -1 << 1 << 1 << 5 << -1;
    // Index 7 is past the four-entry list, so the choice falls back to code 3 at row 0, as with no
    // index.
    QTest::newRow("index past the list") << -1 << 7 << 0 << 1 << 2;
}

// The long-press choice shows the fixed function, or the list's current
// one; choosing a row leaves only that row checked and stores its function.
void TestMKeyTab::longPressChoice()
{
    QFETCH(int, function);
    QFETCH(int, index);
    QFETCH(int, shownRow);
    QFETCH(int, clickedRow);
    QFETCH(int, functionAfter);
    Remote remote;
    remote.setting.mKey_function = function;
    remote.setting.mKey_functionIndex = index;
    MKeyTab tab;
    tab.setContext(&remote.context);
    tab.contextChanged();
    QCOMPARE(checkedRows(tab), Codes {shownRow});

    tab.choiceRows().at(clickedRow)->frontCheckBox()->click();
    QCOMPARE(checkedRows(tab), Codes {clickedRow});
    QCOMPARE(remote.setting.mKey_function, functionAfter);
    // Choosing a long-press function never rewrites the function list.
    QCOMPARE(remote.setting.mKey_functions, QStringLiteral("3,2,0,1"));
}

void TestMKeyTab::options_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariant>("value");

    // The text column is the item as shown; the value column is what lands in the member. For the
    // magnifier factor they differ: the item 3 stores 2.0.
    QTest::newRow("cursor size") << 2 << 0 << "大"
                                 << "mKey_cursorRadius" << QVariant(100);
    QTest::newRow("spotlight size") << 0 << 0 << "中"
                                    << "mKey_spotLightRadius" << QVariant(250);
    QTest::newRow("magnifier area") << 1 << 0 << "中"
                                    << "mKey_magnifierSize" << QVariant("400*266");
    QTest::newRow("magnifier factor") << 1 << 1 << "3"
                                      << "mKey_magnifierRatio" << QVariant(2.0);
    // No item has the text blue, so the test finds it by its QColor data instead.
    QTest::newRow("cursor colour") << 2 << 1 << "blue"
                                   << "mKey_cursorColor" << QVariant("#0000ff");
}

// Choosing an option writes it into the settings the running functions read.
void TestMKeyTab::options()
{
    QFETCH(int, code);
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QString, member);
    QFETCH(QVariant, value);
    Remote remote;
    // Starting values differ from the target values (3.0 against 2.0, and 50 against 100), so a
    // missing write would fail the comparison.
    remote.setting.mKey_magnifierRatio = 3.0;
    remote.setting.mKey_cursorRadius = 50;
    MKeyTab tab;
    tab.setContext(&remote.context);
    tab.contextChanged();

    ZComboBox* box = optionBox(tab, code, position);
    int item = box->findText(text);
    if (item < 0) // the colour combo box names its colours
        item = box->findData(QColor(text));
    QVERIFY(item >= 0);
    box->setCurrentIndex(item);
    const QVariant stored = remote.setting.value(member);
    // Comparing as strings lets int, double and string members share one value column.
    QCOMPARE(stored.toString(), value.toString());
    if (value.type() == QVariant::Double)
        QCOMPARE(remote.setting.mKey_magnifierRatio, value.toDouble());
}

void TestMKeyTab::optionsShown_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");

    QTest::newRow("spotlight radius") << "mKey_spotLightRadius" << QVariant(250) << 0 << 0 << "中";
    QTest::newRow("cursor radius") << "mKey_cursorRadius" << QVariant(100) << 2 << 0 << "大";
    QTest::newRow("magnifier area") << "mKey_magnifierSize" << QVariant("300*200") << 1 << 0 << "小";
    QTest::newRow("magnifier factor") << "mKey_magnifierRatio" << QVariant(3.0) << 1 << 1 << "4";
    // A value that matches no item falls back to 小 rather than keeping the previous selection.
    QTest::newRow("unknown radius: default") << "mKey_spotLightRadius" << QVariant(333) << 0 << 0 << "小";
    QTest::newRow("unknown area: default") << "mKey_magnifierSize" << QVariant("1*1") << 1 << 0 << "小";
}

// Loading the page shows the remote's values.
void TestMKeyTab::optionsShown()
{
    QFETCH(QString, member);
    QFETCH(QVariant, value);
    QFETCH(int, code);
    QFETCH(int, position);
    QFETCH(QString, text);
    Remote remote;
    remote.setting.setValue(member, value);
    MKeyTab tab;
    // Another value was shown before, so a default is really chosen again.
    optionBox(tab, code, position)->setCurrentIndex(2);
    tab.setContext(&remote.context);
    tab.contextChanged();
    QCOMPARE(optionBox(tab, code, position)->currentText(), text);
}

// The remote's key actions: the volume keys change sizes, the M key the
// function; the page follows both and nothing else.
void TestMKeyTab::remoteActions()
{
    Remote remote;
    MKeyTab tab;
    tab.setContext(&remote.context);
    tab.contextChanged();
    QCOMPARE(checkedRows(tab), Codes {rowOf(tab, 3)});

    remote.setting.mKey_spotLightRadius = 250;
    remote.setting.mKey_function = 1;
    // Changing the settings followed by an unrelated action refreshes nothing: the size box still
    // shows 小 for the new 250.
    tab.mkeyTab_invokeFunction(Action_Record, Flag_Open, QString());
    QCOMPARE(optionBox(tab, 0, 0)->currentText(), QStringLiteral("小"));
    QCOMPARE(checkedRows(tab), Codes {rowOf(tab, 3)});

    // A volume key re-reads the sizes but not the long-press function.
    tab.mkeyTab_invokeFunction(Action_Volume, Flag_Up, QString());
    QCOMPARE(optionBox(tab, 0, 0)->currentText(), QStringLiteral("中"));
    QCOMPARE(checkedRows(tab), Codes {rowOf(tab, 3)});

    // The M key re-reads the function, now code 1, without touching the radius.
    tab.mkeyTab_invokeFunction(Action_MKey, Flag_Open, QString());
    QCOMPARE(checkedRows(tab), Codes {rowOf(tab, 1)});
    QCOMPARE(remote.setting.mKey_spotLightRadius, 250);
}

void TestMKeyTab::sharedWithOverlay_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("afterUp");

    QTest::newRow("spotlight") << 0 << "小"
                               << "中";
    QTest::newRow("magnifier") << 1 << "小"
                               << "中";
    QTest::newRow("cursor") << 2 << "小"
                            << "中";
}

// The running overlay steps on from the size chosen in the page, and the page
// shows the size the volume key made.
void TestMKeyTab::sharedWithOverlay()
{
    QFETCH(int, code);
    QFETCH(QString, chosen);
    QFETCH(QString, afterUp);
    ManualClock clock;
    Remote remote;
    remote.setting.mKey_spotLightRadius = 400;
    remote.setting.mKey_magnifierSize = QStringLiteral("600*400");
    remote.setting.mKey_cursorRadius = 100;
    MKeyTab tab;
    tab.setContext(&remote.context);
    tab.contextChanged();
    ZComboBox* size = optionBox(tab, code, 0);
    // The remote starts on larger sizes, so 中 after one step up shows the overlay began from the 小
    // chosen in the page.
    size->setCurrentText(chosen);

    FullScreenWidget overlay;
    overlay.setContext(&remote.context);
    overlay.start(code);
    overlay.levelUp();
    // The page learns of the overlay's change only through this volume-key call.
    tab.mkeyTab_invokeFunction(Action_Volume, Flag_Up, QString());
    QCOMPARE(size->currentText(), afterUp);
    overlay.stop();
}

// A call that no action or button made is logged and changes nothing.
void TestMKeyTab::clickWithoutSender()
{
    auto log = LogCapture::install();
    Remote remote;
    MKeyTab tab;
    tab.setContext(&remote.context);
    tab.contextChanged();
    // Called directly, the slot has no sender, so it can tell neither an action nor a button.
    tab.clickFunction();
    QCOMPARE(log->count(QStringLiteral("ERROR in MKeyTab::clickFunction")), 1);
    // The error leaves both the stored list and the shown row as they were.
    QCOMPARE(remote.setting.mKey_functions, QStringLiteral("3,2,0,1"));
    QCOMPARE(shownCodes(tab), Codes({3, 2, 0, 1}));
}

// Before a remote is bound, nothing the user does reaches any settings.
void TestMKeyTab::withoutContext()
{
    MKeyTab tab;
    // With no remote bound, no function buttons are built, and the actions and key calls below
    // must not create any.
    tab.contextChanged();
    tab.entry(1).action->trigger();
    tab.choiceRows().at(3)->frontCheckBox()->click();
    tab.mkeyTab_invokeFunction(Action_MKey, Flag_Open, QString());
    tab.mkeyTab_invokeFunction(Action_Volume, Flag_Up, QString());
    QVERIFY(shownCodes(tab).isEmpty());
    // The clicked check box keeps its own check. Nothing moves it back, because no settings are
    // read.
    QCOMPARE(checkedRows(tab), Codes {3});
}

void TestMKeyTab::picture_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("Chinese") << "zh";
    QTest::newRow("English") << "en";
}

void TestMKeyTab::picture()
{
    QFETCH(QString, language);
    PictureLanguage pictureLanguage(language);
    QVERIFY(pictureLanguage.ok());
    Remote remote;
    remote.setting.mKey_functions = QStringLiteral("2,0");
    MKeyTab tab;
    // Removes what the PictureLanguage object set up before the page is bound and drawn.
    pictureLanguage.remove();
    tab.setContext(&remote.context);
    tab.contextChanged();
    // A fixed size makes each language's picture the same dimensions.
    tab.resize(640, 900);
    const QImage image = tab.grab().toImage();
    QVERIFY(!image.isNull());
    if (language == QLatin1String("en"))
        QCOMPARE(tab.choiceRows().at(2)->frontCheckBox()->text(), QStringLiteral("Spotlight"));
    QVERIFY(savePicture(image, QStringLiteral("MKeyTab-") + language));
}

// QTEST_MAIN creates the application and runs every slot. The .moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestMKeyTab)
#include "tst_mkeytab.moc"
