/*
 * Rotation policy for a log file: it is told which file was opened and how big each message is,
 * asked whether to rotate, performs the rotation, and gives the open mode.
 */
#pragma once

#include <QIODevice>
#include <QSharedPointer>

class QFile;

namespace Logging {

class RotationStrategy
{
public:
    virtual ~RotationStrategy() = default;
    virtual void initFromFile(const QFile& file) = 0;
    virtual void addMessageSize(const QString& message) = 0;
    virtual bool shouldRotate() = 0;
    virtual void rotate() = 0;
    virtual QIODevice::OpenMode openMode() const = 0;
};

using RotationStrategyPtr = QSharedPointer<RotationStrategy>;

} // namespace Logging
