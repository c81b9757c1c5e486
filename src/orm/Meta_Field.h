#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class Meta_Class;

// Describes one persistent member of a data class: its external name and how
// to convert it between its own type, QVariant, QJsonValue and text. A field
// holds no data; every operation gets the object (`data`) whose member it
// reads or writes. One set of fields serves all objects of a class.
class Meta_Field : public QObject
{
    Q_OBJECT
public:
    enum Type { Integer = 0, Double = 1, Bool = 2, String = 3, DateTimeString = 4 };

    Meta_Field(Meta_Class& owner, const QString& name, bool percentEncoded);
    ~Meta_Field() override;

    virtual QVariant toVariant(const void* data) const = 0;
    virtual QJsonValue toJsonValue(const void* data) const = 0;
    virtual void setFromString(void* data, const QString& text) = 0;
    virtual void setFromVariant(void* data, const QVariant& value) = 0;
    virtual void setFromJson(void* data, const QJsonValue& value) = 0;
    virtual bool validate(const QString& text) const = 0;
    virtual int fieldType() const = 0;
    virtual bool isNull(const void* data) const = 0;

    QString name; // external name and JSON key, case kept
    bool percentEncoded = false; // travels in JSON as percent-encoded text
    QStringList tags;
    QString caption;

signals:
    void dataChanged(void* data, Meta_Field* field, QString fieldName, QVariant oldValue, QVariant newVaule);

private:
    Q_DISABLE_COPY(Meta_Field)
};
