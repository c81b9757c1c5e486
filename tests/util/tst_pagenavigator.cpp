/*
 * Tests PageNavigator, a pager with numbered page buttons and ellipses, previous and next buttons,
 * a page field and a total label. init takes the item total, page size, page and button limit,
 * clamps them, lays out the buttons and emits currentPageChanged once. After that, clicks and a
 * typed page move the current page, which is marked on its button through a currentPage property.
 * The helpers find buttons by their shown text.
 */
#include "common/WindowWait.h"
#include "util/PageNavigator.h"

#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <climits>

namespace {
QStringList texts(const char* spaced)
{
    // Splits the space-separated expected texts, so each row can be written as one string.
    return QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The buttons whose "currentPage" property is "true".
QStringList markedButtons(const PageNavigator& navigator)
{
    QStringList marked;
    const QList<QPushButton*> all = navigator.findChildren<QPushButton*>();
    for (const QPushButton* button : all) {
        // The property is compared as the text true, so it may be set either as that string or as
        // a bool.
        if (button->property("currentPage").toString() == QLatin1String("true"))
            marked.append(button->text());
    }
    return marked;
}

QPushButton* buttonNamed(const PageNavigator& navigator, const QString& name)
{
    if (name == QLatin1String("previous"))
        return navigator.previousPageButton();
    if (name == QLatin1String("next"))
        return navigator.nextPageButton();
    const QList<QPushButton*> shown = navigator.visibleButtons();
    // Ellipsis buttons all read ..., so they are told apart by position. The first one shown is
    // the left and the last is the right; with only one ellipsis, both names find it.
    if (name == QLatin1String("left ellipsis") || name == QLatin1String("right ellipsis")) {
        QList<QPushButton*> ellipses;
        for (QPushButton* button : shown) {
            if (button->text() == QLatin1String("..."))
                ellipses.append(button);
        }
        if (ellipses.isEmpty())
            return nullptr;
        return name.startsWith(QLatin1String("left")) ? ellipses.first() : ellipses.last();
    }
    for (QPushButton* button : shown) {
        if (button->text() == name)
            return button;
    }
    // Returns null for a page that is not shown, which the click test treats as a failure.
    return nullptr;
}
} // namespace

class TestPageNavigator : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void reinitReplacesButtons_data();
    void reinitReplacesButtons();
    void clicks_data();
    void clicks();
    void typedPage_data();
    void typedPage();
    void fieldAndButtons();
};

