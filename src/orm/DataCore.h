#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

class Meta_Class;
class Meta_Field;

// Base of the data classes whose members are described by field tables:
// JSON in and out, access to members by name, equality and a by-field sort.
class DataCore
{
public:
    enum State { Created = 0, Decoded = 1, Changed = 2 };

    DataCore() = default;
    DataCore(const DataCore&) = default;
    DataCore& operator=(const DataCore&) = default;
    virtual ~DataCore();

    virtual DataCore* clone() const = 0;
    virtual Meta_Class& metaClass() const = 0;
    // Same class name and the same "name" member (both without one counts as equal).
    virtual bool equals(const DataCore& other) const;
    // Written under "entityType".
    virtual QString className() const;

    // Sets every member whose name is a key of `object`; other members keep
    // their values. An empty object changes nothing.
    void fromJson(const QJsonObject& object);
    // Compact JSON: string members always, other members unless null, then
    // "entityType". `encode` percent-encodes the members declared so.
    QByteArray toJson(bool encode) const;
    // Request parameters: as toJson, without "entityType" and without an
    // integer "id" that is not positive.
    QMap<QString, QVariant> toVariantMap() const;

    // The member's value; invalid when there is no such field or it is null.
    QVariant value(const QString& name) const;
    bool value(const QString& name, QVariant& out) const;
    // By-name setters: store only a different value, which marks the object
    // changed (state 2).
    void setValue(const QString& name, const QVariant& v);
    void setValueText(const QString& name, const QString& text);

    // Sorts by the member `name` as lower-case text: "default" first, then
    // ascending keys below "zzzzz" (ties keep their order), then the others in
    // list order; the whole order reversed when `ascending` is false.
    static void sortByField(QVector<DataCore*>& items, const QString& name, bool ascending);

    int state = Created;

protected:
    // The complete object, which is what the fields of metaClass() expect.
    void* data() { return dynamic_cast<void*>(this); }
    const void* data() const { return dynamic_cast<const void*>(this); }

private:
    template <typename Setter>
    void setByName(const QString& name, const QVariant& newValue, Setter store);
};
