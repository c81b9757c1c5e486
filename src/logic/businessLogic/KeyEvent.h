#pragma once

#include <QString>
#include <QtGlobal>

// One key report as the models see it.
struct KeyEvent
{
    qint32 clickCount = 0; // consecutive reports of this key
    qint32 clickIntervel = 0; // ms between the last two of them
    qint32 key = 0; // key code

    // "key : 0x0071 , clickCount : 2 , clickIntervel : 300 " for log records.
    QString toString() const;
};

// Click counting over the key codes of successive reports. Reports without a
// key (code 0) change nothing, so press, release, press of one key counts
// two clicks; any other key starts again at one.
class ClickCounter
{
public:
    // Takes a non-zero key code seen at `now` (ms) and returns the event.
    KeyEvent press(int key, qint64 now);
    // The model consumed the event: the next report of the key counts one.
    void restart() { clickCount = 0; }

    int lastKey = 0;
    qint64 lastTime = 0;
    int clickCount = 0;
    int clickIntervel = 0;
};
