/*
 * Forwards each HidBackend call to the matching hidapi function, adding only null handling and the
 * permission check.
 */
#include "logic/common/hid/HidapiBackend.h"

#include <cerrno>
#include <unistd.h>

hid_device_info* HidapiBackend::enumerate(unsigned short vendorId, unsigned short productId)
{
    return hid_enumerate(vendorId, productId);
}

void HidapiBackend::freeEnumeration(hid_device_info* devices)
{
    hid_free_enumeration(devices);
}

hid_device* HidapiBackend::openPath(const char* path)
{
    return hid_open_path(path);
}

int HidapiBackend::readTimeout(hid_device* device, unsigned char* data, size_t length, int milliseconds)
{
    return hid_read_timeout(device, data, length, milliseconds);
}

QString HidapiBackend::error(hid_device* device)
{
    const wchar_t* text = hid_error(device);
    // hid_error may return null, which becomes an empty string.
    return text ? QString::fromWCharArray(text) : QString();
}

void HidapiBackend::close(hid_device* device)
{
    if (device)
        hid_close(device);
}

bool HidapiBackend::accessDenied(const char* path)
{
    if (!path || !*path)
        return false;
    // Reports a denial only when access fails with EACCES; a missing node (ENOENT) or a usable
    // node gives false.
    return ::access(path, R_OK | W_OK) != 0 && errno == EACCES;
}
