#pragma once

#include "logic/device/VoltoDefines.h"
#include "util/FormContainer.h"
#include "util/IContextBinder.h"

#include <QMap>
#include <QString>
#include <QVector>

#include <memory>

class FormItem;
class QAction;
class QPushButton;
class QToolButton;

namespace Ui {
class MKeyTab;
}

// The settings page of a remote's M key: the common functions a double click
// cycles through, the function a long press uses, and the look of each
// pointer effect. Every edit goes straight into the remote's settings.
class MKeyTab : public FormContainer, public IContextBinder
{
    Q_OBJECT
public:
    // A pointer function that can be in the row of common functions: shown
    // there as its button, or offered by the add button as its action.
    struct FunctionEntry
    {
        int code = -1;
        bool shown = false;
        QAction* action = nullptr;
        QPushButton* button = nullptr;
    };

    explicit MKeyTab(QWidget* parent = nullptr);
    ~MKeyTab() override;

    void contextChanged() override;

    // For tests.
    QToolButton* addButton() const;
    // The buttons of the common functions, left to right.
    QList<QPushButton*> functionButtons() const;
    // The rows of the long-press choice, in the order shown.
    QVector<FormItem*> choiceRows() const { return choiceItems; }
    // The pointer-function rows in function-code order.
    QVector<FormItem*> pointerRows() const { return functionItems; }
    FunctionEntry entry(int code) const { return functionEntries.value(code); }
    // The option rows below a function row, top to bottom.
    QVector<FormItem*> optionRows(FormItem* functionRow) const { return optionItems.value(functionRow); }

public slots:
    void checkBoxChoose(int state);
    void clickFunction(bool checked);
    void clickFunction();
    void mkeyTab_invokeFunction(Volto_Action_Type messageType, Volto_Function_Flags flags, QString msg);

private:
    FormItem* addFunctionRow(const QString& name, const QVariant& code);
    // A combo box row below `functionRow`, bound to `field` (unbound when empty).
    FormItem* addOptionRow(FormItem* functionRow, const QString& label, const QStringList& texts,
        const QList<QVariant>& datas, const QString& field);
    // Empties the row of common functions and the add button's list.
    void resetFunctionRow();
    void updateLongPressChoice();

    std::unique_ptr<Ui::MKeyTab> form;
    QVector<FormItem*> choiceItems;
    QVector<FormItem*> functionItems;
    QMap<FormItem*, QVector<FormItem*>> optionItems;
    QMap<int, FunctionEntry> functionEntries;
};
