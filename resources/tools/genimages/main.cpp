// Draws every picture of the program's resources with QPainter, so that all
// of them are our own work and can be regenerated at will.
//
// Usage: genimages <resources folder>

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <qrencode.h>

#include <cstdio>
#include <functional>

namespace {

// Shared palette for the drawings; a few pictures also use inline colours.
const QColor brandBlue(0x1A, 0x79, 0xFF);
const QColor brandDeep(0x0B, 0x4F, 0xC8);
const QColor ink(0x2F, 0x35, 0x42);
const QColor muted(0x9A, 0xA0, 0xA6);
const QColor okGreen(0x2E, 0xB8, 0x5C);
const QColor warnRed(0xF0, 0x4D, 0x4D);
const QColor amber(0xF5, 0xA6, 0x23);

// The output root from the command line, set in main before any drawing; written counts each saved
// file for the closing summary.
QString outDir;
int written = 0;

// Premultiplied ARGB filled transparent, so any pixel left unpainted stays see-through in the PNG.
QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Paths are relative to outDir, and missing folders are created first. A failed write ends the
// process with status 1.
void save(const QImage& image, const QString& relativePath)
{
    const QString path = outDir + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    ++written;
}

// Runs one painting function on a fresh transparent canvas, with antialiasing for shapes, scaled
// images and text. end() finishes painting before the image is saved.
void draw(int w, int h, const QString& relativePath, const std::function<void(QPainter&)>& paint)
{
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    paint(p);
    p.end();
    save(image, relativePath);
}

// ---------------------------------------------------------------- logo

// A rounded blue tile with a presenter pen pointing at a laser dot.
QImage logo(int size)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // All logo coordinates live in a 256 x 256 space; scaling by size/256 lets one drawing serve
    // every icon size, e.g. a factor of 0.0625 for the 16 pixel entry.
    p.scale(size / 256.0, size / 256.0);

    QLinearGradient tile(0, 0, 256, 256);
    tile.setColorAt(0, QColor(0x4A, 0x9B, 0xFF));
    tile.setColorAt(1, brandDeep);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    // An 8 unit margin on each side leaves room for the antialiased edge of the tile.
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 56, 56);

    // Light rings around the laser point.
    p.setBrush(Qt::NoBrush);
    // Two arcs around the dot at (176, 80): radius 34 with alpha 150, then radius 58 with alpha
    // 90, so the outer ring is fainter. drawArc takes sixteenths of a degree, here starting at -60
    // and spanning 210 degrees.
    for (int i = 0; i < 2; ++i) {
        QColor ring(255, 255, 255, 150 - i * 60);
        p.setPen(QPen(ring, 10, Qt::SolidLine, Qt::RoundCap));
        const qreal r = 34 + i * 24;
        p.drawArc(QRectF(176 - r, 80 - r, 2 * r, 2 * r), -60 * 16, 210 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(176, 80), 17, 17);

    // The pen: a rounded body seen at 45 degrees with two keys.
    p.save();
    p.translate(92, 164);
    p.rotate(-45);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(-70, -22, 140, 44), 22, 22);
    p.setBrush(brandBlue);
    p.drawEllipse(QPointF(-28, 0), 10, 10);
    p.drawRoundedRect(QRectF(0, -7, 34, 14), 7, 7);
    p.restore();
    p.end();
    return image;
}