void TestPageNavigator::layout_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("maxButtons");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("previousEnabled");
    QTest::addColumn<bool>("nextEnabled");

    // Columns: total items, page size, button limit and requested page, then the shown texts, page
    // count, clamped page and the enabled state of previous and next.
    QTest::newRow("13 items, 3 pages") << 13 << 6 << 7 << 1 << texts("1 2 3") << 3 << 1 << false << true;
    // 100 items of 6 give 17 pages: 16 full and one of 4. The button limit counts page numbers
    // only, so near the start 1–6 and 17 make seven, plus one ellipsis.
    QTest::newRow("17 pages, first") << 100 << 6 << 7 << 1 << texts("1 2 3 4 5 6 ... 17") << 17 << 1 << false << true;
    // Page 4's five-wide window, 2–6, touches page 1, so no left ellipsis appears and the start
    // layout stays.
    QTest::newRow("17 pages, last without left ellipsis")
        << 100 << 6 << 7 << 4 << texts("1 2 3 4 5 6 ... 17") << 17 << 4 << true << true;
    // From page 5 on, the window 3–7 is centred on the page, with a gap on both sides.
    QTest::newRow("17 pages, first with both ellipses")
        << 100 << 6 << 7 << 5 << texts("1 ... 3 4 5 6 7 ... 17") << 17 << 5 << true << true;
    QTest::newRow("17 pages, middle") << 100 << 6 << 7 << 9 << texts("1 ... 7 8 9 10 11 ... 17") << 17 << 9 << true
                                      << true;
    QTest::newRow("17 pages, last with both ellipses")
        << 100 << 6 << 7 << 13 << texts("1 ... 11 12 13 14 15 ... 17") << 17 << 13 << true << true;
    // Page 14's window, 12–16, touches 17, so there is no right ellipsis; the last page uses the
    // same end layout.
    QTest::newRow("17 pages, first without right ellipsis")
        << 100 << 6 << 7 << 14 << texts("1 ... 12 13 14 15 16 17") << 17 << 14 << true << true;
    QTest::newRow("17 pages, end") << 100 << 6 << 7 << 17 << texts("1 ... 12 13 14 15 16 17") << 17 << 17 << true
                                   << false;
    // Out-of-range pages are clamped to 1 or to the last page.
    QTest::newRow("page 0 clamped") << 100 << 6 << 7 << 0 << texts("1 2 3 4 5 6 ... 17") << 17 << 1 << false << true;
    QTest::newRow("negative page clamped")
        << 100 << 6 << 7 << -5 << texts("1 2 3 4 5 6 ... 17") << 17 << 1 << false << true;
    QTest::newRow("page past the end clamped")
        << 100 << 6 << 7 << 99 << texts("1 ... 12 13 14 15 16 17") << 17 << 17 << true << false;
    // Seven pages fit seven buttons, so every page shows and no ellipsis is needed.
    QTest::newRow("as many pages as buttons") << 42 << 6 << 7 << 4 << texts("1 2 3 4 5 6 7") << 7 << 4 << true << true;
    // 48 items make 8 pages, one more than the limit, so one ellipsis takes the place of page 2.
    QTest::newRow("one page more than buttons")
        << 48 << 6 << 7 << 8 << texts("1 ... 3 4 5 6 7 8") << 8 << 8 << true << false;
    QTest::newRow("two pages") << 7 << 6 << 7 << 2 << texts("1 2") << 2 << 2 << true << false;
    QTest::newRow("one item") << 1 << 6 << 7 << 1 << texts("1") << 1 << 1 << false << false;
    // No items means 0 pages, yet page 1 is still shown and current, with both arrows disabled.
    QTest::newRow("no items") << 0 << 6 << 7 << 1 << texts("1") << 0 << 1 << false << false;
    QTest::newRow("no items, page 3 asked") << 0 << 6 << 7 << 3 << texts("1") << 0 << 1 << false << false;
    QTest::newRow("negative total") << -4 << 6 << 7 << 1 << texts("1") << 0 << 1 << false << false;
    // A page size of 0 or below is treated as 1, so each item becomes a page.
    QTest::newRow("page size 0 counts as 1") << 5 << 0 << 7 << 1 << texts("1 2 3 4 5") << 5 << 1 << false << true;
    QTest::newRow("negative page size counts as 1") << 3 << -6 << 7 << 3 << texts("1 2 3") << 3 << 3 << true << false;
    // A limit of 0 or below still shows the first and last pages around one ellipsis.
    QTest::newRow("no buttons allowed, first") << 100 << 6 << 0 << 1 << texts("1 ... 17") << 17 << 1 << false << true;
    QTest::newRow("negative buttons allowed, last")
        << 100 << 6 << -3 << 17 << texts("1 ... 17") << 17 << 17 << true << false;
    // With an even limit of 6, the middle pages run from 7 to 10: two before the current page and
    // one after it.
    QTest::newRow("even button count, middle")
        << 100 << 6 << 6 << 9 << texts("1 ... 7 8 9 10 ... 17") << 17 << 9 << true << true;
    // INT_MAX, 2147483647, divided by 6 rounds up to 357913942. Rounding up by adding pageSize - 1
    // before dividing would overflow an int here.
    QTest::newRow("largest total") << INT_MAX << 6 << 7 << 1 << texts("1 2 3 4 5 6 ... 357913942") << 357913942 << 1
                                   << false << true;
}

