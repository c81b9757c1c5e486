#pragma once

#include "log/Destination.h"
#include "log/RotationStrategy.h"

#include <QFile>
#include <QTextStream>

namespace Logging {

// Appends records to a text file, one per line, flushed after every record.
// The file is readable and writable by its owner only.
class FileDestination : public Destination
{
public:
    FileDestination(const QString& filePath, RotationStrategyPtr rotationStrategy);

    void write(const QString& message, LogLevel level) override;
    bool isValid() override;

private:
    QFile file;
    QTextStream outputStream;
    RotationStrategyPtr rotationStrategy;
};

} // namespace Logging