// Icon file with PNG-compressed entries (read by Windows since Vista and by Qt).
void saveIco(const QList<QImage>& images, const QString& relativePath)
{
    // Every image is encoded to PNG in memory first, because each directory entry needs its
    // image's byte size and offset before any image data is written.
    QList<QByteArray> pngs;
    for (const QImage& image : images) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pngs << bytes;
    }
    QByteArray ico;
    QDataStream out(&ico, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // The ICO header: a reserved zero, type 1 for an icon, then the entry count.
    out << quint16(0) << quint16(1) << quint16(images.size());
    // Image data starts after the 6 byte header and one 16 byte directory entry per image; with
    // six images the first PNG begins at byte 102.
    quint32 offset = 6 + 16 * images.size();
    for (int i = 0; i < images.size(); ++i) {
        const int s = images[i].width();
        // The width and height bytes are 0 for 256 pixels, because a byte cannot hold 256. They
        // are followed by colour count 0, reserved 0, one plane, 32 bits per pixel, the data size
        // and the offset.
        out << quint8(s >= 256 ? 0 : s) << quint8(s >= 256 ? 0 : s) << quint8(0) << quint8(0) << quint16(1)
            << quint16(32) << quint32(pngs[i].size()) << offset;
        offset += pngs[i].size();
    }
    // The data follows in directory order, so the offsets computed above line up.
    for (const QByteArray& png : pngs)
        out.writeRawData(png.constData(), png.size());
    const QString path = outDir + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Same rule as save: any failure stops the process with status 1.
    if (!file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    ++written;
}

// ---------------------------------------------------------------- remote

// The presentation remote lying on its side, seen from above (shown in the
// device tab, 120 x 36).
void remotePicture(QPainter& p)
{
    // Vertical shading from light to dark across the body's height.
    QLinearGradient body(0, 4, 0, 32);
    body.setColorAt(0, QColor(0x55, 0x5B, 0x66));
    body.setColorAt(0.5, QColor(0x2B, 0x30, 0x38));
    body.setColorAt(1, QColor(0x1E, 0x22, 0x28));
    p.setPen(QPen(QColor(0x14, 0x17, 0x1C), 1));
    p.setBrush(body);
    QPainterPath shape;
    // Half-pixel offsets put the 1 pixel outline on pixel centres. The 11.5 radius is half the 23
    // unit height, which makes the ends fully round.
    shape.addRoundedRect(QRectF(6.5, 6.5, 106, 23), 11.5, 11.5);
    p.drawPath(shape);
    // Laser window at the tip.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE8, 0x3A, 0x3A));
    p.drawRoundedRect(QRectF(107, 14, 5, 8), 2, 2);
    // Keys: the M key, page up and down, the subtitle and recording keys.
    p.setBrush(QColor(0x6A, 0x71, 0x7D));
    p.drawEllipse(QPointF(80, 18), 7, 7);
    p.setBrush(brandBlue);
    p.drawEllipse(QPointF(80, 18), 4.5, 4.5);
    p.setBrush(QColor(0x6A, 0x71, 0x7D));
    p.drawRoundedRect(QRectF(56, 12.5, 12, 11), 3, 3);
    p.drawRoundedRect(QRectF(40, 12.5, 12, 11), 3, 3);
    p.setBrush(QColor(0x9A, 0xA0, 0xA6));
    p.drawEllipse(QPointF(26, 18), 3, 3);
    // Highlight along the top edge.
    p.setPen(QPen(QColor(255, 255, 255, 60), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(16, 9.5), QPointF(100, 9.5));
}

// ---------------------------------------------------------------- status icons (24 x 24)

void bluetoothRune(QPainter& p, const QColor& colour)
{
    // One open zigzag path through the rune's points, with round caps and joins.
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath rune;
    rune.moveTo(7, 8);
    rune.lineTo(16, 16);
    rune.lineTo(12, 20);
    rune.lineTo(12, 4);
    rune.lineTo(16, 8);
    rune.lineTo(7, 16);
    p.drawPath(rune);
}

// A red diagonal from top left to bottom right, drawn over an icon for its disabled or unconnected
// variant.
void slash(QPainter& p)
{
    p.setPen(QPen(warnRed, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(20, 20));
}

void usbTrident(QPainter& p, const QColor& colour)
{
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(12, 4.5), QPointF(12, 18));
    p.drawPolyline(QPolygonF({QPointF(12, 15), QPointF(7, 11.5), QPointF(7, 9)}));
    p.drawPolyline(QPolygonF({QPointF(12, 13), QPointF(17, 10), QPointF(17, 8)}));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({QPointF(12, 2), QPointF(9.5, 6), QPointF(14.5, 6)}));
    p.drawEllipse(QPointF(12, 19.5), 2.4, 2.4);
    p.drawEllipse(QPointF(7, 8), 1.8, 1.8);
    p.drawRect(QRectF(15.5, 6.5, 3, 3));
}

// Level 0 draws a short red fill 3 units wide, level 1 an amber fill 7 wide, and any other value a
// green fill 12.4 wide, reaching from x 4.8 to 17.2 inside the outline.
void battery(QPainter& p, int level)
{
    const QColor frame = ink;
    p.setPen(QPen(frame, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.8, 7.8, 16.4, 9.4), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(frame);
    p.drawRoundedRect(QRectF(19.6, 10, 2.4, 5), 1, 1);
    QColor fill = level == 0 ? warnRed : level == 1 ? amber : okGreen;
    const qreal width = level == 0 ? 3 : level == 1 ? 7 : 12.4;
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(4.8, 9.8, width, 5.4), 1, 1);
}

// ---------------------------------------------------------------- switches

void switchPicture(QPainter& p, int style, bool on, int w, int h)
{
    // Inset by half a pixel so 1 pixel outlines fall on pixel centres.
    const QRectF r(0.5, 0.5, w - 1, h - 1);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    switch (style) {
    case 1: { // rounded track with a round knob, green when on
        const QColor track = on ? okGreen : QColor(0xD5, 0xD9, 0xDE);
        p.setPen(Qt::NoPen);
        p.setBrush(track);
        p.drawRoundedRect(r, h / 2.0, h / 2.0);
        // The knob diameter is the height less 3 on each side: at 87 x 28 that is 22, centred at x
        // 14 when off and x 73 when on.
        const qreal d = h - 6;
        const QPointF c(on ? w - 3 - d / 2 : 3 + d / 2, h / 2.0);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawEllipse(c + QPointF(0, 1), d / 2, d / 2);
        p.setBrush(Qt::white);
        p.drawEllipse(c, d / 2, d / 2);
        break;
    }
    case 2: { // square-cornered slider with ON / OFF lettering
        p.setPen(QPen(on ? brandDeep : QColor(0xB8, 0xBE, 0xC6), 1));
        p.setBrush(on ? brandBlue : QColor(0xEE, 0xF0, 0xF3));
        p.drawRoundedRect(r, 4, 4);
        // The knob takes 42 percent of the width and sits at the on or off end; the lettering is
        // centred in the space left on the other side.
        const qreal kw = w * 0.42;
        const QRectF knob(on ? w - kw - 3 : 3, 3, kw, h - 6);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(knob, 3, 3);
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(on ? Qt::white : QColor(0x80, 0x87, 0x90));
        const QRectF text(on ? 3 : kw + 3, 0, w - kw - 6, h);
        p.drawText(text, Qt::AlignCenter, on ? QStringLiteral("ON") : QStringLiteral("OFF"));
        break;
    }
    case 3: { // outlined pill with a coloured knob
        p.setPen(QPen(on ? brandBlue : QColor(0xB8, 0xBE, 0xC6), 2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), (h - 2) / 2.0, (h - 2) / 2.0);
        // The knob leaves 5 units on each side; the lettering sits to the left of the knob when on
        // and to its right when off.
        const qreal d = h - 10;
        const QPointF c(on ? w - 5 - d / 2 : 5 + d / 2, h / 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(on ? brandBlue : QColor(0xB8, 0xBE, 0xC6));
        p.drawEllipse(c, d / 2, d / 2);
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(on ? brandBlue : QColor(0x9A, 0xA0, 0xA6));
        const QRectF text = on ? QRectF(6, 0, w - d - 16, h) : QRectF(d + 10, 0, w - d - 16, h);
        p.drawText(text, Qt::AlignCenter, on ? QStringLiteral("开") : QStringLiteral("关"));
        break;
    }
    // Reached for style 4 from main, at 36 x 20: knob diameter 16, centred at x 10 off and x 26
    // on.
    default: { // the small switch of the settings pages
        p.setPen(Qt::NoPen);
        p.setBrush(on ? brandBlue : QColor(0xC9, 0xCE, 0xD6));
        p.drawRoundedRect(r, h / 2.0, h / 2.0);
        const qreal d = h - 4;
        const QPointF c(on ? w - 2 - d / 2 : 2 + d / 2, h / 2.0);
        p.setBrush(QColor(0, 0, 0, 35));
        p.drawEllipse(c + QPointF(0, 0.7), d / 2, d / 2);
        p.setBrush(Qt::white);
        p.drawEllipse(c, d / 2, d / 2);
        break;
    }
    }
}

// ---------------------------------------------------------------- message box (64 x 64 badges)

void badge(QPainter& p, const QColor& colour)
{
    // A circle with a 4 pixel margin on the 64 pixel canvas, shaded from a lighter to a darker
    // tone of the given colour, top to bottom; each badge paints its white mark over it.
    QLinearGradient g(0, 4, 0, 60);
    g.setColorAt(0, colour.lighter(115));
    g.setColorAt(1, colour.darker(110));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(4, 4, 56, 56));
}

void infoBadge(QPainter& p)
{
    badge(p, brandBlue);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(32, 19), 4.5, 4.5);
    p.drawRoundedRect(QRectF(28, 27, 8, 22), 3, 3);
}

