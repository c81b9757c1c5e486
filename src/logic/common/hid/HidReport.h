#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// What one input report of a receiver says. Layout (byte 0 is the report id):
// byte 3 battery in percent, byte 5 key code (0: no key), bytes 10, 12, 13
// and 15 the receiver identity (byte 10 zero: none). A field that lies beyond the end of a
// short report is absent.
struct HidReport
{
    static constexpr int Size = 32;

    bool hasBattery = false;
    int battery = 0;
    int key = 0;
    bool hasIdentity = false;
    uint8_t identity[4] = {0, 0, 0, 0}; // bytes 10, 12, 13, 15

    // Pure: reads at most `length` bytes of data (data may be null when
    // length is 0).
    static HidReport decode(const uint8_t* data, size_t length);

    // "kprv" + byte 10 + "00" + bytes 12, 13 + "08" + byte 15, each byte as two
    // lowercase hex digits: 16 characters.
    static QString serialFromIdentity(const uint8_t identity[4]);
    QString serial() const { return serialFromIdentity(identity); }
};
