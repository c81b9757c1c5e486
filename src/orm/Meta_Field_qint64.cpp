#include "orm/Meta_Field_qint64.h"

void Meta_Field_qint64::setFromJson(void* data, const QJsonValue& value)
{
    // Through fixed notation, so that large integral numbers arrive without an
    // exponent; numbers outside the 64-bit range do not parse and give 0.
    const QString text = QString::number(value.toDouble(0.0), 'f', 0);
    storeNotifying(data, text.toLongLong(nullptr, 10));
}
