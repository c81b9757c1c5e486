#pragma once

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QX11Info>
#include <QtTest>

#include <cstdlib>
#include <xcb/xcb.h>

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
        QDir().mkpath(dir);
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
        15000)

// Waits until the window manager has dealt with every window request made so
// far (windows shown, hidden, moved). It is asked for the frame extents of a
// window it does not manage, which it answers by setting that window's
// _NET_FRAME_EXTENTS, in turn after everything that came before. False when
// it did not answer within timeoutMs (or there is no X display).
inline bool syncWithWindowManager(int timeoutMs = 10000)
{
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection)
        return false;
    auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, false, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    const xcb_window_t root = xcb_window_t(QX11Info::appRootWindow());
    // A window of its own, never mapped.
    static const xcb_window_t probe = [connection, root] {
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        return window;
    }();

    xcb_delete_property(connection, probe, extents);
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = probe;
    message.type = request;
    xcb_send_event(connection, false, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return QTest::qWaitFor(
        [connection, extents] {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                connection, xcb_get_property(connection, false, probe, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
            const bool answered = reply && reply->type != XCB_ATOM_NONE;
            free(reply);
            return answered;
        },
        timeoutMs);
}
