#pragma once

#include <QList>

class HidDevice;

// Opens HID devices and keeps the list of opened ones. GUI thread only.
class HidHelper
{
public:
    static HidHelper* instance();

    // Opens the device by its path and stores the handle; logs and returns
    // false on failure.
    static bool open(HidDevice* device);
    // Drops the device from the list if present.
    void remove(HidDevice* device);

    // The devices opened and not yet removed.
    QList<HidDevice*> devices;

    // Where the rules that grant access to the receivers' nodes are shipped.
    static constexpr const char* RulesFile = "resources/udev/70-pelmardesk.rules";
};
