#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QtTest>

// A full-screen window of two known colours (left and right of the middle)
// behind the overlays, so that composited pixels can be checked.
class Backdrop : public QWidget
{
public:
    static QColor left() { return QColor(200, 100, 50); }
    static QColor right() { return QColor(50, 100, 200); }

    Backdrop()
    {
        // Kept at the bottom: a focused full-screen window would be stacked
        // above the overlays by the window manager.
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        show();
    }

    int middle() const { return width() / 2; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, middle(), height()), left());
        painter.fillRect(QRect(middle(), 0, width() - middle(), height()), right());
    }
};

// The composited screen as the user sees it. With PELMAR_SCREENSHOT_DIR set,
// every grab is also saved there, named after the running test.
inline QImage grabScreen()
{
    const QImage image
        = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    const QString dir = qEnvironmentVariable("PELMAR_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        static int count = 0;
        image.save(QStringLiteral("%1/%2-%3.png").arg(dir, QTest::currentTestFunction()).arg(++count));
    }
    return image;
}

// `over` at alpha `alpha` composited over `under`.
inline QColor blend(const QColor& over, int alpha, const QColor& under)
{
    auto mix = [alpha](int o, int u) { return (o * alpha + u * (255 - alpha) + 127) / 255; };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 4)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

#define COMPARE_PIXEL(image, point, expected)                                                                          \
    do {                                                                                                               \
        const QColor actual_ = (image).pixelColor(point);                                                              \
        QVERIFY2(near(actual_, (expected)),                                                                            \
            qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")                                             \
                           .arg((point).x())                                                                           \
                           .arg((point).y())                                                                           \
                           .arg(actual_.name(), QColor(expected).name())));                                            \
    } while (false)

// Waits (up to 5 s) until the screen shows `expected` at `point`: windows
// are mapped and composited asynchronously.
#define WAIT_PIXEL(point, expected)                                                                                    \
    QTRY_VERIFY2_WITH_TIMEOUT(near(grabScreen().pixelColor(point), (expected)),                                        \
        qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")                                                 \
                       .arg((point).x())                                                                               \
                       .arg((point).y())                                                                               \
                       .arg(grabScreen().pixelColor(point).name(), QColor(expected).name())),                          \
        5000)

// Lets the window system and the compositor catch up.
inline void settle(int ms = 400)
{
    QTest::qWait(ms);
}
