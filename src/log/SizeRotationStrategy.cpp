/*
 * Rotates a log file by size. The byte count starts at the file's size and grows by each message's
 * UTF-8 length. Once the count passes the limit, older backups shift up one number and the log
 * becomes backup .1.
 */
#include "log/SizeRotationStrategy.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

namespace Logging {

namespace {
void reportError(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString backupName(const QString& fileName, int index)
{
    return fileName + QStringLiteral(".%1").arg(index);
}
} // namespace

void SizeRotationStrategy::initFromFile(const QFile& file)
{
    fileName = file.fileName();
    currentSize = file.size();
}

void SizeRotationStrategy::addMessageSize(const QString& message)
{
    // Counts UTF-8 bytes, not characters.
    currentSize += message.toUtf8().size();
}

bool SizeRotationStrategy::shouldRotate()
{
    return currentSize > maxSize;
}

void SizeRotationStrategy::setBackupCount(int count)
{
    // A count above 10 is cut to 10.
    backupCount = std::min(count, MaxBackupCount);
}

void SizeRotationStrategy::rotate()
{
    // With no backups, the log itself is deleted.
    if (backupCount <= 0) {
        if (!QFile::remove(fileName))
            reportError(QStringLiteral("QsLog: backup delete failed ") + fileName);
        return;
    }

    // The search stops at the first missing backup: a gap keeps older files.
    int lastExisting = 0;
    for (int i = 1; i <= backupCount; ++i) {
        if (!QFile::exists(backupName(fileName, i)))
            break;
        // Capping the shift overwrites the highest backup. For example, with a count of 3 and .1
        // to .3 present, lastExisting is 2: .2 replaces .3, .1 becomes .2, and the log becomes .1.
        lastExisting = std::min(i, backupCount - 1);
    }

    for (int i = lastExisting; i >= 1; --i) {
        const QString oldName = backupName(fileName, i);
        const QString newName = backupName(fileName, i + 1);
        QFile::remove(newName);
        if (!QFile::rename(oldName, newName))
            reportError(QStringLiteral("QsLog: could not rename backup ") + oldName + QStringLiteral(" to ") + newName);
    }

    const QString first = backupName(fileName, 1);
    if (QFile::exists(first))
        QFile::remove(first);
    if (!QFile::rename(fileName, first))
        reportError(QStringLiteral("QsLog: could not rename log ") + fileName + QStringLiteral(" to ") + first);
}

} // namespace Logging
