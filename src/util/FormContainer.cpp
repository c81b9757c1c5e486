/*
 * Builds form rows of one kind each and registers them through addItem, which binds the row's
 * editor to field names and to the container's shared data list. Each row's destroyed signal
 * removes the row and its editor from the container's lists. The destructor cuts those connections
 * first, so rows destroyed later do not call back into a container that is already being torn
 * down. bindContext swaps the data list for a device's settings and loads every editor.
 */
#include "util/FormContainer.h"

#include "config/LasserControlSetting.h"
#include "logic/businessLogic/DeviceContext.h"
#include "util/FormItem.h"
#include "util/ImageSwitch.h"
#include "util/ZCheckBox.h"
#include "util/ZColorComboBox.h"
#include "util/ZComboBox.h"

#include <QLabel>

FormContainer::FormContainer(QWidget* parent)
    : QWidget(parent)
{
}

FormContainer::~FormContainer()
{
    // The rows are destroyed after this part of the object: they must no
    // longer report to it.
    for (FormItem* item : qAsConst(formItems))
        disconnect(item, nullptr, this, nullptr);
}

FormItem* FormContainer::addCheckItem(const QString& text, Qt::CheckState checkState, const QStringList& fieldNames)
{
    auto* item = new FormItem(this);
    item->addFrontCheckBox(text, checkState);
    return addItem(item, fieldNames);
}

FormItem* FormContainer::addColorItem(const QString& label, const QStringList& fieldNames)
{
    auto* item = new FormItem(this);
    item->addLabel(label);
    item->addColorComboBox();
    return addItem(item, fieldNames);
}

FormItem* FormContainer::addComboItem(
    const QString& label, const QStringList& texts, const QList<QVariant>& datas, const QStringList& fieldNames)
{
    auto* item = new FormItem(this);
    item->addLabel(label);
    item->addComboBox()->setItems(texts, datas);
    return addItem(item, fieldNames);
}

FormItem* FormContainer::addSwitchItem(const QString& label, const QStringList& fieldNames)
{
    auto* item = new FormItem(this);
    item->addLabel(label);
    item->addSwitch();
    return addItem(item, fieldNames);
}

FormItem* FormContainer::addItem(FormItem* item, const QStringList& fieldNames)
{
    if (!item)
        return nullptr;
    // Adding the same row twice keeps one entry, but each call connects another destroyed handler;
    // forget removes every entry, so the extra calls find nothing.
    if (!formItems.contains(item))
        formItems.append(item);
    IZWidget* editor = item->editor();
    if (editor) {
        editor->fieldNames = fieldNames;
        // With replace set, the editor's list becomes exactly the container's list, dropping any
        // objects it held before.
        editor->setDataList(dataList, true);
        if (!widgets.contains(editor))
            widgets.append(editor);
    }
    // The editor is captured at binding time, so forget removes the same editor that was
    // registered.
    connect(item, &QObject::destroyed, this, [this, item, editor]() { forget(item, editor); });
    return item;
}

void FormContainer::forget(FormItem* item, IZWidget* editor)
{
    formItems.removeAll(item);
    if (editor)
        widgets.removeAll(editor);
}

LasserControlSetting* FormContainer::bindContext(DeviceContext* context)
{
    if (!context || !context->setting)
        return nullptr;
    // clear is set, so the settings replace every earlier data object, and IZContainer::addData
    // hands the new list on to the editors.
    addData(context->setting, true);
    load();
    return context->setting;
}
