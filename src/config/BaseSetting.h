#pragma once

#include "config/NotifyData.h"

// What every settings object has: a name and the key of its owner.
class BaseSetting : public NotifyData
{
public:
    DataCore* clone() const override { return new BaseSetting(*this); }
    Meta_Class& metaClass() const override { return staticMetaClass(); }
    int kind() const override { return 2; }

    static Meta_Class& staticMetaClass();

    QString deviceName;
    // The remote's key: the key of the settings table; the settings file is
    // named after it (DeviceConfigHelper::fileNameOf).
    QString serialNumber;
};
