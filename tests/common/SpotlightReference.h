#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

// The spotlight picture built the plain way: the whole screen filled with
// black at alpha 150, then every pixel tested against the disc around the
// cursor. Tests compare the overlay's incremental picture with it, and the
// benchmark uses it as the full rebuild.
inline QImage spotlightReference(const QRect& screen, const QPoint& pos, int radius)
{
    QImage image(screen.size(), QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 0, 150));
    const QRgb clear = QColor(254, 254, 254, 0).rgba();
    const long long r = radius;
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const long long dy = static_cast<long long>(y) + screen.y() - pos.y();
        for (int x = 0; x < width; ++x) {
            const long long dx = static_cast<long long>(x) + screen.x() - pos.x();
            if (-r < dx && dx < r && -r < dy && dy < r && dx * dx + dy * dy < r * r)
                image.setPixel(x, y, clear);
        }
    }
    return image;
}
