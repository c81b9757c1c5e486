#pragma once

#include "log/RotationStrategy.h"

#include <QString>

namespace Logging {

// Rotates log.txt to log.txt.1, log.txt.1 to log.txt.2 and so on once the file
// grows past the size limit. At most ten backups are kept.
class SizeRotationStrategy : public RotationStrategy
{
public:
    static constexpr int MaxBackupCount = 10;

    void initFromFile(const QFile& file) override;
    void addMessageSize(const QString& message) override;
    bool shouldRotate() override;
    void rotate() override;
    QIODevice::OpenMode openMode() const override { return QIODevice::Append; }

    void setMaxSizeBytes(qint64 size) { maxSize = size; }
    void setBackupCount(int count);

    qint64 size() const { return currentSize; }
    int backups() const { return backupCount; }

private:
    QString fileName;
    qint64 currentSize = 0;
    qint64 maxSize = 0;
    int backupCount = 0;
};

} // namespace Logging
