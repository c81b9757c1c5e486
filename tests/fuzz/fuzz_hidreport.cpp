// Random input reports through the decoding step of the device listener: the
// decoder, the serial synthesis and the click counting.
#include "logic/businessLogic/KeyEvent.h"
#include "logic/common/HidDeiveStatus.h"
#include "logic/common/hid/HidReport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input is a run of reports: a length byte, then that many bytes.
    ClickCounter clicks;
    HidDeiveStatus status;
    qint64 now = 0;
    size_t at = 0;
    while (at < size) {
        const size_t length = data[at++];
        const size_t available = size - at < length ? size - at : length;
        const HidReport report = HidReport::decode(data + at, available);
        at += available;
        now += 50;

        if (report.battery < 0 || report.battery > 255 || report.key < 0 || report.key > 255)
            std::abort();
        if (report.hasIdentity && report.serial().size() != 16)
            std::abort();
        if (report.hasBattery) {
            const HidDeiveStatus next(report.battery, -1, 1);
            HidDeiveStatus::differs(status, next);
            status = next;
        }
        if (report.key != 0) {
            const KeyEvent event = clicks.press(report.key, now);
            if (event.clickCount < 1 || event.key != report.key)
                std::abort();
        }
    }
    return 0;
}
