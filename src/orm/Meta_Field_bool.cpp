/*
 * Converts bool members from text, QVariant and JSON. validate accepts a narrower set of texts
 * than setFromString does.
 */
#include "orm/Meta_Field_bool.h"

void Meta_Field_bool::setFromString(void* data, const QString& text)
{
    // Empty text is neither "0" nor "false", so it stores true.
    member.of(data) = !(text == QLatin1String("0") || text.toUpper() == QLatin1String("FALSE"));
}

void Meta_Field_bool::setFromVariant(void* data, const QVariant& value)
{
    member.of(data) = value.toBool();
}

void Meta_Field_bool::setFromJson(void* data, const QJsonValue& value)
{
    // Only a JSON boolean can give true; the number 1 and the string "true" both give false.
    member.of(data) = value.toBool(false);
}

bool Meta_Field_bool::validate(const QString& text) const
{
    if (text == QLatin1String("0") || text == QLatin1String("1"))
        return true;
    const QString upper = text.toUpper();
    // "yes" fails validation even though setFromString would store true for it.
    return upper == QLatin1String("FALSE") || upper == QLatin1String("TRUE");
}
