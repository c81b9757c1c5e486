/*
 * Builds one form row: a horizontal layout inside a vertical column in the first cell of a grid,
 * with a separator frame in the grid's second row. Each add method creates its part once, appends
 * it to the row and afterwards returns the same part, so the order of first calls sets the order
 * from left to right. Check box changes are relayed through frontCheckedChanged. Setting the state
 * from code goes through a signal blocker unless the caller asks for notification.
 */
#include "util/FormItem.h"

#include "util/ImageSwitch.h"
#include "util/ZCheckBox.h"
#include "util/ZColorComboBox.h"
#include "util/ZComboBox.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtMath>

FormItem::FormItem(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FormItem"));
    setStyleSheet(QStringLiteral("background: #FFF;"));
    setProperty("form", QStringLiteral("formitem"));

    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    auto* column = new QVBoxLayout;
    row = new QHBoxLayout;
    column->addLayout(row);
    grid->addLayout(column, 0, 0);

    line = new QFrame(this);
    line->setObjectName(QStringLiteral("cutLine"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 1, 0);
    // The separator stays in the layout while hidden: a zero line width hides it, and
    // isCutLineVisible reads that width back.
    setCutLineVisible(false);
}

ZCheckBox* FormItem::addFrontCheckBox(const QString& text, Qt::CheckState state)
{
    if (!checkBox) {
        checkBox = new ZCheckBox(this);
        checkBox->setObjectName(QStringLiteral("checkBox"));
        row->addWidget(checkBox);
        // Connected only when the box is made, so repeated calls do not emit frontCheckedChanged
        // more than once per change.
        connect(checkBox, SIGNAL(stateChanged(int)), this, SLOT(checkBoxStateChanged(int)));
    }
    checkBox->setText(text);
    // Setting the initial state from here does not emit frontCheckedChanged.
    const QSignalBlocker blocker(checkBox);
    checkBox->setCheckState(state);
    return checkBox;
}

QLabel* FormItem::addLabel(const QString& text)
{
    if (!labelPart) {
        labelPart = new QLabel(this);
        labelPart->setObjectName(QStringLiteral("label"));
        row->addWidget(labelPart);
    }
    labelPart->setText(text);
    return labelPart;
}

ZComboBox* FormItem::addComboBox()
{
    if (!combo) {
        combo = new ZComboBox(this);
        combo->setObjectName(QStringLiteral("comboBox"));
        combo->setFixedWidth(200);
        combo->setDuplicatesEnabled(false);
        combo->setLayoutDirection(Qt::LeftToRight);
        row->addWidget(combo);
    }
    return combo;
}

ZColorComboBox* FormItem::addColorComboBox()
{
    if (!colorCombo) {
        colorCombo = new ZColorComboBox(this);
        colorCombo->setObjectName(QStringLiteral("colorComboBox"));
        row->addWidget(colorCombo);
    }
    return colorCombo;
}

ImageSwitch* FormItem::addSwitch()
{
    if (!imageSwitch) {
        imageSwitch = new ImageSwitch(this);
        imageSwitch->setObjectName(QStringLiteral("imageSwitch"));
        row->addWidget(imageSwitch);
    }
    return imageSwitch;
}

QTextBrowser* FormItem::setDescription(const QString& text)
{
    if (!descriptionText) {
        descriptionText = new QTextBrowser(this);
        descriptionText->setObjectName(QStringLiteral("description"));
        descriptionText->setFrameShape(QFrame::NoFrame);
        descriptionText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        row->addWidget(descriptionText);
    }
    descriptionText->setPlainText(text);
    // Laid out at the browser's width, or the width it asks for before it is shown.
    QTextDocument* document = descriptionText->document();
    document->setTextWidth(qMax(descriptionText->viewport()->width(), descriptionText->sizeHint().width()));
    // Document height rounded up, plus the frame on both sides; for example, a 37.2-pixel document
    // in a 1-pixel frame gives 38 + 2 = 40.
    const int textHeight = qCeil(document->size().height()) + 2 * descriptionText->frameWidth();
    descriptionText->setMaximumHeight(textHeight);
    // The item's cap is the taller of the text and the rest of the row, plus the separator and the
    // grid's top and bottom margins.
    setMaximumHeight(qMax(textHeight, row->sizeHint().height()) + line->sizeHint().height()
        + layout()->contentsMargins().top() + layout()->contentsMargins().bottom());
    return descriptionText;
}

IZWidget* FormItem::editor() const
{
    // Checked in a fixed order, so a row with both a check box and a combo box binds the check
    // box.
    if (checkBox)
        return checkBox;
    if (combo)
        return combo;
    if (colorCombo)
        return colorCombo;
    if (imageSwitch)
        return imageSwitch;
    return nullptr;
}

void FormItem::setCutLineVisible(bool on)
{
    line->setLineWidth(on ? 1 : 0);
    line->setEnabled(on);
}

bool FormItem::isCutLineVisible() const
{
    return line->lineWidth() > 0;
}

void FormItem::setFrontChecked(Qt::CheckState state, bool notify)
{
    // A row without a check box gets an empty, unchecked one first, so the state always has a box
    // to go to.
    if (!checkBox)
        addFrontCheckBox(QString(), Qt::Unchecked);
    // The blocker mutes the box for this call. With notify, its signals are turned back on at
    // once, and on return the blocker restores the earlier blocking state either way.
    const QSignalBlocker blocker(checkBox);
    if (notify)
        checkBox->blockSignals(false);
    checkBox->setCheckState(state);
}

void FormItem::checkBoxStateChanged(int state)
{
    // Relays the box's new Qt::CheckState value (0, 1 or 2) to listeners of the row.
    emit frontCheckedChanged(state);
}
