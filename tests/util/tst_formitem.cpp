/*
 * Checks FormItem, a single settings row laid out in a grid. Its add* calls place parts left to
 * right in call order, and a repeated call returns the part already made. One part becomes the
 * row's editor by kind: a check box before a combo, and a combo before a colour combo or switch. A
 * sunken horizontal cut line is always a child, but it is drawn and enabled only on request. A
 * front check box reports through frontCheckedChanged, and a description caps the row's height.
 */
#include "common/WindowWait.h"
#include "config/LasserControlSetting.h"
#include "util/FormItem.h"
#include "util/ImageSwitch.h"
#include "util/ZCheckBox.h"
#include "util/ZColorComboBox.h"
#include "util/ZComboBox.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QtTest>

namespace {
enum Part { CheckPart, LabelPart, ComboPart, ColorPart, SwitchPart };

// Calls the matching add* on the row and returns the widget, so tests can compare identities.
QWidget* makePart(FormItem& item, int part)
{
    switch (part) {
    case CheckPart:
        return item.addFrontCheckBox(QStringLiteral("check"), Qt::Checked);
    case LabelPart:
        return item.addLabel(QStringLiteral("label"));
    case ComboPart:
        return item.addComboBox();
    case ColorPart:
        return item.addColorComboBox();
    default:
        return item.addSwitch();
    }
}

// The row's widgets from left to right.
QVector<QWidget*> rowOrder(FormItem& item)
{
    // Direct children only, so nothing nested inside a part is counted. The cut line is removed
    // because it is not one of the parts the test made.
    QList<QWidget*> parts = item.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    parts.removeAll(item.cutLine());
    // x positions mean something only after layout, so callers show the row first.
    std::sort(parts.begin(), parts.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    return parts.toVector();
}
} // namespace

class TestFormItem : public QObject
{
    Q_OBJECT

private slots:
    void appearance();
    void partsInOrderOfCreation_data();
    void partsInOrderOfCreation();
    void cutLine();
    void frontCheckedNotifies_data();
    void frontCheckedNotifies();
    void frontCheckBoxWritesMember();
    void descriptionLimitsHeight();
};

void TestFormItem::appearance()
{
    FormItem item;
    QCOMPARE(item.objectName(), QStringLiteral("FormItem"));
    // White row background from the style sheet, plus a "form" property that style sheets can
    // match on.
    QCOMPARE(item.styleSheet(), QStringLiteral("background: #FFF;"));
    QCOMPARE(item.property("form").toString(), QStringLiteral("formitem"));
    auto* grid = qobject_cast<QGridLayout*>(item.layout());
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 0);
    QCOMPARE(item.cutLine()->objectName(), QStringLiteral("cutLine"));
    QCOMPARE(item.cutLine()->frameShape(), QFrame::HLine);
    QCOMPARE(item.cutLine()->frameShadow(), QFrame::Sunken);
    QVERIFY(!item.editor());

    ZComboBox* combo = item.addComboBox();
    // Combo boxes are fixed at 200 px by equal minimum and maximum widths.
    QCOMPARE(combo->width(), 200);
    QCOMPARE(combo->minimumWidth(), 200);
    QCOMPARE(combo->maximumWidth(), 200);
    QVERIFY(!combo->duplicatesEnabled());
    QCOMPARE(combo->layoutDirection(), Qt::LeftToRight);
}

void TestFormItem::partsInOrderOfCreation_data()
{
    QTest::addColumn<QVector<int>>("parts");
    QTest::addColumn<int>("editor"); // index into parts, -1 for none

    QTest::newRow("check box only") << QVector<int> {CheckPart} << 0;
    // The label is not an editor, so the combo at index 1 is.
    QTest::newRow("label, combo") << QVector<int> {LabelPart, ComboPart} << 1;
    QTest::newRow("label, colour") << QVector<int> {LabelPart, ColorPart} << 1;
    QTest::newRow("label, switch") << QVector<int> {LabelPart, SwitchPart} << 1;
    QTest::newRow("switch before label") << QVector<int> {SwitchPart, LabelPart} << 0;
    // A front check box becomes the editor even when a combo was added first.
    QTest::newRow("check box wins over later combo") << QVector<int> {ComboPart, CheckPart} << 1;
    // Of a switch, a colour combo and a combo, the combo is chosen even though it was added last.
    QTest::newRow("combo wins over colour and switch") << QVector<int> {SwitchPart, ColorPart, ComboPart} << 2;
    QTest::newRow("label only") << QVector<int> {LabelPart} << -1;
}

