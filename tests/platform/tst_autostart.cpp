/*
 * Checks how Autostart writes and reads desktop autostart entries: the quoting of the Exec value
 * and its parsing back, enabling, querying and removing entries, and the application's own switch
 * in AppHelper. Every test function starts from an empty autostart folder, because init deletes
 * it. initTestCase first makes sure that folder is a test location. The whole suite is skipped
 * when the desktop's validator is not installed, since each written entry is checked with it.
 * Entries are read back both through Autostart and through the raw Exec lines, so the expected
 * file content is fixed exactly.
 */
#include "common/TestAppDir.h"
#include "platform/Autostart.h"
#include "util/AppHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {
// The entry name used by the tests that call Autostart directly. appHelperEntry uses the
// application name instead.
const QString entryName = QStringLiteral("pelmartest");

QString autostartFolder()
{
    // The folder that Autostart::entryPath is expected to write into. The tests list, create and
    // delete it directly.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

// Returns the value of every line that starts exactly with "Exec=", in file order, and an empty
// list if the file cannot be opened. It ignores groups and blanks around the equals sign on
// purpose: it reports exactly what was written, not how a reader would interpret it.
QStringList execLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines;
    // mid(5) drops the five bytes of "Exec=".
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Exec="))
            lines << QString::fromUtf8(line.mid(5));
    }
    return lines;
}

// Runs Debian's desktop-file-validate; returns its complaints, "" when valid.
QString validate(const QString& path)
{
    QProcess validator;
    // Merged so that complaints the validator prints on standard error are part of the output too.
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(QStringLiteral("desktop-file-validate"), {path});
    // Also false when the program could not be started at all.
    if (!validator.waitForFinished(20000))
        return QStringLiteral("desktop-file-validate did not run");
    const QString output = QString::fromUtf8(validator.readAll());
    // A zero exit code is not enough: any output containing "error" also fails. Output with only
    // warnings and a zero exit code passes.
    if (validator.exitCode() != 0 || output.contains(QLatin1String("error")))
        return output.isEmpty() ? QStringLiteral("exit code %1").arg(validator.exitCode()) : output;
    return QString();
}
} // namespace

class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void quoting_data();
    void quoting();
    void isEnabled_data();
    void isEnabled();
    void disableRemovesTheEntry();
    void appHelperEntry();

private:
    TestAppDir appDir;
};

void TestAutostart::initTestCase()
{
    const QString folder = autostartFolder();
    // init deletes this folder recursively, so the suite must stop unless the path is a test
    // location.
    QVERIFY2(folder.contains(QLatin1String("qttest")), qPrintable(folder)); // never the user's own folder
    if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
        QSKIP("desktop-file-validate (desktop-file-utils) is not installed");
}

void TestAutostart::init()
{
    // isEnabled recreates the folder with mkpath, since init has removed it.
    QDir(autostartFolder()).removeRecursively();
}

void TestAutostart::quoting_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    // The stored column is a C++ literal. In the file, each character that needs a backslash
    // inside quotes gets it, and that backslash is doubled by the desktop-entry string escaping.
    // For example, "$" is written as two backslashes and then "$".
    QTest::addColumn<QString>("stored"); // the Exec value exactly as written to the file

    const QStringList hidden {QStringLiteral("-h")};
    // Nothing reserved in the path, so it is not quoted.
    QTest::newRow("plain path") << "/usr/bin/pelmardesk" << hidden << "/usr/bin/pelmardesk -h";
    QTest::newRow("blanks, parentheses and dollar")
        << "/opt/My Apps (x86)/$HOME/pelmardesk" << hidden << "\"/opt/My Apps (x86)/\\\\$HOME/pelmardesk\" -h";
    QTest::newRow("double quote and backtick")
        << "/opt/say \"hi\"/`id`/pelmardesk" << hidden << "\"/opt/say \\\\\"hi\\\\\"/\\\\`id\\\\`/pelmardesk\" -h";
    // A literal backslash: escaped for the quoting, then again for the string.
    QTest::newRow("backslash") << "/opt/back\\slash/pelmardesk" << hidden << "\"/opt/back\\\\\\\\slash/pelmardesk\" -h";
    // A percent sign is doubled even when no quotes are needed.
    QTest::newRow("percent") << "/opt/100%/pelmardesk" << hidden << "/opt/100%%/pelmardesk -h";
    QTest::newRow("percent and blank") << "/opt/100 %u/pelmardesk" << hidden << "\"/opt/100 %%u/pelmardesk\" -h";
    // These characters force quotes but need no backslash.
    QTest::newRow("single quote, tilde, hash")
        << "/opt/it's~#1/pelmardesk" << hidden << "\"/opt/it's~#1/pelmardesk\" -h";
    QTest::newRow("shell operators") << "/opt/a&b;c|d<e>f*g?/pelmardesk" << hidden
                                     << "\"/opt/a&b;c|d<e>f*g?/pelmardesk\" -h";
    // Tab and newline are written as the two-character escapes \t and \n, inside quotes.
    QTest::newRow("tab and newline") << "/opt/tab\there/new\nline/pelmardesk" << hidden
                                     << "\"/opt/tab\\there/new\\nline/pelmardesk\" -h";
    // Non-ASCII characters are written as they are, with no quotes.
    QTest::newRow("non-ASCII") << QString::fromUtf8("/opt/演示程序/pelmardesk") << hidden
                               << QString::fromUtf8("/opt/演示程序/pelmardesk -h");
    // An empty argument becomes a pair of quotes, so it is not lost when the line is read back.
    QTest::newRow("empty and blank arguments")
        << "/usr/bin/pelmardesk" << QStringList {"", "two words", "-h"} << "/usr/bin/pelmardesk \"\" \"two words\" -h";
    QTest::newRow("equals sign needs no quotes") << "/opt/a=b/pelmardesk" << hidden << "/opt/a=b/pelmardesk -h";
}

