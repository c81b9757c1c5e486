/*
 * Reads and writes the application settings in config/volto.ini under the application directory,
 * and keeps a few of them in fields of the single instance. Each accessor opens its own QSettings
 * on iniPath, so every read sees the file and every write reaches it when that QSettings is
 * destroyed. init loads the fields first, then sets up logging with the loaded level, then creates
 * the folders.
 */
#include "config/Configurations.h"

#include "log/DestinationFactory.h"
#include "log/Logger.h"
#include "util/AppHelper.h"

#include <QSettings>

namespace {
constexpr qint64 LogFileMaxSize = 10 * 1024 * 1024;
constexpr int LogFileBackups = 20; // the rotation keeps at most ten

// Parents are listed before their subfolders.
const char* const appDirs[]
    = {"/config", "/config/setting", "/config/uiConfig", "/config/uiConfig/table", "/record", "/record/temp"};
} // namespace

Configurations& Configurations::instance()
{
    static Configurations configurations;
    return configurations;
}

QString Configurations::iniPath()
{
    return AppHelper::appDir() + QStringLiteral("/config/volto.ini");
}

QVariant Configurations::value(const QString& key, const QVariant& defaultValue)
{
    QSettings settings(iniPath(), QSettings::IniFormat);
    return settings.value(key, defaultValue);
}

QString Configurations::text(const QString& key)
{
    const QVariant stored = value(key);
    if (stored.type() == QVariant::StringList)
        return stored.toStringList().join(QLatin1Char(',')).trimmed();
    return stored.toString().trimmed();
}

void Configurations::setValue(const QString& key, const QVariant& value)
{
    QSettings settings(iniPath(), QSettings::IniFormat);
    settings.setValue(key, value);
}

int Configurations::parseLogLevel(const QString& text)
{
    // Entries are checked in table order and the first substring found wins. "warning" gives 3,
    // and "info,debug" gives 2 because info is checked first. Text matching nothing, empty text
    // included, gives 0.
    static const struct
    {
        const char* word;
        int level;
    } words[] = {{"off", 6}, {"fatal", 5}, {"error", 4}, {"warn", 3}, {"info", 2}, {"debug", 1}};
    for (const auto& entry : words) {
        if (text.contains(QLatin1String(entry.word), Qt::CaseInsensitive))
            return entry.level;
    }
    return 0;
}

void Configurations::init()
{
    // load must come first, because initLog applies the logLevel it sets.
    load();
    initLog();
    for (const char* dir : appDirs)
        AppHelper::makeAppDir(QLatin1String(dir));
}

void Configurations::load()
{
    // An empty value counts as absent.
    QSettings settings(iniPath(), QSettings::IniFormat);
    language = text(QStringLiteral("/Setting/Language"));
    if (language.isEmpty())
        language = QStringLiteral("zh");
    const QString level = text(QStringLiteral("/Setting/LogLevel"));
    // An absent or empty value falls back to debug, which is level 1.
    logLevel = parseLogLevel(level.isEmpty() ? QStringLiteral("debug") : level);
    enableDebugUI = settings.value(QStringLiteral("/Debug/EnableDebugUI"), false).toBool();
    const QString validity = text(QStringLiteral("/Debug/AudioValidityTime"));
    // -1 when absent; a value that is not a number gives 0 through toInt.
    audioValidityTime = validity.isEmpty() ? -1 : validity.toInt();
    defaultRecordPath = text(QStringLiteral("/UserSetting/DefaultRecordPath"));
    if (defaultRecordPath.isEmpty())
        defaultRecordPath = AppHelper::appDir() + QStringLiteral("/record");
}

void Configurations::initLog()
{
    using namespace Logging;
    Logger& logger = Logger::instance();
    logger.setLevel(static_cast<LogLevel>(logLevel));

    AppHelper::makeAppDir(QStringLiteral("/log"));
    const QString logPath = AppHelper::appDir() + QStringLiteral("/log/log.txt");
    // The log file sits under the application directory and rotates at 10 MiB per file.
    DestinationPtr file = DestinationFactory::createFileDestination(logPath, true, LogFileMaxSize, LogFileBackups);
    DestinationPtr debugger = DestinationFactory::createDebuggerDestination();
    // Debugger output is attached before the file.
    logger.addDestination(debugger);
    logger.addDestination(file);

    LOG_INFO() << "Program started";
    LOG_INFO() << "Built with Qt" << QT_VERSION_STR << "running on" << qVersion();
}

void Configurations::setLanguage(const QString& value)
{
    language = value;
    setValue(QStringLiteral("/Setting/Language"), value);
}

void Configurations::setDefaultRecordPath(const QString& value)
{
    defaultRecordPath = value;
    setValue(QStringLiteral("/UserSetting/DefaultRecordPath"), value);
}

QString Configurations::ignoreVersions() const
{
    return value(QStringLiteral("/UserSetting/IgnoreVersions"), QString()).toString();
}

void Configurations::addIgnoreVersion(const QString& version)
{
    if (version.isEmpty())
        return;
    // Versions build up as bracketed entries: adding 1.2 then 1.3 stores "[1.2][1.3]". A version
    // already listed is appended again.
    setValue(QStringLiteral("/UserSetting/IgnoreVersions"),
        ignoreVersions() + QLatin1Char('[') + version + QLatin1Char(']'));
}
