#pragma once

#include <QString>
#include <QVector>

class DataCore;

// Something that shows data objects: an editor bound to one member, or a
// container handing its data objects on to the editors it holds.
class IDataContainer
{
public:
    IDataContainer() = default;
    virtual ~IDataContainer();

    // Appends the objects of `list` not held yet to a non-empty list unless
    // `replace`; otherwise `list` becomes the list.
    virtual void setDataList(QVector<DataCore*> list, bool replace);
    // Appends a non-null `data`, after emptying the list when `clear` (the
    // objects themselves are not deleted).
    virtual void addData(DataCore* data, bool clear);
    // Whether the data can be shown, edited and checked here.
    virtual bool canLoad() const { return true; }
    virtual bool canEdit() const { return true; }
    virtual bool canValidate() const { return true; }
    virtual void refresh();
    // Only owned data counts: true when one of them was changed since it was
    // decoded.
    virtual bool isModified() const;
    virtual bool validateData() { return true; }
    virtual void setValidationName(const QString& name);
    // Shows the data in the widget.
    virtual void load() { }

    QVector<DataCore*> dataList;
    // The data objects are deleted with the holder, or when it is cleared.
    bool ownsData = false;
    // Objects taken out of dataList that still await a decision (unused so far).
    QVector<DataCore*> removedList;
    QString validationName = QStringLiteral("Validation");

private:
    Q_DISABLE_COPY(IDataContainer)
};
