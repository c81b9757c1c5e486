/*
 * Base remote model: key events become actions through emitAction, and the tab shows its own
 * receiver's status. The M key's meaning comes from the context's settings. A non-negative
 * mKey_function is a fixed function code; otherwise the code is the entry of the comma-separated
 * mKey_functions at mKey_functionIndex. A quick double click of M leaves fixed mode or advances
 * the index, and M start and stop then open or close that function's action type. Record and
 * subtitle keys emit fixed flag sets, and volume keys act on every report.
 */
#include "logic/device/lassercontrol/LaserControlDevice.h"

#include "config/LasserControlSetting.h"
#include "log/Logger.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/common/HidDevice.h"
#include "orm/AudioRecordVO.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>

namespace {
// Recording opens with recognition and translation and shows the volume; subtitles differ only by
// showing the subtitle bar instead.
const Volto_Function_Flags RecordFlags(Flag_Open | Flag_Recognize | Flag_Translate | Flag_ShowVolume);
const Volto_Function_Flags SubtitleFlags(Flag_Open | Flag_Recognize | Flag_Translate | Flag_ShowSubtitle);

// Draws the pixmap at its logical size, left edge at x and vertically centred. A 40-pixel image
// with device pixel ratio 2 is drawn 20 tall with its top at centreY − 10. A file that fails to
// load draws nothing.
void drawCentred(QPainter* painter, int x, int centreY, const QString& file)
{
    const QPixmap pixmap(file);
    if (pixmap.isNull())
        return;
    const QSize size = pixmap.size() / pixmap.devicePixelRatio();
    painter->drawPixmap(QRect(QPoint(x, centreY - size.height() / 2), size), pixmap);
}
} // namespace

LaserControlDevice::LaserControlDevice(DeviceContext* context)
    : IDevice(context)
{
}

QString LaserControlDevice::productName() const
{
    return QStringLiteral("Pelmar 翻页笔");
}

bool LaserControlDevice::fillName(int kind, AudioRecordVO* record)
{
    if (!record || kind != 0)
        return false;
    record->productname = productName();
    return true;
}

QString LaserControlDevice::displayName()
{
    return QCoreApplication::translate("TNotify", "翻页笔");
}

// Any unknown code maps to the air mouse, which has no on-screen effect; this includes the
// fallback 3 used when no setting applies.
Volto_Action_Type LaserControlDevice::actionTypeOfFunction(int code)
{
    switch (code) {
    case 0:
        return Action_Spotlight;
    case 1:
        return Action_Magnifier;
    case 2:
        return Action_Cursor;
    default:
        return Action_AirMouse;
    }
}

Volto_Action_Type LaserControlDevice::mKeyActionType() const
{
    const LasserControlSetting* setting = context ? context->setting : nullptr;
    if (!setting)
        return actionTypeOfFunction(3);
    // A non-negative fixed function wins over the list, and a negative value selects list mode.
    int code = setting->mKey_function;
    if (code < 0) {
        const QStringList entries = setting->mKey_functions.split(QLatin1Char(','));
        const int index = setting->mKey_functionIndex;
        // The list entry counts only if the list text is non-empty and the index is in range. For
        // list "0,2", index 1 gives code 2, the cursor, while index 5 falls back to 3, the air
        // mouse. A non-numeric entry converts to 0, the spotlight.
        if (!setting->mKey_functions.isEmpty() && !entries.isEmpty() && index >= 0 && index < entries.size())
            code = entries.at(index).toInt();
        else
            code = 3;
    }
    return actionTypeOfFunction(code);
}

void LaserControlDevice::cycleMKeyFunction()
{
    LasserControlSetting* setting = context ? context->setting : nullptr;
    const QStringList entries = setting ? setting->mKey_functions.split(QLatin1Char(',')) : QStringList();
    // With no settings or an empty list, the user gets a message action and nothing is switched.
    if (!setting || setting->mKey_functions.isEmpty() || entries.isEmpty()) {
        LOG_WARN() << "没有自定义常用功能, 无法切换!";
        emitAction(Action_MKey, Flag_Message,
            QCoreApplication::translate("TNotify", "没有设置常用功能, 无法切换，请设置后再尝试!"));
        return;
    }
    // In list mode the index moves to the next entry and wraps at the end. In fixed mode the click
    // only clears the fixed function, so the list's current entry takes over without advancing.
    if (setting->mKey_function < 0) {
        // 64-bit and floored, so that an index out of range (even the null
        // value of the field) still lands on an entry.
        const qint64 count = entries.size();
        // With 3 entries, index 2 becomes 0. Index -5 gives -4 % 3 = -1, which is corrected to 2.
        // The 64-bit sum keeps INT_MAX + 1 from overflowing.
        const qint64 next = (qint64(setting->mKey_functionIndex) + 1) % count;
        setting->mKey_functionIndex = int(next < 0 ? next + count : next);
    } else {
        setting->mKey_function = -1;
    }
    // This is emitted after the settings change, so any receiver that reads them sees the new
    // function.
    emitAction(Action_MKey, Flag_Open, QStringLiteral("M Key clicked"));
}

