/*
 * Binds a combo box to a member. Every selection made in code runs under a signal blocker, so only
 * the user's choices reach ComboBox_currentTextChanged, which writes the item's data or an
 * editable box's text.
 */
#include "util/ZComboBox.h"

#include "orm/DataCore.h"

#include <QListView>
#include <QSignalBlocker>

ZComboBox::ZComboBox(QWidget* parent, bool withEmptyItem, int defaultIndex)
    : QComboBox(parent)
    , withEmptyItem(withEmptyItem)
    , defaultIndex(defaultIndex)
{
    setView(new QListView(this));
    connect(this, &QComboBox::currentTextChanged, this, &ZComboBox::ComboBox_currentTextChanged);
}

void ZComboBox::setItems(const QStringList& texts, const QList<QVariant>& datas)
{
    // Filling the list is no choice of the user: the member stays as it is.
    const QSignalBlocker blocker(this);
    // Items are appended to any already present. With texts {a, b} and an empty item asked for,
    // the list becomes "", a, b, so defaultIndex counts the empty item.
    const bool ownData = datas.size() == texts.size();
    for (int i = 0; i < texts.size(); ++i)
        addItem(texts.at(i), ownData ? datas.at(i) : QVariant(texts.at(i)));
    if (withEmptyItem && !emptyItemAdded) {
        insertItem(0, QString(), QVariant());
        emptyItemAdded = true;
    }
    setCurrentIndex(defaultIndex);
}

bool ZComboBox::selectData(const QVariant& data)
{
    const int index = findData(data);
    if (index < 0)
        return false;
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
    return true;
}

void ZComboBox::selectDefault()
{
    const QSignalBlocker blocker(this);
    setCurrentIndex(defaultIndex);
}

void ZComboBox::load()
{
    QVariant value;
    if (!readValue(value)) {
        selectDefault();
        return;
    }
    if (selectData(value))
        return;
    // A value that matches no item is shown as typed text only in an editable box; otherwise the
    // default item stands.
    if (isEditable()) {
        const QSignalBlocker blocker(this);
        setEditText(value.toString());
        return;
    }
    selectDefault();
}

void ZComboBox::ComboBox_currentTextChanged(const QString& text)
{
    if (!isBound())
        return;
    if (isEditable()) {
        boundData()->setValueText(fieldName(), text);
        return;
    }
    // An emptied list selects nothing: that is no value to store.
    if (currentIndex() < 0)
        return;
    // currentValue is virtual, so a subclass can write something other than the item's data.
    boundData()->setValue(fieldName(), currentValue());
}
