#include "orm/Meta_Field_qint64.h"

#include "util/AppHelper.h"

void Meta_Field_qint64::setFromString(void* data, const QString& text)
{
    storeNotifying(data, text.isEmpty() ? NullValue : text.toLongLong(nullptr, 10));
}

void Meta_Field_qint64::setFromVariant(void* data, const QVariant& value)
{
    storeNotifying(data, value.toLongLong());
}

void Meta_Field_qint64::setFromJson(void* data, const QJsonValue& value)
{
    // Through fixed notation, so that large integral numbers arrive without an
    // exponent; numbers outside the 64-bit range do not parse and give 0.
    const QString text = QString::number(value.toDouble(0.0), 'f', 0);
    storeNotifying(data, text.toLongLong(nullptr, 10));
}

bool Meta_Field_qint64::validate(const QString& text) const
{
    return AppHelper::isInt(text);
}

bool Meta_Field_qint64::isNull(const void* data) const
{
    return member.of(data) == NullValue;
}
