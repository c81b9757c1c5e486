/*
 * Declares static creators for the debugger and file log destinations; the factory itself holds no
 * state.
 */
#pragma once

#include "log/Destination.h"

namespace Logging {

class DestinationFactory
{
public:
    static DestinationPtr createDebuggerDestination();
    static DestinationPtr createFileDestination(
        const QString& filePath, bool enableRotation, qint64 maxSizeBytes, int maxOldLogCount);
};

} // namespace Logging
