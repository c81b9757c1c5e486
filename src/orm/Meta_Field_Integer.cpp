/*
 * Implements the integer fields for int and qint64. The parse and variant conversions are
 * specialised per width, while the shared setters, validation and null test are defined once and
 * compiled for both widths. Values are stored through storeNotifying, so changes emit dataChanged.
 */
#include "orm/Meta_Field_Integer.h"

#include "util/AppHelper.h"

template <>
int Meta_Field_Integer<int>::fromText(const QString& text)
{
    // Text that fails to parse, including text outside the range of int, gives 0.
    return text.toInt(nullptr, 10);
}

template <>
qint64 Meta_Field_Integer<qint64>::fromText(const QString& text)
{
    return text.toLongLong(nullptr, 10);
}

template <>
int Meta_Field_Integer<int>::fromVariant(const QVariant& value)
{
    // An invalid QVariant gives 0, not the null value.
    return value.toInt();
}

template <>
qint64 Meta_Field_Integer<qint64>::fromVariant(const QVariant& value)
{
    return value.toLongLong();
}

template <typename T>
void Meta_Field_Integer<T>::setFromString(void* data, const QString& text)
{
    this->storeNotifying(data, text.isEmpty() ? NullValue : fromText(text));
}

template <typename T>
void Meta_Field_Integer<T>::setFromVariant(void* data, const QVariant& value)
{
    this->storeNotifying(data, fromVariant(value));
}

template <typename T>
bool Meta_Field_Integer<T>::validate(const QString& text) const
{
    return AppHelper::isInt(text);
}

template <typename T>
bool Meta_Field_Integer<T>::isNull(const void* data) const
{
    return this->member.of(data) == NullValue;
}

// These two instantiations supply the code that the header's extern declarations refer to.
template class Meta_Field_Integer<int>;
template class Meta_Field_Integer<qint64>;
