/*
 * Builds the M key page: a column of function rows, each a check-box row followed by its combo-box
 * option rows, and a row of common-function buttons fed by a tool button's actions. The check
 * boxes act as one exclusive long-press choice, written to mKey_function. The common functions are
 * kept as a comma-separated list of codes in mKey_functions, alongside mKey_functionIndex. Each
 * code from SpotLight to AirMouse gets one FunctionEntry whose action and button both reach
 * clickFunction, which moves the entry between the add menu and the button row and rewrites the
 * list. contextChanged rebuilds that row from the stored list and then marks the long-press
 * choice.
 */
#include "form/tab/MKeyTab.h"

#include "config/LasserControlSetting.h"
#include "log/Logger.h"
#include "logic/businessLogic/DeviceContext.h"
#include "ui_MKeyTab.h"
#include "util/FormItem.h"
#include "util/ZCheckBox.h"
#include "util/ZComboBox.h"

#include <QAction>
#include <QBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

MKeyTab::MKeyTab(QWidget* parent)
    : FormContainer(parent)
    , form(new Ui::MKeyTab)
{
    form->setupUi(this);

    FormItem* airMouse = addFunctionRow(tr("飞鼠"), LasserControlSetting::AirMouse);

    FormItem* cursor = addFunctionRow(tr("数码光"), LasserControlSetting::ElectronicCursor);
    addOptionRow(
        cursor, tr("调整大小"), {tr("小"), tr("中"), tr("大")}, {25, 50, 100}, QStringLiteral("mKey_cursorRadius"));
    FormItem* cursorColor = addColorItem(tr("选择颜色"), {QStringLiteral("mKey_cursorColor")});
    form->vltFunctionRows->addWidget(cursorColor);
    // The colour row is not made through addOptionRow, so it is filed under the cursor row by hand
    // to count among that row's options.
    optionItems[cursor].append(cursorColor);

    FormItem* spotLight = addFunctionRow(tr("聚光灯"), LasserControlSetting::SpotLight);
    addOptionRow(spotLight, tr("调整大小"), {tr("小"), tr("中"), tr("大")}, {150, 250, 400},
        QStringLiteral("mKey_spotLightRadius"));

    FormItem* magnifier = addFunctionRow(tr("放大镜"), LasserControlSetting::Magnifier);
    addOptionRow(magnifier, tr("放大区域"), {tr("小"), tr("中"), tr("大")},
        {QStringLiteral("300*200"), QStringLiteral("400*266"), QStringLiteral("600*400")},
        QStringLiteral("mKey_magnifierSize"));
    // The shown factor and the stored number differ: entry "2" stores 1.0, "3" stores 2.0 and "4"
    // stores 3.0.
    addOptionRow(magnifier, tr("放大倍数"), {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
        {1.0, 2.0, 3.0}, QStringLiteral("mKey_magnifierRatio"));

    // Voice typing and voice search show their options only: nothing of
    // them is stored.
    FormItem* typing = addFunctionRow(tr("语音打字"), QVariant());
    addOptionRow(typing, tr("识别语言"), {tr("中文")}, {QStringLiteral("zh")}, QString());
    addOptionRow(typing, tr("标点样式"), {tr("智能标点符号")}, {0}, QString());
    addOptionRow(typing, tr("打字样式"), {tr("兼容模式")}, {0}, QString());
    FormItem* search = addFunctionRow(tr("语音搜索"), QVariant());
    addOptionRow(search, tr("搜索引擎"), {QStringLiteral("baidu")}, {0}, QString());

    // updateLongPressChoice indexes this list by function code, so its order must follow the codes
    // from SpotLight to AirMouse.
    functionItems = {spotLight, magnifier, cursor, airMouse};

    for (int code = LasserControlSetting::SpotLight; code <= LasserControlSetting::AirMouse; ++code) {
        const QString name = LasserControlSetting::functionName(code);
        FunctionEntry entry;
        entry.code = code;
        entry.action = new QAction(name, this);
        entry.button = new QPushButton(name, form->fmFunctions);
        entry.button->setObjectName(QStringLiteral("btnFunction%1").arg(code));
        entry.button->hide();
        // QOverload picks the bool overload, which forwards to clickFunction(), and that one finds
        // the entry through sender().
        connect(entry.action, &QAction::triggered, this, QOverload<bool>::of(&MKeyTab::clickFunction));
        connect(entry.button, &QPushButton::clicked, this, QOverload<bool>::of(&MKeyTab::clickFunction));
        functionEntries.insert(code, entry);
    }
}

MKeyTab::~MKeyTab() = default;

FormItem* MKeyTab::addFunctionRow(const QString& name, const QVariant& code)
{
    FormItem* item = addCheckItem(name, Qt::Unchecked, {});
    item->frontCheckBox()->setProperty("mode", QStringLiteral("MKey"));
    item->setCutLineVisible(true);
    item->userData = code;
    // Every check-box change goes to checkBoxChoose, which keeps the rows mutually exclusive.
    connect(item, &FormItem::frontCheckedChanged, this, &MKeyTab::checkBoxChoose);
    form->vltFunctionRows->addWidget(item);
    choiceItems.append(item);
    return item;
}

FormItem* MKeyTab::addOptionRow(FormItem* functionRow, const QString& label, const QStringList& texts,
    const QList<QVariant>& datas, const QString& field)
{
    const QStringList fields = field.isEmpty() ? QStringList() : QStringList {field};
    FormItem* item = addComboItem(label, texts, datas, fields);
    form->vltFunctionRows->addWidget(item);
    optionItems[functionRow].append(item);
    return item;
}

QToolButton* MKeyTab::addButton() const
{
    return form->tbAddFunction;
}

QList<QPushButton*> MKeyTab::functionButtons() const
{
    QList<QPushButton*> buttons;
    for (int i = 0; i < form->hltFunctionBtns->count(); ++i) {
        if (auto* button = qobject_cast<QPushButton*>(form->hltFunctionBtns->itemAt(i)->widget()))
            buttons.append(button);
    }
    return buttons;
}

void MKeyTab::resetFunctionRow()
{
    // Every entry goes back to hidden and unlisted; contextChanged then adds back what the stored
    // list holds.
    for (FunctionEntry& entry : functionEntries) {
        entry.shown = false;
        form->tbAddFunction->removeAction(entry.action);
        form->hltFunctionBtns->removeWidget(entry.button);
        entry.button->hide();
    }
}

void MKeyTab::contextChanged()
{
    LasserControlSetting* setting = bindContext(context);
    if (!setting)
        return;

    // A page shown for another remote before starts from an empty row.
    resetFunctionRow();
    const QStringList parts = setting->mKey_functions.split(QLatin1Char(','));
    // Walking the list from its end and inserting each button at position 0 keeps the stored
    // order. For "2,0", 0 is inserted first and then 2 in front of it, leaving 2 then 0. Empty
    // parts, non-numbers, unknown codes and repeats are skipped.
    for (int i = parts.size() - 1; i >= 0; --i) {
        if (parts.at(i).isEmpty())
            continue;
        bool ok = false;
        const int code = parts.at(i).toInt(&ok, 10);
        auto entry = functionEntries.find(code);
        if (!ok || entry == functionEntries.end() || entry->shown)
            continue;
        entry->shown = true;
        form->hltFunctionBtns->insertWidget(0, entry->button);
        entry->button->show();
    }
    // Every function that is not in the row is offered by the add button instead.
    for (const FunctionEntry& entry : qAsConst(functionEntries)) {
        if (!entry.shown)
            form->tbAddFunction->addAction(entry.action);
    }
    updateLongPressChoice();
}

void MKeyTab::clickFunction(bool)
{
    clickFunction();
}

void MKeyTab::clickFunction()
{
    if (!context || !context->setting)
        return;
    LasserControlSetting* setting = context->setting;
    QString functions = setting->mKey_functions;

    // Both overloads of the slot end up here. The entry is found by which of its action or button
    // sent the signal, so a direct call with no sender ends in the error below.
    QObject* source = sender();
    auto entry = functionEntries.begin();
    for (; entry != functionEntries.end(); ++entry) {
        if (source && (source == entry->action || source == entry->button))
            break;
    }
    if (entry == functionEntries.end()) {
        LOG_ERROR() << "ERROR in MKeyTab::clickFunction - "
                    << "没有选中的action或者button";
        return;
    }

    const QString code = QString::number(entry->code);
    // An action means adding: the button joins the row and the code is appended, so "1" becomes
    // "1,3" after adding 3.
    if (source == entry->action) {
        form->tbAddFunction->removeAction(entry->action);
        form->hltFunctionBtns->insertWidget(form->hltFunctionBtns->count() - 2, entry->button);
        entry->button->show();
        entry->shown = true;
        functions = functions.isEmpty() ? code : functions + QLatin1Char(',') + code;
    } else {
        form->tbAddFunction->addAction(entry->action);
        form->hltFunctionBtns->removeWidget(entry->button);
        entry->button->hide();
        entry->shown = false;
        // Removing a code blanks it and then repairs the commas, so removing 2 from "1,2,3" gives
        // "1,,3" and then "1,3". A leading or trailing comma left by the first or last code is
        // cut.
        functions.replace(code, QString());
        functions.replace(QStringLiteral(",,"), QStringLiteral(","));
        if (functions.startsWith(QLatin1Char(',')))
            functions.remove(0, 1);
        if (functions.endsWith(QLatin1Char(',')))
            functions.chop(1);
    }

    setting->mKey_functions = functions;
    // The index points into the list. It becomes -1 when the list empties and is pulled back to
    // the last position when it falls off the end, so 2 with two codes left becomes 1.
    if (functions.isEmpty()) {
        setting->mKey_functionIndex = -1;
    } else {
        const int count = functions.split(QLatin1Char(',')).size();
        if (setting->mKey_functionIndex >= count)
            setting->mKey_functionIndex = count - 1;
    }
    updateLongPressChoice();
}

void MKeyTab::checkBoxChoose(int)
{
    // Every other row is unchecked first, even when the sender is not a FormItem.
    auto* row = qobject_cast<FormItem*>(sender());
    for (FormItem* item : qAsConst(choiceItems)) {
        if (item != row)
            item->setFrontChecked(Qt::Unchecked, false);
    }
    if (!row || !context || !context->setting)
        return;
    // The chosen function stays chosen: a long press always has one.
    row->setFrontChecked(Qt::Checked, false);
    // Rows made with an empty QVariant still get checked but change no setting.
    if (row->userData.isValid())
        context->setting->mKey_function = row->userData.toInt();
}

void MKeyTab::updateLongPressChoice()
{
    if (!context || !context->setting)
        return;
    const LasserControlSetting* setting = context->setting;
    // An explicit mKey_function wins. A negative one falls back to the common function at
    // mKey_functionIndex, or to AirMouse when the list is empty or the index is out of range.
    int code = setting->mKey_function;
    if (code < 0) {
        const QStringList parts = setting->mKey_functions.split(QLatin1Char(','));
        const int index = setting->mKey_functionIndex;
        if (setting->mKey_functions.isEmpty() || index < 0 || index >= parts.size())
            code = LasserControlSetting::AirMouse;
        else
            code = parts.at(index).toInt(nullptr, 10);
    }
    // An unknown code is only logged; value() then yields null and every row ends up unchecked.
    if (code < 0 || code >= functionItems.size()) {
        LOG_WARN() << "未知的飞鼠功能:" << code;
    }
    FormItem* chosen = functionItems.value(code);
    for (FormItem* item : qAsConst(choiceItems))
        item->setFrontChecked(item == chosen ? Qt::Checked : Qt::Unchecked, false);
}

void MKeyTab::mkeyTab_invokeFunction(Volto_Action_Type messageType, Volto_Function_Flags, QString)
{
    // For remote messages, an M key action refreshes the long-press mark and a volume action calls
    // FormContainer's load(). All other actions are ignored.
    switch (messageType) {
    case Action_MKey:
        updateLongPressChoice();
        break;
    case Action_Volume:
        load();
        break;
    default:
        break;
    }
}
