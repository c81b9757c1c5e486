#pragma once

#include "orm/Meta_Field_Typed.h"

// A QString member; the empty string stands for "no value".
class Meta_Field_QString : public Meta_Field_Typed<QString>
{
    Q_OBJECT
public:
    template <typename C>
    Meta_Field_QString(Meta_Class& owner, QString C::*member, const QString& name, bool percentEncoded)
        : Meta_Field_Typed(owner, member, name, percentEncoded)
    {
    }

    void setFromString(void* data, const QString& text) override;
    void setFromVariant(void* data, const QVariant& value) override;
    void setFromJson(void* data, const QJsonValue& value) override;
    bool validate(const QString& text) const override;
    int fieldType() const override { return String; }
    bool isNull(const void* data) const override;

    // Whether the member holds a dotted IPv4 address (blanks around it allowed).
    virtual bool isIpAddress(const void* data) const;
};
