/*
 * Binds an int member through Meta_Field_Integer<int>, which supplies the shared integer handling;
 * this class replaces only how a JSON value is stored.
 */
#pragma once

#include "orm/Meta_Field_Integer.h"

// A 32-bit integer member; 2147483647 stands for "no value".
class Meta_Field_int : public Meta_Field_Integer<int>
{
    Q_OBJECT
public:
    template <typename C>
    Meta_Field_int(Meta_Class& owner, int C::*member, const QString& name, bool percentEncoded)
        : Meta_Field_Integer(owner, member, name, percentEncoded)
    {
    }

    void setFromJson(void* data, const QJsonValue& value) override;
};
