/*
 * Checks the BarVolume level meter through its Qt properties and setters, its bar geometry and the
 * pixels it paints. The property tests reach each setter by meta-object lookup and compare against
 * a snapshot of every other own property, so a setter that changes a neighbouring property fails.
 * The drawing tests build a meter with configure, render it onto a white image with paint, and
 * sample single pixels at bar centres, gaps and margins. They compare colours with near, because
 * antialiasing and gradient rounding move channels by a few units. Expected colours for the
 * translucent unlit bars come from blend, which redoes the alpha mix by hand.
 */
#include "util/BarVolume.h"

#include <QImage>
#include <QMetaProperty>
#include <QtTest>

namespace {
// White backdrop: any pixel the meter leaves undrawn keeps this colour, and that is how gaps,
// margins and the too-small case are checked.
const QColor Fill(255, 255, 255);
const QColor Unlit(200, 0, 0);
const QColor Lit(0, 160, 0);

// The meter drawn over a white image: only what it paints itself shows.
QImage paint(BarVolume& meter)
{
    // ARGB32, so pixelColor returns plain RGB channels that can be compared one by one.
    QImage image(meter.size(), QImage::Format_ARGB32);
    image.fill(Fill);
    // An empty QRegion renders the whole widget, and without DrawWindowBackground the widget's own
    // background is not filled, so only what the meter paints lands on the white.
    meter.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// `over` at `opacity` on `under`.
QColor blend(const QColor& over, qreal opacity, const QColor& under)
{
    // Per-channel linear mix rounded to int. For example, Unlit at 0.4 over white gives red
    // 200*0.4 + 255*0.6 = 233, and green and blue 0*0.4 + 255*0.6 = 153.
    auto mix = [opacity](int o, int u) { return qRound(o * opacity + u * (1 - opacity)); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

// The default tolerance of 3 per channel absorbs rounding in the painter's blending; alpha is not
// compared.
bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& actual, const QColor& expected)
{
    return QStringLiteral("%1 instead of %2").arg(actual.name(), expected.name());
}

// Ten bars of 17.5 px with 5 px margins and gaps across 230 px, lit bars of
// one solid colour.
void configure(BarVolume& meter, bool horizontal)
{
    // The 40 px cross axis leaves 30 px of bar between the 5 px margins, so row or column 20 is
    // mid-bar and 2 lies in the margin.
    meter.resize(horizontal ? QSize(230, 40) : QSize(40, 230));
    // Bar length along the 230 px axis is (230 - 2*5 - 9*5) / 10 = 17.5, so bar i starts at 5 +
    // 22.5*i.
    meter.setStep(10);
    meter.setSpace(5);
    meter.setPadding(5);
    // Square corners, so sampled pixels near a bar's ends are not clipped away.
    meter.setRadius(0);
    meter.setBarBgColor(Unlit);
    // The same colour at start, middle and end flattens the gradient, so every lit pixel is
    // exactly Lit.
    meter.setBarColorStart(Lit);
    meter.setBarColorMid(Lit);
    meter.setBarColorEnd(Lit);
}
} // namespace

class TestBarVolume : public QObject
{
    Q_OBJECT

private slots:
    void properties_data();
    void properties();
    void outOfRangeIgnored_data();
    void outOfRangeIgnored();
    void sizeHints();
    void barGeometry_data();
    void barGeometry();
    void litBars_data();
    void litBars();
    void litGradientRunsBottomToTop();
    void background_data();
    void background();
    void tooSmallToDraw();
};

void TestBarVolume::properties_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<QVariant>("newValue");
    QTest::newRow("value") << QByteArray("value") << QVariant(0) << QVariant(7);
    QTest::newRow("step") << QByteArray("step") << QVariant(10) << QVariant(20);
    QTest::newRow("space") << QByteArray("space") << QVariant(5) << QVariant(2);
    QTest::newRow("padding") << QByteArray("padding") << QVariant(3) << QVariant(6);
    QTest::newRow("radius") << QByteArray("radius") << QVariant(5) << QVariant(0);
    QTest::newRow("bgColorStart") << QByteArray("bgColorStart") << QVariant(QColor(100, 100, 100))
                                  << QVariant(QColor(Qt::red));
    QTest::newRow("bgColorEnd") << QByteArray("bgColorEnd") << QVariant(QColor(60, 60, 60))
                                << QVariant(QColor(Qt::red));
    QTest::newRow("barBgColor") << QByteArray("barBgColor") << QVariant(QColor(167, 167, 167))
                                << QVariant(QColor(Qt::red));
    QTest::newRow("barColorStart") << QByteArray("barColorStart") << QVariant(QColor(85, 255, 0))
                                   << QVariant(QColor(Qt::red));
    QTest::newRow("barColorMid") << QByteArray("barColorMid") << QVariant(QColor(249, 216, 47))
                                 << QVariant(QColor(Qt::red));
    QTest::newRow("barColorEnd") << QByteArray("barColorEnd") << QVariant(QColor(249, 107, 24))
                                 << QVariant(QColor(Qt::red));
}

// Each property has its default, and its setter slot (found by name, as a
// connection by name or a form would find it) changes only that property.
void TestBarVolume::properties()
{
    QFETCH(QByteArray, name);
    QFETCH(QVariant, defaultValue);
    QFETCH(QVariant, newValue);

    BarVolume meter;
    const QMetaObject* meta = meter.metaObject();
    // Fails early if the name is not a declared property, where property() would otherwise just
    // return an invalid QVariant.
    QVERIFY(meta->indexOfProperty(name) >= 0);
    QCOMPARE(meter.property(name), defaultValue);
    // Whatever the row, a default-constructed meter must be horizontal with no background.
    QVERIFY(meter.isHorizontal());
    QVERIFY(!meter.isBackgroundShown());

    QVariantMap others;
    // propertyOffset skips the QObject and QWidget properties, so only BarVolume's own are
    // snapshotted. Reading them all before the set lets the loop at the end catch a setter that
    // changes another property.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        others.insert(QString::fromLatin1(meta->property(i).name()), meta->property(i).read(&meter));
    others.remove(QString::fromLatin1(name));

    // Setter name from the property name, e.g. "value" gives "setValue".
    const QByteArray setter = "set" + name.left(1).toUpper() + name.mid(1);
    // The signature uses the variant's type name, e.g. "setValue(int)" or "setBarBgColor(QColor)".
    // A missing slot gives index -1, and method(-1) is an invalid QMetaMethod, which the next
    // check reports with the setter name.
    const QMetaMethod slot = meta->method(
        meta->indexOfSlot(QMetaObject::normalizedSignature(setter + "(" + newValue.typeName() + ")").constData()));
    QVERIFY2(slot.isValid(), setter.constData());
    // QGenericArgument points into the variant's own storage, which stays alive for the direct
    // call.
    QVERIFY(slot.invoke(&meter, Qt::DirectConnection, QGenericArgument(newValue.typeName(), newValue.constData())));
    QCOMPARE(meter.property(name), newValue);
    // Each other own property must still hold its snapshotted value.
    for (auto it = others.cbegin(); it != others.cend(); ++it)
        QCOMPARE(meter.property(it.key().toLatin1()), it.value());
}

void TestBarVolume::outOfRangeIgnored_data()
{
    // Each row sets step and value first, then tries one out-of-range write through setProperty
    // and expects the earlier value kept.
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("attempt");
    QTest::addColumn<QVariant>("kept");
    QTest::newRow("value above the bars") << 20 << 0 << QByteArray("value") << QVariant(25) << QVariant(0);
    QTest::newRow("value just above the bars") << 20 << 3 << QByteArray("value") << QVariant(21) << QVariant(3);
    QTest::newRow("negative value") << 20 << 3 << QByteArray("value") << QVariant(-1) << QVariant(3);
    // A step below the current value is refused: step 3 with value 5 keeps 20. Step 0 is refused
    // even when the value is 0.
    QTest::newRow("bars below the value") << 20 << 5 << QByteArray("step") << QVariant(3) << QVariant(20);
    QTest::newRow("no bars") << 20 << 0 << QByteArray("step") << QVariant(0) << QVariant(20);
    QTest::newRow("negative space") << 10 << 0 << QByteArray("space") << QVariant(-1) << QVariant(5);
    QTest::newRow("negative padding") << 10 << 0 << QByteArray("padding") << QVariant(-2) << QVariant(3);
    QTest::newRow("negative radius") << 10 << 0 << QByteArray("radius") << QVariant(-5) << QVariant(5);
    // An invalid QColor is refused, so the default bar background stays.
    QTest::newRow("invalid colour") << 10 << 0 << QByteArray("barBgColor") << QVariant(QColor())
                                    << QVariant(QColor(167, 167, 167));
    // The limits themselves are in range.
    QTest::newRow("value equal to the bars") << 20 << 0 << QByteArray("value") << QVariant(20) << QVariant(20);
    // Value may equal step, and step may shrink down to the value, so both limits are inclusive.
    QTest::newRow("bars equal to the value") << 20 << 5 << QByteArray("step") << QVariant(5) << QVariant(5);
}

void TestBarVolume::outOfRangeIgnored()
{
    QFETCH(int, step);
    QFETCH(int, value);
    QFETCH(QByteArray, name);
    QFETCH(QVariant, attempt);
    QFETCH(QVariant, kept);

    BarVolume meter;
    // Step first, so the value is judged against the row's step and not against whatever step the
    // meter had before.
    meter.setStep(step);
    meter.setValue(value);
    // Confirms the setup was accepted, so a failure below concerns only the tested write.
    QCOMPARE(meter.step(), step);
    QCOMPARE(meter.value(), value);
    meter.setProperty(name, attempt);
    QCOMPARE(meter.property(name), kept);
}

void TestBarVolume::sizeHints()
{
    BarVolume meter;
    QCOMPARE(meter.sizeHint(), QSize(100, 300));
    QCOMPARE(meter.minimumSizeHint(), QSize(10, 30));
}

void TestBarVolume::barGeometry_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("space");
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("index");
    // The rows show that space sets the outer margin and padding the gap between bars. In the
    // vertical row the length is (300 - 2*5 - 9*3) / 10 = 26.3, bar 2 starts at 5 + 2*(26.3 + 3) =
    // 63.6, and the width is 100 - 2*5 = 90.
    QTest::addColumn<QRectF>("expected");
    // The recording indicator's meter: (231 - 10 - 95) / 20 = 6.3 by 24 - 10.
    QTest::newRow("indicator, first") << true << QSize(231, 24) << 20 << 5 << 5 << 0 << QRectF(5, 5, 6.3, 14);
    // The next bar starts one bar and one gap later: 5 + 6.3 + 5 = 16.3.
    QTest::newRow("indicator, second") << true << QSize(231, 24) << 20 << 5 << 5 << 1 << QRectF(16.3, 5, 6.3, 14);
    // The last of 20 starts at 5 + 19*(6.3 + 5) = 219.7 and ends at 226, leaving the 5 px margin
    // of the 231.
    QTest::newRow("indicator, last") << true << QSize(231, 24) << 20 << 5 << 5 << 19 << QRectF(219.7, 5, 6.3, 14);
    // Vertical bars are indexed from the top, so index 2 is the third bar down.
    QTest::newRow("vertical, defaults") << false << QSize(100, 300) << 10 << 5 << 3 << 2 << QRectF(5, 63.6, 90, 26.3);
}

