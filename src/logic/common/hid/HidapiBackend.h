/*
 * Declares the production HidBackend, whose overrides call hidapi directly and keep no state of
 * their own.
 */
#pragma once

#include "logic/common/hid/HidBackend.h"

// The hidraw backend of hidapi.
class HidapiBackend : public HidBackend
{
public:
    // Each override keeps the contract documented on HidBackend.
    hid_device_info* enumerate(unsigned short vendorId, unsigned short productId) override;
    void freeEnumeration(hid_device_info* devices) override;
    hid_device* openPath(const char* path) override;
    int readTimeout(hid_device* device, unsigned char* data, size_t length, int milliseconds) override;
    QString error(hid_device* device) override;
    void close(hid_device* device) override;
    bool accessDenied(const char* path) override;
};
