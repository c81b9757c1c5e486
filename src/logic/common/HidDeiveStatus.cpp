/*
 * Sorts battery levels into classes, compares statuses by class, usb and bluetooth rather than by
 * raw battery, and formats the battery for logs.
 */
#include "logic/common/HidDeiveStatus.h"

int HidDeiveStatus::batteryClass(int battery)
{
    if (battery < 0)
        return -1;
    if (battery < 40)
        return 0;
    if (battery < 80)
        return 1;
    return 2;
}

bool HidDeiveStatus::differs(const HidDeiveStatus& a, const HidDeiveStatus& b)
{
    return a.batteryClass() != b.batteryClass() || a.usb != b.usb || a.bluetooth != b.bluetooth;
}

QString HidDeiveStatus::toString() const
{
    return QStringLiteral("%1 : %2 ,").arg(QStringLiteral("battery")).arg(battery);
}
