#pragma once

#include "log/Destination.h"
#include "log/LogLevel.h"

#include <QDebug>
#include <QMutex>
#include <QVector>

#include <atomic>

namespace Logging {

// The process-wide logger. Each statement becomes one record that is handed,
// synchronously and under one lock, to every destination in the order they
// were added.
class Logger
{
public:
    static Logger& instance();

    void setLevel(LogLevel level) { currentLevel.store(level, std::memory_order_relaxed); }
    LogLevel level() const { return static_cast<LogLevel>(currentLevel.load(std::memory_order_relaxed)); }

    void addDestination(const DestinationPtr& destination);
    // Drops every destination; tests use it to start from a clean logger.
    void clearDestinations();

    void write(const QString& record, LogLevel level);

    // Level name, a blank, the local time "yyyy-MM-ddThh:mm:ss.zzz", a blank,
    // then the statement's text.
    QString composeRecord(const QString& text, LogLevel level) const;

private:
    Logger() = default;
    Q_DISABLE_COPY(Logger)

    QMutex mutex;
    std::atomic<int> currentLevel {InfoLevel};
    QVector<DestinationPtr> destinations;
    bool withTimestamp = true;
    bool withLevelName = true;
};

// One log statement: collects the streamed items and hands the composed record,
// its secrets redacted (LogRedaction), to the logger when it goes out of scope
// at the end of the full expression.
class LogStatement
{
public:
    explicit LogStatement(LogLevel level);
    ~LogStatement();
    QDebug& stream() { return debug; }

private:
    Q_DISABLE_COPY(LogStatement)
    LogLevel level;
    QString buffer;
    QDebug debug;
};

} // namespace Logging

// A statement below the threshold costs one comparison; its arguments are not
// evaluated.
#define PELMAR_LOG_AT(lvl)                                                                                             \
    if (Logging::Logger::instance().level() > (lvl)) {                                                                 \
    } else                                                                                                             \
        Logging::LogStatement(lvl).stream() << __FILE__ << '@' << __LINE__

#define LOG_TRACE() PELMAR_LOG_AT(Logging::TraceLevel)
#define LOG_DEBUG() PELMAR_LOG_AT(Logging::DebugLevel)
#define LOG_INFO() PELMAR_LOG_AT(Logging::InfoLevel)
#define LOG_WARN() PELMAR_LOG_AT(Logging::WarnLevel)
#define LOG_ERROR() PELMAR_LOG_AT(Logging::ErrorLevel)
#define LOG_FATAL() PELMAR_LOG_AT(Logging::FatalLevel)
