/*
 * Maps single clicks of the second remote family's keys to record, cursor and magnifier actions.
 * It inherits the base model's tab drawing and record naming, and supplies its own product name.
 */
#include "logic/device/lassercontrol/LaserControl1Device.h"

LaserControl1Device::LaserControl1Device(DeviceContext* context)
    : LaserControlDevice(context)
{
}

QString LaserControl1Device::productName() const
{
    return QStringLiteral("翻页笔");
}

bool LaserControl1Device::handleKey(KeyEvent* event)
{
    // Only single clicks act, and a null event does nothing. Every path returns false, so an event
    // is never reported as consumed.
    if (!event || event->clickCount != 1)
        return false;
    switch (event->key) {
    case Key_RecordStart:
    // Both codes of a pair do the same thing. Unlike the base family, starting a recording shows
    // subtitles rather than the volume.
    case Key_RecordStart2:
        emitAction(Action_Record, Flag_Open | Flag_Recognize | Flag_Translate | Flag_ShowSubtitle,
            QStringLiteral("Start Record"));
        break;
    case Key_RecordStop:
    case Key_RecordStop2:
        emitAction(Action_Record, Flag_Close, QStringLiteral("Stop Record"));
        break;
    case Key_CursorShow:
        emitAction(Action_Cursor, Flag_Open, QStringLiteral("Show Cursor"));
        break;
    case Key_CursorHide:
        emitAction(Action_Cursor, Flag_Close, QStringLiteral("Hide Cursor"));
        break;
    case Key_MagnifierOpen:
        emitAction(Action_Magnifier, Flag_Open, QStringLiteral("Open Magnifie"));
        break;
    case Key_MagnifierClose:
        emitAction(Action_Magnifier, Flag_Close, QStringLiteral("Close Magnifie"));
        break;
    // Any other code is ignored, including the base family's volume codes, because the base
    // handler is not called.
    default:
        break;
    }
    return false;
}
