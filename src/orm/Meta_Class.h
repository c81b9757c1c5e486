#pragma once

#include <QMap>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class Meta_Field;

// The field table of one data class: its fields by upper-cased name. One
// table exists per class, built on first use and kept until the program ends.
class Meta_Class
{
public:
    explicit Meta_Class(const QString& className);
    // Builds the table: `build` creates the class's fields in declaration order.
    Meta_Class(const QString& className, const std::function<void(Meta_Class&)>& build);
    ~Meta_Class();

    // Called by every field's constructor; a later field replaces an earlier
    // one registered under the same upper-cased name.
    void registerField(Meta_Field* field);

    // Creates a field owned by this table (destroyed with it, in reverse order
    // of creation). The field registers itself.
    template <typename F, typename... Args>
    F* create(Args&&... args)
    {
        F* field = new F(*this, std::forward<Args>(args)...);
        owned.push_back(field);
        return field;
    }

    QMap<QString, Meta_Field*> fields;
    QString className;
    int flags = 0;

private:
    Q_DISABLE_COPY(Meta_Class)
    std::vector<Meta_Field*> owned;
};
