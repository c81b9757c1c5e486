/*
 * Converts double members, with NullValue from the header meaning no value. Only empty text gives
 * null; variant and JSON input never do.
 */
#include "orm/Meta_Field_double.h"

#include "util/AppHelper.h"

void Meta_Field_double::setFromString(void* data, const QString& text)
{
    // Text that does not parse gives 0.0, not null.
    member.of(data) = text.isEmpty() ? NullValue : text.toDouble();
}

void Meta_Field_double::setFromVariant(void* data, const QVariant& value)
{
    member.of(data) = value.toDouble();
}

void Meta_Field_double::setFromJson(void* data, const QJsonValue& value)
{
    // A JSON value that is not a number gives 0.0.
    member.of(data) = value.toDouble(0.0);
}

bool Meta_Field_double::validate(const QString& text) const
{
    return AppHelper::isDouble(text);
}

bool Meta_Field_double::isNull(const void* data) const
{
    // Written so that NaN counts as null too.
    return !(member.of(data) < NullValue);
}
