#include "platform/CursorWatcher.h"

#include "log/Logger.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QX11Info>

#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace {
// Watchers that follow raw motion now. The selection on the root window is
// one per connection: the first watcher makes it, the last one takes it back.
int rawMotionUsers = 0;

// The XInput 2 event mask of one device, with room for the raw motion bit.
struct RawMotionMask
{
    xcb_input_event_mask_t head;
    uint32_t bits;
};

bool selectOnRoot(uint32_t bits)
{
    xcb_connection_t* connection = QX11Info::connection();
    RawMotionMask mask {};
    // The master devices: their raw events come whichever slave moved, and
    // the selection stays apart from the one the toolkit makes for all
    // devices on the same window.
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.bits = bits;
    const xcb_void_cookie_t cookie
        = xcb_input_xi_select_events_checked(connection, xcb_window_t(QX11Info::appRootWindow()), 1, &mask.head);
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    if (error) {
        LOG_WARN() << "无法监听鼠标移动, 改为定时查询光标位置, X 错误:" << int(error->error_code);
        std::free(error);
        return false;
    }
    return true;
}

bool anyButton(xcb_input_motion_event_t* motion)
{
    const uint32_t* mask = xcb_input_button_press_button_mask(motion);
    for (int i = 0; i < motion->buttons_len; ++i)
        if (i == 0 ? mask[i] & ~1u : mask[i]) // there is no button 0
            return true;
    return false;
}

// True when logical and device pixels differ on some screen.
bool scaled()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [](QScreen* s) { return s->devicePixelRatio() != 1.0; });
}
} // namespace

CursorWatcher::CursorWatcher(QObject* parent)
    : QObject(parent)
{
}

CursorWatcher::~CursorWatcher()
{
    stop();
    if (filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void CursorWatcher::start()
{
    lastPos = QCursor::pos();
    if (running)
        return;
    running = true;
    overOwnWindow = false;
    motionSeen = false;
    eventDriven = selectRawMotion();
    if (!eventDriven)
        poll();
}

void CursorWatcher::stop()
{
    running = false;
    eventDriven = false;
    cancelClockTimer(pollTimer);
    if (selected) {
        selected = false;
        // No more raw motion while no effect runs.
        if (--rawMotionUsers == 0 && QX11Info::connection())
            selectOnRoot(0);
    }
}

bool CursorWatcher::selectRawMotion()
{
    if (!QX11Info::isPlatformX11() || !QX11Info::connection())
        return false;
    xcb_connection_t* connection = QX11Info::connection();
    if (!inputOpcode) {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
        if (!extension || !extension->present) {
            LOG_INFO() << "X 服务器没有 XInput 扩展, 定时查询光标位置";
            return false;
        }
        inputOpcode = extension->major_opcode;
    }
    if (rawMotionUsers == 0 && !selectOnRoot(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION))
        return false;
    ++rawMotionUsers;
    selected = true;
    if (!filterInstalled) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filterInstalled = true;
    }
    return true;
}

bool CursorWatcher::nativeEventFilter(const QByteArray& eventType, void* message, long*)
{
    if (!eventDriven || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_GE_GENERIC) {
        const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
        if (generic->extension != inputOpcode)
            return false;
        if (generic->event_type == XCB_INPUT_RAW_MOTION) {
            // Over our own windows a motion event follows with the position;
            // elsewhere the server is asked where the pointer went.
            if (!overOwnWindow) {
                motionSeen = false;
                check();
            }
        } else if (generic->event_type == XCB_INPUT_ENTER || generic->event_type == XCB_INPUT_LEAVE) {
            overOwnWindow = generic->event_type == XCB_INPUT_ENTER;
            motionSeen = false;
            check();
        } else if (generic->event_type == XCB_INPUT_MOTION) {
            auto* motion = static_cast<xcb_input_motion_event_t*>(message);
            // Over one of our windows: the event holds the pointer's root
            // coordinates (16.16 fixed point, device pixels).
            overOwnWindow = true;
            if (!scaled()) {
                motionSeen = true;
                report(QPoint(motion->root_x >> 16, motion->root_y >> 16));
            } else {
                check();
            }
            if (quietWindow && motion->event == quietWindow && !anyButton(motion))
                return true;
        }
    } else if (type == XCB_ENTER_NOTIFY || type == XCB_LEAVE_NOTIFY) {
        overOwnWindow = type == XCB_ENTER_NOTIFY;
        motionSeen = false;
        check();
    } else if (type == XCB_MOTION_NOTIFY) {
        motionSeen = false;
        check();
    }
    return false;
}

void CursorWatcher::check()
{
    if (!running || lookPending)
        return;
    lookPending = true;
    // After the events that are already waiting: one look for all of them.
    QMetaObject::invokeMethod(this, &CursorWatcher::look, Qt::QueuedConnection);
}

void CursorWatcher::look()
{
    lookPending = false;
    if (!running || motionSeen) {
        motionSeen = false;
        return;
    }
    report(QCursor::pos());
}

void CursorWatcher::report(const QPoint& pos)
{
    if (!running || pos == lastPos)
        return;
    lastPos = pos;
    emit moved(pos);
}

void CursorWatcher::poll()
{
    if (!running || eventDriven)
        return;
    look();
    if (running && !eventDriven)
        pollTimer = Clock::after(PollInterval, this, [this] { poll(); });
}
