#pragma once

#include "logic/device/lassercontrol/LaserControlDevice.h"

// The second remote family (receiver 0xB75C:0xA217): record, cursor and
// magnifier keys, single clicks only.
class LaserControl1Device : public LaserControlDevice
{
    Q_OBJECT
public:
    enum Key {
        Key_RecordStart = 0x18,
        Key_RecordStop = 0x20,
        Key_RecordStart2 = 0x21,
        Key_RecordStop2 = 0x22,
        Key_CursorShow = 0x27,
        Key_CursorHide = 0x28,
        Key_MagnifierOpen = 0x29,
        Key_MagnifierClose = 0x30,
    };

    explicit LaserControl1Device(DeviceContext* context = nullptr);

    bool handleKey(KeyEvent* event) override;

protected:
    QString productName() const override;
};
