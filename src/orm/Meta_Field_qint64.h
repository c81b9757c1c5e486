#pragma once

#include "orm/Meta_Field_Typed.h"

#include <limits>

// A 64-bit integer member; 9223372036854775807 stands for "no value".
class Meta_Field_qint64 : public Meta_Field_Typed<qint64>
{
    Q_OBJECT
public:
    static constexpr qint64 NullValue = std::numeric_limits<qint64>::max();

    template <typename C>
    Meta_Field_qint64(Meta_Class& owner, qint64 C::*member, const QString& name, bool percentEncoded)
        : Meta_Field_Typed(owner, member, name, percentEncoded)
    {
    }

    void setFromString(void* data, const QString& text) override;
    void setFromVariant(void* data, const QVariant& value) override;
    void setFromJson(void* data, const QJsonValue& value) override;
    bool validate(const QString& text) const override;
    int fieldType() const override { return Integer; }
    bool isNull(const void* data) const override;
};
