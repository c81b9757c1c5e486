/*
 * Implements the table-driven behaviour of DataCore. Each operation asks metaClass() for the field
 * table and lets each Meta_Field read or write the member inside the complete object returned by
 * data(). JSON decoding marks the object Decoded and by-name setters mark it Changed. Sorting
 * reads its keys through the same tables and caches the field per class.
 */
#include "orm/DataCore.h"

#include "orm/Meta_Class.h"
#include "orm/Meta_Field.h"
#include "orm/Reflection.h"

#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

DataCore::~DataCore() = default;

bool DataCore::equals(const DataCore& other) const
{
    // Class names are compared first, so objects of different classes are never equal, even with
    // the same name.
    if (className() != other.className())
        return false;
    // Looked up directly: a class without a "name" member is no reason to warn.
    static const QString nameKey = QStringLiteral("NAME");
    // The key is upper case because registerField stores every field under its upper-cased name.
    const Meta_Field* mine = metaClass().fields.value(nameKey, nullptr);
    const Meta_Field* theirs = other.metaClass().fields.value(nameKey, nullptr);
    const bool mineNull = !mine || mine->isNull(data());
    const bool theirsNull = !theirs || theirs->isNull(other.data());
    // If both are missing or empty they are equal; if only one is, they are not.
    if (mineNull || theirsNull)
        return mineNull == theirsNull;
    return mine->toVariant(data()) == theirs->toVariant(other.data());
}

QString DataCore::className() const
{
    return QStringLiteral("DataCore");
}

void DataCore::fromJson(const QJsonObject& object)
{
    // Returning here also leaves state untouched. Any non-empty object ends Decoded, even when
    // none of its keys matched.
    if (object.isEmpty())
        return;
    void* self = data();
    const Meta_Class& meta = metaClass();
    for (Meta_Field* field : meta.fields) {
        const auto it = object.constFind(field->name);
        if (it == object.constEnd())
            continue;
        // The text is taken as local 8-bit bytes and percent-decoded before the field parses it.
        if (field->percentEncoded)
            field->setFromString(self, QUrl::fromPercentEncoding(it.value().toString().toLocal8Bit()));
        else
            field->setFromJson(self, it.value());
    }
    state = Decoded;
}

