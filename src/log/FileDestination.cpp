#include "log/FileDestination.h"

#include <cstdio>

namespace Logging {

namespace {
void reportError(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}
} // namespace

FileDestination::FileDestination(const QString& filePath, RotationStrategyPtr strategy)
    : rotationStrategy(std::move(strategy))
{
    file.setFileName(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | rotationStrategy->openMode()))
        reportError(QStringLiteral("QsLog: could not open log file ") + filePath);
    outputStream.setDevice(&file);
    rotationStrategy->initFromFile(file);
}

void FileDestination::write(const QString& message, LogLevel)
{
    rotationStrategy->addMessageSize(message);
    if (rotationStrategy->shouldRotate()) {
        outputStream.setDevice(nullptr);
        file.close();
        rotationStrategy->rotate();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text | rotationStrategy->openMode()))
            reportError(QStringLiteral("QsLog: could not reopen log file ") + file.fileName());
        rotationStrategy->initFromFile(file);
        outputStream.setDevice(&file);
    }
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
