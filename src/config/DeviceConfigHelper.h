#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class LasserControlSetting;

// The settings of every remote seen, by key, for the whole run: read from
// "<app>/config/setting" at start-up, written back by the quit action.
// The table owns the objects; everyone else keeps plain pointers.
class DeviceConfigHelper
{
public:
    static DeviceConfigHelper* instance();

    // Reads the "*.json" files of the settings folder; other files (backups,
    // notes) are left alone. A file that is not a JSON object gives an object
    // with all defaults (key "sn"); no file is changed. When two files hold
    // one key, the key's own file (settingFile()) wins, else the first by name.
    static void loadAll();
    // The object for `key` (exact text); a new default object whose
    // serialNumber is `key` when there is none yet. Writes nothing.
    static LasserControlSetting* getSetting(const QString& key);
    // Writes one file per object, in key order, each replaced atomically.
    // A file that could not be read at start-up is first copied to
    // unreadableDir(), so its content survives being replaced.
    // Returns false when any of them could not be written.
    static bool saveAll();

    // The folder of the settings files, ending in "/".
    static QString settingDir();
    // Where unreadable settings files are kept before they are replaced.
    static QString unreadableDir();
    // The file of the remote whose key is `key`: "<key>.json" in settingDir(),
    // with the characters that could leave the folder or hide the file
    // percent-encoded ("%", "/", "\", control characters, a leading dot and
    // the dots of "..").
    static QString settingFile(const QString& key);
    // A name whose UTF-8 form would be longer than MaxFileNameBytes (long or
    // Chinese manufacturer and product strings) is cut, between characters
    // and escapes, to a prefix followed by "-", the first 16 hex digits of
    // the SHA-256 of the key's UTF-8 and ".json", so it stays within the
    // bound, stays the same across runs and differs between keys.
    static QString fileNameOf(const QString& key);
    // File systems allow 255 bytes; QSaveFile adds a suffix to the name for
    // its temporary file.
    static constexpr int MaxFileNameBytes = 200;

    // The keys of the table in order.
    static QStringList keys();
    // Drops every object (a fresh start; pointers handed out become invalid).
    static void clear();

    // Larger files in the settings folder count as unreadable.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

private:
    DeviceConfigHelper() = default;
    void insert(const QString& key, std::unique_ptr<LasserControlSetting> setting);
    bool keepUnreadable(const QString& path);

    QMap<QString, LasserControlSetting*> table;
    // Files that could not be read, by absolute path.
    QSet<QString> unreadable;
    // Every object ever created, replaced ones included, since their pointers
    // may still be held.
    std::vector<std::unique_ptr<LasserControlSetting>> objects;
};
