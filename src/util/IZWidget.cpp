/*
 * Reads the bound member of the first data object through the reflection lookup and the object's
 * value accessor; both return nothing while the editor is unbound.
 */
#include "util/IZWidget.h"

#include "orm/DataCore.h"
#include "orm/Reflection.h"

void IZWidget::assignData(QVector<DataCore*> list, bool replace)
{
    setDataList(list, replace);
}

Meta_Field* IZWidget::boundField() const
{
    DataCore* data = boundData();
    return data ? Reflection::findField(data->metaClass(), fieldName()) : nullptr;
}

bool IZWidget::readValue(QVariant& out) const
{
    DataCore* data = boundData();
    return data && data->value(fieldName(), out);
}
