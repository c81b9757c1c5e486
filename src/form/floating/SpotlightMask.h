#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPainter;

// The spotlight picture of one screen: the whole screen darkened with black at
// alpha 150, except a fully transparent disc around the cursor. A pixel (x, y)
// belongs to the disc when, with dx and dy its distance to the centre in screen
// coordinates, -r < dx < r, -r < dy < r and dx * dx + dy * dy < r * r.
//
// Only the disc and the screen are kept, not the picture: the overlay paints
// the part it repaints straight from them (a full-screen picture would cost 33
// MiB at 3840x2160). A move reports the bounding rectangle of the pixels that
// differ between the old and the new disc, which is all that needs repainting.
class SpotlightMask
{
public:
    static constexpr QRgb Dark = 0x96000000u; // QColor(0, 0, 0, 150)
    static constexpr QRgb Clear = 0x00fefefeu; // QColor(254, 254, 254, 0)

    // Forgets the screen; the next moveTo() reports the whole picture.
    void reset();
    bool isNull() const { return screenRect.isNull(); }

    // Places the disc of radius `radius` around `pos` (screen coordinates) on a
    // screen whose geometry is `screen`. A new screen geometry (or a reset)
    // starts a new picture. Returns the rectangle, in picture coordinates,
    // whose pixels changed (the whole picture after a new start).
    QRect moveTo(const QRect& screen, const QPoint& pos, int radius);

    // The whole picture, drawn on demand (a null image when there is none).
    QImage image() const;

    // Paints the part `rect` of the picture at the same place on a surface
    // that is transparent there (the overlay's exposed rectangle): the same
    // pixels as drawing image() there, without the picture.
    void paint(QPainter& painter, const QRect& rect) const;

    // Paints the part `rect` of a picture at the same place.
    static void paint(QPainter& painter, const QImage& picture, const QRect& rect);

    // The disc's columns on the row at vertical distance dy from the centre:
    // every dx with -half <= dx <= half. Returns -1 when the row holds none.
    static int halfWidth(long long radius, long long dy);

private:
    QRect screenRect;
    long long centreX = 0; // picture coordinates of the current disc's centre
    long long centreY = 0;
    int discRadius = 0; // radius of the current disc (<= 0: none)
    bool hasDisc = false;
};
