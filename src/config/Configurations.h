#pragma once

#include <QString>
#include <QVariant>

// The application settings kept in config/volto.ini, and the directory tree
// below the application directory.
class Configurations
{
public:
    static Configurations& instance();

    bool enableDebugUI = false;
    int audioValidityTime = 0;
    QString language;
    int logLevel = 0;
    QString defaultRecordPath;

    // load(), initLog(), then the directory tree.
    void init();
    void load();
    void initLog();

    void setLanguage(const QString& value);
    void setDefaultRecordPath(const QString& value);
    QString ignoreVersions() const;
    void addIgnoreVersion(const QString& version);

    static QString iniPath();
    // Any other key of volto.ini (service endpoints and the like), with the
    // compiled-in default when the key is absent.
    static QVariant value(const QString& key, const QVariant& defaultValue = QVariant());
    // The text of a key without surrounding blanks; empty when the key is
    // absent. An unquoted value that QSettings split at its commas is joined
    // again.
    static QString text(const QString& key);
    static void setValue(const QString& key, const QVariant& value);

    // "off" 6, "fatal" 5, "error" 4, "warn" 3, "info" 2, "debug" 1, else 0;
    // case-insensitive substring search in that order.
    static int parseLogLevel(const QString& text);

private:
    Configurations() = default;
    Q_DISABLE_COPY(Configurations)
};
