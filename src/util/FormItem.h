#pragma once

#include <QVariant>
#include <QWidget>

class IZWidget;
class ImageSwitch;
class QFrame;
class QHBoxLayout;
class QLabel;
class QTextBrowser;
class ZCheckBox;
class ZColorComboBox;
class ZComboBox;

// One labelled row of a form. Its parts are made on first use and placed left
// to right in the order they were made; a separator line lies below the row.
class FormItem : public QWidget
{
    Q_OBJECT
public:
    explicit FormItem(QWidget* parent = nullptr);

    // The parts, made on the first call; later calls return the same part
    // (the check box and label take the new text and state).
    ZCheckBox* addFrontCheckBox(const QString& text, Qt::CheckState state);
    QLabel* addLabel(const QString& text);
    ZComboBox* addComboBox();
    ZColorComboBox* addColorComboBox();
    ImageSwitch* addSwitch();
    // A description below the others; the item grows no higher than the row
    // with the text.
    QTextBrowser* setDescription(const QString& text);

    ZCheckBox* frontCheckBox() const { return checkBox; }
    QLabel* label() const { return labelPart; }
    ZComboBox* comboBox() const { return combo; }
    ZColorComboBox* colorComboBox() const { return colorCombo; }
    ImageSwitch* switchButton() const { return imageSwitch; }
    QTextBrowser* description() const { return descriptionText; }
    QFrame* cutLine() const { return line; }
    // The part bound to data: the first of the front check box, the combo
    // box, the colour combo box and the switch that exists; null without one.
    IZWidget* editor() const;

    void setCutLineVisible(bool on);
    bool isCutLineVisible() const;
    // Sets the front check box (made when missing) without notifying unless
    // `notify`.
    void setFrontChecked(Qt::CheckState state, bool notify);

    QVariant userData;

signals:
    void frontCheckedChanged(int state);

private slots:
    void checkBoxStateChanged(int state);

private:
    QHBoxLayout* row = nullptr;
    QFrame* line = nullptr;
    ZCheckBox* checkBox = nullptr;
    QLabel* labelPart = nullptr;
    ZComboBox* combo = nullptr;
    ZColorComboBox* colorCombo = nullptr;
    ImageSwitch* imageSwitch = nullptr;
    QTextBrowser* descriptionText = nullptr;
};
