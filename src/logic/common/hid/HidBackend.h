#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <hidapi/hidapi.h>

// The few HID calls the device layer makes. Production goes to hidapi; the
// scripted backend stands in for it in tests and for runs without hardware.
class HidBackend
{
public:
    virtual ~HidBackend() = default;

    // Every interface matching the ids (0 matches any); free the list with
    // freeEnumeration.
    virtual hid_device_info* enumerate(unsigned short vendorId, unsigned short productId) = 0;
    virtual void freeEnumeration(hid_device_info* devices) = 0;
    virtual hid_device* openPath(const char* path) = 0;
    // Bytes read, 0 when nothing arrived within the time (a negative time
    // blocks), -1 when the device failed or is gone.
    virtual int readTimeout(hid_device* device, unsigned char* data, size_t length, int milliseconds) = 0;
    // The error text of the device's last failure, or of the last failed open
    // when device is null.
    virtual QString error(hid_device* device) = 0;
    virtual void close(hid_device* device) = 0;
    // After a failed open: true when the node exists but the user may not
    // read and write it.
    virtual bool accessDenied(const char* path) = 0;

    // Names a script file or FIFO; when set at first use the scripted backend
    // is chosen and plays it.
    static constexpr const char* ScriptEnv = "PELMARDESK_HID_SCRIPT";

    // The backend in use: chosen on first use (scripted when ScriptEnv is set,
    // hidapi otherwise).
    static HidBackend* instance();
    // Replaces the backend (tests); nullptr goes back to the default choice.
    // Not owned. Only while no listener runs.
    static void setInstance(HidBackend* backend);

private:
    static std::atomic<HidBackend*> current;
};
