#pragma once

#include "orm/Meta_Field_Typed.h"

// A bool member; never null.
class Meta_Field_bool : public Meta_Field_Typed<bool>
{
    Q_OBJECT
public:
    template <typename C>
    Meta_Field_bool(Meta_Class& owner, bool C::*member, const QString& name, bool percentEncoded)
        : Meta_Field_Typed(owner, member, name, percentEncoded)
    {
    }

    // "0" and "false" in any letter case give false; every other text gives true.
    void setFromString(void* data, const QString& text) override;
    void setFromVariant(void* data, const QVariant& value) override;
    void setFromJson(void* data, const QJsonValue& value) override;
    bool validate(const QString& text) const override;
    int fieldType() const override { return Bool; }
    bool isNull(const void*) const override { return false; }
};