void TestPageNavigator::layout()
{
    QFETCH(int, total);
    QFETCH(int, pageSize);
    QFETCH(int, maxButtons);
    QFETCH(int, page);
    QFETCH(QStringList, buttons);
    QFETCH(int, pageCount);
    QFETCH(int, current);
    QFETCH(bool, previousEnabled);
    QFETCH(bool, nextEnabled);

    PageNavigator navigator;
    QSignalSpy changed(&navigator, &PageNavigator::currentPageChanged);
    navigator.init(total, pageSize, page, maxButtons);

    QCOMPARE(navigator.visibleButtonTexts(), buttons);
    QCOMPARE(navigator.pageCount(), pageCount);
    QCOMPARE(navigator.currentPage(), current);
    QCOMPARE(navigator.previousPageButton()->isEnabled(), previousEnabled);
    QCOMPARE(navigator.nextPageButton()->isEnabled(), nextEnabled);
    // Enabled arrows show a pointing hand; disabled ones show a forbidden cursor.
    QCOMPARE(navigator.previousPageButton()->cursor().shape(),
        previousEnabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    QCOMPARE(navigator.nextPageButton()->cursor().shape(), nextEnabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    QCOMPARE(navigator.pageField()->text(), QString::number(current));
    // The total label shows the item total, with a negative total shown as 0.
    QCOMPARE(navigator.totalLabel()->text(), QStringLiteral("共%1条").arg(qMax(total, 0)));
    // Exactly one button, the current page's, carries the mark.
    QCOMPARE(markedButtons(navigator), QStringList {QString::number(current)});
    // init emits once with the clamped page, even when the requested page was out of range.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toInt(), current);
}

void TestPageNavigator::reinitReplacesButtons_data()
{
    QTest::addColumn<int>("firstMaxButtons");
    QTest::addColumn<int>("secondTotal");
    QTest::addColumn<int>("secondMaxButtons");
    QTest::addColumn<QStringList>("buttons");

    // Columns: the first limit, the second total and limit, and the texts expected after the
    // second init.
    QTest::newRow("fewer pages") << 7 << 13 << 7 << texts("1 2 3");
    QTest::newRow("more buttons") << 3 << 100 << 9 << texts("1 2 3 4 5 6 7 8 ... 17");
    QTest::newRow("fewer buttons") << 9 << 100 << 5 << texts("1 2 3 4 ... 17");
    QTest::newRow("no items") << 7 << 0 << 7 << texts("1");
}

void TestPageNavigator::reinitReplacesButtons()
{
    QFETCH(int, firstMaxButtons);
    QFETCH(int, secondTotal);
    QFETCH(int, secondMaxButtons);
    QFETCH(QStringList, buttons);

    PageNavigator navigator;
    // The first layout, at page 9 of 17, leaves buttons that the second init must remove or hide.
    navigator.init(100, 6, 9, firstMaxButtons);
    navigator.init(secondTotal, 6, 1, secondMaxButtons);
    QCOMPARE(navigator.visibleButtonTexts(), buttons);
    QCOMPARE(markedButtons(navigator), QStringList {QStringLiteral("1")});
    // Every page button left over from the first layout is gone or hidden.
    int shownPageButtons = 0;
    const QList<QPushButton*> all = navigator.findChildren<QPushButton*>();
    for (const QPushButton* button : all) {
        // Only shown buttons with text are counted, ellipses included, so the count must equal the
        // number of expected texts.
        if (!button->isHidden() && !button->text().isEmpty())
            ++shownPageButtons;
    }
    QCOMPARE(shownPageButtons, buttons.size());
}

void TestPageNavigator::clicks_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("emitted");

    // Columns: the starting page, the button clicked, the page expected after it and whether
    // currentPageChanged fires.
    QTest::newRow("previous") << 9 << "previous" << 8 << true;
    QTest::newRow("next") << 9 << "next" << 10 << true;
    // A disabled arrow ignores the click: the page stays and nothing is emitted.
    QTest::newRow("previous on the first page") << 1 << "previous" << 1 << false;
    QTest::newRow("next on the last page") << 17 << "next" << 17 << false;
    // An ellipsis jumps five pages: from 9, the left one goes to 4 and the right one to 14.
    QTest::newRow("left ellipsis") << 9 << "left ellipsis" << 4 << true;
    QTest::newRow("right ellipsis") << 9 << "right ellipsis" << 14 << true;
    // Jumps past either end are clamped: 5 − 5 = 0 becomes 1, and 13 + 5 = 18 becomes 17.
    QTest::newRow("left ellipsis clamped") << 5 << "left ellipsis" << 1 << true;
    QTest::newRow("right ellipsis clamped") << 13 << "right ellipsis" << 17 << true;
    QTest::newRow("first page") << 9 << "1" << 1 << true;
    QTest::newRow("last page") << 1 << "17" << 17 << true;
    QTest::newRow("middle page") << 9 << "11" << 11 << true;
    QTest::newRow("middle page near the start") << 1 << "6" << 6 << true;
    // Clicking the current page still emits once, with the same page.
    QTest::newRow("current page again") << 9 << "9" << 9 << true;
}

void TestPageNavigator::clicks()
{
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(int, expected);
    QFETCH(bool, emitted);

    PageNavigator navigator;
    navigator.init(100, 6, page, 7);
    // The navigator is shown and exposed before clicking, so the buttons receive real mouse
    // events.
    navigator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&navigator, WindowWaitMs));
    // The spy starts after init, so only the click's signal is counted.
    QSignalSpy changed(&navigator, &PageNavigator::currentPageChanged);

    QPushButton* target = buttonNamed(navigator, button);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);

    QCOMPARE(navigator.currentPage(), expected);
    QCOMPARE(changed.count(), emitted ? 1 : 0);
    if (emitted)
        QCOMPARE(changed.first().first().toInt(), expected);
    QCOMPARE(markedButtons(navigator), QStringList {QString::number(expected)});
}