// What is written, that the desktop's own validator accepts it, and that it
// reads back as the same program and arguments.
void TestAutostart::quoting()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, stored);

    // First the pure string functions, without touching the file.
    QCOMPARE(Autostart::execValue(program, arguments), stored);
    QCOMPARE(Autostart::parseExecValue(stored), QStringList {program} + arguments);

    QVERIFY(Autostart::enable(entryName, program, arguments));
    const QString path = Autostart::entryPath(entryName);
    // Exactly one Exec line must be written, and it must equal the expected value byte for byte.
    QCOMPARE(execLines(path), QStringList {stored});
    const QString complaints = validate(path);
    QVERIFY2(complaints.isEmpty(), qPrintable(complaints));
    // command gives only the program, without the arguments.
    QCOMPARE(Autostart::command(entryName), program);
    QVERIFY(Autostart::isEnabled(entryName));
}

void TestAutostart::isEnabled_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("program");

    // A valid group with Type and Name but no Exec. The rows append to it.
    const QByteArray head = "[Desktop Entry]\nType=Application\nName=pelmartest\n";
    QTest::newRow("exec present") << head + "Exec=/usr/bin/pelmardesk -h\n" << true << "/usr/bin/pelmardesk";
    QTest::newRow("empty exec") << head + "Exec=\n" << false << "";
    QTest::newRow("blank exec") << head + "Exec=   \n" << false << "";
    QTest::newRow("no exec") << head << false << "";
    // Unlike execLines, Autostart must accept blanks around the equals sign.
    QTest::newRow("blanks around the equals sign") << head + "Exec = /usr/bin/pelmardesk -h\n"
                                                   << true << "/usr/bin/pelmardesk";
    // Only the Exec key of the [Desktop Entry] group counts, not one in an action group.
    QTest::newRow("exec of another group only") << head + "\n[Desktop Action hide]\nExec=/usr/bin/pelmardesk -h\n"
                                                << false << "";
    QTest::newRow("comment is not a key") << head + "# Exec=/usr/bin/pelmardesk\n" << false << "";
    // Hidden disables the entry, yet command still reports the program.
    QTest::newRow("masked by Hidden") << head + "Exec=/usr/bin/pelmardesk -h\nHidden=true\n"
                                      << false << "/usr/bin/pelmardesk";
    QTest::newRow("switched off in the session settings")
        << head + "Exec=/usr/bin/pelmardesk -h\nX-GNOME-Autostart-enabled=false\n"
        << false << "/usr/bin/pelmardesk";
    QTest::newRow("quoted program") << head + "Exec=\"/opt/my app/pelmardesk\" -h\n"
                                    << true << "/opt/my app/pelmardesk";
}

void TestAutostart::isEnabled()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, enabled);
    QFETCH(QString, program);

    // Needed because init removed the folder.
    QVERIFY(QDir().mkpath(autostartFolder()));
    QFile file(Autostart::entryPath(entryName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    QCOMPARE(Autostart::isEnabled(entryName), enabled);
    QCOMPARE(Autostart::command(entryName), program);
}

void TestAutostart::disableRemovesTheEntry()
{
    // With no file at all: not enabled, and the command is empty.
    QVERIFY(!Autostart::isEnabled(entryName)); // no file at all
    QCOMPARE(Autostart::command(entryName), QString());
    QVERIFY(Autostart::enable(entryName, QStringLiteral("/usr/bin/pelmardesk"), {QStringLiteral("-h")}));
    QVERIFY(Autostart::isEnabled(entryName));
    Autostart::disable(entryName);
    QVERIFY(!QFile::exists(Autostart::entryPath(entryName)));
    QVERIFY(!Autostart::isEnabled(entryName));
    // Disabling when the file is already gone must be harmless.
    Autostart::disable(entryName); // nothing left to remove
}

// The application's own switch: one entry for the program started hidden.
void TestAutostart::appHelperEntry()
{
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    const QString name = QCoreApplication::applicationName();
    // Starts off, since init left no entry.
    QVERIFY(!AppHelper::isAutoStart());

    AppHelper::setAutoStart(true);
    // Called twice so the test can check that a second call adds no second file.
    AppHelper::setAutoStart(true);
    QVERIFY(AppHelper::isAutoStart());
    QCOMPARE(QDir(autostartFolder()).entryList(QDir::Files), QStringList {name + QStringLiteral(".desktop")});
    const QStringList exec = execLines(Autostart::entryPath(name));
    QCOMPARE(exec.size(), 1);
    // -h is the switch that starts the program hidden.
    QVERIFY2(exec.first().endsWith(QLatin1String(" -h")), qPrintable(exec.first()));
    QCOMPARE(Autostart::parseExecValue(exec.first()), (QStringList {program, QStringLiteral("-h")}));
    const QString complaints = validate(Autostart::entryPath(name));
    QVERIFY2(complaints.isEmpty(), qPrintable(complaints));

    // An entry for the same program that would not start it hidden is
    // rewritten with the switch.
    QVERIFY(Autostart::enable(name, program, {}));
    AppHelper::setAutoStart(true);
    QCOMPARE(Autostart::commandLine(name), (QStringList {program, QStringLiteral("-h")}));

    AppHelper::setAutoStart(false);
    QVERIFY(!AppHelper::isAutoStart());
    // Switching off removes the file and leaves no other file behind.
    QVERIFY(QDir(autostartFolder()).entryList(QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
