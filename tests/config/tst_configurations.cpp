/*
 * Qt tests for Configurations, the singleton that reads and writes volto.ini. Each test runs in a
 * fresh temporary application folder made by init(). Tests either write the ini file with
 * writeIni() and call load(), or use the setters and read the result back, then compare the
 * singleton's public fields. Because the singleton keeps its state between tests, each test sets
 * up or reloads everything it checks.
 */
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "log/Logger.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

class TestConfigurations : public QObject
{
    Q_OBJECT

private:
    void writeIni(const QMap<QString, QVariant>& values)
    {
        // The config folder must exist before QSettings can write the file into it.
        QDir().mkpath(appDir->filePath(QStringLiteral("/config")));
        QSettings settings(Configurations::iniPath(), QSettings::IniFormat);
        // Clearing first means only the keys given to this call remain in the file.
        settings.clear();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }

private slots:
    // A new folder for each test, and for each data row of logLevelWords, so no ini file carries
    // over.
    void init() { appDir.reset(new TestAppDir); }

    void cleanup() { appDir.reset(); }

    // Without volto.ini every value has its default and no file is created.
    void defaultsWithoutFile()
    {
        Configurations& config = Configurations::instance();
        config.load();
        QCOMPARE(config.language, QStringLiteral("zh"));
        QCOMPARE(config.logLevel, 1);
        QCOMPARE(config.enableDebugUI, false);
        // When the key is absent the result is -1; storedValues shows that an unparsable value
        // gives 0 instead.
        QCOMPARE(config.audioValidityTime, -1);
        QCOMPARE(config.defaultRecordPath, appDir->path() + QStringLiteral("/record"));
        QCOMPARE(config.ignoreVersions(), QString());
        QVERIFY(!QFile::exists(Configurations::iniPath()));
    }

    // Maps LogLevel words to the numbers load() yields. Mixed-case rows such as WARNING and Debug
    // show that case is ignored, and an empty value gives the same 1 as when the key is missing.
    void logLevelWords_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("level");
        QTest::newRow("Error") << "Error" << 4;
        QTest::newRow("off") << "off" << 6;
        QTest::newRow("WARNING") << "WARNING" << 3;
        QTest::newRow("information") << "information" << 2;
        QTest::newRow("trace") << "trace" << 0;
        QTest::newRow("empty counts as absent") << "" << 1;
        QTest::newRow("FATAL") << "FATAL" << 5;
        QTest::newRow("debug") << "Debug" << 1;
        QTest::newRow("first word wins") << "debug-off" << 6;
    }

    void logLevelWords()
    {
        QFETCH(QString, value);
        QFETCH(int, level);
        writeIni({{QStringLiteral("/Setting/LogLevel"), value}});
        Configurations::instance().load();
        QCOMPARE(Configurations::instance().logLevel, level);
    }

    void storedValues()
    {
        // Stores an unparsable number and an empty path to check how load() falls back for each.
        writeIni({{QStringLiteral("/Setting/Language"), QStringLiteral("en")},
            {QStringLiteral("/Debug/EnableDebugUI"), true},
            {QStringLiteral("/Debug/AudioValidityTime"), QStringLiteral("abc")},
            {QStringLiteral("/UserSetting/DefaultRecordPath"), QString()}});
        Configurations& config = Configurations::instance();
        config.load();
        QCOMPARE(config.language, QStringLiteral("en"));
        QVERIFY(config.enableDebugUI);
        // The text "abc" reads as 0, not as the -1 used when the key is absent.
        QCOMPARE(config.audioValidityTime, 0);
        // An empty record path behaves like an absent one.
        QCOMPARE(config.defaultRecordPath, appDir->path() + QStringLiteral("/record"));
    }

    void settersWriteThrough()
    {
        Configurations& config = Configurations::instance();
        config.setLanguage(QStringLiteral("en"));
        config.setDefaultRecordPath(QStringLiteral("/tmp/records"));
        // The in-memory field is emptied, so the value that load() restores must have come from
        // the file the setters wrote.
        config.language.clear();
        config.load();
        QCOMPARE(config.language, QStringLiteral("en"));
        QCOMPARE(config.defaultRecordPath, QStringLiteral("/tmp/records"));
    }

    void ignoreVersions()
    {
        Configurations& config = Configurations::instance();
        // An empty version is ignored entirely, not even creating the ini file.
        config.addIgnoreVersion(QString());
        QVERIFY(!QFile::exists(Configurations::iniPath()));
        config.addIgnoreVersion(QStringLiteral("2.0.1.5"));
        config.addIgnoreVersion(QStringLiteral("2.0.1.6"));
        // A repeated version is appended again rather than merged, and each version is wrapped in
        // brackets.
        config.addIgnoreVersion(QStringLiteral("2.0.1.5"));
        QCOMPARE(config.ignoreVersions(), QStringLiteral("[2.0.1.5][2.0.1.6][2.0.1.5]"));
        config.addIgnoreVersion(QString());
        QCOMPARE(config.ignoreVersions(), QStringLiteral("[2.0.1.5][2.0.1.6][2.0.1.5]"));
    }

    // init() creates the whole tree and a log whose first records are the
    // start banner.
    void initCreatesTreeAndLog()
    {
        // With no earlier destinations left, the log file receives only what init() writes.
        Logging::Logger::instance().clearDestinations();
        Configurations::instance().init();
        const QStringList dirs {"/log", "/config", "/config/setting", "/config/uiConfig", "/config/uiConfig/table",
            "/record", "/record/temp"};
        for (const QString& dir : dirs)
            QVERIFY2(QFileInfo(appDir->filePath(dir)).isDir(), qPrintable(dir));
        QFile log(appDir->filePath(QStringLiteral("/log/log.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Exactly two lines: the start banner and the line naming the Qt version used.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("INFO  ")));
        QVERIFY(lines.at(0).endsWith(QStringLiteral(" Program started ")));
        QVERIFY(lines.at(1).contains(QStringLiteral(" Built with Qt ")));
        // Both the quoted and the unquoted form of the running Qt version are accepted.
        QVERIFY(lines.at(1).endsWith(QStringLiteral(" running on \"%1\" ").arg(qVersion()))
            || lines.at(1).endsWith(QStringLiteral(" running on %1 ").arg(qVersion())));
        // Detaches the log file, whose folder is deleted together with appDir in cleanup().
        Logging::Logger::instance().clearDestinations();
    }

private:
    QScopedPointer<TestAppDir> appDir;
};

QTEST_GUILESS_MAIN(TestConfigurations)
#include "tst_configurations.moc"
