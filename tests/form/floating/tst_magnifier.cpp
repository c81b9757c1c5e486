/*
 * Unit tests for Magnifier, the lens and dot window. They check how the lens and ratio become a
 * source size and a picture size, including bounds on bad or huge input. They check how a piece is
 * copied from a screenshot, with a fixed outside value where the piece leaves it. They also check
 * that lens positions are taken in global coordinates against the screen's origin, that the lens
 * is rebuilt only when the position changes, that dot mode renders a round dot, and that colours
 * are parsed. The expected pictures come from patternScreen and referencePiece, which are written
 * pixel by pixel and do not depend on Magnifier's own code.
 */
#include "form/floating/Magnifier.h"

#include <QtTest>

namespace {
// A screenshot whose every pixel is distinct, so a piece taken from the wrong
// place cannot pass.
QImage patternScreen(int width, int height)
{
    // Each channel is masked with 0xff so it stays in 0..255. For example, pixel (40, 3) gets red
    // 280 & 0xff = 24, green 39 and blue 43.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 13) & 0xff, (x + y) & 0xff));
    return image;
}

// The piece the plain way: pixel by pixel from the screenshot, the value 2
// outside it.
QImage referencePiece(const QImage& screen, const QPoint& corner, const QSize& size)
{
    // RGB888 is the format sourcePiece returns, so the two images can be compared directly.
    QImage piece(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QPoint p = corner + QPoint(x, y);
            // Points outside the screenshot get the raw value 2, which an RGB888 pixel stores as
            // blue 2. That is qRgb(0, 0, 2), as checked for the blank case below.
            piece.setPixel(x, y, screen.valid(p) ? screen.pixel(p) : 2u);
        }
    }
    return piece;
}
} // namespace

class TestMagnifier : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
    void sourcePiece_data();
    void sourcePiece();
    void lensFollowsOnlyNewPositions();
    void dotWindow();
    void badColourFallsBackToRed();
};

void TestMagnifier::sizes_data()
{
    QTest::addColumn<QSize>("lens");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("picture");
    QTest::newRow("600x400 at 2") << QSize(600, 400) << 2.0 << QSize(300, 200) << QSize(600, 400);
    // The source is the lens divided by the ratio with the fraction dropped (400 / 3 gives 133,
    // 266 / 3 gives 88). The picture need not equal the lens size.
    QTest::newRow("400x266 at 3") << QSize(400, 266) << 3.0 << QSize(133, 88) << QSize(400, 265);
    QTest::newRow("300x200 at 1, unscaled") << QSize(300, 200) << 1.0 << QSize(300, 200) << QSize(300, 200);
    // A ratio of 0, a negative ratio and NaN all act as ratio 1, so the source equals the lens.
    QTest::newRow("ratio 0 taken as 1") << QSize(300, 200) << 0.0 << QSize(300, 200) << QSize(300, 200);
    QTest::newRow("negative ratio taken as 1") << QSize(300, 200) << -2.0 << QSize(300, 200) << QSize(300, 200);
    QTest::newRow("NaN ratio taken as 1") << QSize(300, 200) << qQNaN() << QSize(300, 200) << QSize(300, 200);
    // A source of 6 x 4 from a 600 x 400 lens means the ratio is held at 100.
    QTest::newRow("huge ratio kept to the bound") << QSize(600, 400) << 1e9 << QSize(6, 4) << QSize(600, 400);
    QTest::newRow("empty lens kept to a pixel") << QSize(0, 0) << 2.0 << QSize(1, 1) << QSize(1, 1);
    // Each side of the lens is held at 4096, and at ratio 2 the source is 2048 per side.
    QTest::newRow("huge lens kept to the bound")
        << QSize(100000, 100000) << 2.0 << QSize(2048, 2048) << QSize(4096, 4096);
}

void TestMagnifier::sizes()
{
    QFETCH(QSize, lens);
    QFETCH(double, ratio);
    QFETCH(QSize, source);
    QFETCH(QSize, picture);

    Magnifier magnifier;
    magnifier.setMode(Magnifier::LensMode);
    magnifier.setRatio(ratio);
    magnifier.setLensSize(lens.width(), lens.height());
    magnifier.fitWindow(lens.width(), lens.height());
    QCOMPARE(magnifier.sourceSize(), source);
    // The window size is the lens with each side kept between 1 and 4096, whatever the ratio.
    QCOMPARE(magnifier.size(), lens.expandedTo(QSize(1, 1)).boundedTo(QSize(4096, 4096)));

    magnifier.setScreenImage(patternScreen(320, 200), QRect(0, 0, 320, 200));
    // The lens picture is built only when moveTo is called, which is why isLensReady is checked
    // after the move.
    magnifier.moveTo(QPoint(160, 100));
    QVERIFY(magnifier.isLensReady());
    QCOMPARE(magnifier.lensImage().size(), picture);
    magnifier.hide();
}