void TestPageNavigator::typedPage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");

    // Columns: the text typed into the cleared field, the key that confirms it and the page
    // expected.
    QTest::newRow("page") << "9" << int(Qt::Key_Return) << 9;
    QTest::newRow("enter on the keypad") << "12" << int(Qt::Key_Enter) << 12;
    // Typed pages clamp the same way as init: 0 becomes 1 and 50 becomes 17.
    QTest::newRow("zero") << "0" << int(Qt::Key_Return) << 1;
    QTest::newRow("past the end") << "50" << int(Qt::Key_Return) << 17;
    // The field's validator stops at 10000, and the entry still ends clamped to page 17.
    QTest::newRow("past the field's range") << "20000" << int(Qt::Key_Return) << 17;
    // An empty or non-numeric entry keeps page 3, but still emits once and puts 3 back in the
    // field.
    QTest::newRow("nothing typed") << "" << int(Qt::Key_Return) << 3;
    QTest::newRow("not a number") << "ab" << int(Qt::Key_Return) << 3;
}

void TestPageNavigator::typedPage()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, expected);

    PageNavigator navigator;
    navigator.init(100, 6, 3, 7);
    QSignalSpy changed(&navigator, &PageNavigator::currentPageChanged);

    QLineEdit* field = navigator.pageField();
    // After init the field holds the current page, so it is cleared before typing.
    field->clear();
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key(key));

    QCOMPARE(navigator.currentPage(), expected);
    QCOMPARE(field->text(), QString::number(expected));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toInt(), expected);
}

void TestPageNavigator::fieldAndButtons()
{
    PageNavigator navigator;
    navigator.init(100, 6, 1, 7);

    const QLineEdit* field = navigator.pageField();
    QCOMPARE(field->size(), QSize(50, 30));
    QCOMPARE(field->alignment(), Qt::AlignCenter);
    // The page field accepts only whole numbers from 1 to 10000.
    const auto* validator = qobject_cast<const QIntValidator*>(field->validator());
    QVERIFY(validator);
    QCOMPARE(validator->bottom(), 1);
    QCOMPARE(validator->top(), 10000);

    const QList<QPushButton*> shown = navigator.visibleButtons();
    // Every button that visibleButtons returns is 30×30 with a pointing-hand cursor.
    for (const QPushButton* button : shown) {
        QCOMPARE(button->size(), QSize(30, 30));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    }
    QVERIFY(!navigator.previousPageButton()->icon().isNull());
    QVERIFY(!navigator.nextPageButton()->icon().isNull());

    QStringList labels;
    const QList<QLabel*> all = navigator.findChildren<QLabel*>();
    for (const QLabel* label : all)
        labels.append(label->text());
    // The fixed labels around the field must be present, with their text compared exactly.
    QVERIFY(labels.contains(QStringLiteral("前往")));
    QVERIFY(labels.contains(QStringLiteral("页")));
}

QTEST_MAIN(TestPageNavigator)
#include "tst_pagenavigator.moc"
