/*
 * Works the disc out row by row as horizontal spans: halfWidth gives a row's exact integer half
 * width, and rowSpan clips it to the picture's columns. moveTo, image and the painting member all
 * derive their pixels from these same spans and from the stored screen, centre and radius. That is
 * why the rectangle a move reports covers every pixel that image() or paint() would now draw
 * differently. Only moveTo and reset write that state.
 */
#include "form/floating/SpotlightMask.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
struct Span
{
    int from = 0; // first column
    int to = -1; // last column; to < from means an empty span
    bool isEmpty() const { return to < from; }
};

Span rowSpan(long long centreX, long long centreY, int radius, bool present, int y, int width)
{
    Span span;
    if (!present)
        return span;
    // Radius 3 centred at (10, 10): rows 8 to 12 have half 2, giving columns 8 to 12, and row 7
    // has none. With a centre at x 1, the span -1 to 3 is clipped to 0 to 3.
    const int half = SpotlightMask::halfWidth(radius, y - centreY);
    if (half < 0)
        return span;
    const long long from = std::max<long long>(0, centreX - half);
    const long long to = std::min<long long>(width - 1, centreX + half);
    if (from > to)
        return span;
    span.from = static_cast<int>(from);
    span.to = static_cast<int>(to);
    return span;
}
} // namespace

int SpotlightMask::halfWidth(long long radius, long long dy)
{
    // A non-positive radius, or a row at or beyond the radius, has no columns.
    if (radius <= 0 || dy <= -radius || dy >= radius)
        return -1;
    // The largest w with w * w + dy * dy < radius * radius; never negative here
    // because |dy| < radius.
    const long long rest = radius * radius - dy * dy - 1;
    long long w = static_cast<long long>(std::sqrt(static_cast<double>(rest)));
    // The double square root can be off by one for large values, so these loops settle w exactly.
    // For example, radius 5 and dy 0 give rest 24 and w 4.
    while (w > 0 && w * w > rest)
        --w;
    while ((w + 1) * (w + 1) <= rest)
        ++w;
    return static_cast<int>(std::min<long long>(w, 0x7fffffff));
}

void SpotlightMask::reset()
{
    screenRect = QRect();
    hasDisc = false;
    discRadius = 0;
}

QRect SpotlightMask::moveTo(const QRect& screen, const QPoint& pos, int radius)
{
    if (screen.isEmpty()) {
        reset();
        return QRect();
    }
    // A null rect means there is no picture yet, and a new geometry makes the old disc's pixels
    // meaningless for the new screen.
    const bool rebuild = screenRect.isNull() || screen != screenRect;
    if (rebuild) {
        screenRect = screen;
        hasDisc = false;
    }

    const int width = screen.width();
    const int height = screen.height();
    const long long oldX = centreX;
    const long long oldY = centreY;
    const int oldRadius = discRadius;
    const bool oldPresent = hasDisc && oldRadius > 0;

    const long long newX = static_cast<long long>(pos.x()) - screen.x();
    const long long newY = static_cast<long long>(pos.y()) - screen.y();
    const bool newPresent = radius > 0;

    // The new disc is stored before any return, so image() and paint() show it even when the whole
    // picture is reported.
    centreX = newX;
    centreY = newY;
    discRadius = radius;
    hasDisc = newPresent;
    if (rebuild)
        return QRect(0, 0, width, height);

    // Rows touched by either disc.
    long long firstRow = height;
    long long lastRow = -1;
    if (oldPresent) {
        firstRow = std::min(firstRow, oldY - oldRadius + 1);
        lastRow = std::max(lastRow, oldY + oldRadius - 1);
    }
    if (newPresent) {
        firstRow = std::min(firstRow, newY - radius + 1);
        lastRow = std::max(lastRow, newY + radius - 1);
    }
    firstRow = std::max<long long>(firstRow, 0);
    lastRow = std::min<long long>(lastRow, height - 1);

    int dirtyLeft = width, dirtyRight = -1, dirtyTop = height, dirtyBottom = -1;
    for (long long row = firstRow; row <= lastRow; ++row) {
        const int y = static_cast<int>(row);
        const Span before = rowSpan(oldX, oldY, oldRadius, oldPresent, y, width);
        const Span after = rowSpan(newX, newY, radius, newPresent, y, width);
        if (before.isEmpty() && after.isEmpty())
            continue;
        bool changed = false;
        auto touch = [&](int from, int to) {
            if (from > to)
                return;
            dirtyLeft = std::min(dirtyLeft, from);
            dirtyRight = std::max(dirtyRight, to);
            changed = true;
        };
        // Pixels of the old disc outside the new one go dark again, pixels of
        // the new disc outside the old one become clear.
        if (after.isEmpty()) {
            touch(before.from, before.to);
        } else if (before.isEmpty()) {
            touch(after.from, after.to);
        } else {
            // When the spans overlap, these calls mark the left and right leftovers of each. When
            // they are disjoint, for example before 0..2 and after 5..7, the first and last calls
            // take both spans whole.
            touch(before.from, std::min(before.to, after.from - 1));
            touch(std::max(before.from, after.to + 1), before.to);
            touch(after.from, std::min(after.to, before.from - 1));
            touch(std::max(after.from, before.to + 1), after.to);
        }
        if (changed) {
            dirtyTop = std::min(dirtyTop, y);
            dirtyBottom = std::max(dirtyBottom, y);
        }
    }

    if (dirtyRight < dirtyLeft || dirtyBottom < dirtyTop)
        return QRect();
    // Moving a radius-3 disc from (10, 10) to (11, 10) changes only column 8 and column 13 on rows
    // 8 to 12, giving the rectangle from (8, 8) to (13, 12). The columns between the two are
    // inside the box but unchanged.
    return QRect(QPoint(dirtyLeft, dirtyTop), QPoint(dirtyRight, dirtyBottom));
}

