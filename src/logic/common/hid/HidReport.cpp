/*
 * Decodes a receiver input report into its optional fields and formats the receiver identity as a
 * serial string.
 */
#include "logic/common/hid/HidReport.h"

HidReport HidReport::decode(const uint8_t* data, size_t length)
{
    HidReport report;
    if (!data)
        return report;
    // Each field is taken only when the report reaches its byte: length 4 yields the battery only,
    // while length 16 with byte 10 non-zero yields battery, key and identity.
    if (length > 3) {
        report.hasBattery = true;
        report.battery = data[3];
    }
    if (length > 5)
        report.key = data[5];
    if (length > 15 && data[10] != 0) {
        report.hasIdentity = true;
        report.identity[0] = data[10];
        report.identity[1] = data[12];
        report.identity[2] = data[13];
        report.identity[3] = data[15];
    }
    return report;
}

QString HidReport::serialFromIdentity(const uint8_t identity[4])
{
    auto hex = [](uint8_t byte) { return QStringLiteral("%1").arg(uint(byte), 2, 16, QLatin1Char('0')); };
    return QStringLiteral("kprv%1%2%3%4%5%6")
        .arg(hex(identity[0]), QStringLiteral("00"), hex(identity[1]), hex(identity[2]), QStringLiteral("08"),
            hex(identity[3]));
}