void TestFormItem::partsInOrderOfCreation()
{
    QFETCH(QVector<int>, parts);
    QFETCH(int, editor);

    FormItem item;
    QVector<QWidget*> made;
    for (int part : parts)
        made.append(makePart(item, part));
    // Asking again gives the same part, in its place.
    for (int part : parts)
        QCOMPARE(makePart(item, part), made.at(parts.indexOf(part)));
    item.resize(800, 40);
    item.show();
    // Shown and exposed, so the grid has placed the parts and their x positions are real;
    // WindowWaitMs bounds the wait.
    QVERIFY(QTest::qWaitForWindowExposed(&item, WindowWaitMs));

    QCOMPARE(rowOrder(item), made);
    IZWidget* expected = editor < 0 ? nullptr : dynamic_cast<IZWidget*>(made.at(editor));
    QCOMPARE(item.editor(), expected);
}

void TestFormItem::cutLine()
{
    FormItem item;
    QVERIFY(!item.isCutLineVisible());
    // Hidden means zero line width and disabled; the frame itself stays a child of the row.
    QCOMPARE(item.cutLine()->lineWidth(), 0);
    QVERIFY(!item.cutLine()->isEnabled());

    item.setCutLineVisible(true);
    QCOMPARE(item.cutLine()->lineWidth(), 1);
    QVERIFY(item.cutLine()->isEnabled());

    item.setCutLineVisible(false);
    QCOMPARE(item.cutLine()->lineWidth(), 0);
    QVERIFY(!item.cutLine()->isEnabled());
}

void TestFormItem::frontCheckedNotifies_data()
{
    QTest::addColumn<bool>("notify");
    QTest::addColumn<int>("notices");

    QTest::newRow("quiet") << false << 0;
    QTest::newRow("notify") << true << 1;
}

void TestFormItem::frontCheckedNotifies()
{
    QFETCH(bool, notify);
    QFETCH(int, notices);

    FormItem item;
    item.addFrontCheckBox(QStringLiteral("text"), Qt::Unchecked);
    QSignalSpy changes(&item, &FormItem::frontCheckedChanged);
    // The notify flag decides whether frontCheckedChanged is emitted; the check state changes
    // either way.
    item.setFrontChecked(Qt::Checked, notify);
    QCOMPARE(item.frontCheckBox()->checkState(), Qt::Checked);
    QCOMPARE(changes.count(), notices);
    if (notices)
        QCOMPARE(changes.at(0).at(0).toInt(), int(Qt::Checked));
    // Signals must not stay blocked after a quiet set, or the click below would go unreported.
    QVERIFY(!item.frontCheckBox()->signalsBlocked());

    // A user's click always reports.
    item.frontCheckBox()->click();
    QCOMPARE(changes.count(), notices + 1);
    QCOMPARE(changes.last().at(0).toInt(), int(Qt::Unchecked));
}

void TestFormItem::frontCheckBoxWritesMember()
{
    LasserControlSetting setting;
    FormItem item;
    ZCheckBox* box = item.addFrontCheckBox(QStringLiteral("mute"), Qt::Unchecked);
    QCOMPARE(box->text(), QStringLiteral("mute"));
    box->fieldNames = QStringList {QStringLiteral("subtitle_ui_disable")};
    // Binds the check box to subtitle_ui_disable directly, without a form.
    box->addData(&setting, true);

    // A quiet set does not write the member.
    item.setFrontChecked(Qt::Checked, false);
    QCOMPARE(setting.subtitle_ui_disable, false);
    item.setFrontChecked(Qt::Checked, true);
    // The box is already checked, so there is no change and no write, even with notify.
    QCOMPARE(setting.subtitle_ui_disable, false);
    item.setFrontChecked(Qt::Unchecked, true);
    item.setFrontChecked(Qt::Checked, true);
    // Only a notified change of state writes the member.
    QCOMPARE(setting.subtitle_ui_disable, true);
}

void TestFormItem::descriptionLimitsHeight()
{
    FormItem item;
    item.addLabel(QStringLiteral("label"));
    const QString text = QStringLiteral("A short description of the row.");
    QTextBrowser* description = item.setDescription(text);
    // A second call reuses the same text browser instead of adding another.
    QCOMPARE(item.setDescription(text), description);
    QCOMPARE(description->toPlainText(), text);
    // A description caps the row's maximum height at no less than the browser's own cap, which is
    // positive.
    QVERIFY(item.maximumHeight() < QWIDGETSIZE_MAX);
    QVERIFY(item.maximumHeight() >= description->maximumHeight());
    QVERIFY(description->maximumHeight() > 0);
}

QTEST_MAIN(TestFormItem)
#include "tst_formitem.moc"