void TestBarVolume::barGeometry()
{
    QFETCH(bool, horizontal);
    QFETCH(QSize, size);
    QFETCH(int, step);
    QFETCH(int, space);
    QFETCH(int, padding);
    QFETCH(int, index);
    QFETCH(QRectF, expected);

    // Orientation comes from the row; the second argument leaves the background off.
    BarVolume meter(horizontal ? Qt::Horizontal : Qt::Vertical, false);
    meter.resize(size);
    meter.setStep(step);
    meter.setSpace(space);
    meter.setPadding(padding);
    const QRectF bar = meter.barRect(index);
    // An absolute 1e-9 tolerance instead of QCOMPARE on the QRectF, so fractional positions such
    // as 6.3 pass despite floating-point error. The failure message prints the actual rectangle.
    QVERIFY2(qAbs(bar.x() - expected.x()) < 1e-9 && qAbs(bar.y() - expected.y()) < 1e-9
            && qAbs(bar.width() - expected.width()) < 1e-9 && qAbs(bar.height() - expected.height()) < 1e-9,
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(bar.x()).arg(bar.y()).arg(bar.width()).arg(bar.height())));
}

void TestBarVolume::litBars_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<int>("value");
    // Values 0, 1, 4 and 10 cover none lit, one lit, a partly filled meter and all lit.
    for (bool horizontal : {true, false}) {
        for (int value : {0, 1, 4, 10}) {
            QTest::addRow("%s, %d lit", horizontal ? "horizontal" : "vertical", value) << horizontal << value;
        }
    }
}

