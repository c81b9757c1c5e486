/*
 * Writes each record, then a newline, to the platform debug output, ignoring the level.
 */
#include "log/DebugOutputDestination.h"

#include "platform/DebugOutput.h"

namespace Logging {

void DebugOutputDestination::write(const QString& message, LogLevel)
{
    DebugOutput::write(message);
    DebugOutput::write(QStringLiteral("\n"));
}

} // namespace Logging
