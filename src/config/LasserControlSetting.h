#pragma once

#include "config/BaseSetting.h"

#include <QCoreApplication>
#include <QSize>

// The settings of one presenter remote.
class LasserControlSetting : public BaseSetting
{
    Q_DECLARE_TR_FUNCTIONS(LasserControlSetting)
public:
    // The M key's function codes (also the overlay's mode numbers, where
    // AirMouse means no effect).
    enum MKeyFunction { SpotLight = 0, Magnifier = 1, ElectronicCursor = 2, AirMouse = 3 };

    LasserControlSetting();

    DataCore* clone() const override { return new LasserControlSetting(*this); }
    Meta_Class& metaClass() const override { return staticMetaClass(); }
    int kind() const override { return 0; }

    static Meta_Class& staticMetaClass();

    // "600*400" or "600,400" as width and height; anything else is 0 by 0.
    static QSize sizeFromText(const QString& text);
    QSize magnifierSize() const { return sizeFromText(mKey_magnifierSize); }
    // The display name of an M-key function code; empty for an unknown code.
    static QString functionName(int code);

    QString record_identifyLanguage;
    bool record_enableMicTray;
    bool subtitle_ui_disable;
    bool subtitle_ui_identify_disable;
    QString subtitle_identifyLanguage;
    QString subtitle_transLanuage;
    int subtitle_ui_fontSize;
    QString subtitle_ui_identify_fontColor;
    QString subtitle_ui_translate_fontColor;
    QString subtitle_ui_bakColor;
    QString mKey_functions; // comma-separated function codes in cycling order
    int mKey_functionIndex;
    int mKey_function; // a fixed function code; negative: taken from mKey_functions
    QString mKey_cursorColor;
    int mKey_cursorRadius;
    int mKey_spotLightRadius;
    QString mKey_magnifierSize;
    double mKey_magnifierRatio;
};
