#pragma once

#include <QString>

class Meta_Class;
class Meta_Field;

class Reflection
{
public:
    // The field of `metaClass` named `name` (letter case ignored), or null.
    // A missing name is logged as a warning, except "action", which forms look
    // up on every class.
    static Meta_Field* findField(const Meta_Class& metaClass, const QString& name);
};
