/*
 * Spreads a container's data list down a tree of editors and nested containers. addData and
 * assignData update this list, then distribute copies it into each editor and each nested
 * container, and each nested container repeats this for its own children. Teardown walks the same
 * tree depth first, sharing one list of objects already deleted.
 */
#include "util/IZContainer.h"

#include "orm/DataCore.h"
#include "util/IZWidget.h"

void IZContainer::addData(DataCore* data, bool clear)
{
    IDataContainer::addData(data, clear);
    distribute(clear);
}

void IZContainer::setValidationName(const QString& name)
{
    IDataContainer::setValidationName(name);
    for (IZWidget* widget : qAsConst(widgets))
        widget->setValidationName(name);
    for (IZContainer* container : qAsConst(containers))
        container->setValidationName(name);
}

void IZContainer::load()
{
    for (IZWidget* widget : qAsConst(widgets))
        widget->load();
    for (IZContainer* container : qAsConst(containers))
        container->load();
}

void IZContainer::assignData(QVector<DataCore*> list, bool replace)
{
    setDataList(list, replace);
    distribute(replace);
}

void IZContainer::distribute(bool replace)
{
    for (IZWidget* widget : qAsConst(widgets))
        widget->setDataList(dataList, replace);
    for (IZContainer* container : qAsConst(containers)) {
        container->setDataList(dataList, replace);
        // The nested container passes on its own list, which after a merge may hold more than this
        // container's list.
        container->distribute(replace);
    }
}

void IZContainer::clearData()
{
    QVector<DataCore*> deleted;
    // Starts with an empty record; the recursive walk fills it, so an object held by several
    // owning holders is deleted only once.
    releaseData(deleted);
}

namespace {
// Deletes the objects of `list` not deleted before and empties it. The same
// object is usually held by a container and all of its editors.
void release(QVector<DataCore*>& list, bool owned, QVector<DataCore*>& deleted)
{
    if (owned) {
        for (DataCore* data : qAsConst(list)) {
            if (data && !deleted.contains(data)) {
                deleted.append(data);
                delete data;
            }
        }
    }
    list.clear();
}
} // namespace

void IZContainer::releaseData(QVector<DataCore*>& deleted)
{
    for (IZWidget* widget : qAsConst(widgets))
        release(widget->dataList, widget->ownsData, deleted);
    for (IZContainer* container : qAsConst(containers))
        container->releaseData(deleted);
    // The container's own list is released last, after every editor and nested container below it
    // has been emptied.
    release(dataList, ownsData, deleted);
}
