/*
 * Unit tests for SpotlightMask, the picture that dims a screen except for a clear disc at the
 * cursor. After each moveTo, the picture is compared byte for byte with spotlightReference, which
 * is built pixel by pixel. The rectangle moveTo returns must be exactly the bounding box of the
 * pixels that changed. A change of screen or a reset must rebuild the whole picture. Painting only
 * the returned rectangle over the last frame, or painting straight from the disc, must give the
 * same pixels as painting the whole picture. halfWidth, the row width of the disc that the picture
 * relies on, is also tested alone, including for radii whose squares overflow int.
 */
#include "common/SpotlightReference.h"
#include "form/floating/SpotlightMask.h"

#include <QPainter>
#include <QtTest>

// Lets QVector<QPoint> be used as a QTest data column type.
Q_DECLARE_METATYPE(QVector<QPoint>)

namespace {
// First differing pixel, for a readable failure message.
QString firstDifference(const QImage& actual, const QImage& expected)
{
    // Returns an empty string when the images match. Each scan line is read as QRgb values, which
    // assumes 32-bit pixels.
    if (actual.size() != expected.size() || actual.format() != expected.format())
        return QStringLiteral("size/format differ");
    for (int y = 0; y < actual.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const QRgb* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            if (a[x] != e[x])
                return QStringLiteral("pixel (%1, %2): %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(a[x], 8, 16, QLatin1Char('0'))
                    .arg(e[x], 8, 16, QLatin1Char('0'));
        }
    }
    return QString();
}

bool sameBytes(const QImage& a, const QImage& b)
{
    // Compares only width × 4 bytes of each line, the pixel data of a 32-bit image, and not any
    // bytes past them.
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        if (memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
            return false;
    }
    return true;
}
} // namespace

class TestSpotlightMask : public QObject
{
    Q_OBJECT

private slots:
    void halfWidth_data();
    void halfWidth();
    void matchesReference_data();
    void matchesReference();
    void dirtyRectCoversEveryChange_data();
    void dirtyRectCoversEveryChange();
    void screenChangeRebuilds();
    void paintedPartEqualsFullPaint();
    void discPaintEqualsPicturePaint_data();
    void discPaintEqualsPicturePaint();
};

void TestSpotlightMask::halfWidth_data()
{
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("expected");
    // The expected value is the largest dx with dx² + dy² < r², a strict bound. For r = 150 and dy
    // = 0, 149² = 22201 passes and 150² does not. The result is −1 when no dx passes.
    QTest::newRow("centre row") << 150 << 0 << 149;
    QTest::newRow("last row") << 150 << 149 << 17; // 17^2 + 149^2 = 22490 < 22500, 18^2 + 149^2 = 22525
    QTest::newRow("row at radius") << 150 << 150 << -1;
    QTest::newRow("row above") << 150 << -149 << 17;
    // With radius 1 only the centre pixel passes (0 < 1). Radius 0 and negative radii give no
    // pixel at all.
    QTest::newRow("radius 1") << 1 << 0 << 0;
    QTest::newRow("radius 0") << 0 << 0 << -1;
    QTest::newRow("negative radius") << -5 << 0 << -1;
    // r² far exceeds the int range, yet the expected result is r − 1, so halfWidth must not
    // overflow in int.
    QTest::newRow("huge radius") << 2147483647 << 0 << 2147483646;
}

void TestSpotlightMask::halfWidth()
{
    QFETCH(int, radius);
    QFETCH(int, dy);
    QFETCH(int, expected);
    QCOMPARE(SpotlightMask::halfWidth(radius, dy), expected);
}

