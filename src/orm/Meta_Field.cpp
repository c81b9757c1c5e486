/*
 * Sets a field's name and encoding flag and registers the field with its owning table.
 */
#include "orm/Meta_Field.h"

#include "orm/Meta_Class.h"

Meta_Field::Meta_Field(Meta_Class& owner, const QString& fieldName, bool encoded)
    : name(fieldName)
    , percentEncoded(encoded)
{
    // name is set in the initialiser list first because registration keys the table by it.
    owner.registerField(this);
}

Meta_Field::~Meta_Field() = default;
