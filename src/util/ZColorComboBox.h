#pragma once

#include "util/ZComboBox.h"

#include <QColor>

// A combo box of Qt's global colours bound to a colour member held as text:
// shows the item of the member's colour; choosing one writes the colour's name.
class ZColorComboBox : public ZComboBox
{
    Q_OBJECT
public:
    explicit ZColorComboBox(QWidget* parent = nullptr);

    // The colour a member's text stands for: a colour name ("#ff0000", "red")
    // or a global colour written as in code ("Qt::red"); invalid otherwise.
    static QColor colorFromText(const QString& text);

    void load() override;

protected:
    // The current colour's name: a hash sign and six hexadecimal digits.
    QVariant currentValue() const override;
};
