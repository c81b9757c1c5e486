#pragma once

#include "orm/Meta_Field_Typed.h"

#include <limits>

// An integer member of type T (int or qint64). The largest value of T stands
// for "no value". Every setter reports a change of the value through
// dataChanged. Reading from JSON differs between the widths and is left to the
// concrete field.
template <typename T>
class Meta_Field_Integer : public Meta_Field_Typed<T>
{
public:
    static constexpr T NullValue = std::numeric_limits<T>::max();

    template <typename C>
    Meta_Field_Integer(Meta_Class& owner, T C::*member, const QString& name, bool percentEncoded)
        : Meta_Field_Typed<T>(owner, member, name, percentEncoded)
    {
    }

    // Empty text stores the null value; text that does not parse stores 0.
    void setFromString(void* data, const QString& text) override;
    void setFromVariant(void* data, const QVariant& value) override;
    bool validate(const QString& text) const override;
    int fieldType() const override { return Meta_Field::Integer; }
    bool isNull(const void* data) const override;

private:
    static T fromText(const QString& text);
    static T fromVariant(const QVariant& value);
};

// The conversions that differ between the widths.
template <>
int Meta_Field_Integer<int>::fromText(const QString& text);
template <>
qint64 Meta_Field_Integer<qint64>::fromText(const QString& text);
template <>
int Meta_Field_Integer<int>::fromVariant(const QVariant& value);
template <>
qint64 Meta_Field_Integer<qint64>::fromVariant(const QVariant& value);

// Compiled once, in Meta_Field_Integer.cpp, for the two widths in use.
extern template class Meta_Field_Integer<int>;
extern template class Meta_Field_Integer<qint64>;
