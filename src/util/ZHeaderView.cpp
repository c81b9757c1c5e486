/*
 * Draws a check box over header section 0 and toggles it on a left click there, emitting
 * checkStatusChanged. setChecked changes the box quietly. Both repaint only that section.
 */
#include "util/ZHeaderView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

ZHeaderView::ZHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
    setSectionsClickable(true);
}

void ZHeaderView::setChecked(bool on)
{
    if (checked == on)
        return;
    checked = on;
    updateSection(0);
}

QRect ZHeaderView::checkBoxRect(const QRect& sectionRect) const
{
    QStyleOptionButton option;
    // A default option is enough to get the style's indicator size; the box is then centred in the
    // section.
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QRect box(QPoint(0, 0), indicator.size());
    box.moveCenter(sectionRect.center());
    return box;
}

void ZHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Save and restore keep the base painting from changing the painter the box is drawn with.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex != 0)
        return;

    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = checkBoxRect(rect);
    option.state |= QStyle::State_Enabled;
    option.state |= checked ? QStyle::State_On : QStyle::State_Off;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, this);
}

void ZHeaderView::mousePressEvent(QMouseEvent* event)
{
    // The press is handled here and not passed to the base class.
    if (event->button() == Qt::LeftButton && logicalIndexAt(event->pos()) == 0) {
        checked = !checked;
        updateSection(0);
        emit checkStatusChanged(checked);
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}