QImage SpotlightMask::image() const
{
    if (isNull())
        return QImage();
    // ARGB32 is not premultiplied, so Dark and Clear are written as raw QRgb words. A failed
    // allocation returns the null image.
    QImage picture(screenRect.size(), QImage::Format_ARGB32);
    if (picture.isNull())
        return picture;
    picture.fill(Dark);
    const int width = picture.width();
    const long long first = std::max<long long>(0, centreY - discRadius + 1);
    const long long last = std::min<long long>(picture.height() - 1, centreY + discRadius - 1);
    for (long long row = first; row <= last; ++row) {
        const int y = static_cast<int>(row);
        const Span span = rowSpan(centreX, centreY, discRadius, hasDisc, y, width);
        if (span.isEmpty())
            continue;
        QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        std::fill(line + span.from, line + span.to + 1, Clear);
    }
    return picture;
}

void SpotlightMask::paint(QPainter& painter, const QRect& rect) const
{
    if (isNull())
        return;
    const QRect part = rect & QRect(QPoint(0, 0), screenRect.size());
    if (part.isEmpty())
        return;
    painter.save();
    // Written, not blended: the surface ends up as if the picture had been
    // drawn over a transparent one.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(part, QColor::fromRgba(Dark));
    // Only disc rows inside the part are revisited. Each span is clipped to the part's columns and
    // written fully transparent.
    const long long first = std::max<long long>(part.top(), centreY - discRadius + 1);
    const long long last = std::min<long long>(part.bottom(), centreY + discRadius - 1);
    for (long long row = first; row <= last; ++row) {
        const int y = static_cast<int>(row);
        const Span span = rowSpan(centreX, centreY, discRadius, hasDisc, y, screenRect.width());
        const int from = std::max(span.from, part.left());
        const int to = std::min(span.to, part.right());
        if (span.isEmpty() || from > to)
            continue;
        painter.fillRect(QRect(from, y, to - from + 1, 1), Qt::transparent);
    }
    painter.restore();
}

void SpotlightMask::paint(QPainter& painter, const QImage& picture, const QRect& rect)
{
    // Clipped to the picture so drawImage never reads past it; an empty intersection draws
    // nothing.
    const QRect part = rect & picture.rect();
    if (!part.isEmpty())
        painter.drawImage(part.topLeft(), picture, part);
}
