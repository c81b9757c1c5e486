#include "orm/Meta_Field_int.h"

#include "util/AppHelper.h"

QVariant Meta_Field_int::toVariant(const void* data) const
{
    return QVariant(member.of(data));
}

QJsonValue Meta_Field_int::toJsonValue(const void* data) const
{
    return QJsonValue(member.of(data));
}

void Meta_Field_int::setFromString(void* data, const QString& text)
{
    store(data, text.isEmpty() ? NullValue : text.toInt(nullptr, 10));
}

void Meta_Field_int::setFromVariant(void* data, const QVariant& value)
{
    store(data, value.toInt());
}

void Meta_Field_int::setFromJson(void* data, const QJsonValue& value)
{
    // Only an integral number within range converts; anything else gives 0.
    store(data, value.toInt(0));
}

bool Meta_Field_int::validate(const QString& text) const
{
    return AppHelper::isInt(text);
}

bool Meta_Field_int::isNull(const void* data) const
{
    return member.of(data) == NullValue;
}

void Meta_Field_int::store(void* data, int value)
{
    int& target = member.of(data);
    const int old = target;
    target = value;
    if (old != value)
        emit dataChanged(data, this, caption, QVariant(old), QVariant(value));
}