void TestSpotlightMask::matchesReference_data()
{
    // A sequence of cursor positions (and radii) on one screen; after every
    // move the picture must equal the plain per-pixel picture.
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QVector<QPoint>>("positions");
    QTest::addColumn<QVector<int>>("radii");

    // The second screen has a negative y origin, so positions must be taken relative to the
    // screen, not to (0, 0).
    const QRect small(0, 0, 320, 200);
    const QRect offset(1920, -100, 300, 240); // a second screen, its origin not at (0, 0)
    // The last position repeats the one before it: a move to the same place must leave the picture
    // correct.
    QTest::newRow("middle, small steps") << small
                                         << QVector<QPoint> {{160, 100}, {170, 100}, {170, 110}, {165, 95}, {165, 95}}
                                         << QVector<int> {40, 40, 40, 40, 40};
    QTest::newRow("jump without overlap")
        << small << QVector<QPoint> {{40, 40}, {280, 160}, {40, 160}} << QVector<int> {30, 30, 30};
    // These centres lie on, just past and far past each edge, so the disc is clipped on every side
    // and sometimes lies wholly off the screen.
    QTest::newRow("near and beyond edges") << small
                                           << QVector<QPoint> {{0, 100}, {-10, 100}, {-60, 100}, {330, 100}, {319, 100},
                                                  {160, 0}, {160, -30}, {160, 199}, {160, 260}, {160, 100}}
                                           << QVector<int> {50, 50, 50, 50, 50, 50, 50, 50, 50, 50};
    QTest::newRow("corners") << small
                             << QVector<QPoint> {{0, 0}, {-20, -20}, {319, 0}, {340, -10}, {319, 199}, {330, 210},
                                    {0, 199}, {-5, 205}}
                             << QVector<int> {60, 60, 60, 60, 60, 60, 60, 60};
    // The radius changes at an unchanged position (150 to 400), then the disc jumps.
    QTest::newRow("level table ends") << QRect(0, 0, 1000, 900)
                                      << QVector<QPoint> {{500, 450}, {540, 450}, {540, 450}, {580, 470}, {100, 800}}
                                      << QVector<int> {150, 150, 400, 400, 400};
    QTest::newRow("radius shrinks and grows")
        << small << QVector<QPoint> {{100, 100}, {110, 100}, {120, 90}} << QVector<int> {80, 10, 120};
    QTest::newRow("disc larger than the screen")
        << small << QVector<QPoint> {{100, 100}, {140, 100}} << QVector<int> {1000, 1000};
    // After radius 0 and radius −30 the picture must have no clear pixel, like the reference.
    QTest::newRow("no disc for radius 0 and below")
        << small << QVector<QPoint> {{100, 100}, {140, 100}, {150, 100}} << QVector<int> {40, 0, -30};
    // Moving from a huge radius back to 20 checks that the whole screen, cleared by the huge disc,
    // is dimmed again.
    QTest::newRow("huge radius") << small << QVector<QPoint> {{100, 100}, {140, 100}, {100, 100}}
                                 << QVector<int> {2147483647, 2147483647, 20};
    QTest::newRow("screen with an offset origin")
        << offset << QVector<QPoint> {{2000, 0}, {2040, 20}, {1900, -120}, {2230, 150}}
        << QVector<int> {70, 70, 70, 70};
    QTest::newRow("one-pixel steps") << small << QVector<QPoint> {{100, 100}, {101, 100}, {101, 101}, {100, 100}}
                                     << QVector<int> {25, 25, 25, 25};
}

void TestSpotlightMask::matchesReference()
{
    QFETCH(QRect, screen);
    QFETCH(QVector<QPoint>, positions);
    QFETCH(QVector<int>, radii);

    SpotlightMask mask;
    for (int i = 0; i < positions.size(); ++i) {
        // Every step is checked, not just the last. QVERIFY2 names the step and the first
        // differing pixel, and sameBytes then confirms the match byte for byte.
        mask.moveTo(screen, positions[i], radii[i]);
        const QImage expected = spotlightReference(screen, positions[i], radii[i]);
        const QString difference = firstDifference(mask.image(), expected);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(i).arg(difference)));
        QVERIFY(sameBytes(mask.image(), expected));
    }
}

void TestSpotlightMask::dirtyRectCoversEveryChange_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("radiusFrom");
    QTest::addColumn<int>("radiusTo");
    QTest::newRow("40 pixels right") << QPoint(150, 100) << QPoint(190, 100) << 60 << 60;
    QTest::newRow("diagonal") << QPoint(150, 100) << QPoint(120, 130) << 60 << 60;
    QTest::newRow("jump") << QPoint(40, 40) << QPoint(280, 160) << 30 << 30;
    QTest::newRow("off screen to on screen") << QPoint(-100, -100) << QPoint(10, 10) << 50 << 50;
    QTest::newRow("radius change only") << QPoint(150, 100) << QPoint(150, 100) << 60 << 90;
}

void TestSpotlightMask::dirtyRectCoversEveryChange()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, radiusFrom);
    QFETCH(int, radiusTo);
    const QRect screen(0, 0, 320, 200);

    SpotlightMask mask;
    // The first call builds the picture from nothing, so the whole screen, in local coordinates,
    // is dirty.
    QCOMPARE(mask.moveTo(screen, from, radiusFrom), QRect(0, 0, 320, 200));
    // copy() keeps a separate snapshot of the first picture to compare against after the second
    // move.
    const QImage before = mask.image().copy();
    const QRect dirty = mask.moveTo(screen, to, radiusTo);
    const QImage after = mask.image();

    // The union of 1 x 1 rectangles grows to the bounding box of every changed pixel.
    QRect changed;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    // Every row must change something, otherwise comparing with an empty box would prove nothing.
    QVERIFY(!changed.isEmpty());
    // Exactly the changed pixels' bounding box: nothing missed, nothing more.
    QCOMPARE(dirty, changed);
}

