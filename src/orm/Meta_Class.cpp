/*
 * Holds one class's field table. The build callback passed to the constructor creates the fields,
 * each field registers itself under its upper-cased name, and the table deletes the fields it
 * created when it is destroyed.
 */
#include "orm/Meta_Class.h"

#include "orm/Meta_Field.h"

Meta_Class::Meta_Class(const QString& name)
    : className(name)
{
}

Meta_Class::Meta_Class(const QString& name, const std::function<void(Meta_Class&)>& build)
    : className(name)
{
    build(*this);
}

Meta_Class::~Meta_Class()
{
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        delete *it;
}

void Meta_Class::registerField(Meta_Field* field)
{
    // Upper-cased so that a lookup by any letter case of a name finds the field.
    fields.insert(field->name.toUpper(), field);
}
