#pragma once

#include "util/IZWidget.h"

#include <QCheckBox>

// A check box bound to a member: checked for a non-zero value; a click writes
// true or false.
class ZCheckBox : public QCheckBox, public IZWidget
{
    Q_OBJECT
public:
    explicit ZCheckBox(QWidget* parent = nullptr);

    void load() override;

    // Set while the member is shown, so that showing it writes nothing back.
    bool loading = false;

private slots:
    void CheckBox_stateChanged(int state);
};