void questionBadge(QPainter& p)
{
    badge(p, amber);
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath q;
    // Two cubic curves run from the hook down to the stem's end at (32, 39), leaving a gap above
    // the dot at (32, 49).
    q.moveTo(22, 25);
    q.cubicTo(22, 12, 42, 12, 42, 24);
    q.cubicTo(42, 32, 32, 31, 32, 39);
    p.drawPath(q);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(32, 49), 4.5, 4.5);
}

void errorBadge(QPainter& p)
{
    badge(p, warnRed);
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 22), QPointF(42, 42));
    p.drawLine(QPointF(42, 22), QPointF(22, 42));
}

void tick(QPainter& p, const QColor& colour)
{
    // Drawn within the top-left 36 units, to match the 36 x 36 canvases main gives the tick and
    // the cross.
    p.setPen(QPen(colour, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(7, 19), QPointF(15, 27), QPointF(29, 10)}));
}

void cross(QPainter& p, const QColor& colour)
{
    p.setPen(QPen(colour, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 9), QPointF(27, 27));
    p.drawLine(QPointF(27, 9), QPointF(9, 27));
}

// ---------------------------------------------------------------- others

// Dark panel behind the recording time and the level meter (252 x 62).
void volumeBackground(QPainter& p)
{
    QLinearGradient g(0, 0, 0, 62);
    g.setColorAt(0, QColor(0x3A, 0x40, 0x4C));
    g.setColorAt(1, QColor(0x22, 0x26, 0x2E));
    // Covers the whole 252 x 62 canvas, so this picture has no transparent pixels.
    p.fillRect(QRect(0, 0, 252, 62), g);
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    p.drawLine(QPointF(0, 0.5), QPointF(252, 0.5));
    // A small red recording dot in the top-right corner.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF0, 0x4D, 0x4D));
    p.drawEllipse(QPointF(236, 18), 5, 5);
    // A larger disc at alpha 70, painted over the dot, gives it a glow while leaving it visible.
    p.setBrush(QColor(0xF0, 0x4D, 0x4D, 70));
    p.drawEllipse(QPointF(236, 18), 8, 8);
}

