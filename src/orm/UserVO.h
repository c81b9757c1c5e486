/*
 * Declares the account value object, with three string members and an id that UserVO.cpp
 * registers, all described by one shared static meta class.
 */
#pragma once

#include "orm/BaseVO.h"

// The logged-in account.
class UserVO : public BaseVO
{
public:
    UserVO() = default;
    // Fills the members from the JSON object through fromJson and the fields registered in
    // staticMetaClass.
    explicit UserVO(const QJsonObject& object);

    DataCore* clone() const override { return new UserVO(*this); }
    Meta_Class& metaClass() const override { return staticMetaClass(); }

    static Meta_Class& staticMetaClass();

    QString name;
    QString phone;
    QString address;
};
