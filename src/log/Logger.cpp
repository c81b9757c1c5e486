#include "log/Logger.h"

#include "log/LogRedaction.h"

#include <QDateTime>
#include <QMutexLocker>

namespace Logging {

const char* levelName(LogLevel level)
{
    switch (level) {
    case TraceLevel:
        return "TRACE";
    case DebugLevel:
        return "DEBUG";
    case InfoLevel:
        return "INFO ";
    case WarnLevel:
        return "WARN ";
    case ErrorLevel:
        return "ERROR";
    case FatalLevel:
        return "FATAL";
    case OffLevel:
        return "";
    }
    return "INFO ";
}

Logger& Logger::instance()
{
    static Logger logger;
    return logger;
}

void Logger::addDestination(const DestinationPtr& destination)
{
    QMutexLocker lock(&mutex);
    destinations.append(destination);
}

void Logger::clearDestinations()
{
    QMutexLocker lock(&mutex);
    destinations.clear();
}

QString Logger::composeRecord(const QString& text, LogLevel level) const
{
    QString record;
    record.reserve(text.size() + 32);
    if (withLevelName) {
        record += QLatin1String(levelName(level));
        record += QLatin1Char(' ');
    }
    if (withTimestamp) {
        record += QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
        record += QLatin1Char(' ');
    }
    record += text;
    return record;
}

void Logger::write(const QString& record, LogLevel level)
{
    QMutexLocker lock(&mutex);
    for (const DestinationPtr& destination : qAsConst(destinations))
        destination->write(record, level);
}

LogStatement::LogStatement(LogLevel lvl)
    : level(lvl)
    , debug(&buffer)
{
}

LogStatement::~LogStatement()
{
    // A QDebug bound to a string appends every item (and its trailing blank)
    // as it is streamed, so the buffer is complete here. Secrets are hidden
    // here, once for every destination, whichever code wrote the statement.
    Logger& logger = Logger::instance();
    logger.write(logger.composeRecord(LogRedaction::redact(buffer), level), level);
}

} // namespace Logging
