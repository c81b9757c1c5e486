#include "orm/Meta_Field_int.h"

#include "util/AppHelper.h"

void Meta_Field_int::setFromString(void* data, const QString& text)
{
    storeNotifying(data, text.isEmpty() ? NullValue : text.toInt(nullptr, 10));
}

void Meta_Field_int::setFromVariant(void* data, const QVariant& value)
{
    storeNotifying(data, value.toInt());
}

void Meta_Field_int::setFromJson(void* data, const QJsonValue& value)
{
    // Only an integral number within range converts; anything else gives 0.
    storeNotifying(data, value.toInt(0));
}

bool Meta_Field_int::validate(const QString& text) const
{
    return AppHelper::isInt(text);
}

bool Meta_Field_int::isNull(const void* data) const
{
    return member.of(data) == NullValue;
}
