#pragma once

#include "orm/Meta_Field_Typed.h"

#include <limits>

// A 32-bit integer member; 2147483647 stands for "no value".
class Meta_Field_int : public Meta_Field_Typed<int>
{
    Q_OBJECT
public:
    static constexpr int NullValue = std::numeric_limits<int>::max();

    template <typename C>
    Meta_Field_int(Meta_Class& owner, int C::*member, const QString& name, bool percentEncoded)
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
