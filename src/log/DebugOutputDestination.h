#pragma once

#include "log/Destination.h"

namespace Logging {

// The platform's debug output: standard error here.
class DebugOutputDestination : public Destination
{
public:
    void write(const QString& message, LogLevel level) override;
    bool isValid() override { return true; }
};

} // namespace Logging
