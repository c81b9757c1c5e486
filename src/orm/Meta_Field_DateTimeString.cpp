/*
 * Accepts text as a date or date-time when it parses with either the full date-and-time format or
 * the date-only format.
 */
#include "orm/Meta_Field_DateTimeString.h"

#include <QDateTime>

bool Meta_Field_DateTimeString::validate(const QString& text) const
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid()
        || QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}
