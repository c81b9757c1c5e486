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
        clickIntervel = static_cast<int>(now - lastTime);
        if (clickCount < std::numeric_limits<int>::max())
            ++clickCount;
    } else {
        clickCount = 1;
    }
    lastKey = key;
    lastTime = now;
    return KeyEvent {clickCount, clickIntervel, key};
}
