#pragma once

#include "orm/MemberRef.h"
#include "orm/Meta_Field.h"

// A QString member; the empty string stands for "no value".
class Meta_Field_QString : public Meta_Field
{
    Q_OBJECT
public:
    template <typename C>
    Meta_Field_QString(Meta_Class& owner, QString C::*member, const QString& name, bool percentEncoded)
        : Meta_Field(owner, name, percentEncoded)
        , member(member)
    {
    }

    QVariant toVariant(const void* data) const override;
    QJsonValue toJsonValue(const void* data) const override;
    void setFromString(void* data, const QString& text) override;
    void setFromVariant(void* data, const QVariant& value) override;
    void setFromJson(void* data, const QJsonValue& value) override;
    bool validate(const QString& text) const override;
    int fieldType() const override { return String; }
    bool isNull(const void* data) const override;

    // Whether the member holds a dotted IPv4 address (blanks around it allowed).
    virtual bool isIpAddress(const void* data) const;

protected:
    MemberRef<QString> member;
};
