#pragma once

#include "orm/DataCore.h"

// Base of the value objects exchanged with the service.
class BaseVO : public DataCore
{
public:
    DataCore* clone() const override { return new BaseVO(*this); }
    Meta_Class& metaClass() const override { return staticMetaClass(); }
    QString className() const override;

    static Meta_Class& staticMetaClass();

    qint64 id = 0;
};
