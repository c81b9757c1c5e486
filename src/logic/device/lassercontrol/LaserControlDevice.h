#pragma once

#include "logic/device/IDevice.h"

// The Pelmar presentation remote (receivers 0xABC8:0xCA08 and 0xABC8:0xCA01).
class LaserControlDevice : public IDevice
{
    Q_OBJECT
public:
    // Key codes of the remote.
    enum Key {
        Key_MDoubleClick = 0x71, // the M key's click code, repeated on a double click
        Key_MStart = 0x72,
        Key_MStop = 0x73,
        Key_RecordStart = 0x74,
        Key_RecordStop = 0x75,
        Key_RecordStart2 = 0x76,
        Key_RecordStop2 = 0x77,
        Key_VolumeUp = 0x78,
        Key_VolumeDown = 0x79,
        Key_SubtitleStart = 0x7A,
        Key_SubtitleStop = 0x7B,
        Key_SubtitleStart2 = 0x7C,
        Key_SubtitleStop2 = 0x7D,
    };
    // Two M clicks closer than this (ms) are a double click.
    static constexpr int DoubleClickInterval = 500;

    explicit LaserControlDevice(DeviceContext* context = nullptr);

    bool drawTab(int element, const QStyleOption* option, QPainter* painter) override;
    bool fillName(int kind, AudioRecordVO* record) override;
    QString displayName() override;
    bool handleKey(KeyEvent* event) override;

    // The action the M key stands for now, from the settings: the fixed
    // function, else the entry of the function list at the index.
    Volto_Action_Type mKeyActionType() const;
    // The action type of an M-key function code (0 spotlight, 1 magnifier,
    // 2 electronic cursor, anything else the air mouse).
    static Volto_Action_Type actionTypeOfFunction(int code);

protected:
    virtual QString productName() const;
    // A quick double click of the M key: next function of the list.
    void cycleMKeyFunction();
};
