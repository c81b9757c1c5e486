/*
 * Builds, once on first call, the shared meta description of BaseSetting, registering its
 * deviceName and serialNumber string fields through member pointers.
 */
#include "config/BaseSetting.h"

#include "orm/Meta_Class.h"
#include "orm/Meta_Field_QString.h"

Meta_Class& BaseSetting::staticMetaClass()
{
    static Meta_Class meta(QStringLiteral("BaseSetting"), [](Meta_Class& c) {
        c.create<Meta_Field_QString>(&BaseSetting::deviceName, QStringLiteral("deviceName"), false);
        c.create<Meta_Field_QString>(&BaseSetting::serialNumber, QStringLiteral("serialNumber"), false);
    });
    return meta;
}
