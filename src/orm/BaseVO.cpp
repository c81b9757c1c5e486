/*
 * Gives the base value object its class name and a one-field table that describes id as a qint64.
 */
#include "orm/BaseVO.h"

#include "orm/Meta_Class.h"
#include "orm/Meta_Field_qint64.h"

QString BaseVO::className() const
{
    return QStringLiteral("Base");
}

Meta_Class& BaseVO::staticMetaClass()
{
    static Meta_Class meta(QStringLiteral("BaseVO"),
        [](Meta_Class& c) { c.create<Meta_Field_qint64>(&BaseVO::id, QStringLiteral("id"), false); });
    return meta;
}