void arrow(QPainter& p, bool left)
{
    // Chevrons for a 16 x 16 canvas, mirror images of each other about x 8.
    p.setPen(QPen(QColor(0x60, 0x66, 0x70), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (left)
        p.drawPolyline(QPolygonF({QPointF(10, 3), QPointF(5, 8), QPointF(10, 13)}));
    else
        p.drawPolyline(QPolygonF({QPointF(6, 3), QPointF(11, 8), QPointF(6, 13)}));
}

// QR code of the support contact, dark modules on white, with a quiet zone.
QImage supportCode()
{
    const QByteArray text = QStringLiteral("PelmarDesk 技术支持 / support").toUtf8();
    // Version 0 lets the encoder pick the smallest version that fits, at error correction level M.
    // A null result ends the process.
    QRcode* code = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M);
    if (!code) {
        std::fprintf(stderr, "QR encoding failed\n");
        std::exit(1);
    }
    // Each byte of data is one module, row by row, dark when bit 0 is set. The side is (modules +
    // 2 * 4) * 6 pixels: a 25 module code gives 198.
    const int modules = code->width;
    const int scale = 6;
    const int quiet = 4;
    const int side = (modules + 2 * quiet) * scale;
    // Opaque RGB filled white, so the quiet zone and the light modules come out white.
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            if (code->data[y * modules + x] & 1)
                p.drawRect((x + quiet) * scale, (y + quiet) * scale, scale, scale);
        }
    }
    p.end();
    // Freed only after painting, because the loop reads its module data.
    QRcode_free(code);
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    // Falls back to the offscreen platform so the tool can run without a display; a platform the
    // caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created before the argument check; the text in the switch pictures is painted with fonts
    // through this application.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: genimages <resources folder>\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);

    save(logo(256), QStringLiteral("logo/logo.png"));
    // Each icon size is drawn afresh by logo, not scaled down from the 256 pixel image.
    saveIco({logo(16), logo(24), logo(32), logo(48), logo(64), logo(256)}, QStringLiteral("logo/logo.ico"));
    draw(120, 36, QStringLiteral("logo/laserControl.png"), remotePicture);
    save(supportCode(), QStringLiteral("logo/customerService.png"));

    const QString status = QStringLiteral("volto/ui/resource/image/status/1.5x/");
    draw(24, 24, status + "bluetooth_searching.png", [](QPainter& p) {
        bluetoothRune(p, brandBlue);
        p.setPen(Qt::NoPen);
        p.setBrush(brandBlue);
        p.drawEllipse(QPointF(19.5, 12), 1.4, 1.4);
        p.drawEllipse(QPointF(4.5, 12), 1.4, 1.4);
    });
    draw(24, 24, status + "bluetooth_disabled.png", [](QPainter& p) {
        bluetoothRune(p, muted);
        slash(p);
    });
    draw(24, 24, status + "usb.png", [](QPainter& p) { usbTrident(p, ink); });
    draw(24, 24, status + "usb_unconnected.png", [](QPainter& p) {
        usbTrident(p, muted);
        slash(p);
    });
    draw(24, 24, status + "battery_empty.png", [](QPainter& p) { battery(p, 0); });
    draw(24, 24, status + "battery_half.png", [](QPainter& p) { battery(p, 1); });
    draw(24, 24, status + "battery_full.png", [](QPainter& p) { battery(p, 2); });

    // Styles 1 to 3 are 87 x 28, and style 4, drawn by the default branch, is 36 x 20. File names
    // put the state before the style, e.g. btncheckon2.png.
    for (int style = 1; style <= 4; ++style) {
        const int w = style == 4 ? 36 : 87;
        const int h = style == 4 ? 20 : 28;
        for (bool on : {false, true}) {
            const QString name = QStringLiteral("volto/ui/resource/image/imageswitch/btncheck%1%2.png")
                                     .arg(on ? QStringLiteral("on") : QStringLiteral("off"))
                                     .arg(style);
            draw(w, h, name, [=](QPainter& p) { switchPicture(p, style, on, w, h); });
        }
    }

    draw(64, 64, QStringLiteral("volto/ui/resource/icon2.png"), infoBadge);
    const QString box = QStringLiteral("volto/ui/resource/image/messageBox/");
    draw(64, 64, box + "msg_question.png", questionBadge);
    draw(64, 64, box + "msg_error.png", errorBadge);
    draw(36, 36, box + "btn_ok.png", [](QPainter& p) { tick(p, okGreen); });
    draw(36, 36, box + "btn_close.png", [](QPainter& p) { cross(p, warnRed); });

    draw(252, 62, QStringLiteral("volto/ui/resource/image/volumebg.png"), volumeBackground);
    draw(16, 16, QStringLiteral("qss/volto/add_left.png"), [](QPainter& p) { arrow(p, true); });
    draw(16, 16, QStringLiteral("qss/volto/add_right.png"), [](QPainter& p) { arrow(p, false); });

    // Reached only when every file was written, since each failure exits earlier.
    std::printf("%d files written to %s\n", written, qPrintable(outDir));
    return 0;
}
