#pragma once

#include "orm/Meta_Field_QString.h"

// A QString member holding a date ("yyyy-MM-dd") or a date-time
// ("yyyy-MM-dd hh:mm:ss") text.
class Meta_Field_DateTimeString : public Meta_Field_QString
{
    Q_OBJECT
public:
    template <typename C>
    Meta_Field_DateTimeString(Meta_Class& owner, QString C::*member, const QString& name, bool percentEncoded)
        : Meta_Field_QString(owner, member, name, percentEncoded)
    {
    }

    bool validate(const QString& text) const override;
    int fieldType() const override { return DateTimeString; }
};
