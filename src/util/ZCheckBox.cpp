/*
 * Binds a check box to a member: load shows the member's value, and a change the user makes writes
 * it back.
 */
#include "util/ZCheckBox.h"

#include "orm/DataCore.h"

#include <QSignalBlocker>

ZCheckBox::ZCheckBox(QWidget* parent)
    : QCheckBox(parent)
{
    connect(this, &QCheckBox::stateChanged, this, &ZCheckBox::CheckBox_stateChanged);
}

void ZCheckBox::load()
{
    if (!isBound())
        return;
    QVariant value;
    const bool found = readValue(value);
    // The flag and the blocker keep showing the value from writing it back. A member that cannot
    // be read shows as unchecked.
    loading = true;
    {
        const QSignalBlocker blocker(this);
        setChecked(found && value.toInt() != 0);
    }
    loading = false;
}

void ZCheckBox::CheckBox_stateChanged(int state)
{
    if (loading || !isBound())
        return;
    boundData()->setValue(fieldName(), QVariant(state != Qt::Unchecked));
}
