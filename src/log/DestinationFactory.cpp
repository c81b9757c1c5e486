/*
 * Creates log destinations behind shared pointers: either the debug output, or a file whose
 * rotation strategy depends on enableRotation.
 */
#include "log/DestinationFactory.h"

#include "log/DebugOutputDestination.h"
#include "log/FileDestination.h"
#include "log/NullRotationStrategy.h"
#include "log/SizeRotationStrategy.h"

namespace Logging {

DestinationPtr DestinationFactory::createDebuggerDestination()
{
    return DestinationPtr(new DebugOutputDestination);
}

DestinationPtr DestinationFactory::createFileDestination(
    const QString& filePath, bool enableRotation, qint64 maxSizeBytes, int maxOldLogCount)
{
    RotationStrategyPtr strategy;
    // With rotation, a size strategy gets the byte limit and the backup count; without it, the
    // null strategy is used.
    if (enableRotation) {
        auto sizeStrategy = QSharedPointer<SizeRotationStrategy>::create();
        sizeStrategy->setMaxSizeBytes(maxSizeBytes);
        sizeStrategy->setBackupCount(maxOldLogCount);
        strategy = sizeStrategy;
    } else {
        strategy = RotationStrategyPtr(new NullRotationStrategy);
    }
    return DestinationPtr(new FileDestination(filePath, strategy));
}

} // namespace Logging
