/*
 * Turns a hid_device_info into Qt types, stores a device's latest status and reports whether it
 * changed in a way that matters, and builds identity and log strings. The constructor copies each
 * field, turning wide strings into QString and null strings into empty ones; a null info leaves
 * every member at its default.
 */
#include "logic/common/HidDevice.h"

namespace {
QString fromWide(const wchar_t* text)
{
    return text ? QString::fromWCharArray(text) : QString();
}
} // namespace

HidDevice::HidDevice(const hid_device_info* info)
{
    if (!info)
        return;
    serialNumber = fromWide(info->serial_number);
    productId = info->product_id;
    vendorId = info->vendor_id;
    // The path is a narrow char string, so it is read as Latin-1 rather than as wide text.
    path = info->path ? QString::fromLatin1(info->path) : QString();
    manufacturer = fromWide(info->manufacturer_string);
    product = fromWide(info->product_string);
    releaseNumber = info->release_number;
    usagePage = info->usage_page;
    usage = info->usage;
    interfaceNumber = info->interface_number;
}

bool HidDevice::setStatus(const HidDeiveStatus& oldStatus, const HidDeiveStatus& newStatus)
{
    // The new status is stored even when it does not differ; a battery change from 85 to 90 is
    // kept but returns false, because both fall in class 2.
    status = newStatus;
    return HidDeiveStatus::differs(oldStatus, newStatus);
}

QString HidDevice::identity(const QString& manufacturer, const QString& product, int productId, int vendorId)
{
    // The numbers are decimal, so ("M", "P", 26, 1) gives "M-P-26-1".
    return QStringLiteral("%1-%2-%3-%4")
        .arg(manufacturer, product, QString::number(productId), QString::number(vendorId));
}

QString HidDevice::toString() const
{
    const QString text = QStringLiteral("%1 : %2 ,");
    const QString hex = QStringLiteral("%1 : 0x%2 ,");
    QString out;
    out += text.arg(QStringLiteral("key"), key);
    out += text.arg(QStringLiteral("product"), product);
    out += text.arg(QStringLiteral("serialNumber"), serialNumber);
    out += text.arg(QStringLiteral("manufacturer"), manufacturer);
    out += text.arg(QStringLiteral("productId"), QString::number(productId));
    out += text.arg(QStringLiteral("vendorId"), QString::number(vendorId));
    // The hex forms are padded to four lowercase digits, so a productId of 26 appears as "0x001a".
    out += hex.arg(QStringLiteral("productId"), QStringLiteral("%1").arg(productId, 4, 16, QLatin1Char('0')));
    out += hex.arg(QStringLiteral("vendorId"), QStringLiteral("%1").arg(vendorId, 4, 16, QLatin1Char('0')));
    out += text.arg(QStringLiteral("path"), path);
    out += text.arg(QStringLiteral("releaseNumber"), QString::number(releaseNumber));
    out += text.arg(QStringLiteral("usagePage"), QString::number(usagePage));
    out += text.arg(QStringLiteral("usage"), QString::number(usage));
    out += text.arg(QStringLiteral("interfaceNumber"), QString::number(interfaceNumber));
    return out;
}
