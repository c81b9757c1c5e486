#include "orm/Meta_Field_int.h"

void Meta_Field_int::setFromJson(void* data, const QJsonValue& value)
{
    // Only an integral number within range converts; anything else gives 0.
    storeNotifying(data, value.toInt(0));
}
