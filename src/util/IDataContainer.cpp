/*
 * Keeps a list of data objects, which it may own, that can be merged or replaced; only owned
 * objects count towards isModified.
 */
#include "util/IDataContainer.h"

#include "orm/DataCore.h"

IDataContainer::~IDataContainer()
{
    // Objects are deleted only when owned; a holder that merely shares them leaves them alone.
    if (ownsData)
        qDeleteAll(dataList);
}

void IDataContainer::setDataList(QVector<DataCore*> list, bool replace)
{
    // An empty list takes the new one whole even without replace, so merging happens only into
    // existing contents; for example, [a, b] merged with [b, c] gives [a, b, c].
    if (replace || dataList.isEmpty()) {
        dataList = list;
        return;
    }
    // Containers hand their whole list on: what a holder has already stays once.
    for (DataCore* data : qAsConst(list)) {
        if (!dataList.contains(data))
            dataList.append(data);
    }
}

void IDataContainer::addData(DataCore* data, bool clear)
{
    if (!data)
        return;
    if (clear)
        dataList.clear();
    dataList.append(data);
}

void IDataContainer::refresh()
{
    load();
}

bool IDataContainer::isModified() const
{
    if (!ownsData)
        return false;
    for (const DataCore* data : dataList) {
        if (data && data->state == DataCore::Changed)
            return true;
    }
    return false;
}

void IDataContainer::setValidationName(const QString& name)
{
    validationName = name;
}
