/*
 * Holds one remote's settings with their defaults, and describes each field to the meta class by
 * name so the object can be handled field by field. staticMetaClass builds that description once
 * and metaClass() hands the same one to every instance; sizeFromText and functionName turn stored
 * text and codes into a size and a display name.
 */
#include "config/LasserControlSetting.h"

#include "orm/Meta_Class.h"
#include "orm/Meta_Field_QString.h"
#include "orm/Meta_Field_bool.h"
#include "orm/Meta_Field_double.h"
#include "orm/Meta_Field_int.h"

#include <QStringList>

// Defaults of a remote never seen before: mKey_function -1 defers to mKey_functions, whose entry
// at index 0 is 3, AirMouse.
LasserControlSetting::LasserControlSetting()
    : record_identifyLanguage(QStringLiteral("zh"))
    , record_enableMicTray(true)
    , subtitle_ui_disable(false)
    , subtitle_ui_identify_disable(false)
    , subtitle_identifyLanguage(QStringLiteral("zh"))
    , subtitle_transLanuage(QStringLiteral("en"))
    , subtitle_ui_fontSize(24)
    , subtitle_ui_identify_fontColor(QStringLiteral("#00ff00"))
    , subtitle_ui_translate_fontColor(QStringLiteral("#ffffff"))
    , subtitle_ui_bakColor(QStringLiteral("#000000"))
    , mKey_functions(QStringLiteral("3,2,0,1"))
    , mKey_functionIndex(0)
    , mKey_function(-1)
    , mKey_cursorColor(QStringLiteral("#FF0000"))
    , mKey_cursorRadius(25)
    , mKey_spotLightRadius(150)
    , mKey_magnifierSize(QStringLiteral("600*400"))
    , mKey_magnifierRatio(2.0)
{
    // deviceName and serialNumber are not declared in this class, so they are inherited and can
    // only be assigned here, not in the initializer list.
    deviceName = QStringLiteral("device");
    serialNumber = QStringLiteral("sn");
}

Meta_Class& LasserControlSetting::staticMetaClass()
{
    // A function-local static: the field list is registered once, on the first call, and every
    // instance shares it.
    static Meta_Class meta(QStringLiteral("LasserControlSetting"), [](Meta_Class& c) {
        using S = LasserControlSetting;
        auto text = [&c](QString S::*member, const char* name) {
            c.create<Meta_Field_QString>(member, QString::fromLatin1(name), false);
        };
        auto flag = [&c](bool S::*member, const char* name) {
            c.create<Meta_Field_bool>(member, QString::fromLatin1(name), false);
        };
        auto number = [&c](int S::*member, const char* name) {
            c.create<Meta_Field_int>(member, QString::fromLatin1(name), false);
        };
        // The two inherited members give pointers to members of their base class; memberOf<S> is
        // used to pass them where a QString S::* is expected.
        text(memberOf<S>(&S::deviceName), "deviceName");
        text(memberOf<S>(&S::serialNumber), "serialNumber");
        text(&S::record_identifyLanguage, "record_identifyLanguage");
        flag(&S::record_enableMicTray, "record_enableMicTray");
        flag(&S::subtitle_ui_disable, "subtitle_ui_disable");
        flag(&S::subtitle_ui_identify_disable, "subtitle_ui_identify_disable");
        text(&S::subtitle_identifyLanguage, "subtitle_identifyLanguage");
        text(&S::subtitle_transLanuage, "subtitle_transLanuage");
        number(&S::subtitle_ui_fontSize, "subtitle_ui_fontSize");
        text(&S::subtitle_ui_identify_fontColor, "subtitle_ui_identify_fontColor");
        text(&S::subtitle_ui_translate_fontColor, "subtitle_ui_translate_fontColor");
        text(&S::subtitle_ui_bakColor, "subtitle_ui_bakColor");
        text(&S::mKey_functions, "mKey_functions");
        number(&S::mKey_functionIndex, "mKey_functionIndex");
        number(&S::mKey_function, "mKey_function");
        text(&S::mKey_cursorColor, "mKey_cursorColor");
        number(&S::mKey_cursorRadius, "mKey_cursorRadius");
        number(&S::mKey_spotLightRadius, "mKey_spotLightRadius");
        text(&S::mKey_magnifierSize, "mKey_magnifierSize");
        // The only double field, with no helper of its own, so it is registered directly.
        c.create<Meta_Field_double>(&S::mKey_magnifierRatio, QStringLiteral("mKey_magnifierRatio"), false);
    });
    return meta;
}

QSize LasserControlSetting::sizeFromText(const QString& text)
{
    // '*' is tried first, then ','; each must split into exactly two parts. '600x400' or
    // '600*400*2' give 0 by 0, and a part that is no number counts as 0, so 'a*400' gives 0 by
    // 400.
    QStringList parts = text.split(QLatin1Char('*'));
    if (parts.size() != 2)
        parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return QSize(0, 0);
    return QSize(parts.at(0).toInt(nullptr, 10), parts.at(1).toInt(nullptr, 10));
}

QString LasserControlSetting::functionName(int code)
{
    switch (code) {
    case SpotLight:
        return tr("聚光灯");
    case Magnifier:
        return tr("放大镜");
    case ElectronicCursor:
        return tr("数码光");
    case AirMouse:
        return tr("飞鼠");
    default:
        return QString();
    }
}
