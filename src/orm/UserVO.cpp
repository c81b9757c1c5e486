/*
 * Builds UserVO's reflection table once and fills new instances from JSON through that table.
 */
#include "orm/UserVO.h"

#include "orm/Meta_Class.h"
#include "orm/Meta_Field_QString.h"
#include "orm/Meta_Field_qint64.h"

UserVO::UserVO(const QJsonObject& object)
{
    fromJson(object);
}

Meta_Class& UserVO::staticMetaClass()
{
    // The function-local static runs the registration lambda only on the first call. id is not
    // declared in UserVO's own body, so its member pointer goes through memberOf<UserVO>.
    static Meta_Class meta(QStringLiteral("UserVO"), [](Meta_Class& c) {
        c.create<Meta_Field_qint64>(memberOf<UserVO>(&UserVO::id), QStringLiteral("id"), false);
        c.create<Meta_Field_QString>(&UserVO::name, QStringLiteral("name"), false);
        c.create<Meta_Field_QString>(&UserVO::phone, QStringLiteral("phone"), false);
        c.create<Meta_Field_QString>(&UserVO::address, QStringLiteral("address"), false);
    });
    return meta;
}
