#pragma once

#include "util/ColumnConfig.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class QScreen;

// Small platform and text utilities used across the program.
class AppHelper
{
public:
    // Environment variable naming another application directory (tests and
    // side-by-side copies use it).
    static constexpr const char* AppDirEnv = "PELMARDESK_APPDIR";

    // The folder everything is stored below: $PELMARDESK_APPDIR when set, else
    // the executable's folder when it is writable, else the per-user data
    // folder (a system-wide install).
    static QString appDir();
    // The same choice for an executable in `exeDir`: the folder itself when
    // it is writable and not the "bin" folder of an installed tree (one with
    // "../share/pelmardesk"), else `userDir` (empty: `exeDir`).
    static QString appDirFor(const QString& exeDir, const QString& userDir);
    static void makePath(const QString& absolutePath);
    static void makeAppDir(const QString& relativePath);
    static void openFolder(const QString& path);
    // Replaces the file atomically; returns false when it could not be written.
    static bool writeTextFile(const QString& path, const QByteArray& data);

    static bool isAutoStart();
    static void setAutoStart(bool enable);

    // This machine's hardware address, "AA:BB:CC:DD:EE:FF"; never empty (see
    // HardwareAddress).
    static QString macAddress();
    static QString uuidText();

    static QScreen* screenAt(const QPoint* p = nullptr);
    static QImage grabScreen(WId window, int x, int y, int w, int h);

    static bool isEmail(const QString& text);
    static bool isMobile(const QString& text);
    static bool isInt(const QString& text);
    static bool isDouble(const QString& text);

    static QString valueOf(const QString& text, const QString& key);
    static QString trimLeadingPunctuation(const QString& text);
    static bool isPagingField(const QString& name);

    // The table configuration file of a data class,
    // "config/uiConfig/table/<className>.xml", from the first of these folders
    // that has it: the application directory, the executable's folder, the
    // shared data folder of an install beside it (../share/pelmardesk) and
    // the system's data folders ("pelmardesk/..."). When none has it, the path
    // in the executable's folder.
    static QString tableConfigPath(const QString& className);
    // Appends the columns of every layout of the class's table configuration
    // whose "Name" equals `layoutName` ignoring case (every layout when the
    // name is empty). A missing, unreadable or malformed file adds nothing and
    // is logged.
    static void loadDataConfig(const QString& fileName, const QString& layoutName, ColumnConfigs& columns);

    static QWidget* mainWidget();
    static void setMainWidget(QWidget* widget);
};
