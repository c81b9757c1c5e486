#pragma once

#include "orm/MemberRef.h"
#include "orm/Meta_Field.h"

// The part every concrete field shares: reaching the described member of type T
// inside a data object and wrapping its value in a QVariant or QJsonValue.
// Conversions from text, QVariant and JSON, validation and the null value stay
// with each concrete field.
template <typename T>
class Meta_Field_Typed : public Meta_Field
{
public:
    template <typename C>
    Meta_Field_Typed(Meta_Class& owner, T C::*member, const QString& name, bool percentEncoded)
        : Meta_Field(owner, name, percentEncoded)
        , member(member)
    {
    }

    QVariant toVariant(const void* data) const override { return QVariant(member.of(data)); }
    QJsonValue toJsonValue(const void* data) const override { return QJsonValue(member.of(data)); }

protected:
    // Stores value and, when it differs from what the member held before,
    // reports the change through dataChanged.
    void storeNotifying(void* data, const T& value)
    {
        T& target = member.of(data);
        const T old = target;
        target = value;
        if (old != value)
            emit dataChanged(data, this, caption, QVariant(old), QVariant(value));
    }

    MemberRef<T> member;
};
