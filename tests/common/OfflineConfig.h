#pragma once

#include <QDir>
#include <QSettings>
#include <QString>

// Writes a volto.ini below appDir that points every remote service at a
// closed local port, for tests that run the whole program: nothing it does
// at start-up (the update check, say) may leave the machine.
inline void writeOfflineConfig(const QString& appDir)
{
    QDir().mkpath(appDir + QStringLiteral("/config"));
    QSettings ini(appDir + QStringLiteral("/config/volto.ini"), QSettings::IniFormat);
    const QString closed = QStringLiteral("http://127.0.0.1:9");
    ini.setValue(QStringLiteral("/Cloud/ServiceBaseUrl"), closed + QStringLiteral("/api/"));
    ini.setValue(QStringLiteral("/Cloud/UpdateUrl"), closed + QStringLiteral("/getUpdateInfo"));
    ini.setValue(QStringLiteral("/Oss/Endpoint"), closed);
    ini.setValue(QStringLiteral("/Asr/Url"), QStringLiteral("ws://127.0.0.1:9/v1/aiui"));
    ini.setValue(QStringLiteral("/Translate/Url"), closed + QStringLiteral("/v1/its"));
}
