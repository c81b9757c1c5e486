#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

// A level meter of `step` bars, of which the first `value` are lit with a
// gradient (bottom to top: start, middle, end colour) and the rest drawn
// faintly. Horizontal meters light from the left, vertical ones from the
// bottom.
class BarVolume : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(int step READ step WRITE setStep)
    Q_PROPERTY(int space READ space WRITE setSpace)
    Q_PROPERTY(int padding READ padding WRITE setPadding)
    Q_PROPERTY(int radius READ radius WRITE setRadius)
    Q_PROPERTY(QColor bgColorStart READ bgColorStart WRITE setBgColorStart)
    Q_PROPERTY(QColor bgColorEnd READ bgColorEnd WRITE setBgColorEnd)
    Q_PROPERTY(QColor barBgColor READ barBgColor WRITE setBarBgColor)
    Q_PROPERTY(QColor barColorStart READ barColorStart WRITE setBarColorStart)
    Q_PROPERTY(QColor barColorMid READ barColorMid WRITE setBarColorMid)
    Q_PROPERTY(QColor barColorEnd READ barColorEnd WRITE setBarColorEnd)

public:
    // A horizontal meter without background, as forms create it.
    explicit BarVolume(QWidget* parent = nullptr);
    // Orientation and background are fixed for the meter's life.
    BarVolume(Qt::Orientation orientation, bool showBackground, QWidget* parent = nullptr);

    int value() const { return currentValue; }
    int step() const { return bars; }
    int space() const { return edgeSpace; }
    int padding() const { return barPadding; }
    int radius() const { return barRadius; }
    QColor bgColorStart() const { return backgroundStart; }
    QColor bgColorEnd() const { return backgroundEnd; }
    QColor barBgColor() const { return unlitColor; }
    QColor barColorStart() const { return litStart; }
    QColor barColorMid() const { return litMid; }
    QColor barColorEnd() const { return litEnd; }
    bool isHorizontal() const { return horizontal; }
    bool isBackgroundShown() const { return showBackground; }

    // Where bar `index` (0 = the first from the left, or from the top) is drawn.
    QRectF barRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    // Each setter ignores a value that is unchanged or out of range, and
    // repaints otherwise. A value above the number of bars, or a number of
    // bars below the value, is out of range.
    void setValue(int value);
    void setStep(int step);
    void setSpace(int space);
    void setPadding(int padding);
    void setRadius(int radius);
    void setBgColorStart(QColor bgColorStart);
    void setBgColorEnd(QColor bgColorEnd);
    void setBarBgColor(QColor barBgColor);
    void setBarColorStart(QColor barColorStart);
    void setBarColorMid(QColor barColorMid);
    void setBarColorEnd(QColor barColorEnd);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool setColor(QColor& member, const QColor& color);
    bool setMetric(int& member, int metric);
    // The extent of one bar along the meter.
    qreal barLength() const;

    int currentValue = 0;
    int bars = 10;
    int edgeSpace = 5;
    int barPadding = 3;
    int barRadius = 5;
    QColor backgroundStart {100, 100, 100};
    QColor backgroundEnd {60, 60, 60};
    QColor unlitColor {167, 167, 167};
    QColor litStart {85, 255, 0};
    QColor litMid {249, 216, 47};
    QColor litEnd {249, 107, 24};
    bool horizontal = true;
    bool showBackground = false;
};
