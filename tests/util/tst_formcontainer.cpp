/*
 * Checks how FormContainer builds settings rows and ties their editors to setting objects. The
 * add*Item calls create a FormItem under the form, record its editor in the form's widgets list
 * and give that editor its field names. addData hands a setting object to the editors, including
 * those in FormGroups listed in containers, and load copies the field values into them.
 * bindContext swaps in a DeviceContext's setting when there is one, and user edits then write
 * straight back into it. Deleting a row removes it and its editor from the lists that held them.
 */
#include "config/LasserControlSetting.h"
#include "logic/businessLogic/DeviceContext.h"
#include "util/FormContainer.h"
#include "util/FormGroup.h"
#include "util/FormItem.h"
#include "util/ImageSwitch.h"
#include "util/ZCheckBox.h"
#include "util/ZColorComboBox.h"
#include "util/ZComboBox.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Selects which add*Item call addOne makes; it also serves as the kind column of
// addItemBindsEditor.
enum Kind { CheckKind, ComboKind, ColorKind, SwitchKind };

FormItem* addOne(FormContainer& form, int kind, const QString& field)
{
    // One field per row; the editor receives these names as its fieldNames.
    const QStringList names {field};
    switch (kind) {
    case CheckKind:
        return form.addCheckItem(QStringLiteral("text"), Qt::Unchecked, names);
    case ComboKind:
        return form.addComboItem(QStringLiteral("label"), {QStringLiteral("中文"), QStringLiteral("英文")},
            {QStringLiteral("zh"), QStringLiteral("en")}, names);
    case ColorKind:
        return form.addColorItem(QStringLiteral("label"), names);
    default:
        return form.addSwitchItem(QStringLiteral("label"), names);
    }
}

// A settings page: a form with a check item and a group holding a combo item
// and a switch.
struct Page
{
    // The group is parented to form in the initializer list, so form must stay declared before
    // group to be constructed first.
    Page()
        : group(new FormGroup(&form))
    {
        micItem = form.addCheckItem(QStringLiteral("mic"), Qt::Unchecked, {QStringLiteral("record_enableMicTray")});
        // Listed in containers, so addData, load and bindContext on form also reach the group's
        // rows.
        form.containers.append(group);
        languageItem = group->addComboItem(QStringLiteral("language"), {QStringLiteral("中文"), QStringLiteral("英文")},
            {QStringLiteral("zh"), QStringLiteral("en")}, {QStringLiteral("subtitle_transLanuage")});
        hideItem = group->addSwitchItem(QStringLiteral("hide"), {QStringLiteral("subtitle_ui_disable")});
    }
    // Owns every row through Qt parenting; the pointers below do not own what they point at.
    FormContainer form;
    FormGroup* group;
    FormItem* micItem;
    FormItem* languageItem;
    FormItem* hideItem;
};
} // namespace

class TestFormContainer : public QObject
{
    Q_OBJECT

private slots:
    void addItemBindsEditor_data();
    void addItemBindsEditor();
    void itemWithoutEditor();
    void dataReachesNestedEditors();
    void bindContext_data();
    void bindContext();
    void userChangesWriteSettings();
    void destroyedItemIsForgotten();
    void group();
};

void TestFormContainer::addItemBindsEditor_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("editorClass");

    QTest::newRow("check") << int(CheckKind) << "record_enableMicTray"
                           << "ZCheckBox";
    QTest::newRow("combo") << int(ComboKind) << "subtitle_transLanuage"
                           << "ZComboBox";
    QTest::newRow("colour") << int(ColorKind) << "mKey_cursorColor"
                            << "ZColorComboBox";
    QTest::newRow("switch") << int(SwitchKind) << "subtitle_ui_disable"
                            << "ImageSwitch";
}

void TestFormContainer::addItemBindsEditor()
{
    QFETCH(int, kind);
    QFETCH(QString, field);
    QFETCH(QString, editorClass);

    LasserControlSetting setting;
    FormContainer form;
    // Data given before the row exists reaches it too.
    form.addData(&setting, true);
    // The row is created after addData, yet its editor must still receive the setting.
    FormItem* item = addOne(form, kind, field);
    QVERIFY(item);
    QCOMPARE(item->parentWidget(), &form);
    QCOMPARE(form.items(), QVector<FormItem*> {item});
    IZWidget* editor = item->editor();
    QVERIFY(editor);
    // The editor's class follows the add call: check box, combo, colour combo or switch.
    QCOMPARE(dynamic_cast<QObject*>(editor)->metaObject()->className(), qPrintable(editorClass));
    QCOMPARE(form.widgets, QVector<IZWidget*> {editor});
    QCOMPARE(editor->fieldNames, QStringList {field});
    QCOMPARE(editor->dataList, QVector<DataCore*> {&setting});
    if (kind != CheckKind)
        QCOMPARE(item->label()->text(), QStringLiteral("label"));

    // Adding the same row again keeps one of each.
    QCOMPARE(form.addItem(item, {field}), item);
    // Adding a row that is already present returns it and creates no second entry in either list.
    QCOMPARE(form.items().size(), 1);
    QCOMPARE(form.widgets.size(), 1);
}

void TestFormContainer::itemWithoutEditor()
{
    FormContainer form;
    auto* item = new FormItem(&form);
    item->addLabel(QStringLiteral("just text"));
    // A row holding only a label is still listed, but it has no editor, so widgets stays empty.
    QCOMPARE(form.addItem(item, {QStringLiteral("deviceName")}), item);
    QCOMPARE(form.items().size(), 1);
    QVERIFY(form.widgets.isEmpty());
    // A null row is refused with a null result.
    QVERIFY(!form.addItem(nullptr, {}));
}

