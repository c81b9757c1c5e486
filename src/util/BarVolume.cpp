/*
 * Draws a level meter. The setters validate and store the geometry and colours, and paintEvent
 * derives every bar's rectangle from them through barLength and barRect. It paints all bars
 * faintly first and then the lit ones over them. Nothing is cached, so each repaint follows the
 * current size.
 */
#include "util/BarVolume.h"

#include <QLinearGradient>
#include <QPainter>

BarVolume::BarVolume(QWidget* parent)
    : BarVolume(Qt::Horizontal, false, parent)
{
}

BarVolume::BarVolume(Qt::Orientation orientation, bool background, QWidget* parent)
    : QWidget(parent)
    , horizontal(orientation == Qt::Horizontal)
    , showBackground(background)
{
}

QSize BarVolume::sizeHint() const
{
    return QSize(100, 300);
}

QSize BarVolume::minimumSizeHint() const
{
    return QSize(10, 30);
}

void BarVolume::setValue(int value)
{
    // The value ranges from 0 to the number of bars inclusive; an unchanged value causes no
    // repaint.
    if (value == currentValue || value < 0 || value > bars)
        return;
    currentValue = value;
    update();
}

void BarVolume::setStep(int step)
{
    // At least one bar: the bar length is the room divided by their number.
    if (step == bars || step < 1 || step < currentValue)
        return;
    // Lowering the bars below the current value is refused, so lower the value first.
    bars = step;
    update();
}

bool BarVolume::setMetric(int& member, int metric)
{
    // Shared by the three metric setters: negatives are refused, and the returned flag says
    // whether anything changed.
    if (metric == member || metric < 0)
        return false;
    member = metric;
    update();
    return true;
}

void BarVolume::setSpace(int space)
{
    setMetric(edgeSpace, space);
}

void BarVolume::setPadding(int padding)
{
    setMetric(barPadding, padding);
}

void BarVolume::setRadius(int radius)
{
    setMetric(barRadius, radius);
}

bool BarVolume::setColor(QColor& member, const QColor& color)
{
    if (color == member || !color.isValid())
        return false;
    member = color;
    update();
    return true;
}

void BarVolume::setBgColorStart(QColor bgColorStart)
{
    setColor(backgroundStart, bgColorStart);
}

void BarVolume::setBgColorEnd(QColor bgColorEnd)
{
    setColor(backgroundEnd, bgColorEnd);
}

void BarVolume::setBarBgColor(QColor barBgColor)
{
    setColor(unlitColor, barBgColor);
}

void BarVolume::setBarColorStart(QColor barColorStart)
{
    setColor(litStart, barColorStart);
}

void BarVolume::setBarColorMid(QColor barColorMid)
{
    setColor(litMid, barColorMid);
}

void BarVolume::setBarColorEnd(QColor barColorEnd)
{
    setColor(litEnd, barColorEnd);
}

qreal BarVolume::barLength() const
{
    const int extent = horizontal ? width() : height();
    // Example: width 100, margin 5, 10 bars, padding 3: (100 - 10 - 27) / 10 = 6.3.
    return qreal(extent - 2 * edgeSpace - (bars - 1) * barPadding) / bars;
}

QRectF BarVolume::barRect(int index) const
{
    const qreal length = barLength();
    // With those numbers bar 2 starts at 5 + 2 × 9.3 = 23.6.
    const qreal start = edgeSpace + index * (length + barPadding);
    if (horizontal)
        return QRectF(QPointF(start, edgeSpace), QPointF(start + length, height() - edgeSpace));
    return QRectF(QPointF(edgeSpace, start), QPointF(width() - edgeSpace, start + length));
}

void BarVolume::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    if (showBackground) {
        // The background runs top to bottom in either orientation.
        QLinearGradient background(0, 0, 0, height());
        background.setColorAt(0, backgroundStart);
        background.setColorAt(1, backgroundEnd);
        painter.setPen(Qt::NoPen);
        painter.fillRect(rect(), background);
    }

    // A meter too small for its bars and margins shows only its background.
    if (barLength() <= 0 || (horizontal ? height() : width()) <= 2 * edgeSpace)
        return;

    painter.setPen(Qt::NoPen);
    painter.setOpacity(0.4);
    painter.setBrush(unlitColor);
    for (int i = 0; i < bars; ++i)
        painter.drawRoundedRect(barRect(i), barRadius, barRadius);

    // The gradient runs up the widget's height, so each horizontal bar shows all three colours,
    // while a vertical bar takes the colour of its own height.
    QLinearGradient lit(0, height() - edgeSpace, 0, edgeSpace);
    lit.setColorAt(0, litStart);
    lit.setColorAt(0.5, litMid);
    lit.setColorAt(1, litEnd);
    painter.setOpacity(1);
    painter.setBrush(lit);
    // Horizontal meters light from the left, vertical ones from the bottom.
    const int first = horizontal ? 0 : bars - currentValue;
    // Example: vertical, 10 bars, value 3: first is 7, lighting bars 7 to 9, the bottom three,
    // since index 0 is at the top.
    for (int i = first; i < first + currentValue; ++i)
        painter.drawRoundedRect(barRect(i), barRadius, barRadius);
}
