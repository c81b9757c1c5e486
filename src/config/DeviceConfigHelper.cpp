#include "config/DeviceConfigHelper.h"

#include "config/LasserControlSetting.h"
#include "log/Logger.h"
#include "util/AppHelper.h"
#include "util/JsonHelper.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QSaveFile>

DeviceConfigHelper* DeviceConfigHelper::instance()
{
    // Never destroyed: objects elsewhere keep pointers into the table until
    // the process ends.
    static DeviceConfigHelper* helper = new DeviceConfigHelper();
    return helper;
}

QString DeviceConfigHelper::settingDir()
{
    return AppHelper::appDir() + QStringLiteral("/config/setting/");
}

QString DeviceConfigHelper::unreadableDir()
{
    return AppHelper::appDir() + QStringLiteral("/config/setting-unreadable/");
}

QString DeviceConfigHelper::fileNameOf(const QString& key)
{
    // Each unit is one character (a surrogate pair counts as one) or one
    // escape, so that a cut never splits either.
    QStringList units;
    units.reserve(key.size());
    for (int i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        const ushort u = c.unicode();
        bool unsafe = u < 0x20 || u == 0x7F || c == QLatin1Char('%') || c == QLatin1Char('/') || c == QLatin1Char('\\');
        if (c == QLatin1Char('.'))
            unsafe = i == 0 || key.at(i - 1) == QLatin1Char('.')
                || (i + 1 < key.size() && key.at(i + 1) == QLatin1Char('.'));
        if (unsafe)
            units.append(QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper());
        else if (c.isHighSurrogate() && i + 1 < key.size() && key.at(i + 1).isLowSurrogate())
            units.append(key.mid(i++, 2));
        else
            units.append(QString(c));
    }

    const QString suffix = QStringLiteral(".json");
    const QString whole = units.join(QString()) + suffix;
    if (whole.toUtf8().size() <= MaxFileNameBytes)
        return whole;

    const QString hashed = QLatin1Char('-')
        + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16))
        + suffix;
    const int budget = MaxFileNameBytes - hashed.toUtf8().size();
    QString prefix;
    int bytes = 0;
    for (const QString& unit : qAsConst(units)) {
        const int size = unit.toUtf8().size();
        if (bytes + size > budget)
            break;
        prefix += unit;
        bytes += size;
    }
    return prefix + hashed;
}

QString DeviceConfigHelper::settingFile(const QString& key)
{
    return settingDir() + fileNameOf(key);
}

void DeviceConfigHelper::insert(const QString& key, std::unique_ptr<LasserControlSetting> setting)
{
    table.insert(key, setting.get());
    objects.push_back(std::move(setting));
}

void DeviceConfigHelper::loadAll()
{
    DeviceConfigHelper* self = instance();
    const QDir dir(settingDir());
    // Only "*.json": an editor's backup ("K.json~", "K.json.bak") holds the
    // same key with older values and must not be read, let alone written over
    // the real file. Hidden files too: a key may start with a dot (the file of
    // an empty key is ".json"). Sorted, so the outcome does not depend on the
    // order the file system lists the folder in.
    const QStringList files
        = dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden | QDir::CaseSensitive, QDir::Name);
    // The file each key was read from.
    QHash<QString, QString> sources;
    for (const QString& fileName : files) {
        const QString path = dir.filePath(fileName);
        QByteArray bytes;
        QFile file(path);
        if (file.size() > MaxFileSize) {
            // A settings file is a few hundred bytes; anything this large is
            // not one and is not read into memory.
            LOG_WARN() << "settings file too large, not read:" << path << file.size();
        } else if (file.open(QIODevice::ReadOnly)) {
            bytes = file.readAll();
            file.close();
        } else {
            LOG_WARN() << "cannot read settings file" << path << file.errorString();
        }

        QJsonObject object;
        const QJsonDocument document = JsonHelper::Parse(bytes);
        if (document.isObject()) {
            object = document.object();
        } else {
            LOG_WARN() << "settings file is not a JSON object, defaults used:" << path;
            self->unreadable.insert(QFileInfo(path).absoluteFilePath());
        }

        auto setting = std::make_unique<LasserControlSetting>();
        setting->fromJson(object);
        LOG_DEBUG() << setting->toJson(true).constData();
        const QString key = setting->serialNumber;
        // Two files with one key (a copy made by hand): the key's own file
        // wins, else the first one read.
        const auto source = sources.constFind(key);
        if (source != sources.cend() && (*source == fileNameOf(key) || fileName != fileNameOf(key))) {
            LOG_WARN() << "settings file not used, the key" << key << "is already read from" << *source << ":" << path;
            continue;
        }
        sources.insert(key, fileName);
        self->insert(key, std::move(setting));
    }
}

LasserControlSetting* DeviceConfigHelper::getSetting(const QString& key)
{
    DeviceConfigHelper* self = instance();
    if (LasserControlSetting* found = self->table.value(key, nullptr))
        return found;
    auto setting = std::make_unique<LasserControlSetting>();
    setting->serialNumber = key;
    LasserControlSetting* result = setting.get();
    self->insert(key, std::move(setting));
    return result;
}

bool DeviceConfigHelper::saveAll()
{
    DeviceConfigHelper* self = instance();
    bool allWritten = true;
    if (!self->table.isEmpty() && !QDir().mkpath(settingDir())) {
        LOG_WARN() << "cannot create the settings folder" << settingDir();
    }
    for (const LasserControlSetting* setting : qAsConst(self->table)) {
        const QString path = settingFile(setting->serialNumber);
        if (!self->keepUnreadable(path)) {
            allWritten = false;
            continue;
        }
        // Written beside and renamed over the old file: a crash or a full disk
        // leaves the previous file intact.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            LOG_WARN() << "cannot write settings file" << path << file.errorString();
            allWritten = false;
            continue;
        }
        file.write(setting->toJson(true));
        if (!file.commit()) {
            LOG_WARN() << "cannot write settings file" << path << file.errorString();
            allWritten = false;
        }
    }
    return allWritten;
}

bool DeviceConfigHelper::keepUnreadable(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!unreadable.contains(absolute) || !QFileInfo::exists(absolute))
        return true;
    const QString fileName = QFileInfo(absolute).fileName();
    const QString dir = unreadableDir();
    QDir().mkpath(dir);
    QString copy = dir + fileName;
    for (int n = 1; QFileInfo::exists(copy); ++n)
        copy = dir + fileName + QLatin1Char('.') + QString::number(n);
    if (!QFile::copy(absolute, copy)) {
        LOG_WARN() << "settings file left as it is, it cannot be kept aside:" << absolute;
        return false;
    }
    LOG_WARN() << "unreadable settings file kept as" << copy;
    unreadable.remove(absolute);
    return true;
}

QStringList DeviceConfigHelper::keys()
{
    return instance()->table.keys();
}

void DeviceConfigHelper::clear()
{
    DeviceConfigHelper* self = instance();
    self->table.clear();
    self->objects.clear();
    self->unreadable.clear();
}