// Horizontal meters light from the left, vertical ones from the bottom;
// unlit bars are drawn at 40 % and the gaps stay empty.
void TestBarVolume::litBars()
{
    QFETCH(bool, horizontal);
    QFETCH(int, value);

    BarVolume meter(horizontal ? Qt::Horizontal : Qt::Vertical, false);
    configure(meter, horizontal);
    meter.setValue(value);
    const QImage image = paint(meter);

    // Unlit bars are Unlit at 40 % over white, (233, 153, 153).
    const QColor unlit = blend(Unlit, 0.4, Fill);
    for (int i = 0; i < 10; ++i) {
        // Bar i from the left (horizontal) or from the top (vertical).
        const int along = qRound(5 + i * 22.5 + 8.75);
        // Bar 0's centre is 5 + 8.75 = 13.75, rounded to 14. Bar 9's is 5 + 202.5 + 8.75 = 216.25,
        // rounded to 216.
        const QPoint centre = horizontal ? QPoint(along, 20) : QPoint(20, along);
        // Vertical bars are counted from the top but fill from the bottom, so with value 4 bars 6
        // to 9 are lit.
        const bool lit = horizontal ? i < value : i >= 10 - value;
        const QColor expected = lit ? Lit : unlit;
        const QColor actual = image.pixelColor(centre);
        QVERIFY2(near(actual, expected), qPrintable(QStringLiteral("bar %1: ").arg(i) + describe(actual, expected)));
        // The gap after the bar and the margin beside it.
        if (i < 9) {
            // Middle of the 5 px gap after bar i, e.g. 5 + 17.5 + 2.5 = 25 after bar 0. The last
            // bar has no gap after it, hence i < 9.
            const int gap = qRound(5 + i * 22.5 + 17.5 + 2.5);
            const QPoint inGap = horizontal ? QPoint(gap, 20) : QPoint(20, gap);
            QVERIFY2(near(image.pixelColor(inGap), Fill), qPrintable(describe(image.pixelColor(inGap), Fill)));
        }
        // Cross-axis pixel 2 lies inside the 5 px margin, so it must stay white.
        const QPoint margin = horizontal ? QPoint(along, 2) : QPoint(2, along);
        QVERIFY2(near(image.pixelColor(margin), Fill), qPrintable(describe(image.pixelColor(margin), Fill)));
    }
}

