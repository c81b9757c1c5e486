#pragma once

#include "log/LogLevel.h"

#include <QSharedPointer>
#include <QString>

namespace Logging {

// Where composed records go. Every destination is called under the logger's
// single lock, so implementations need no locking of their own.
class Destination
{
public:
    virtual ~Destination() = default;
    virtual void write(const QString& message, LogLevel level) = 0;
    virtual bool isValid() = 0;
};

using DestinationPtr = QSharedPointer<Destination>;

} // namespace Logging
