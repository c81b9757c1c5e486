// Every key of volto.ini read through its one reader: absent, empty, blank and
// set, written as a person edits the file by hand. An empty value counts as
// absent.

#include "common/LogCapture.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/ServiceConfig.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

#include <functional>

namespace {
using Reader = std::function<QString()>;

// Renders bools as "true" or "false" so boolean readers fit the same string-based table as text
// and number readers.
QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Values of Configurations::load() for the keys it keeps in members.
Reader loaded(std::function<QString(const Configurations&)> member)
{
    // Each call reloads Configurations before reading the member, so no value cached by an earlier
    // row shows through; the reader runs only after writeIni has written the file.
    return [member] {
        Configurations::instance().load();
        return member(Configurations::instance());
    };
}

// One row of the table: a key of the ini file, its expected default and set value, and the reader
// that is the one way that key is read.
struct Key
{
    const char* key; // "/Group/Name"
    QString defaultValue; // as the reader shows it; "<appdir>" and "<downloads>" are replaced
    QString setValue; // what the file says
    QString readValue; // what the reader gives for setValue
    Reader read;
};

// Built anew on each call; everyKey_data and readerOf both use it, and readerOf finds a row by
// comparing its key text.
QList<Key> keys()
{
    using S = ServiceConfig;
    // text and number wrap ServiceConfig's static getters as Readers, number formatting the int
    // with QString::number so every reader returns text.
    auto text = [](QString (*getter)()) { return Reader([getter] { return getter(); }); };
    auto number = [](int (*getter)()) { return Reader([getter] { return QString::number(getter()); }); };
    // 27 keys in all. The set value and the read value match for every key except LogLevel, where
    // "warn" in the file reads back as "3".
    return {
        {"/Setting/Language", "zh", "en", "en", loaded([](const Configurations& c) { return c.language; })},
        {"/Setting/LogLevel", "1", "warn", "3",
            loaded([](const Configurations& c) { return QString::number(c.logLevel); })},
        {"/Debug/EnableDebugUI", "false", "true", "true",
            loaded([](const Configurations& c) { return yesNo(c.enableDebugUI); })},
        {"/Debug/AudioValidityTime", "-1", "3600", "3600",
            loaded([](const Configurations& c) { return QString::number(c.audioValidityTime); })},
        {"/UserSetting/DefaultRecordPath", "<appdir>/record", "/srv/records", "/srv/records",
            loaded([](const Configurations& c) { return c.defaultRecordPath; })},
        {"/UserSetting/IgnoreVersions", "", "[2.0.1.5][2.0.1.6]", "[2.0.1.5][2.0.1.6]",
            [] { return Configurations::instance().ignoreVersions(); }},
        {S::ServiceBaseUrlKey, "https://cloud.pelmardesk.com/api/", "http://127.0.0.1:8642/api/",
            "http://127.0.0.1:8642/api/", text(&S::serviceBaseUrl)},
        {S::UpdateUrlKey, "https://update.pelmardesk.com/getUpdateInfo", "http://127.0.0.1:8642/getUpdateInfo",
            "http://127.0.0.1:8642/getUpdateInfo", text(&S::updateUrl)},
        {S::RecordShareUrlKey, "https://cloud.pelmardesk.com/record-share/index.html?code=%1",
            "http://127.0.0.1:8642/share?code=%1", "http://127.0.0.1:8642/share?code=%1",
            text(&S::recordShareUrlTemplate)},
        {S::UserAgreementUrlKey, "https://cloud.pelmardesk.com/user-policy.html", "http://127.0.0.1/agreement.html",
            "http://127.0.0.1/agreement.html", text(&S::userAgreementUrl)},
        {S::PrivacyPolicyUrlKey, "https://cloud.pelmardesk.com/privacy-agreement.html", "http://127.0.0.1/privacy.html",
            "http://127.0.0.1/privacy.html", text(&S::privacyPolicyUrl)},
        {S::OssEndpointKey, "https://oss-cn-hangzhou.aliyuncs.com", "http://127.0.0.1:8642", "http://127.0.0.1:8642",
            text(&S::ossEndpoint)},
        {S::OssBucketKey, "pelmardesk-win", "records", "records", text(&S::ossBucket)},
        {S::OssAccessKeyIdKey, "LTAI5tSimPelmarDeskTest1", "LTAIrealkey", "LTAIrealkey", text(&S::ossAccessKeyId)},
        {S::OssAccessKeySecretKey, "SimulatorTestSecretPelmarDesk0", "realsecret", "realsecret",
            text(&S::ossAccessKeySecret)},
        {S::OssPathStyleKey, "false", "true", "true", [] { return yesNo(ServiceConfig::ossPathStyle()); }},
        {S::OssTimeoutKey, "15000", "700", "700", number(&S::ossTimeoutMs)},
        {S::HttpTimeoutKey, "30000", "1", "1", number(&S::httpTimeoutMs)},
        {S::ExtraCaFileKey, "", "/etc/pelmar/ca.pem", "/etc/pelmar/ca.pem", text(&S::extraCaFile)},
        {S::DownloadFolderKey, "<downloads>", "/srv/downloads", "/srv/downloads", text(&S::downloadFolder)},
        {S::AsrUrlKey, "wss://wsapi.xfyun.cn/v1/aiui", "ws://127.0.0.1:8642/v1/aiui", "ws://127.0.0.1:8642/v1/aiui",
            text(&S::asrUrl)},
        {S::AsrAppIdKey, "c10d51b0", "a1b2c3d4", "a1b2c3d4", text(&S::asrAppId)},
        {S::AsrApiKeyKey, "5efdf4b4b185a95c1013f7f9fe1cae9c", "0123456789abcdef", "0123456789abcdef",
            text(&S::asrApiKey)},
        {S::TranslateUrlKey, "https://itrans.xf-yun.com/v1/its", "http://127.0.0.1:8642/v1/its",
            "http://127.0.0.1:8642/v1/its", text(&S::translateUrl)},
        {S::TranslateAppIdKey, "c10d51b1", "e5f6a7b8", "e5f6a7b8", text(&S::translateAppId)},
        {S::TranslateApiKeyKey, "c1a0ac97390d8b900a4132f1262a4f67", "apikey", "apikey", text(&S::translateApiKey)},
        {S::TranslateApiSecretKey, "5e8e3452e836ab633eb60dff55b15f91", "apisecret", "apisecret",
            text(&S::translateApiSecret)},
    };
}

Reader readerOf(const QString& key)
{
    for (const Key& k : keys()) {
        // Exact comparison of the whole path, including its leading slash.
        if (QLatin1String(k.key) == key)
            return k.read;
    }
    // An unknown key gets a reader returning a marker string instead of an empty std::function, so
    // a mistyped row fails its comparison instead of throwing std::bad_function_call.
    return [] { return QStringLiteral("<unknown key>"); };
}
} // namespace

