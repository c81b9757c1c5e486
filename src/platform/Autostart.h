#pragma once

#include <QString>
#include <QStringList>

// Start with the desktop session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<name>.desktop).
class Autostart
{
public:
    static QString entryPath(const QString& name);
    // True when the entry exists and has a non-empty Exec line.
    static bool isEnabled(const QString& name);
    // The program of the entry's Exec line (unquoted), or "" without an entry.
    static QString command(const QString& name);
    // The whole command line of the entry (program and arguments, unquoted).
    static QStringList commandLine(const QString& name);
    // Writes (or replaces) the one entry for name.
    static bool enable(const QString& name, const QString& program, const QStringList& arguments);
    static void disable(const QString& name);

    // Quotes one argument for an Exec line: reserved characters put the
    // argument in double quotes with ", `, $ and \ escaped, '%' is doubled.
    static QString quoteExecArgument(const QString& argument);
    // The Exec value as stored in the file (string-value escaping applied).
    static QString execValue(const QString& program, const QStringList& arguments);
    // Splits a stored Exec value back into program and arguments.
    static QStringList parseExecValue(const QString& value);
};
