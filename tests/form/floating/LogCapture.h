/*
 * Captures logger output for tests: install() clears the logger singleton's destinations, adds a
 * single capture and sets trace level, so write() keeps every message in records and those at warn
 * level or above also in warnings.
 */
#pragma once

#include "log/Logger.h"

#include <QStringList>

// Collects the log records written while it lives, at trace level.
class LogCapture : public Logging::Destination
{
public:
    static QSharedPointer<LogCapture> install()
    {
        QSharedPointer<LogCapture> capture(new LogCapture);
        Logging::Logger::instance().clearDestinations();
        Logging::Logger::instance().addDestination(capture);
        Logging::Logger::instance().setLevel(Logging::TraceLevel);
        return capture;
    }

    void write(const QString& message, Logging::LogLevel level) override
    {
        if (level >= Logging::WarnLevel)
            warnings << message;
        records << message;
    }
    bool isValid() override { return true; }

    int count(const QString& text) const
    {
        // Counts the records that contain text at least once; a record with two occurrences still
        // counts as one.
        int n = 0;
        for (const QString& record : records)
            n += record.contains(text) ? 1 : 0;
        return n;
    }

    QStringList records;
    QStringList warnings;
};
