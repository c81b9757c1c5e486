/*
 * Drives the static helpers of AppHelper and JsonHelper::Parse through table-driven cases, mostly
 * pure functions on strings. The cases that touch the file system work under TestAppDir or a
 * QTemporaryDir, and they remove what they create outside those folders. A fresh LogCapture is
 * installed before every test function and data row and dropped after it. jsonParse can therefore
 * count exactly the log records its own call produced.
 */
#include "common/LogCapture.h"
#include "common/TestAppDir.h"
#include "util/AppHelper.h"
#include "util/JsonHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TestAppHelper : public QObject
{
    Q_OBJECT

private slots:
    // init and cleanup run around each data row too, so every row starts with an empty record
    // list.
    void init() { log = LogCapture::install(); }
    void cleanup() { log.reset(); }

    void validators_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // The email rows fix the accepted shape. A dot must follow the '@', and empty labels and
        // blanks are refused. A seven-letter last label fails while "uk" and "com" pass.
        QTest::newRow("email simple") << "email"
                                      << "a.b-c_d@example.com" << true;
        QTest::newRow("email several labels") << "email"
                                              << "x@mail.example.co.uk" << true;
        QTest::newRow("email no dot after at") << "email"
                                               << "x@localhost" << false;
        QTest::newRow("email tld too long") << "email"
                                            << "x@example.abcdefg" << false;
        QTest::newRow("email empty local") << "email"
                                           << "@example.com" << false;
        QTest::newRow("email double dot") << "email"
                                          << "x@example..com" << false;
        QTest::newRow("email blank") << "email"
                                     << "x y@example.com" << false;
        // Mobile numbers need exactly eleven digits starting with 1. A second digit of 2 is
        // refused, and so is the prefix 154, though 138 and 199 pass.
        QTest::newRow("mobile 138") << "mobile"
                                    << "13812345678" << true;
        QTest::newRow("mobile 199") << "mobile"
                                    << "19912345678" << true;
        QTest::newRow("mobile second digit 2") << "mobile"
                                               << "12812345678" << false;
        QTest::newRow("mobile 154 refused") << "mobile"
                                            << "15412345678" << false;
        QTest::newRow("mobile 10 digits") << "mobile"
                                          << "1381234567" << false;
        QTest::newRow("mobile 12 digits") << "mobile"
                                          << "138123456789" << false;
        // int allows only an optional minus sign before digits, with no plus sign, no empty text
        // and no decimal point. double also accepts a plain integer, but it needs digits after a
        // point and refuses exponents.
        QTest::newRow("int") << "int"
                             << "-42" << true;
        QTest::newRow("int plus sign") << "int"
                                       << "+42" << false;
        QTest::newRow("int empty") << "int"
                                   << "" << false;
        QTest::newRow("int decimal") << "int"
                                     << "4.2" << false;
        QTest::newRow("double") << "double"
                                << "-4.25" << true;
        QTest::newRow("double integer") << "double"
                                        << "7" << true;
        QTest::newRow("double trailing point") << "double"
                                               << "7." << false;
        QTest::newRow("double exponent") << "double"
                                         << "1e5" << false;
    }

    void validators()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        bool result = false;
        // Any kind other than email, mobile or int falls through to isDouble, so a misspelt kind
        // in a new row would silently test doubles.
        if (kind == QLatin1String("email"))
            result = AppHelper::isEmail(text);
        else if (kind == QLatin1String("mobile"))
            result = AppHelper::isMobile(text);
        else if (kind == QLatin1String("int"))
            result = AppHelper::isInt(text);
        else
            result = AppHelper::isDouble(text);
        QCOMPARE(result, valid);
    }

    void valueOf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The key is matched without regard to case ("code" finds "Code=7"). An absent key and an
        // empty value both give an empty string, and a single pair without '&' is found as well.
        QTest::newRow("first, other case") << "Code=7&x=1"
                                           << "code"
                                           << "7";
        QTest::newRow("last") << "Code=7&x=1"
                              << "x"
                              << "1";
        QTest::newRow("absent") << "Code=7&x=1"
                                << "y"
                                << "";
        QTest::newRow("empty value") << "a=&b=2"
                                     << "a"
                                     << "";
        QTest::newRow("no ampersand") << "token=abc"
                                      << "token"
                                      << "abc";
    }

    void valueOf()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(AppHelper::valueOf(text, key), value);
    }

    void trimLeadingPunctuation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // Exactly one leading punctuation character is removed, full-width or ASCII: "!!hi" keeps
        // one '!', and a lone full-width comma leaves an empty string.
        QTest::newRow("full stop") << "。你好"
                                   << "你好";
        QTest::newRow("single comma") << "，"
                                      << "";
        QTest::newRow("only one removed") << "!!hi"
                                          << "!hi";
        QTest::newRow("none") << "hi."
                              << "hi.";
        QTest::newRow("empty") << ""
                               << "";
    }

    void trimLeadingPunctuation()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(AppHelper::trimLeadingPunctuation(text), result);
    }

    void pagingFields()
    {
        QVERIFY(AppHelper::isPagingField(QStringLiteral("pageIndex")));
        QVERIFY(AppHelper::isPagingField(QStringLiteral("page")));
        QVERIFY(!AppHelper::isPagingField(QStringLiteral("name")));
    }

    void uuidText()
    {
        const QString a = AppHelper::uuidText();
        // 36 characters are 32 hex digits and four hyphens. The form without braces is required,
        // and two calls must not repeat.
        QCOMPARE(a.size(), 36);
        QVERIFY(!a.startsWith(QLatin1Char('{')));
        QVERIFY(a != AppHelper::uuidText());
    }

    void appDirOverrideAndFiles()
    {
        // TestAppDir makes AppHelper::appDir() return its temporary folder for the lifetime of
        // dir.
        TestAppDir dir;
        QCOMPARE(AppHelper::appDir(), dir.path());
        AppHelper::makeAppDir(QStringLiteral("/a/b/c"));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("/a/b/c"))).isDir());
        const QString path = dir.filePath(QStringLiteral("/a/file.txt"));
        // The second write must replace "one" rather than append to it. The last check shows that
        // writeTextFile does not create missing parent folders and reports false instead.
        QVERIFY(AppHelper::writeTextFile(path, "one"));
        QVERIFY(AppHelper::writeTextFile(path, "two"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("two"));
        QVERIFY(!AppHelper::writeTextFile(dir.filePath(QStringLiteral("/missing/dir/x.txt")), "x"));
    }

    void appDirOfAnExecutable_data()
    {
        // Paths are relative to a fresh temporary root. Only the listed folders exist, so an
        // installed layout is told apart by a ../share/pelmardesk folder beside the executable's
        // folder.
        QTest::addColumn<QString>("exeDir"); // below a temporary root
        QTest::addColumn<QStringList>("folders"); // made below the root
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("expected"); // "exe" or "user"
        QTest::newRow("build tree") << "build" << QStringList {"build"} << true << "exe";
        QTest::newRow("portable copy") << "PelmarDesk" << QStringList {"PelmarDesk"} << true << "exe";
        // With share/pelmardesk beside usr/bin, the user folder wins even when the executable's
        // folder is writable. The "copy/bin" row has no share folder, so a folder merely named bin
        // still counts as a portable copy.
        QTest::newRow("installed, writable (root)")
            << "usr/bin" << QStringList {"usr/bin", "usr/share/pelmardesk"} << true << "user";
        QTest::newRow("installed, read-only")
            << "usr/bin" << QStringList {"usr/bin", "usr/share/pelmardesk"} << false << "user";
        QTest::newRow("a bin folder of a portable copy") << "copy/bin" << QStringList {"copy/bin"} << true << "exe";
        QTest::newRow("read-only portable copy") << "ro" << QStringList {"ro"} << false << "user";
    }

    // Data lives beside a build or a portable copy, but never beside an
    // installed program, even one started with the rights to write there.
    void appDirOfAnExecutable()
    {
        QFETCH(QString, exeDir);
        QFETCH(QStringList, folders);
        QFETCH(bool, writable);
        QFETCH(QString, expected);
        // root ignores the owner permission bits, so the read-only rows cannot be exercised under
        // root and are skipped.
        if (!writable && ::geteuid() == 0)
            QSKIP("root writes to read-only folders");
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const QString& folder : qAsConst(folders))
            QVERIFY(QDir(root.path()).mkpath(folder));
        const QString exe = root.path() + QLatin1Char('/') + exeDir;
        // Removing only the owner's write bit is enough to make a portable copy fall back to the
        // user folder.
        if (!writable)
            QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner));
        // The user folder is never created. appDirFor is only expected to return this path.
        const QString user = root.path() + QStringLiteral("/home/.local/share/pelmardesk");
        QCOMPARE(AppHelper::appDirFor(exe, user), expected == QLatin1String("exe") ? exe : user);
        // Write permission is restored so that QTemporaryDir can delete the folder when root goes
        // out of scope.
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void tableConfigPath_data()
    {
        // The places holding the file: a = application directory,
        // e = the executable's folder, s = ../share/pelmardesk beside it,
        // g = the system's data folder.
        QTest::addColumn<QString>("holders");
        QTest::addColumn<bool>("appDirSet");
        QTest::addColumn<QString>("expected"); // a place letter

        // The rows fix the order a, e, s, g. When no place holds the file, the path in the
        // executable's folder is returned. With the override unset, 'a' is never consulted even if
        // the file exists there ("ag" gives g).
        QTest::newRow("everywhere") << "aesg" << true << "a";
        QTest::newRow("application directory and system data") << "ag" << true << "a";
        QTest::newRow("beside the executable first") << "esg" << true << "e";
        QTest::newRow("installed beside the executable") << "sg" << true << "s";
        QTest::newRow("system data only") << "g" << true << "g";
        QTest::newRow("nowhere names the executable's folder") << "" << true << "e";
        QTest::newRow("no application directory set") << "aesg" << false << "e";
        QTest::newRow("unset directory is not consulted") << "ag" << false << "g";
        QTest::newRow("unset and nowhere") << "a" << false << "e";
    }

    void tableConfigPath()
    {
        QFETCH(QString, holders);
        QFETCH(bool, appDirSet);
        QFETCH(QString, expected);

        TestAppDir dir;
        if (!appDirSet)
            qunsetenv(AppHelper::AppDirEnv);
        const QString relative = QStringLiteral("config/uiConfig/table/TstLookupVO.xml");
        const QString exeDir = QCoreApplication::applicationDirPath();
        const QString genericDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QVERIFY(!genericDir.isEmpty());
        // Every expected path goes through cleanPath, so the ".." in place 's' resolves the same
        // way as the cleaned result it is compared with.
        const QMap<QChar, QString> places {
            {QLatin1Char('a'), QDir::cleanPath(dir.path() + QLatin1Char('/') + relative)},
            {QLatin1Char('e'), QDir::cleanPath(exeDir + QLatin1Char('/') + relative)},
            {QLatin1Char('s'), QDir::cleanPath(exeDir + QStringLiteral("/../share/pelmardesk/") + relative)},
            {QLatin1Char('g'), QDir::cleanPath(genericDir + QStringLiteral("/pelmardesk/") + relative)},
        };
        // Files made outside the temporary folder are removed again.
        QStringList made;
        // The guard deletes the files even when a QVERIFY below returns early, because places e, s
        // and g lie outside any temporary folder. Only the files are removed; created folders
        // remain.
        auto removeMade = qScopeGuard([&made] {
            for (const QString& path : qAsConst(made))
                QFile::remove(path);
        });
        for (const QChar place : holders) {
            const QString path = places.value(place);
            // An existing file would change which place is expected, and the guard would then
            // delete a file this test did not make, so the row stops instead.
            QVERIFY(!QFileInfo::exists(path));
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QVERIFY(AppHelper::writeTextFile(path, "<T/>"));
            made.append(path);
        }

        // The letter picks the place, e.g. holders "sg" with the override set expects
        // ../share/pelmardesk/config/uiConfig/table/TstLookupVO.xml beside the executable.
        QCOMPARE(
            QDir::cleanPath(AppHelper::tableConfigPath(QStringLiteral("TstLookupVO"))), places.value(expected.at(0)));
    }

    void jsonParse_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("logged");
        // Empty input yields a null document without a log record. Truncated text, non-JSON and
        // invalid UTF-8 each produce exactly one record.
        QTest::newRow("empty") << QByteArray() << false << false << false;
        QTest::newRow("object") << QByteArray("{\"a\":1}") << false << true << false;
        QTest::newRow("percent encoded") << QByteArray("%7B%22a%22%3A1%7D") << true << true << false;
        QTest::newRow("truncated") << QByteArray("{\"a\":") << false << false << true;
        QTest::newRow("garbage") << QByteArray("<html>") << false << false << true;
        QTest::newRow("invalid utf8") << QByteArray("\xff\xfe{") << false << false << true;
    }

    void jsonParse()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, percent);
        QFETCH(bool, valid);
        QFETCH(bool, logged);
        // With percent set, the bytes are percent-decoded before parsing: "%7B%22a%22%3A1%7D"
        // becomes {"a":1}.
        const QJsonDocument doc = JsonHelper::Parse(data, percent);
        QCOMPARE(!doc.isNull(), valid);
        if (valid)
            QCOMPARE(doc.object().value(QStringLiteral("a")).toInt(), 1);
        QCOMPARE(log->records().size(), logged ? 1 : 0);
        if (logged) {
            // Only the fixed message prefix is required in the record. The second check keeps the
            // offending input itself out of the log.
            QVERIFY(log->records().first().contains(QStringLiteral("JsonHelper::Parse () -   has error:")));
            // The input itself never reaches the log.
            QVERIFY(!log->records().first().contains(QStringLiteral("html")));
        }
    }

private:
    // Holds the capture installed by init. Resetting it in cleanup removes the capture before the
    // next test function.
    QSharedPointer<LogCapture> log;
};

QTEST_GUILESS_MAIN(TestAppHelper)
#include "tst_apphelper.moc"
