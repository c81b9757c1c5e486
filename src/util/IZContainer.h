#pragma once

#include "util/IDataContainer.h"

class IZWidget;

// A group of editors and nested groups that share the group's data objects.
class IZContainer : public IDataContainer
{
public:
    IZContainer() = default;

    void addData(DataCore* data, bool clear) override;
    void setValidationName(const QString& name) override;
    // Loads every editor, then every nested container.
    void load() override;

    virtual void assignData(QVector<DataCore*> list, bool replace);
    // Hands this container's data objects to every editor and nested container.
    virtual void distribute(bool replace);
    // Empties the data lists of this container, its editors and nested
    // containers, deleting the objects a holder owns (each object once).
    virtual void clearData();

    QVector<IZWidget*> widgets;
    QVector<IZContainer*> containers;

private:
    void releaseData(QVector<DataCore*>& deleted);
};
