/*
 * Binds a qint64 member through Meta_Field_Integer<qint64>; only JSON input is replaced, so that
 * the number is read through fixed-notation text rather than directly as an integer.
 */
#pragma once

#include "orm/Meta_Field_Integer.h"

// A 64-bit integer member; 9223372036854775807 stands for "no value".
class Meta_Field_qint64 : public Meta_Field_Integer<qint64>
{
    Q_OBJECT
public:
    template <typename C>
    Meta_Field_qint64(Meta_Class& owner, qint64 C::*member, const QString& name, bool percentEncoded)
        : Meta_Field_Integer(owner, member, name, percentEncoded)
    {
    }

    void setFromJson(void* data, const QJsonValue& value) override;
};
