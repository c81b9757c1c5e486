#pragma once

#include "util/IZWidget.h"

#include <QComboBox>

// A combo box bound to a member: shows the item whose data equals the value;
// choosing an item writes its data (an editable box writes its text).
class ZComboBox : public QComboBox, public IZWidget
{
    Q_OBJECT
public:
    explicit ZComboBox(QWidget* parent = nullptr, bool withEmptyItem = false, int defaultIndex = 0);

    // One item per text, whose data is the matching entry of `datas`, or the
    // text itself when the lists differ in length; then the empty item (once,
    // when asked for) and the default item. Filling writes nothing.
    void setItems(const QStringList& texts, const QList<QVariant>& datas = {});
    // Selects the first item whose data equals `data` without notifying;
    // false when there is none.
    bool selectData(const QVariant& data);
    // The item shown while there is nothing (or nothing known) to show.
    void selectDefault();

    void load() override;

    bool withEmptyItem;
    int defaultIndex;
    bool emptyItemAdded = false;

protected:
    // What choosing the current item writes into the member.
    virtual QVariant currentValue() const { return currentData(); }

private slots:
    void ComboBox_currentTextChanged(const QString& text);
};
