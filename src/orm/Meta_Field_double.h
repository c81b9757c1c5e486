#pragma once

#include "orm/Meta_Field_Typed.h"

#include <limits>

// A double member; the largest finite double (and anything not below it,
// infinity and NaN included) stands for "no value".
class Meta_Field_double : public Meta_Field_Typed<double>
{
    Q_OBJECT
public:
    static constexpr double NullValue = std::numeric_limits<double>::max();

    template <typename C>
    Meta_Field_double(Meta_Class& owner, double C::*member, const QString& name, bool percentEncoded)
        : Meta_Field_Typed(owner, member, name, percentEncoded)
    {
    }

    void setFromString(void* data, const QString& text) override;
    void setFromVariant(void* data, const QVariant& value) override;
    void setFromJson(void* data, const QJsonValue& value) override;
    bool validate(const QString& text) const override;
    int fieldType() const override { return Double; }
    bool isNull(const void* data) const override;
};
