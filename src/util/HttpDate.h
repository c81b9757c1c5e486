#pragma once

#include <QDateTime>
#include <QString>

// The date format of HTTP headers and of the request signatures that cover
// them: "Sun, 06 Nov 1994 08:49:37 GMT" (IMF-fixdate). Always UTC, always the
// English day and month names, whatever the locale.
class HttpDate
{
public:
    // An invalid moment has no day or month to name: the current time of the
    // clock is written instead, so a request still carries a well-formed date.
    static QString format(const QDateTime& moment);
    // The current time of the clock.
    static QString now();
};