bool LaserControlDevice::handleKey(KeyEvent* event)
{
    // A null event or a click count below 1 does nothing. Every path returns false, so the caller
    // never treats an event as consumed.
    if (!event || event->clickCount < 1)
        return false;
    // A receiver of an action may remove the device, and this model with it.
    const QPointer<LaserControlDevice> alive(this);
    // Repeated clicks matter only for the M key's click code and only under 500 ms apart: a 300 ms
    // gap cycles the function, while a 600 ms gap is ignored.
    if (event->clickCount >= 2) {
        LOG_TRACE() << "键值:" << event->toString();
        if (event->key == Key_MDoubleClick && event->clickIntervel < DoubleClickInterval)
            cycleMKeyFunction();
    } else {
        switch (event->key) {
        // The action type follows the current M-key function, so one key can drive the spotlight,
        // magnifier, cursor or air mouse.
        case Key_MStart:
            emitAction(mKeyActionType(), Flag_Open, QStringLiteral("M Start"));
            break;
        case Key_MStop:
            emitAction(mKeyActionType(), Flag_Close, QStringLiteral("M Stop"));
            break;
        case Key_RecordStart:
        case Key_RecordStart2:
            emitAction(Action_Record, RecordFlags, QStringLiteral("Start Record"));
            break;
        case Key_RecordStop:
        case Key_RecordStop2:
            emitAction(Action_Record, Flag_Close, QStringLiteral("Stop Record"));
            break;
        case Key_SubtitleStart:
        case Key_SubtitleStart2: {
            // With the subtitle bar disabled in the settings, recognition and translation still
            // start, but Flag_ShowSubtitle is dropped.
            const bool barOff = context && context->setting && context->setting->subtitle_ui_disable;
            emitAction(Action_Subtitle,
                barOff ? SubtitleFlags & ~Volto_Function_Flags(Flag_ShowSubtitle) : SubtitleFlags,
                QStringLiteral("Start Record"));
            break;
        }
        case Key_SubtitleStop:
        case Key_SubtitleStop2:
            emitAction(Action_Subtitle, Flag_Close, QStringLiteral("Stop Record"));
            break;
        default:
            break;
        }
    }
    // If a receiver destroyed this model, stop here rather than emit from a deleted object.
    if (!alive)
        return false;
    // Volume keys act on every report, held keys included.
    if (event->key == Key_VolumeUp)
        emitAction(Action_Volume, Flag_Up, QStringLiteral("Volume Up"));
    else if (event->key == Key_VolumeDown)
        emitAction(Action_Volume, Flag_Down, QStringLiteral("Volume Down"));
    return false;
}

bool LaserControlDevice::drawTab(int element, const QStyleOption* option, QPainter* painter)
{
    // Only a tab-bar tab with a tab style option of version 3 or later is painted; anything else
    // returns false and paints nothing.
    if (element != QStyle::CE_TabBarTab || !option || !painter || option->type != QStyleOption::SO_Tab
        || option->version < 3)
        return false;
    // The tab shows the state of its own receiver.
    const HidDeiveStatus status = context && context->device ? context->device->status : HidDeiveStatus();

    // Saving the painter state keeps the smoothing hint from leaking past this tab; restore undoes
    // it at the end.
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    const int x = option->rect.x();
    const int centreY = option->rect.y() + option->rect.height() / 2;
    // The logo sits 25 pixels in from the tab's left edge. Status icons start at 155, and each one
    // drawn moves the next 20 to the right.
    drawCentred(painter, x + 25, centreY, QStringLiteral(":/logo/laserControl.png"));

    const QString dir = QStringLiteral(":/volto/ui/resource/image/status/1.5x/");
    int left = x + 155;
    // A bluetooth or usb icon is drawn only for state 1 or 0. Any other value skips it, so the
    // following icons shift 20 to the left.
    if (status.bluetooth == 1 || status.bluetooth == 0) {
        drawCentred(painter, left, centreY,
            dir
                + (status.bluetooth == 1 ? QStringLiteral("bluetooth_searching.png")
                                         : QStringLiteral("bluetooth_disabled.png")));
        left += 20;
    }
    if (status.usb == 1 || status.usb == 0) {
        drawCentred(painter, left, centreY,
            dir + (status.usb == 1 ? QStringLiteral("usb.png") : QStringLiteral("usb_unconnected.png")));
        left += 20;
    }
    // Below 40 shows empty, 40 to 79 half, and 80 or more full; for example, 65 shows the half
    // icon.
    const QString battery = status.battery < 40 ? QStringLiteral("battery_empty.png")
        : status.battery < 80                   ? QStringLiteral("battery_half.png")
                                                : QStringLiteral("battery_full.png");
    drawCentred(painter, left, centreY, dir + battery);
    painter->restore();
    return true;
}
