#include "logic/businessLogic/KeyEvent.h"

#include <limits>

QString KeyEvent::toString() const
{
    return QStringLiteral("%1 : 0x%2 , ")
               .arg(QStringLiteral("key"), QStringLiteral("%1").arg(key, 4, 16, QLatin1Char('0')))
        + QStringLiteral("%1 : %2 , ").arg(QStringLiteral("clickCount"), QString::number(clickCount))
        + QStringLiteral("%1 : %2 ").arg(QStringLiteral("clickIntervel"), QString::number(clickIntervel));
}

KeyEvent ClickCounter::press(int key, qint64 now)
{
    if (key == lastKey) {
        // Saturated: a gap longer than an int holds (or a clock that went
        // back) is a long one, never a wrapped short one.
        const qint64 gap = now - lastTime;
        clickIntervel = gap < 0 || gap > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                         : static_cast<int>(gap);
        if (clickCount < std::numeric_limits<int>::max())
            ++clickCount;
    } else {
        clickCount = 1;
    }
    lastKey = key;
    lastTime = now;
    return KeyEvent {clickCount, clickIntervel, key};
}
