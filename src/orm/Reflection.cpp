/*
 * Resolves a field by its upper-cased name in the class's field map. An empty name returns null
 * without a warning.
 */
#include "orm/Reflection.h"

#include "log/Logger.h"
#include "orm/Meta_Class.h"

Meta_Field* Reflection::findField(const Meta_Class& metaClass, const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    Meta_Field* field = metaClass.fields.value(name.toUpper(), nullptr);
    // A miss is logged unless the name is "action"; the null result is returned either way.
    if (!field && name != QLatin1String("action")) {
        LOG_WARN() << "获取绑定字段时无法找到字段:" << name.toUtf8().constData();
    }
    return field;
}