class TestServiceConfig : public QObject
{
    Q_OBJECT

private:
    // Writes volto.ini as text: a line "Name=<value>" in the key's group, or
    // no line at all for an absent key (a null value).
    void writeIni(const QString& key, const QString& value)
    {
        // The config folder is made first, because QFile::open does not create missing
        // directories.
        QDir().mkpath(appDir->filePath(QStringLiteral("/config")));
        QFile file(Configurations::iniPath());
        // Truncate drops any earlier content, so the file holds only this one key.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // For "/Setting/Language" the sections are "", "Setting" and "Language", so the group is
        // "Setting"; section 2 to the end becomes the name.
        const QString group = key.section(QLatin1Char('/'), 1, 1);
        const QString name = key.section(QLatin1Char('/'), 2);
        QByteArray text = "[" + group.toUtf8() + "]\n";
        // Only a null QString leaves the line out; "" is not null and writes "Name=", which is
        // what separates the absent rows from the empty rows.
        if (!value.isNull())
            text += name.toUtf8() + "=" + value.toUtf8() + "\n";
        file.write(text);
    }

    QString expand(QString value) const
    {
        // The app folder differs per run and the downloads folder per machine, so these defaults
        // are filled in only when comparing.
        value.replace(QLatin1String("<appdir>"), appDir->path());
        value.replace(QLatin1String("<downloads>"), QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        return value;
    }

private slots:
    // QtTest calls init and cleanup around each test function and each data row, so every row
    // reads its own file in a fresh folder.
    void init() { appDir.reset(new TestAppDir); }
    void cleanup() { appDir.reset(); }

    void everyKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Four rows per key, 108 in all.
        for (const Key& k : keys()) {
            const QString key = QLatin1String(k.key);
            QTest::addRow("%s absent", k.key) << key << QString() << k.defaultValue;
            // An empty value must read exactly like an absent one.
            QTest::addRow("%s empty", k.key) << key << QStringLiteral("") << k.defaultValue;
            // Blanks only are treated as empty, so the default is read as well.
            QTest::addRow("%s blanks", k.key) << key << QStringLiteral("   ") << k.defaultValue;
            QTest::addRow("%s set", k.key) << key << k.setValue << k.readValue;
        }
    }
    void everyKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        writeIni(key, value);
        // Only the expected side is expanded; the reader must produce the real paths itself.
        QCOMPARE(readerOf(key)(), expand(expected));
    }

    // Values a hand-edited file may hold beyond plain ones.
    void unusualValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Whether a message counted under "Configuration" is expected while reading.
        QTest::addColumn<bool>("warned");
        const QString timeout = QLatin1String(ServiceConfig::OssTimeoutKey);
        const QString pathStyle = QLatin1String(ServiceConfig::OssPathStyleKey);
        QTest::newRow("timeout not a number") << timeout << "abc"
                                              << "15000" << true;
        // Zero and negative timeouts are rejected like text: the reader returns the default 15000
        // and warns.
        QTest::newRow("timeout zero") << timeout << "0"
                                      << "15000" << true;
        QTest::newRow("timeout negative") << timeout << "-5"
                                          << "15000" << true;
        // Surrounding blanks are trimmed and 900 is accepted without a warning.
        QTest::newRow("timeout with blanks") << timeout << " 900 "
                                             << "900" << false;
        // These rows and the next four show that no, off, 0, 1 and true are recognized in any
        // letter case; only unrecognized text such as "maybe" warns.
        QTest::newRow("path style no") << pathStyle << "no"
                                       << "false" << false;
        QTest::newRow("path style off") << pathStyle << "OFF"
                                        << "false" << false;
        QTest::newRow("path style 0") << pathStyle << "0"
                                      << "false" << false;
        QTest::newRow("path style 1") << pathStyle << "1"
                                      << "true" << false;
        QTest::newRow("path style TRUE") << pathStyle << "TRUE"
                                         << "true" << false;
        QTest::newRow("path style unreadable") << pathStyle << "maybe"
                                               << "false" << true;
        // QSettings splits an unquoted value at its commas.
        QTest::newRow("url with a comma")
            << QString(QLatin1String(ServiceConfig::RecordShareUrlKey)) << "http://h/s?code=%1,lang=en"
            << "http://h/s?code=%1,lang=en" << false;
        // Surrounding double quotes are removed from the value.
        QTest::newRow("quoted url") << QString(QLatin1String(ServiceConfig::AsrUrlKey)) << "\"ws://h:1/v1/aiui\""
                                    << "ws://h:1/v1/aiui" << false;
        // A quoted empty string counts as empty, so the default is read.
        QTest::newRow("quoted empty") << QString(QLatin1String(ServiceConfig::AsrUrlKey)) << "\"\""
                                      << "wss://wsapi.xfyun.cn/v1/aiui" << false;
    }
    void unusualValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QFETCH(bool, warned);
        writeIni(key, value);
        // Created after writeIni so that only messages from the read itself are counted.
        LogCapture log;
        QCOMPARE(readerOf(key)(), expected);
        // Only whether any message appeared is compared, not how many.
        QCOMPARE(log.count(QStringLiteral("Configuration")) > 0, warned);
    }

    // A changed file takes effect with the next read.
    void readAgainEachTime()
    {
        // ServiceConfig reads the file on each call, so the second value must show without a
        // reload.
        writeIni(QLatin1String(ServiceConfig::AsrUrlKey), QStringLiteral("ws://a/v1/aiui"));
        QCOMPARE(ServiceConfig::asrUrl(), QStringLiteral("ws://a/v1/aiui"));
        writeIni(QLatin1String(ServiceConfig::AsrUrlKey), QStringLiteral("ws://bb/v1/aiui"));
        QCOMPARE(ServiceConfig::asrUrl(), QStringLiteral("ws://bb/v1/aiui"));
    }

private:
    // Owned here; init creates it and cleanup destroys it for every test.
    QScopedPointer<TestAppDir> appDir;
};

// Runs with a QCoreApplication, so the test needs no GUI.
QTEST_GUILESS_MAIN(TestServiceConfig)
#include "tst_serviceconfig.moc"
