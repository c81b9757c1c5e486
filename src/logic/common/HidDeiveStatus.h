#pragma once

#include <QMetaType>
#include <QString>

// The state a receiver reports about itself: battery level, bluetooth and usb.
class HidDeiveStatus
{
public:
    HidDeiveStatus() = default;
    HidDeiveStatus(int battery, int bluetooth, int usb)
        : battery(battery)
        , bluetooth(bluetooth)
        , usb(usb)
    {
    }

    // -1 below 0, 0 empty (0..39), 1 half (40..79), 2 full (80 and above).
    static int batteryClass(int battery);
    int batteryClass() const { return batteryClass(battery); }

    // True when the two differ in battery class, bluetooth or usb; a change of
    // the raw battery value inside one class is not a change of status.
    static bool differs(const HidDeiveStatus& a, const HidDeiveStatus& b);

    // Text form for log records: "battery : 85 ,".
    QString toString() const;

    bool operator==(const HidDeiveStatus& other) const
    {
        return battery == other.battery && bluetooth == other.bluetooth && usb == other.usb;
    }
    bool operator!=(const HidDeiveStatus& other) const { return !(*this == other); }

    qint32 battery = 100;
    qint32 bluetooth = -1; // -1 not reported, 0 disabled, 1 searching
    qint32 usb = 1; // -1 not reported, 0 not connected, 1 connected
};

Q_DECLARE_TYPEINFO(HidDeiveStatus, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(HidDeiveStatus)
