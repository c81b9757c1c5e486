/*
 * Writes log records to a file and lets a rotation strategy pick the open mode, count the written
 * size and decide when to rotate between records. After every open or reopen, the file is limited
 * to its owner and the strategy re-reads the file. Open failures are reported on standard error,
 * and records are dropped while the file stays closed.
 */
#include "log/FileDestination.h"

#include <cstdio>

namespace Logging {

namespace {
void reportError(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The log tells what the user did and where; only its owner may read it. A
// file left readable by an older build is tightened as well.
void restrictToOwner(QFile& file)
{
    // Skipped when the file failed to open, so a failed open reports only the open error.
    if (file.isOpen() && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        reportError(QStringLiteral("QsLog: could not restrict the permissions of ") + file.fileName());
}
} // namespace

FileDestination::FileDestination(const QString& filePath, RotationStrategyPtr strategy)
    : rotationStrategy(std::move(strategy))
{
    file.setFileName(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | rotationStrategy->openMode()))
        reportError(QStringLiteral("QsLog: could not open log file ") + filePath);
    restrictToOwner(file);
    outputStream.setDevice(&file);
    rotationStrategy->initFromFile(file);
}

void FileDestination::write(const QString& message, LogLevel)
{
    // Size is counted before the check, so the record that crosses the limit triggers the rotation
    // and goes into the fresh file.
    rotationStrategy->addMessageSize(message);
    if (rotationStrategy->shouldRotate()) {
        // The stream is detached before closing, so it holds no closed device while the strategy
        // rotates the files.
        outputStream.setDevice(nullptr);
        file.close();
        rotationStrategy->rotate();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text | rotationStrategy->openMode()))
            reportError(QStringLiteral("QsLog: could not reopen log file ") + file.fileName());
        restrictToOwner(file);
        rotationStrategy->initFromFile(file);
        outputStream.setDevice(&file);
    }
    // After a failed open or reopen, records are dropped without further reports.
    if (!file.isOpen())
        return;
    outputStream << message << '\n';
    outputStream.flush();
}

bool FileDestination::isValid()
{
    return file.isOpen();
}

} // namespace Logging
