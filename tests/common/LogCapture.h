/*
 * Test helper that records every message logged while it is alive, by registering an in-memory
 * sink as a logger destination; records() and count() read what that sink has collected.
 */
#pragma once

#include "log/Logger.h"

#include <QSharedPointer>
#include <QStringList>

// Collects the records logged while it exists.
class LogCapture
{
public:
    LogCapture()
        : sink(new Sink)
    {
        // The sink is shared with the logger, so messages land in records even though the logger
        // holds its own reference.
        Logging::Logger::instance().addDestination(sink);
    }
    // Clears every destination, not only this sink, so after destruction nothing is logged
    // anywhere until one is added again.
    ~LogCapture() { Logging::Logger::instance().clearDestinations(); }

    // A capture that is the logger's only destination, at trace level.
    static QSharedPointer<LogCapture> install()
    {
        // Clearing before construction leaves this capture as the sole receiver.
        Logging::Logger::instance().clearDestinations();
        Logging::Logger::instance().setLevel(Logging::TraceLevel);
        return QSharedPointer<LogCapture>::create();
    }

    QStringList records() const { return sink->records; }
    int count(const QString& part) const { return sink->records.filter(part).size(); }

private:
    struct Sink : Logging::Destination
    {
        void write(const QString& message, Logging::LogLevel) override { records.append(message); }
        bool isValid() override { return true; }
        QStringList records;
    };
    QSharedPointer<Sink> sink;
};
