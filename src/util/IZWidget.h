#pragma once

#include "util/IDataContainer.h"

#include <QStringList>
#include <QVariant>

class Meta_Field;

// An editor bound to one member of its first data object, named by the first
// of fieldNames; without a name or a data object it is unbound.
class IZWidget : public IDataContainer
{
public:
    IZWidget() = default;

    virtual void assignData(QVector<DataCore*> list, bool replace);

    bool isBound() const { return !dataList.isEmpty() && dataList.first() && !fieldNames.isEmpty(); }
    // The bound object and member; null and empty while unbound.
    DataCore* boundData() const { return isBound() ? dataList.first() : nullptr; }
    QString fieldName() const { return fieldNames.isEmpty() ? QString() : fieldNames.first(); }
    // The field describing the bound member, or null.
    Meta_Field* boundField() const;
    // The bound member's value; false when unbound, unknown or null.
    bool readValue(QVariant& out) const;

    QStringList fieldNames;
    int tag = 0;
    QString hint;
};