// The lit bars' gradient goes from the start colour at the bottom through the
// middle colour to the end colour at the top, in both orientations.
void TestBarVolume::litGradientRunsBottomToTop()
{
    for (bool horizontal : {true, false}) {
        BarVolume meter(horizontal ? Qt::Horizontal : Qt::Vertical, false);
        // The same 100 x 210 size in both orientations, so the sampled bar runs from row 5 to row
        // 205: one of four columns when horizontal, the single bar when vertical.
        meter.resize(100, 210);
        // Every bar is lit, so the sampled column carries the whole gradient.
        meter.setStep(horizontal ? 4 : 1);
        meter.setSpace(5);
        meter.setRadius(0);
        meter.setBarColorStart(QColor(0, 0, 255));
        meter.setBarColorMid(QColor(0, 255, 0));
        meter.setBarColorEnd(QColor(255, 0, 0));
        meter.setValue(horizontal ? 4 : 1);
        const QImage image = paint(meter);
        // Centre column of bar 0. Padding keeps its default of 3, so a horizontal bar is (100 - 10
        // - 3*3) / 4 = 20.25 wide and its centre 15.125 rounds to 15.
        const int x = qRound(meter.barRect(0).center().x());
        // Rows 204, 105 and 5 are the bottom edge, the middle and the top edge of the 200 px span.
        // Tolerance 8 allows for the gradient not quite reaching its stop colours at the sampled
        // rows.
        QVERIFY(near(image.pixelColor(x, 204), QColor(0, 0, 255), 8));
        QVERIFY(near(image.pixelColor(x, 105), QColor(0, 255, 0), 8));
        QVERIFY(near(image.pixelColor(x, 5), QColor(255, 0, 0), 8));
    }
}

