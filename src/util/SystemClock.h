#pragma once

#include "util/Clock.h"

#include <QElapsedTimer>

// The real clock: QDateTime, QElapsedTimer and QTimer.
class SystemClock : public Clock
{
public:
    SystemClock();

    QDateTime now() const override;
    qint64 elapsed() const override;
    QObject* singleShot(int ms, QObject* receiver, std::function<void()> callback) override;

private:
    QElapsedTimer monotonic;
};
