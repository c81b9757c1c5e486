/*
 * A log destination that keeps every message as text, so tests can count the ones containing a
 * phrase.
 */
#pragma once

#include "log/Logger.h"

#include <QSharedPointer>
#include <QStringList>

// Collects the log records of a test at every level.
class LogCapture : public Logging::Destination
{
public:
    static QSharedPointer<LogCapture> install()
    {
        QSharedPointer<LogCapture> capture(new LogCapture);
        // Replaces all destinations and sets the level to trace, so the capture receives every
        // record and nothing else does.
        Logging::Logger::instance().clearDestinations();
        Logging::Logger::instance().setLevel(Logging::TraceLevel);
        Logging::Logger::instance().addDestination(capture);
        return capture;
    }

    void write(const QString& message, Logging::LogLevel) override { records.append(message); }
    bool isValid() override { return true; }

    // Counts records, not occurrences: two matches in one record count once.
    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& record : records)
            n += record.contains(text) ? 1 : 0;
        return n;
    }

    QStringList records;
};
