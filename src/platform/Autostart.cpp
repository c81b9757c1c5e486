/*
 * Manages a desktop-session autostart entry as a .desktop file in the user's config directory:
 * enable writes it atomically, disable deletes it, and the readers parse back only the Exec key
 * and the keys that hide the entry. Arguments pass through two layers of encoding: each one is
 * quoted for the Exec field with '%' doubled, and the joined line is then escaped as a string
 * value. parseExecValue undoes both layers in reverse order: it unescapes first, then splits on
 * unquoted spaces, then undoubles '%'.
 */
#include "platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace {
// A single one of these characters anywhere in an argument forces the whole argument into double
// quotes.
const QString reservedCharacters = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

QString autostartDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

// Holds only what isEnabled and the readers need: the raw Exec value, and whether any key hides
// the entry.
struct EntryValues
{
    QString exec;
    bool hidden = false;
};

// Reads the keys of the [Desktop Entry] group that decide whether the entry
// starts anything. Blanks around "=" are allowed; comments are skipped.
EntryValues readEntry(const QString& path)
{
    EntryValues values;
    QFile file(path);
    // A missing or unreadable file gives empty values, which isEnabled reads as disabled.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Only keys inside [Desktop Entry] count; any other group header switches matching off
            // until that header appears again.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // Lines without '=' are skipped rather than treated as an error.
        if (!inMainGroup || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // When the Exec key is repeated, the last value wins.
        if (key == QLatin1String("Exec"))
            values.exec = value;
        // A user's copy with Hidden=true masks the entry; GNOME's switch in
        // its session settings writes the second key.
        else if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            values.hidden = true;
        else if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))
            values.hidden = true;
    }
    return values;
}

// The escapes of a string value: backslash, newline, tab, carriage return,
// and a leading blank (which would otherwise be trimmed by readers).
QString escapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // Only a blank at index 0 becomes \s: " a b" is stored as "\sa b", and inner blanks stay
        // as they are.
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QStringLiteral("\\s");
        else
            out += c;
    }
    return out;
}

// Undoes the string-value escapes (\s \n \t \r \\) of a desktop entry value.
QString unescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash in the last position has nothing to escape and is copied unchanged.
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value.at(++i);
            if (n == QLatin1Char('s'))
                out += QLatin1Char(' ');
            else if (n == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (n == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else if (n == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else if (n == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            else {
                // An unknown escape keeps both of its characters, so the Exec parser still sees
                // them.
                out += c;
                out += n;
            }
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

QString Autostart::entryPath(const QString& name)
{
    return autostartDir() + QLatin1Char('/') + name + QStringLiteral(".desktop");
}

bool Autostart::isEnabled(const QString& name)
{
    const EntryValues values = readEntry(entryPath(name));
    // The entry counts as disabled when Exec is missing or empty, or when any hiding key is set.
    return !values.hidden && !values.exec.isEmpty();
}

QString Autostart::command(const QString& name)
{
    const QStringList parts = commandLine(name);
    // The first token is the program; an entry without Exec gives an empty list, and so an empty
    // string.
    return parts.isEmpty() ? QString() : parts.first();
}

QStringList Autostart::commandLine(const QString& name)
{
    return parseExecValue(readEntry(entryPath(name)).exec);
}

QString Autostart::quoteExecArgument(const QString& argument)
{
    QString arg = argument;
    // '%' is doubled before the quoting check, so it never forces quotes on its own;
    // parseExecValue undoes the doubling only after splitting.
    arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // An empty argument is written as "" so it still takes its place on the line.
    bool needsQuotes = arg.isEmpty();
    for (const QChar c : qAsConst(arg)) {
        if (reservedCharacters.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes)
        return arg;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : qAsConst(arg)) {
        // Inside double quotes only these four characters are escaped; the other reserved
        // characters are literal there.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

QString Autostart::execValue(const QString& program, const QStringList& arguments)
{
    // For example, program /usr/bin/app with the argument "a b" gives: /usr/bin/app "a b".
    QStringList parts {quoteExecArgument(program)};
    for (const QString& argument : arguments)
        parts << quoteExecArgument(argument);
    // The Exec key is a string value: its backslashes (and any control
    // character inside a quoted argument) are escaped once more.
    return escapeValue(parts.join(QLatin1Char(' ')));
}

QStringList Autostart::parseExecValue(const QString& value)
{
    const QString exec = unescapeValue(value);
    QStringList parts;
    QString current;
    bool inQuotes = false;
    bool hasToken = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            // Inside quotes a backslash takes the next character literally, which undoes
            // quoteExecArgument's escapes.
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            // hasToken makes a quoted empty argument "" survive as an empty part.
            hasToken = true;
        } else if (c == QLatin1Char(' ')) {
            // Runs of spaces outside quotes produce no empty parts.
            if (hasToken || !current.isEmpty())
                parts << current;
            current.clear();
            hasToken = false;
        } else {
            current += c;
        }
    }
    if (hasToken || !current.isEmpty())
        parts << current;
    // '%%' is undoubled only after splitting, the reverse of the order in which quoteExecArgument
    // doubled it.
    for (QString& part : parts)
        part.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return parts;
}

bool Autostart::enable(const QString& name, const QString& program, const QStringList& arguments)
{
    // The result of mkpath is ignored; if the directory cannot be made, open fails and enable
    // returns false.
    QDir().mkpath(autostartDir());
    // QSaveFile writes to a temporary file and replaces the entry only at commit, so a failed
    // write leaves any earlier entry in place.
    QSaveFile file(entryPath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << escapeValue(name) << "\n"
        << "Exec=" << execValue(program, arguments) << "\n"
        << "Icon=" << escapeValue(name) << "\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    out.flush();
    // commit also reports earlier write errors, so its result is the function's result.
    return file.commit();
}

void Autostart::disable(const QString& name)
{
    // When the entry is missing, remove returns false, and that result is ignored.
    QFile::remove(entryPath(name));
}
