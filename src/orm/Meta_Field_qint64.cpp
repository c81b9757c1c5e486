#include "orm/Meta_Field_qint64.h"

#include "util/AppHelper.h"

QVariant Meta_Field_qint64::toVariant(const void* data) const
{
    return QVariant(qlonglong(member.of(data)));
}

QJsonValue Meta_Field_qint64::toJsonValue(const void* data) const
{
    return QJsonValue(member.of(data));
}

void Meta_Field_qint64::setFromString(void* data, const QString& text)
{
    store(data, text.isEmpty() ? NullValue : text.toLongLong(nullptr, 10));
}

void Meta_Field_qint64::setFromVariant(void* data, const QVariant& value)
{
    store(data, value.toLongLong());
}

void Meta_Field_qint64::setFromJson(void* data, const QJsonValue& value)
{
    // Through fixed notation, so that large integral numbers arrive without an
    // exponent; numbers outside the 64-bit range do not parse and give 0.
    const QString text = QString::number(value.toDouble(0.0), 'f', 0);
    store(data, text.toLongLong(nullptr, 10));
}

bool Meta_Field_qint64::validate(const QString& text) const
{
    return AppHelper::isInt(text);
}

bool Meta_Field_qint64::isNull(const void* data) const
{
    return member.of(data) == NullValue;
}

void Meta_Field_qint64::store(void* data, qint64 value)
{
    qint64& target = member.of(data);
    const qint64 old = target;
    target = value;
    if (old != value)
        emit dataChanged(data, this, caption, QVariant(qlonglong(old)), QVariant(qlonglong(value)));
}
