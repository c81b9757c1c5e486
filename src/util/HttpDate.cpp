/*
 * Writes a moment as an HTTP date using snprintf and fixed English name tables, so the locale
 * cannot change the names.
 */
#include "util/HttpDate.h"

#include "util/Clock.h"

#include <cstdio>

QString HttpDate::format(const QDateTime& moment)
{
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime utc = (moment.isValid() ? moment : Clock::currentDateTime()).toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    char buffer[64];
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, and month from 1 to 12, hence the minus
    // one; a Sunday in November picks days[6] and months[10].
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[date.dayOfWeek() - 1], date.day(),
        months[date.month() - 1], date.year(), time.hour(), time.minute(), time.second());
    return QString::fromLatin1(buffer);
}

QString HttpDate::now()
{
    return format(Clock::currentDateTime());
}
