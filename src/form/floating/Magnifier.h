#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

// The small always-on-top window that follows the cursor for the pointer
// effects: in lens mode an enlarged piece of a screenshot around the cursor,
// framed by a thin dark border; in dot mode a filled coloured circle centred on
// the cursor. It is configured by its owner and never reads settings itself.
class Magnifier : public QWidget
{
    Q_OBJECT
public:
    enum Mode { LensMode = 1, DotMode = 2 };

    // The value of pixels of the source piece that lie outside the screenshot.
    static constexpr QRgb OutsideValue = 2;
    static constexpr QRgb FrameColor = 0xff212121u; // QColor(33, 33, 33, 255)
    // Ratios outside these bounds are brought to the nearest one; a ratio that
    // is not a positive number is taken as 1.
    static constexpr double MinRatio = 0.1;
    static constexpr double MaxRatio = 100.0;
    static constexpr int MaxLensSide = 4096;

    explicit Magnifier(QWidget* parent = nullptr);

    void setMode(int mode);
    void setRatio(double ratio);
    void setLensSize(int width, int height);
    void setRadius(int radius);
    void setColor(const QString& name);
    void setScreenImage(const QImage& image, const QRect& rect);
    void fitWindow(int width, int height);
    void moveTo(const QPoint& globalPos);
    // Makes the next moveTo() handle its position even if it is the last one
    // (after the window was set up anew).
    void refresh() { stale = true; }

    int mode() const { return currentMode; }
    double ratio() const { return zoom; }
    QSize lensSize() const { return lens; }
    QSize sourceSize() const { return source; }
    int radius() const { return dotRadius; }
    QColor color() const { return dotColor; }
    bool isLensReady() const { return lensReady; }
    const QImage& lensImage() const { return lensPicture; }

    // The piece of `screen` (any 24-bit RGB image, see setScreenImage) of size
    // `size` whose top-left corner is `corner`, copied row by row; pixels
    // outside the screenshot take OutsideValue.
    static QImage sourcePiece(const QImage& screen, const QPoint& corner, const QSize& size);
    // The piece enlarged to `lensWidth` (aspect kept, smooth); the piece itself
    // at ratio 1.
    static QImage enlarge(const QImage& piece, int lensWidth, double ratio);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void updateSourceSize();

    QPoint lastPos;
    QRect screenRect;
    QSize lens {400, 300};
    QSize source {200, 150};
    int dotRadius = 100;
    QColor dotColor {Qt::red};
    QImage screenImage; // kept in Format_RGB888 so that pieces are copied by rows
    QImage lensPicture {QSize(400, 300), QImage::Format_RGB888};
    double zoom = 2.0;
    int currentMode = LensMode;
    bool lensReady = false;
    bool stale = false;
};