void TestMagnifier::sourcePiece_data()
{
    QTest::addColumn<QPoint>("corner");
    QTest::addColumn<QSize>("size");
    QTest::newRow("inside") << QPoint(100, 50) << QSize(60, 40);
    // These rows cross each edge and a corner, are larger than the screenshot on both axes, or lie
    // wholly outside it, so every clipping branch is compared with the reference.
    QTest::newRow("over the left edge") << QPoint(-20, 50) << QSize(60, 40);
    QTest::newRow("over the right edge") << QPoint(290, 50) << QSize(60, 40);
    QTest::newRow("over the top edge") << QPoint(100, -15) << QSize(60, 40);
    QTest::newRow("over the bottom edge") << QPoint(100, 190) << QSize(60, 40);
    QTest::newRow("over a corner") << QPoint(-30, 180) << QSize(60, 40);
    QTest::newRow("wider than the screen") << QPoint(-10, -10) << QSize(400, 260);
    QTest::newRow("beyond the screen") << QPoint(500, 500) << QSize(60, 40);
    QTest::newRow("far to the left") << QPoint(-1000, 20) << QSize(60, 40);
}

void TestMagnifier::sourcePiece()
{
    QFETCH(QPoint, corner);
    QFETCH(QSize, size);
    const QImage screen = patternScreen(320, 200);
    const QImage expected = referencePiece(screen, corner, size);
    // The screenshot is passed in RGB888, the same format as the result.
    const QImage actual = Magnifier::sourcePiece(screen.convertToFormat(QImage::Format_RGB888), corner, size);
    QCOMPARE(actual.format(), QImage::Format_RGB888);
    QCOMPARE(actual, expected);

    // Without a screenshot everything is the outside value.
    const QImage blank = Magnifier::sourcePiece(QImage(), corner, size);
    QCOMPARE(blank.pixel(0, 0), qRgb(0, 0, 2));
    QCOMPARE(blank.pixel(size.width() - 1, size.height() - 1), qRgb(0, 0, 2));
}

void TestMagnifier::lensFollowsOnlyNewPositions()
{
    Magnifier magnifier;
    const QImage screen = patternScreen(320, 200);
    // The screenshot covers global x 1000 to 1319. The lens position is the cursor less half the
    // lens: (1100 − 30, 100 − 20) = (1070, 80). The piece therefore starts at (1070 − 1000, 80) =
    // (70, 80) inside the screenshot.
    magnifier.setScreenImage(screen, QRect(1000, 0, 320, 200)); // a screen to the right of another
    magnifier.setRatio(1.0);
    magnifier.setLensSize(60, 40);
    magnifier.fitWindow(60, 40);
    magnifier.moveTo(QPoint(1100, 100));
    QCOMPARE(magnifier.pos(), QPoint(1070, 80));
    QCOMPARE(magnifier.lensImage(), referencePiece(screen, QPoint(70, 80), QSize(60, 40)));

    // The same position again changes nothing, even with a new size.
    magnifier.setLensSize(100, 80);
    magnifier.moveTo(QPoint(1100, 100));
    QCOMPARE(magnifier.lensImage().size(), QSize(60, 40));
    magnifier.moveTo(QPoint(1101, 100));
    QCOMPARE(magnifier.lensImage().size(), QSize(100, 80));
    magnifier.hide();
}

void TestMagnifier::dotWindow()
{
    Magnifier magnifier;
    magnifier.setMode(Magnifier::DotMode);
    magnifier.setRatio(1.0);
    magnifier.setRadius(25);
    magnifier.setColor(QStringLiteral("#FF0000"));
    // The window is twice the radius, and moveTo centres it on the point: (300 − 25, 200 − 25) =
    // (275, 175).
    magnifier.fitWindow(50, 50);
    QCOMPARE(magnifier.size(), QSize(50, 50));
    magnifier.moveTo(QPoint(300, 200));
    QCOMPARE(magnifier.pos(), QPoint(275, 175));
    QVERIFY(magnifier.isVisible());

    QImage frame(magnifier.size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    // Rendered onto a transparent frame, the centre is red and the corner keeps alpha 0, so the
    // dot is a round shape inside a square window.
    magnifier.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(frame.pixelColor(25, 25), QColor(Qt::red));
    QCOMPARE(frame.pixelColor(0, 0).alpha(), 0);
    magnifier.hide();
}

void TestMagnifier::badColourFallsBackToRed()
{
    Magnifier magnifier;
    // A parsed colour is taken as it is. An unparsable one gives red, not the previous green.
    magnifier.setColor(QStringLiteral("#00FF00"));
    QCOMPARE(magnifier.color(), QColor(Qt::green));
    magnifier.setColor(QStringLiteral("not a colour"));
    QCOMPARE(magnifier.color(), QColor(Qt::red));
}

QTEST_MAIN(TestMagnifier)
#include "tst_magnifier.moc"