void TestBarVolume::background_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("without background") << false;
    QTest::newRow("with background") << true;
}

// The optional background runs from its start colour at the top to its end
// colour at the bottom, under the bars.
void TestBarVolume::background()
{
    QFETCH(bool, shown);
    BarVolume meter(Qt::Horizontal, shown);
    configure(meter, true);
    // Resized after configure to a 201 px cross axis, so rows 0 and 200 are the outer edges and
    // row 100 is exactly the middle.
    meter.resize(230, 201);
    meter.setBgColorStart(QColor(0, 0, 200));
    meter.setBgColorEnd(QColor(200, 200, 0));
    const QImage image = paint(meter);

    // Without a background the edges stay white.
    const QColor top = shown ? QColor(0, 0, 200) : Fill;
    const QColor bottom = shown ? QColor(200, 200, 0) : Fill;
    QVERIFY2(near(image.pixelColor(100, 0), top, 4), qPrintable(describe(image.pixelColor(100, 0), top)));
    QVERIFY2(near(image.pixelColor(100, 200), bottom, 4), qPrintable(describe(image.pixelColor(100, 200), bottom)));
    // An unlit bar over it.
    const QColor under = shown ? QColor(100, 100, 100) : Fill;
    // Halfway between (0, 0, 200) and (200, 200, 0) is (100, 100, 100), and the unlit bar at 40 %
    // over it gives (140, 60, 60).
    const QColor bar = blend(Unlit, 0.4, under);
    // The value is still 0, so bar 0 is unlit.
    const QPoint centre(qRound(meter.barRect(0).center().x()), 100);
    QVERIFY2(near(image.pixelColor(centre), bar, 4), qPrintable(describe(image.pixelColor(centre), bar)));
}

// A meter smaller than its margins and gaps draws no bar instead of
// inverted ones.
void TestBarVolume::tooSmallToDraw()
{
    BarVolume meter;
    configure(meter, true);
    meter.setValue(10);
    // 8 px of height minus two 5 px margins leaves -2 px for bars. With value 10 every bar would
    // be lit, so any painted bar would show.
    meter.resize(40, 8);
    const QImage image = paint(meter);
    // Every pixel, margins included, must keep the white fill.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QVERIFY(near(image.pixelColor(x, y), Fill));
    }
}

QTEST_MAIN(TestBarVolume)
#include "tst_barvolume.moc"