void TestFormContainer::dataReachesNestedEditors()
{
    LasserControlSetting setting;
    setting.record_enableMicTray = false;
    setting.subtitle_transLanuage = QStringLiteral("zh");
    setting.subtitle_ui_disable = true;
    Page page;

    page.form.addData(&setting, true);
    for (IZWidget* editor : {page.micItem->editor(), page.languageItem->editor(), page.hideItem->editor()})
        QCOMPARE(editor->dataList, QVector<DataCore*> {&setting});

    // load must turn false into unchecked, "zh" into combo index 0 (its first value) and true into
    // a checked switch.
    page.form.load();
    QCOMPARE(page.micItem->frontCheckBox()->isChecked(), false);
    QCOMPARE(page.languageItem->comboBox()->currentIndex(), 0);
    QCOMPARE(page.hideItem->switchButton()->isChecked(), true);
}

void TestFormContainer::bindContext_data()
{
    QTest::addColumn<bool>("withContext");
    QTest::addColumn<bool>("withSetting");

    QTest::newRow("settings") << true << true;
    QTest::newRow("context without settings") << true << false;
    QTest::newRow("no context") << false << false;
}

void TestFormContainer::bindContext()
{
    QFETCH(bool, withContext);
    QFETCH(bool, withSetting);

    LasserControlSetting previous;
    LasserControlSetting setting;
    setting.subtitle_transLanuage = QStringLiteral("zh");
    DeviceContext context;
    if (withSetting)
        context.setting = &setting;
    Page page;
    page.form.addData(&previous, true);
    page.form.load();
    // A default-constructed setting shows index 1 after load, so a later 0 proves the bound
    // setting was loaded.
    QCOMPARE(page.languageItem->comboBox()->currentIndex(), 1);

    // Returns the context's setting, or null when there is no context or the context has no
    // setting.
    LasserControlSetting* bound = page.form.bindContext(withContext ? &context : nullptr);
    QCOMPARE(bound, withSetting ? &setting : nullptr);
    // Without a setting, the form and its editors keep the data they had, and the combo stays at
    // 1.
    DataCore* shown = withSetting ? &setting : &previous;
    QCOMPARE(page.form.dataList, QVector<DataCore*> {shown});
    QCOMPARE(page.languageItem->editor()->dataList, QVector<DataCore*> {shown});
    QCOMPARE(page.languageItem->comboBox()->currentIndex(), withSetting ? 0 : 1);
}

void TestFormContainer::userChangesWriteSettings()
{
    LasserControlSetting setting;
    // Decoded survives bindContext, so filling the editors does not count as a user change.
    setting.state = DataCore::Decoded;
    DeviceContext context;
    context.setting = &setting;
    Page page;
    page.form.bindContext(&context);
    QCOMPARE(setting.state, int(DataCore::Decoded));

    page.micItem->frontCheckBox()->click();
    QCOMPARE(setting.record_enableMicTray, false);
    // A programmatic index change writes the field as well.
    page.languageItem->comboBox()->setCurrentIndex(0);
    QCOMPARE(setting.subtitle_transLanuage, QStringLiteral("zh"));
    // The switch is driven by a real mouse click, so its own mouse handling does the toggling.
    QTest::mouseClick(page.hideItem->switchButton(), Qt::LeftButton);
    QCOMPARE(setting.subtitle_ui_disable, true);
    // The user edits marked the setting Changed.
    QCOMPARE(setting.state, int(DataCore::Changed));
}

void TestFormContainer::destroyedItemIsForgotten()
{
    LasserControlSetting setting;
    Page page;
    // Bound to the same field as hideItem, which lives in the group, so the form's own list grows
    // to two editors.
    FormItem* extra = page.form.addSwitchItem(QStringLiteral("extra"), {QStringLiteral("subtitle_ui_disable")});
    QCOMPARE(page.form.widgets.size(), 2);
    // Deleting the row is enough: the form drops it and its editor without being told.
    delete extra;
    QCOMPARE(page.form.items(), QVector<FormItem*> {page.micItem});
    QCOMPARE(page.form.widgets, QVector<IZWidget*> {page.micItem->editor()});

    delete page.languageItem;
    // The same holds inside a group: the group's list loses the deleted combo.
    QCOMPARE(page.group->widgets, QVector<IZWidget*> {page.hideItem->editor()});
    // Handing data on and loading reach only the rows that are left.
    page.form.addData(&setting, true);
    page.form.load();
    QCOMPARE(page.hideItem->editor()->dataList, QVector<DataCore*> {&setting});
}

void TestFormContainer::group()
{
    FormGroup group;
    QCOMPARE(group.objectName(), QStringLiteral("FormGroup"));
    QCOMPARE(group.size(), QSize(393, 16));
    QVBoxLayout* column = group.verticalLayout();
    QCOMPARE(group.layout(), column);
    QCOMPARE(column->objectName(), QStringLiteral("verticalLayout"));
    QCOMPARE(column->spacing(), 2);
    QCOMPARE(column->contentsMargins(), QMargins());
    // SetMinimumSize keeps the group at least as large as its layout's minimum size.
    QCOMPARE(column->sizeConstraint(), QLayout::SetMinimumSize);
}

QTEST_MAIN(TestFormContainer)
#include "tst_formcontainer.moc"