QByteArray DataCore::toJson(bool encode) const
{
    const void* self = data();
    QJsonObject object;
    for (const Meta_Field* field : metaClass().fields) {
        // String fields are written even when empty, so an empty text still appears as "".
        if (field->fieldType() != Meta_Field::String && field->isNull(self))
            continue;
        if (field->percentEncoded && encode) {
            const QByteArray text = QUrl::toPercentEncoding(field->toVariant(self).toString().toUtf8());
            object.insert(field->name, QString::fromLatin1(text));
        } else {
            object.insert(field->name, field->toJsonValue(self));
        }
    }
    // Inserted last, so it replaces a member that happens to be named entityType.
    object.insert(QStringLiteral("entityType"), className());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QMap<QString, QVariant> DataCore::toVariantMap() const
{
    const void* self = data();
    QMap<QString, QVariant> map;
    for (const Meta_Field* field : metaClass().fields) {
        const int type = field->fieldType();
        // Matched by the exact lower-case name "id". Together with the null check below, an id
        // that is 0, negative or the integer null value never reaches the map.
        if (type == Meta_Field::Integer && field->name == QLatin1String("id")
            && field->toVariant(self).toLongLong() <= 0)
            continue;
        if (type != Meta_Field::String && field->isNull(self))
            continue;
        // Values are raw: unlike in toJson, percent-encoded members are not encoded here.
        map.insert(field->name, field->toVariant(self));
    }
    return map;
}

QVariant DataCore::value(const QString& name) const
{
    QVariant out;
    // out stays an invalid QVariant when the lookup fails.
    value(name, out);
    return out;
}

bool DataCore::value(const QString& name, QVariant& out) const
{
    const Meta_Field* field = Reflection::findField(metaClass(), name);
    // A null member, such as an empty text or the integer null value, counts as absent.
    if (!field || field->isNull(data()))
        return false;
    out = field->toVariant(data());
    return true;
}

template <typename Setter>
void DataCore::setByName(const QString& name, const QVariant& newValue, Setter store)
{
    if (state > 4)
        return;
    Meta_Field* field = Reflection::findField(metaClass(), name);
    if (!field)
        return;
    void* self = data();
    // Storing the same value does nothing and leaves state as it was.
    if (field->toVariant(self) == newValue)
        return;
    // The store goes through the field, so integer fields also emit dataChanged.
    store(field, self);
    state = Changed;
}

void DataCore::setValue(const QString& name, const QVariant& v)
{
    setByName(name, v, [&v](Meta_Field* field, void* self) { field->setFromVariant(self, v); });
}

void DataCore::setValueText(const QString& name, const QString& text)
{
    setByName(name, QVariant(text), [&text](Meta_Field* field, void* self) { field->setFromString(self, text); });
}

namespace {

// The key an item sorts by, with the field looked up once per class.
class SortKeys
{
public:
    explicit SortKeys(const QString& fieldName)
        : name(fieldName)
    {
    }

    QString keyOf(const DataCore* item)
    {
        // Each class has one static table, so comparing table addresses tells whether the cached
        // field still applies.
        const Meta_Class* meta = &item->metaClass();
        if (meta != lastClass) {
            lastClass = meta;
            // Through value() once, so a missing name is reported as usual.
            QVariant probe;
            item->value(name, probe);
            // Upper-cased to match the table's keys. A class without the member caches nullptr and
            // yields empty keys.
            lastField = meta->fields.value(name.toUpper(), nullptr);
        }
        // An empty name or a missing field gives "" for every item; "" sorts below "zzzzz", so
        // those items keep their list order.
        if (name.isEmpty() || !lastField)
            return QString();
        // The field expects the complete object, the same pointer that data() would give.
        const QVariant v = lastField->isNull(dynamic_cast<const void*>(item))
            ? QVariant()
            : lastField->toVariant(dynamic_cast<const void*>(item));
        // Lower-casing makes the comparison case-insensitive. A null member gives "".
        return v.toString().toLower();
    }

private:
    QString name;
    const Meta_Class* lastClass = nullptr;
    const Meta_Field* lastField = nullptr;
};

} // namespace

void DataCore::sortByField(QVector<DataCore*>& items, const QString& name, bool ascending)
{
    // Picking the smallest remaining key over and over, starting from "zzzzz"
    // and preferring "default", yields: every "default" in list order, then the
    // keys below "zzzzz" in stable ascending order, then the remaining items in
    // list order. Built here directly with a stable sort.
    static const QString defaultKey = QStringLiteral("default");
    static const QString startKey = QStringLiteral("zzzzz");
    using Entry = std::pair<QString, DataCore*>;

    QVector<DataCore*> defaults;
    std::vector<Entry> ordered;
    QVector<DataCore*> rest;
    ordered.reserve(size_t(items.size()));
    SortKeys sortKeys(name);
    for (DataCore* item : qAsConst(items)) {
        QString key = sortKeys.keyOf(item);
        // Example with keys b, default, é, a, b: "é" (U+00E9) compares above "zzzzz" and goes to
        // rest, so the result is default, a, b, b, é.
        if (key.compare(defaultKey, Qt::CaseInsensitive) == 0)
            defaults.append(item);
        else if (key < startKey)
            ordered.emplace_back(std::move(key), item);
        else
            rest.append(item);
    }
    // Stable, so equal keys keep their list order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });

    QVector<DataCore*> sorted;
    sorted.reserve(items.size());
    sorted += defaults;
    for (const Entry& entry : ordered)
        sorted.append(entry.second);
    sorted += rest;
    if (!ascending)
        std::reverse(sorted.begin(), sorted.end());
    items = sorted;
}