void TestSpotlightMask::screenChangeRebuilds()
{
    SpotlightMask mask;
    mask.moveTo(QRect(0, 0, 200, 100), QPoint(50, 50), 30);
    const QRect second(200, 0, 160, 120);
    // A different screen rectangle rebuilds everything. The returned rectangle is local (0, 0,
    // 160, 120), even though the screen starts at x 200.
    QCOMPARE(mask.moveTo(second, QPoint(250, 60), 30), QRect(0, 0, 160, 120));
    QVERIFY(sameBytes(mask.image(), spotlightReference(second, QPoint(250, 60), 30)));

    // After reset the mask is null, and the next moveTo at the same place is again a full rebuild,
    // not an empty update.
    mask.reset();
    QVERIFY(mask.isNull());
    QCOMPARE(mask.moveTo(second, QPoint(250, 60), 30), QRect(0, 0, 160, 120));
    QVERIFY(sameBytes(mask.image(), spotlightReference(second, QPoint(250, 60), 30)));
}

void TestSpotlightMask::paintedPartEqualsFullPaint()
{
    // Repainting only the dirty rectangle over the previous frame gives the
    // same frame as painting the whole picture again.
    const QRect screen(0, 0, 320, 200);
    SpotlightMask mask;
    mask.moveTo(screen, QPoint(100, 100), 50);

    QImage frame(screen.size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    {
        QPainter painter(&frame);
        SpotlightMask::paint(painter, mask.image(), frame.rect());
    }
    // Between the two frames the disc moves by (40, 10). Only the returned rectangle is cleared
    // and repainted on the old frame.
    const QRect dirty = mask.moveTo(screen, QPoint(140, 110), 50);
    {
        QPainter painter(&frame);
        // Source mode writes transparent pixels outright. SourceOver would leave the old pixels
        // under them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(dirty, Qt::transparent); // what the window system does for an exposed area
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        SpotlightMask::paint(painter, mask.image(), dirty);
    }
    QImage full(screen.size(), QImage::Format_ARGB32_Premultiplied);
    full.fill(Qt::transparent);
    {
        QPainter painter(&full);
        SpotlightMask::paint(painter, mask.image(), full.rect());
    }
    QCOMPARE(frame, full);
    // Outside the disc the picture's alpha is 150. At the cursor (140, 110), the new centre, it is
    // 0.
    QCOMPARE(full.pixelColor(0, 0).alpha(), 150);
    QCOMPARE(full.pixelColor(140, 110).alpha(), 0);
}

void TestSpotlightMask::discPaintEqualsPicturePaint_data()
{
    // The overlay paints its exposed rectangle straight from the disc; the
    // pixels must be those of the picture drawn there.
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("radius");
    QTest::addColumn<QRect>("rect");
    const QRect screen(0, 0, 320, 200);
    QTest::newRow("whole screen") << screen << QPoint(160, 100) << 60 << screen;
    QTest::newRow("part through the disc") << screen << QPoint(160, 100) << 60 << QRect(130, 50, 41, 77);
    // With radius 30 at (160, 100), the disc spans x 130 to 190, so the 40 x 40 rectangle at the
    // origin holds only dimmed pixels.
    QTest::newRow("part beside the disc") << screen << QPoint(160, 100) << 30 << QRect(0, 0, 40, 40);
    QTest::newRow("disc over the corner") << screen << QPoint(2, 197) << 50 << screen;
    QTest::newRow("disc off the screen") << screen << QPoint(-80, 400) << 50 << screen;
    QTest::newRow("radius 0") << screen << QPoint(160, 100) << 0 << screen;
    // The rectangle reaches past the top and right edges, so both ways of painting must clip to
    // the surface in the same way.
    QTest::newRow("rectangle past the edge") << screen << QPoint(300, 10) << 40 << QRect(250, -20, 200, 100);
    // The rectangle is in local coordinates, (0, 0) for a screen whose origin is at x 320.
    QTest::newRow("second screen") << QRect(320, 0, 200, 150) << QPoint(400, 70) << 45 << QRect(0, 0, 200, 150);
}

void TestSpotlightMask::discPaintEqualsPicturePaint()
{
    QFETCH(QRect, screen);
    QFETCH(QPoint, pos);
    QFETCH(int, radius);
    QFETCH(QRect, rect);

    SpotlightMask mask;
    mask.moveTo(screen, pos, radius);
    // Surfaces that held something else before: within the rectangle every
    // pixel is written, outside it none.
    const QColor before(10, 200, 30, 255);
    // Both surfaces start with the same opaque colour. The expected image is painted in Source
    // mode, so every pixel in the rectangle is replaced, the clear disc included, and painting
    // from the disc must give exactly that.
    QImage expected(screen.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(before);
    {
        QPainter painter(&expected);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        SpotlightMask::paint(painter, mask.image(), rect);
    }
    QImage painted(screen.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(before);
    {
        QPainter painter(&painted);
        mask.paint(painter, rect);
    }
    QCOMPARE(painted, expected);
}

// Only QImage and QPainter are used, so no window system is needed.
QTEST_GUILESS_MAIN(TestSpotlightMask)
#include "tst_spotlightmask.moc"
