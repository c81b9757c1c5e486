/*
 * Implements the cursor-following window. The setters bring each value into range and store it,
 * and setRatio and setLensSize both recompute the source size, which is the screenshot area the
 * lens enlarges. moveTo maps the global cursor position into the screenshot through the rectangle
 * given to setScreenImage, so that call must come first for the lens to show the screen. In lens
 * mode moveTo cuts and enlarges the piece there, then it moves, shows and raises the window, and
 * paintEvent draws the picture or the dot.
 */
#include "form/floating/Magnifier.h"

#include "log/Logger.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
void fillOutside(uchar* line, int pixels)
{
    for (int i = 0; i < pixels; ++i) {
        line[3 * i] = qRed(Magnifier::OutsideValue);
        line[3 * i + 1] = qGreen(Magnifier::OutsideValue);
        line[3 * i + 2] = qBlue(Magnifier::OutsideValue);
    }
}
} // namespace

Magnifier::Magnifier(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(400, 300);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("#Widget{background-color: rgba(0, 0, 0, 255);}"));
}

void Magnifier::setMode(int mode)
{
    currentMode = mode;
}

void Magnifier::setRatio(double ratio)
{
    // Non-finite and non-positive ratios become 1, and the rest are clamped: 0.05 gives 0.1 and
    // 250 gives 100.
    if (!std::isfinite(ratio) || ratio <= 0.0) {
        LOG_WARN() << "放大倍数无效, 按 1 倍显示:" << ratio;
        ratio = 1.0;
    } else if (ratio < MinRatio || ratio > MaxRatio) {
        LOG_WARN() << "放大倍数超出范围:" << ratio;
        ratio = std::clamp(ratio, MinRatio, MaxRatio);
    }
    zoom = ratio;
    updateSourceSize();
}

void Magnifier::setLensSize(int width, int height)
{
    // This only warns; the clamp below still applies, so a 0x5000 request becomes 1x4096.
    if (width < 1 || height < 1 || width > MaxLensSide || height > MaxLensSide) {
        LOG_WARN() << "放大镜尺寸超出范围:" << width << height;
    }
    lens = QSize(std::clamp(width, 1, MaxLensSide), std::clamp(height, 1, MaxLensSide));
    updateSourceSize();
}

void Magnifier::updateSourceSize()
{
    // Each side truncated, but at least one pixel so that a large ratio still
    // shows something.
    const double w = std::floor(lens.width() / zoom);
    // With the default 400x300 lens at ratio 3, 133.3 becomes 133 and 300 / 3 gives 100. At ratio
    // 100 a 50-pixel side gives 0.5, which is raised to 1.
    const double h = std::floor(lens.height() / zoom);
    source = QSize(int(std::max(w, 1.0)), int(std::max(h, 1.0)));
}

void Magnifier::setRadius(int radius)
{
    dotRadius = std::max(radius, 0);
}

void Magnifier::setColor(const QString& name)
{
    QColor c(name);
    if (!c.isValid()) {
        LOG_WARN() << "光标颜色无效, 使用红色:" << name;
        c = QColor(Qt::red);
    }
    dotColor = c;
}

void Magnifier::setScreenImage(const QImage& image, const QRect& rect)
{
    // The image is converted once here so that sourcePiece can copy 3 bytes per pixel straight
    // from the scanlines. `rect` is the screen's global geometry, which moveTo uses to turn cursor
    // positions into screenshot coordinates.
    screenImage = image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
    screenRect = rect;
}

void Magnifier::fitWindow(int width, int height)
{
    // Dot mode ignores the arguments and sizes the window to the dot's diameter, at least 1x1, so
    // a radius of 0 still gives a valid window.
    if (currentMode == DotMode)
        setFixedSize(std::max(2 * dotRadius, 1), std::max(2 * dotRadius, 1));
    else
        setFixedSize(std::clamp(width, 1, MaxLensSide), std::clamp(height, 1, MaxLensSide));
}

QImage Magnifier::sourcePiece(const QImage& screen, const QPoint& corner, const QSize& size)
{
    QImage piece(size, QImage::Format_RGB888);
    if (piece.isNull())
        return piece;
    const int width = size.width();
    const long long left = corner.x();
    // Columns of the piece that lie on the screenshot: [first, last).
    const int first = int(std::clamp<long long>(-left, 0, width));
    // Take a 1920-wide screenshot and a 200-wide piece. A corner x of -10 gives [10, 200): 10
    // outside pixels, then 190 copied from column 0. A corner x of 1800 gives [0, 120), followed
    // by 80 outside pixels.
    const int last = int(std::clamp<long long>(screen.width() - left, first, width));
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = piece.scanLine(y);
        const long long sy = static_cast<long long>(corner.y()) + y;
        // Rows above or below the screenshot, and pieces lying wholly beside it, are filled
        // entirely with OutsideValue.
        if (screen.isNull() || sy < 0 || sy >= screen.height() || first == last) {
            fillOutside(line, width);
            continue;
        }
        fillOutside(line, first);
        std::memcpy(line + 3 * first, screen.constScanLine(int(sy)) + 3 * (left + first), size_t(last - first) * 3);
        fillOutside(line + 3 * last, width - last);
    }
    return piece;
}

QImage Magnifier::enlarge(const QImage& piece, int lensWidth, double ratio)
{
    // At ratio 1 the source size equals the lens size, so the piece is used as is. Otherwise the
    // height follows from the aspect and need not equal the lens height exactly.
    if (ratio == 1.0)
        return piece;
    return piece.scaledToWidth(lensWidth, Qt::SmoothTransformation);
}

void Magnifier::moveTo(const QPoint& globalPos)
{
    if (globalPos == lastPos && !stale)
        return;
    stale = false;
    lastPos = globalPos;
    const QPoint local = globalPos - screenRect.topLeft();

    QPoint offset;
    if (currentMode == DotMode) {
        offset = local - QPoint(dotRadius, dotRadius);
    } else if (currentMode == LensMode) {
        lensReady = false;
        // corner centres the source piece on the cursor, and offset centres the lens window on it.
        // With a 400x300 lens at ratio 2 and the cursor at local (500, 400), the piece starts at
        // (400, 325) and the window at (300, 250).
        const QPoint corner = local - QPoint(source.width() / 2, source.height() / 2);
        offset = local - QPoint(lens.width() / 2, lens.height() / 2);
        lensPicture = enlarge(sourcePiece(screenImage, corner, source), lens.width(), zoom);
        lensReady = true;
    }

    // Modes other than lens and dot leave offset at (0, 0), which places the window at the
    // screen's top-left.
    move(screenRect.topLeft() + offset);
    update();
    if (isHidden())
        show();
    raise();
}

void Magnifier::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (currentMode == DotMode) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(dotColor, Qt::SolidPattern));
        painter.drawEllipse(QRect(0, 0, 2 * dotRadius, 2 * dotRadius));
    } else if (currentMode == LensMode && lensReady) {
        painter.drawImage(QPoint(1, 1), lensPicture);
        painter.setPen(QColor(33, 33, 33, 255));
        painter.drawRect(QRect(0, 0, lens.width() - 2, lens.height() - 2));
    }
}

void Magnifier::mouseMoveEvent(QMouseEvent*)
{
    LOG_DEBUG() << "Magnifier mouseMoveEvent ";
}
