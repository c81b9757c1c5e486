/*
 * Tests the per-key device settings store: LasserControlSetting objects described by Meta_Class
 * field tables, held by key in DeviceConfigHelper's table and saved as one JSON file per key in
 * the settings folder. The tests follow the store's call order: loadAll reads the .json files into
 * the table, getSetting returns the stored object or makes a default one, and saveAll writes every
 * object back, keeping a copy of any file it could not read before replacing it. Each file-system
 * test builds a Fixture, so the table starts empty in a fresh application folder, and filesBelow
 * shows what ended up on disk. Data-driven rows pin the defaults, how odd JSON is read, file names
 * for awkward keys, size text parsing and lookups through a ContextContainer.
 */
#include "common/TestAppDir.h"
#include "config/DeviceConfigHelper.h"
#include "config/LasserControlSetting.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/common/ContextContainer.h"
#include "orm/Meta_Class.h"
#include "orm/Meta_Field.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

// Exact bytes saveAll writes for a default setting whose key is "K": compact JSON, members in
// alphabetical order, the 20 fields plus "entityType", 21 members in all.
const QByteArray defaultFileOfK
    = R"({"deviceName":"device","entityType":"DataCore","mKey_cursorColor":"#FF0000","mKey_cursorRadius":25,)"
      R"("mKey_function":-1,"mKey_functionIndex":0,"mKey_functions":"3,2,0,1","mKey_magnifierRatio":2,)"
      R"("mKey_magnifierSize":"600*400","mKey_spotLightRadius":150,"record_enableMicTray":true,)"
      R"("record_identifyLanguage":"zh","serialNumber":"K","subtitle_identifyLanguage":"zh",)"
      R"("subtitle_transLanuage":"en","subtitle_ui_bakColor":"#000000","subtitle_ui_disable":false,)"
      R"("subtitle_ui_fontSize":24,"subtitle_ui_identify_disable":false,"subtitle_ui_identify_fontColor":"#00ff00",)"
      R"("subtitle_ui_translate_fontColor":"#ffffff"})";

// Gives an empty array when the file is missing or cannot be opened, so a missing file and an
// empty file read the same here.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    // Open failure is reported only through the empty result, so callers compare the bytes against
    // what they expect.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Creates the parent folders first, because QFile does not create missing directories; the
// unreadable folder in particular does not exist beforehand.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed QVERIFY returns from this helper only; the failure is recorded, but the calling
    // test keeps running.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every file below `root`, relative to it, sorted.
QStringList filesBelow(const QString& root)
{
    QStringList out;
    // Hidden and system files are included so dot files and any leftover files still appear in the
    // listing.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(root).relativeFilePath(it.next()));
    // Sorted so the result can be compared with a fixed list whatever order the iterator returns.
    out.sort();
    return out;
}

// A fresh application folder with an empty settings folder and an empty table.
struct Fixture
{
    // The app member is constructed before this body runs, so settingDir already points inside the
    // fresh folder when mkpath creates it, as filesBelow(app.path()) showing
    // "config/setting/K.json" confirms.
    Fixture()
    {
        // Clears first so objects left by an earlier test never appear in this one's table.
        DeviceConfigHelper::clear();
        QDir().mkpath(DeviceConfigHelper::settingDir());
    }
    // The destructor body runs before the app member is destroyed, so the table is emptied while
    // its folder still exists.
    ~Fixture() { DeviceConfigHelper::clear(); }
    TestAppDir app;
};

// Overrides setContext only to count calls, so contextSettingValue can check that the override ran
// once through the base call.
class Worker : public ContextContainer
{
public:
    void setContext(DeviceContext* newContext) override
    {
        // The base call stores the pointer; contextSettingValue checks it through worker.context.
        ContextContainer::setContext(newContext);
        ++calls;
    }
    int calls = 0;
};

} // namespace

// Each private slot is a test function, and a slot ending in _data supplies the rows for the test
// of the same name.
class TestDeviceSettings : public QObject
{
    Q_OBJECT
private slots:
    void defaults_data();
    void defaults();
    void classTables();
    void cloneCopiesEverything();

    void defaultFileForNewRemote();
    void getSettingKeepsObjects();
    void nullNumbersLeftOut();

    void loadFile_data();
    void loadFile();
    void otherFilesIgnored_data();
    void otherFilesIgnored();
    void unreadableFileKeptWhenReplaced();
    void failedWriteReported();

    void hostileKeys_data();
    void hostileKeys();

    void sizeText_data();
    void sizeText();
    void functionNames();
    void contextSettingValue();
};

// One row per field of a default LasserControlSetting, 20 in all, the two inherited BaseSetting
// fields included.
void TestDeviceSettings::defaults_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("deviceName") << "deviceName" << QVariant("device");
    QTest::newRow("serialNumber") << "serialNumber" << QVariant("sn");
    QTest::newRow("record_identifyLanguage") << "record_identifyLanguage" << QVariant("zh");
    QTest::newRow("record_enableMicTray") << "record_enableMicTray" << QVariant(true);
    QTest::newRow("subtitle_ui_disable") << "subtitle_ui_disable" << QVariant(false);
    QTest::newRow("subtitle_ui_identify_disable") << "subtitle_ui_identify_disable" << QVariant(false);
    QTest::newRow("subtitle_identifyLanguage") << "subtitle_identifyLanguage" << QVariant("zh");
    QTest::newRow("subtitle_transLanuage") << "subtitle_transLanuage" << QVariant("en");
    QTest::newRow("subtitle_ui_fontSize") << "subtitle_ui_fontSize" << QVariant(24);
    QTest::newRow("subtitle_ui_identify_fontColor") << "subtitle_ui_identify_fontColor" << QVariant("#00ff00");
    QTest::newRow("subtitle_ui_translate_fontColor") << "subtitle_ui_translate_fontColor" << QVariant("#ffffff");
    QTest::newRow("subtitle_ui_bakColor") << "subtitle_ui_bakColor" << QVariant("#000000");
    QTest::newRow("mKey_functions") << "mKey_functions" << QVariant("3,2,0,1");
    QTest::newRow("mKey_functionIndex") << "mKey_functionIndex" << QVariant(0);
    QTest::newRow("mKey_function") << "mKey_function" << QVariant(-1);
    QTest::newRow("mKey_cursorColor") << "mKey_cursorColor" << QVariant("#FF0000");
    QTest::newRow("mKey_cursorRadius") << "mKey_cursorRadius" << QVariant(25);
    QTest::newRow("mKey_spotLightRadius") << "mKey_spotLightRadius" << QVariant(150);
    QTest::newRow("mKey_magnifierSize") << "mKey_magnifierSize" << QVariant("600*400");
    // Written as 2.0 so the expected variant holds a double, which the type check in defaults
    // depends on.
    QTest::newRow("mKey_magnifierRatio") << "mKey_magnifierRatio" << QVariant(2.0);
}

void TestDeviceSettings::defaults()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    // A default-constructed object with no key, so serialNumber shows its default "sn".
    const LasserControlSetting setting;
    const QVariant actual = setting.value(name);
    QCOMPARE(actual, value);
    // QVariant compares numbers across types (2 equals 2.0), so the type is checked separately to
    // catch a field stored as the wrong kind.
    QCOMPARE(actual.userType(), value.userType());
    // The field is registered under the exact name.
    QCOMPARE(setting.metaClass().fields.value(name.toUpper())->name, name);
}

void TestDeviceSettings::classTables()
{
    const Meta_Class& meta = LasserControlSetting::staticMetaClass();
    QCOMPARE(meta.className, QStringLiteral("LasserControlSetting"));
    // 20 fields including deviceName and serialNumber from BaseSetting, the same set that
    // defaults_data lists.
    QCOMPARE(meta.fields.size(), 20);
    // No field of this class is stored percent-encoded.
    for (const Meta_Field* field : meta.fields)
        QVERIFY(!field->percentEncoded);
    const Meta_Class& base = BaseSetting::staticMetaClass();
    QCOMPARE(base.className, QStringLiteral("BaseSetting"));
    // The field map is keyed by the upper-cased name, so the keys read "DEVICENAME" and
    // "SERIALNUMBER".
    QCOMPARE(base.fields.keys(), QStringList({"DEVICENAME", "SERIALNUMBER"}));

    BaseSetting plain;
    plain.serialNumber = QStringLiteral("x");
    QCOMPARE(plain.value("serialNumber"), QVariant("x"));
    // A BaseSetting writes only its two fields plus "entityType", with an unset deviceName written
    // as an empty string.
    QCOMPARE(plain.toJson(true), QByteArray(R"({"deviceName":"","entityType":"DataCore","serialNumber":"x"})"));

    const LasserControlSetting setting;
    QCOMPARE(setting.className(), QStringLiteral("DataCore"));
    // kind() values are pinned for both classes without being interpreted here.
    QCOMPARE(setting.kind(), 0);
    QCOMPARE(plain.kind(), 2);
    // Settings objects have no "name": any two of a class are equal.
    QVERIFY(setting.equals(LasserControlSetting()));
}

// A clone must keep the dynamic type and every value, not just the serialized ones.
void TestDeviceSettings::cloneCopiesEverything()
{
    LasserControlSetting setting;
    setting.serialNumber = QStringLiteral("K");
    setting.subtitle_ui_disable = true;
    setting.mKey_magnifierRatio = 3.5;
    setting.mKey_functions = QStringLiteral("1,2");
    // state is not among the 21 saved members, so it is checked on its own after the JSON
    // comparison.
    setting.state = 2;
    // clone returns a new DataCore that the caller owns, so unique_ptr deletes it at the end of
    // the test.
    std::unique_ptr<DataCore> copy(setting.clone());
    auto* typed = dynamic_cast<LasserControlSetting*>(copy.get());
    QVERIFY(typed);
    QCOMPARE(typed->toJson(true), setting.toJson(true));
    QCOMPARE(typed->state, 2);
    std::unique_ptr<DataCore> base(BaseSetting().clone());
    // Cloning a plain BaseSetting must not produce the derived class.
    QVERIFY(dynamic_cast<BaseSetting*>(base.get()) && !dynamic_cast<LasserControlSetting*>(base.get()));
}

void TestDeviceSettings::defaultFileForNewRemote()
{
    Fixture f;
    // With an empty settings folder loadAll leaves the table empty, and getSetting then creates
    // the object.
    DeviceConfigHelper::loadAll();
    QVERIFY(DeviceConfigHelper::keys().isEmpty());
    // An unknown key yields a default object whose serialNumber is set to that key.
    LasserControlSetting* setting = DeviceConfigHelper::instance()->getSetting(QStringLiteral("K"));
    QCOMPARE(setting->serialNumber, QStringLiteral("K"));
    QVERIFY(DeviceConfigHelper::instance()->saveAll());

    // Saving writes exactly one file, named after the key, and nothing else in the application
    // folder.
    QCOMPARE(filesBelow(f.app.path()), QStringList {"config/setting/K.json"});
    const QByteArray bytes = readFile(DeviceConfigHelper::settingDir() + "K.json");
    // Compared byte for byte, so member order and compact formatting are part of what is checked.
    QCOMPARE(bytes, defaultFileOfK);
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    // 21 members: 20 fields plus "entityType".
    QCOMPARE(object.size(), 21);
    QCOMPARE(object.value("entityType").toString(), QStringLiteral("DataCore"));
}

void TestDeviceSettings::getSettingKeepsObjects()
{
    Fixture f;
    // A partial file: only the fields it names are taken from it, and the rest keep their
    // defaults.
    writeFile(DeviceConfigHelper::settingDir() + "K.json", R"({"serialNumber":"K","mKey_cursorRadius":40})");
    DeviceConfigHelper::loadAll();
    LasserControlSetting* loaded = DeviceConfigHelper::getSetting("K");
    QCOMPARE(loaded->mKey_cursorRadius, 40);
    // Repeated calls return the same object, so changes made through the pointer stay in the
    // table.
    QCOMPARE(DeviceConfigHelper::getSetting("K"), loaded);

    // Keys are case-sensitive: "k" is a separate entry with default values, not the loaded "K".
    LasserControlSetting* other = DeviceConfigHelper::getSetting("k");
    QVERIFY(other != loaded);
    QCOMPARE(other->serialNumber, QStringLiteral("k"));
    QCOMPARE(other->mKey_cursorRadius, 25);
    // keys() comes back sorted; "K" comes before "k" in code-unit order.
    QCOMPARE(DeviceConfigHelper::keys(), QStringList({"K", "k"}));

    // Changes live in memory until saveAll.
    loaded->mKey_cursorRadius = 50;
    // No file for "k" and no change to K.json until saveAll runs.
    QCOMPARE(filesBelow(f.app.path()), QStringList {"config/setting/K.json"});
    QCOMPARE(readFile(DeviceConfigHelper::settingDir() + "K.json"),
        QByteArray(R"({"serialNumber":"K","mKey_cursorRadius":40})"));
}

void TestDeviceSettings::nullNumbersLeftOut()
{
    Fixture f;
    LasserControlSetting* setting = DeviceConfigHelper::getSetting("K");
    // The largest int and an infinite double are both treated as no value when saving.
    setting->mKey_cursorRadius = std::numeric_limits<int>::max();
    setting->mKey_magnifierRatio = std::numeric_limits<double>::infinity();
    setting->mKey_cursorColor.clear();
    QVERIFY(DeviceConfigHelper::saveAll());
    const QJsonObject object = QJsonDocument::fromJson(readFile(DeviceConfigHelper::settingDir() + "K.json")).object();
    // Such fields are left out of the file rather than written as numbers.
    QVERIFY(!object.contains("mKey_cursorRadius"));
    QVERIFY(!object.contains("mKey_magnifierRatio"));
    // An empty string is not treated the same way: it is saved as "".
    QCOMPARE(object.value("mKey_cursorColor"), QJsonValue(QString()));
    // 21 members minus the two fields left out gives 19.
    QCOMPARE(object.size(), 19);

    // A clear and reload shows how the saved file reads back from disk alone.
    DeviceConfigHelper::clear();
    DeviceConfigHelper::loadAll();
    LasserControlSetting* again = DeviceConfigHelper::getSetting("K");
    // Missing members take their defaults on load (25 and 2.0), while the saved empty string stays
    // empty.
    QCOMPARE(again->mKey_cursorRadius, 25);
    QCOMPARE(again->mKey_magnifierRatio, 2.0);
    QCOMPARE(again->mKey_cursorColor, QString());
}

void TestDeviceSettings::loadFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    // The key column is the table key expected after loading; rows whose file cannot be read fall
    // back to "sn", the default serialNumber.
    QTest::addColumn<QVariantMap>("members"); // expected values; all others keep their defaults

    QTest::newRow("only key and radius") << "K.json" << QByteArray(R"({"serialNumber":"K","mKey_cursorRadius":40})")
                                         << "K" << QVariantMap {{"mKey_cursorRadius", 40}};
    // A number given as text is not converted, so mKey_functionIndex keeps 0.
    QTest::newRow("index as text") << "K.json" << QByteArray(R"({"serialNumber":"K","mKey_functionIndex":"2"})") << "K"
                                   << QVariantMap {{"mKey_functionIndex", 0}};
    // The table key comes from serialNumber inside the file, not from the file name.
    QTest::newRow("key from content, not name")
        << "other.json" << QByteArray(R"({"serialNumber":"K","deviceName":"pen"})") << "K"
        << QVariantMap {{"deviceName", "pen"}};
    // An object without serialNumber is still loaded, under the default key "sn".
    QTest::newRow("no key") << "K.json" << QByteArray(R"({"mKey_spotLightRadius":90})") << "sn"
                            << QVariantMap {{"mKey_spotLightRadius", 90}, {"serialNumber", "sn"}};
    // Files whose names start with a dot are read too.
    QTest::newRow("hidden file") << ".K.json" << QByteArray(R"({"serialNumber":".K"})") << ".K" << QVariantMap {};
    // This row and the ones after it up to "empty object" give an object with all defaults under
    // "sn".
    QTest::newRow("not JSON") << "K.json" << QByteArray("serialNumber=K") << "sn" << QVariantMap {};
    QTest::newRow("empty file") << "K.json" << QByteArray() << "sn" << QVariantMap {};
    QTest::newRow("array") << "K.json" << QByteArray(R"([{"serialNumber":"K"}])") << "sn" << QVariantMap {};
    QTest::newRow("JSON null") << "K.json" << QByteArray("null") << "sn" << QVariantMap {};
    QTest::newRow("truncated") << "K.json" << QByteArray(R"({"serialNumber":"K","mKey_cursorRadius":4)") << "sn"
                               << QVariantMap {};
    // Explicit length 5, because the bytes contain a NUL that would otherwise end the literal.
    QTest::newRow("binary") << "K.json" << QByteArray("\x00\xff\xfe{\x01", 5) << "sn" << QVariantMap {};
    QTest::newRow("empty object") << "K.json" << QByteArray("{}") << "sn" << QVariantMap {};
    // Numbers outside int range (1e300, one below INT_MIN, one above INT_MAX) and fractional 2.5
    // all load as 0, not as the default; 1e308 fits a double and is kept.
    QTest::newRow("huge numbers")
        << "K.json"
        << QByteArray(R"({"serialNumber":"K","mKey_cursorRadius":1e300,"mKey_spotLightRadius":-2147483649,)"
                      R"("mKey_function":2147483648,"mKey_magnifierRatio":1e308,"subtitle_ui_fontSize":2.5})")
        << "K"
        << QVariantMap {{"mKey_cursorRadius", 0}, {"mKey_spotLightRadius", 0}, {"mKey_function", 0},
               {"mKey_magnifierRatio", 1e308}, {"subtitle_ui_fontSize", 0}};
    // 1e999 exceeds a double, so the whole file counts as unreadable and the key falls back to
    // "sn".
    QTest::newRow("number beyond double")
        << "K.json" << QByteArray(R"({"serialNumber":"K","mKey_magnifierRatio":1e999,"mKey_cursorRadius":1e999})")
        << "sn" << QVariantMap {};
    // Values of the wrong JSON kind load as zero, false or empty, not as the field's default;
    // "true" as text and 1 as a number do not make a bool true.
    QTest::newRow("wrong kinds")
        << "K.json"
        << QByteArray(R"({"serialNumber":"K","record_enableMicTray":"true","subtitle_ui_identify_disable":1,)"
                      R"("mKey_functions":3,"mKey_magnifierRatio":"3","deviceName":{"a":1},"mKey_cursorColor":null})")
        << "K"
        << QVariantMap {{"record_enableMicTray", false}, {"subtitle_ui_identify_disable", false},
               {"mKey_functions", ""}, {"mKey_magnifierRatio", 0.0}, {"deviceName", ""}, {"mKey_cursorColor", ""}};
    // A non-string serialNumber gives the empty key and all defaults.
    QTest::newRow("key not a string") << "K.json" << QByteArray(R"({"serialNumber":7})") << "" << QVariantMap {};
    // Member names match case-sensitively, so the upper-case name is ignored, and "entityType" in
    // the file does not change anything.
    QTest::newRow("keys match exactly") << "K.json"
                                        << QByteArray(
                                               R"({"serialNumber":"K","MKEY_CURSORRADIUS":40,"entityType":"Other"})")
                                        << "K" << QVariantMap {};
    // The integer 3 is accepted for the double field and reads as 3.0.
    QTest::newRow("booleans and text")
        << "K.json"
        << QByteArray(R"({"serialNumber":"K","subtitle_ui_disable":true,"record_enableMicTray":false,)"
                      R"("subtitle_transLanuage":"ja","mKey_magnifierRatio":3})")
        << "K"
        << QVariantMap {{"subtitle_ui_disable", true}, {"record_enableMicTray", false}, {"subtitle_transLanuage", "ja"},
               {"mKey_magnifierRatio", 3.0}};
    // A file of a little over 4 MiB is treated as unreadable, so the key falls back to "sn".
    QTest::newRow("too large") << "K.json"
                               << R"({"serialNumber":"K","deviceName":")" + QByteArray(4 * 1024 * 1024, 'x') + R"("})"
                               << "sn" << QVariantMap {};
    // A UTF-8 byte order mark before the object is accepted and the key is read.
    QTest::newRow("byte order mark") << "K.json" << QByteArray("\xef\xbb\xbf{\"serialNumber\":\"K\"}") << "K"
                                     << QVariantMap {};
}

void TestDeviceSettings::loadFile()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QVariantMap, members);
    Fixture f;
    const QString path = DeviceConfigHelper::settingDir() + fileName;
    writeFile(path, content);

    DeviceConfigHelper::loadAll();
    // Every row yields exactly one key, unreadable files included.
    QCOMPARE(DeviceConfigHelper::keys(), QStringList {key});
    // Loading never changes the file on disk.
    QCOMPARE(readFile(path), content);

    const LasserControlSetting defaults;
    LasserControlSetting* setting = DeviceConfigHelper::getSetting(key);
    // Walks every field of the class, so a value that changed without being listed in the row
    // fails the test.
    for (const Meta_Field* field : defaults.metaClass().fields) {
        // Fields missing from members are expected to hold the value of a fresh default object.
        QVariant expected = members.value(field->name, field->toVariant(&defaults));
        // serialNumber always equals the table key, even when the file had none or an unusable
        // one.
        if (field->name == QLatin1String("serialNumber"))
            expected = key;
        QCOMPARE(field->toVariant(setting), expected);
    }

    // Writing back never loses what the file held: it is either left as it
    // was or, when the table's file replaces it, the table's content is the
    // file's own (for an object) or the original is kept aside.
    QVERIFY(DeviceConfigHelper::saveAll());
    const QByteArray after = readFile(path);
    const bool isObject = QJsonDocument::fromJson(content).isObject();
    // An unchanged file needs no further checks.
    if (after != content) {
        if (isObject) {
            // A rewritten object file must be the key's own file, so no other file was
            // overwritten.
            QCOMPARE(DeviceConfigHelper::settingFile(key), path);
        } else {
            // A file that was not a JSON object was replaced only after a copy of it was kept
            // under the same name in the unreadable folder.
            QCOMPARE(readFile(DeviceConfigHelper::unreadableDir() + fileName), content);
        }
    }
    // Whatever happened to the original, the key's own file exists after saving.
    QCOMPARE(QFileInfo::exists(DeviceConfigHelper::settingFile(key)), true);
}

void TestDeviceSettings::otherFilesIgnored_data()
{
    QTest::addColumn<QString>("otherName");
    QTest::addColumn<bool>("withOwnFile"); // K.json is there too
    QTest::addColumn<QStringList>("keys");

    // An editor's backup or a hand-made copy holds the same key with older values.
    QTest::newRow("editor backup beside") << "K.json~" << true << QStringList {"K"};
    // Names not ending exactly in ".json" are not read, so with no other file the table stays
    // empty.
    QTest::newRow("editor backup alone") << "K.json~" << false << QStringList();
    QTest::newRow("bak copy") << "K.json.bak" << true << QStringList {"K"};
    QTest::newRow("bak copy alone") << "K.json.bak" << false << QStringList();
    QTest::newRow("swap file") << ".K.json.swp" << false << QStringList();
    QTest::newRow("other suffix") << "notes.txt" << false << QStringList();
    // The suffix check is case-sensitive.
    QTest::newRow("upper-case suffix") << "K.JSON" << false << QStringList();
    // A JSON copy is read, but the key's own file wins whatever the order.
    QTest::newRow("json copy sorted first") << "A copy.json" << true << QStringList {"K"};
    // Sorting after K.json must not let the copy win either.
    QTest::newRow("json copy sorted last") << "Kopie.json" << true << QStringList {"K"};
    // With no own file, the copy's values load and are then saved under K.json.
    QTest::newRow("json copy alone") << "K copy.json" << false << QStringList {"K"};
}

void TestDeviceSettings::otherFilesIgnored()
{
    QFETCH(QString, otherName);
    QFETCH(bool, withOwnFile);
    QFETCH(QStringList, keys);
    Fixture f;
    const QByteArray own = R"({"serialNumber":"K","mKey_cursorRadius":40})";
    const QByteArray other = R"({"serialNumber":"K","mKey_cursorRadius":99})";
    if (withOwnFile)
        writeFile(DeviceConfigHelper::settingDir() + "K.json", own);
    // Written after K.json, so the modification order does not decide which file wins.
    writeFile(DeviceConfigHelper::settingDir() + otherName, other);

    DeviceConfigHelper::loadAll();
    QCOMPARE(DeviceConfigHelper::keys(), keys);
    if (keys.isEmpty())
        return;
    // The own file's 40 wins when it exists; otherwise the copy's 99.
    QCOMPARE(DeviceConfigHelper::getSetting("K")->mKey_cursorRadius, withOwnFile ? 40 : 99);

    // Saving writes the key's own file and leaves the other one alone.
    QVERIFY(DeviceConfigHelper::saveAll());
    // The other file is left byte for byte as it was.
    QCOMPARE(readFile(DeviceConfigHelper::settingDir() + otherName), other);
    const QJsonObject saved = QJsonDocument::fromJson(readFile(DeviceConfigHelper::settingDir() + "K.json")).object();
    // The value that won on load is what the key's own file holds after saving.
    QCOMPARE(saved.value("mKey_cursorRadius"), QJsonValue(withOwnFile ? 40 : 99));
}

void TestDeviceSettings::unreadableFileKeptWhenReplaced()
{
    Fixture f;
    // Truncated JSON, so K.json cannot be read.
    const QByteArray broken = R"({"serialNumber":"K","mKey_cursorRadius":4)";
    writeFile(DeviceConfigHelper::settingDir() + "K.json", broken);
    // Also unreadable, and it is given the default key "sn" on load.
    writeFile(DeviceConfigHelper::settingDir() + "sn.json", "garbage");
    // A file already kept under that name, to show that nothing kept earlier is overwritten.
    writeFile(DeviceConfigHelper::unreadableDir() + "sn.json", "older garbage");

    DeviceConfigHelper::loadAll();
    // Both unreadable files fall back to "sn", so the table holds one key.
    QCOMPARE(DeviceConfigHelper::keys(), QStringList {"sn"});
    // Adds key "K" after the load so that saveAll has to replace the broken K.json.
    DeviceConfigHelper::getSetting("K")->mKey_cursorRadius = 30;
    QVERIFY(DeviceConfigHelper::saveAll());

    // The broken file was kept in the unreadable folder before K.json was rewritten.
    QCOMPARE(readFile(DeviceConfigHelper::unreadableDir() + "K.json"), broken);
    QCOMPARE(readFile(DeviceConfigHelper::unreadableDir() + "sn.json"), QByteArray("older garbage"));
    // The name was taken, so the new copy gets the suffix ".1" and the earlier copy stays.
    QCOMPARE(readFile(DeviceConfigHelper::unreadableDir() + "sn.json.1"), QByteArray("garbage"));
    const QJsonObject k = QJsonDocument::fromJson(readFile(DeviceConfigHelper::settingDir() + "K.json")).object();
    QCOMPARE(k.value("mKey_cursorRadius"), QJsonValue(30));
    // The rewritten file holds all 21 members, not just the changed one.
    QCOMPARE(k.size(), 21);

    // Kept once: the next save just replaces the file it wrote itself.
    QVERIFY(DeviceConfigHelper::saveAll());
    // A second save adds no copies, since the files it replaces are ones it wrote itself.
    QCOMPARE(filesBelow(DeviceConfigHelper::unreadableDir()), QStringList({"K.json", "sn.json", "sn.json.1"}));
}

void TestDeviceSettings::failedWriteReported()
{
    Fixture f;
    // Leading blanks make the file 5002 bytes; it is not loaded, only overwritten by saveAll.
    writeFile(DeviceConfigHelper::settingDir() + "B.json", QByteArray(5000, ' ') + "{}");
    // A folder with the file's name makes the write for key "A" fail.
    QDir().mkpath(DeviceConfigHelper::settingDir() + "A.json"); // a folder where the file would go
    DeviceConfigHelper::getSetting("A");
    // Keys are used in order A, B, C, so the failing key comes first.
    DeviceConfigHelper::getSetting("B")->serialNumber = QStringLiteral("B");
    DeviceConfigHelper::getSetting("C");

    // saveAll reports the failure, yet still goes on to write the other keys.
    QVERIFY(!DeviceConfigHelper::saveAll());
    // The folder was not removed or replaced.
    QVERIFY(QFileInfo(DeviceConfigHelper::settingDir() + "A.json").isDir());
    // The saved bytes equal toJson(true), so that call produces the exact file format.
    QCOMPARE(readFile(DeviceConfigHelper::settingDir() + "B.json"), DeviceConfigHelper::getSetting("B")->toJson(true));
    // C comes after the failing A and is still written.
    QVERIFY(QFileInfo::exists(DeviceConfigHelper::settingDir() + "C.json"));
    // No half-written leftovers beside the settings.
    QCOMPARE(QDir(DeviceConfigHelper::settingDir()).entryList(QDir::Files | QDir::Hidden),
        QStringList({"B.json", "C.json"}));
}

void TestDeviceSettings::hostileKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("fileName");
    // Letters, digits and hyphens pass unchanged.
    QTest::newRow("plain") << "Logitech-R400-046d-c538"
                           << "Logitech-R400-046d-c538.json";
    QTest::newRow("plain with blanks and CJK") << "罗技 演示器-1-2-3"
                                               << "罗技 演示器-1-2-3.json";
    // Single dots between other characters are kept; only a leading dot and runs of two or more
    // dots are escaped, as the rows below show.
    QTest::newRow("single dots") << "v1.2-a.b"
                                 << "v1.2-a.b.json";
    // Slashes and dots become %2F and %2E, so the name holds no separator and cannot point outside
    // the settings folder.
    QTest::newRow("climbing up") << "../../evil"
                                 << "%2E%2E%2F%2E%2E%2Fevil.json";
    QTest::newRow("absolute") << "/tmp/evil"
                              << "%2Ftmp%2Fevil.json";
    QTest::newRow("backslashes") << "..\\..\\evil"
                                 << "%2E%2E%5C%2E%2E%5Cevil.json";
    // The key ".." alone gives "%2E%2E.json", not a reference to the parent folder.
    QTest::newRow("two dots") << ".."
                              << "%2E%2E.json";
    QTest::newRow("dots inside") << "a..b...c"
                                 << "a%2E%2Eb%2E%2E%2Ec.json";
    QTest::newRow("leading dot") << ".hidden"
                                 << "%2Ehidden.json";
    // Length 8 is given so the embedded NUL stays part of the key; it is escaped as %00.
    QTest::newRow("NUL") << QString::fromUtf16(u"nul\0byte", 8) << "nul%00byte.json";
    // Control characters, DEL included, are escaped as two upper-case hex digits.
    QTest::newRow("control characters") << "a\tb\nc\x1f\x7f"
                                        << "a%09b%0Ac%1F%7F.json";
    // '%' itself is escaped as %25, so this key cannot collide with key "100/", whose name is
    // "100%2F.json".
    QTest::newRow("percent") << "100%2F"
                             << "100%252F.json";
    // The empty key gives ".json", a name beginning with a dot; loadAll reads such names.
    QTest::newRow("empty") << ""
                           << ".json";

    // Names beyond the bound keep a readable prefix, cut between characters,
    // and end in a hash of the whole key.
    QTest::newRow("long at the bound") << QString(195, 'a') << QString(195, 'a') + ".json";
    // 196 + 5 = 201 bytes passes the bound that 195 + 5 = 200 stays within, so the name becomes
    // 178 chars, '-', 16 hex digits and ".json": 200 bytes.
    QTest::newRow("long one byte over") << QString(196, 'a') << QString(178, 'a') + "-96b864ee9e10a31f.json";
    QTest::newRow("long ASCII") << QString(300, 'a') << QString(178, 'a') + "-9835fa6bf4e20a9b.json";
    // Each U+6F14 is 3 bytes in UTF-8: 59 × 3 + 22 = 199, while a 60th would make 202.
    QTest::newRow("long Chinese") << QString(100, QChar(0x6F14))
                                  << QString(59, QChar(0x6F14)) + "-b4d6307c89da1bc4.json";
    // 4-byte characters: 44 × 4 + 22 = 198, and 45 would make 202; the cut never splits a
    // surrogate pair.
    QTest::newRow("long beyond the BMP") << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(60)
                                         << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(44)
            + "-3edc8b988175eabb.json";
    // After 177 'a', the next escape "%2F" would reach 180 bytes, past 178, so the prefix stops
    // before it rather than splitting the escape.
    QTest::newRow("long with escapes") << QString(177, 'a') + QString("/x").repeated(20)
                                       << QString(177, 'a') + "-f81f9fef4d3db0d3.json";
}

void TestDeviceSettings::hostileKeys()
{
    QFETCH(QString, key);
    QFETCH(QString, fileName);
    Fixture f;
    // fileNameOf must give the expected name before anything is written.
    QCOMPARE(DeviceConfigHelper::fileNameOf(key), fileName);
    // Each expected name fits MaxFileNameBytes when measured in UTF-8.
    QVERIFY(fileName.toUtf8().size() <= DeviceConfigHelper::MaxFileNameBytes);
    if (!key.isEmpty()) {
        // A key differing only in its last character has a file of its own.
        QString other = key;
        // Flipping the lowest bit changes only the last UTF-16 unit, e.g. 'a' to '`'; for long
        // keys that change lies past the kept prefix, so only the hash can tell the names apart.
        other[other.size() - 1] = QChar(other.back().unicode() ^ 1);
        QVERIFY(DeviceConfigHelper::fileNameOf(other) != fileName);
    }
    // Sets a non-default value so the reload below can show the file was read back.
    DeviceConfigHelper::getSetting(key)->mKey_cursorRadius = 33;
    QVERIFY(DeviceConfigHelper::saveAll());
    // Exactly one file, in the settings folder under the expected name.
    QCOMPARE(filesBelow(f.app.path()), QStringList {"config/setting/" + fileName});
    // Nothing was created at the path the "../../evil" and "/tmp/evil" keys name.
    QVERIFY(filesBelow(QDir::tempPath() + "/evil").isEmpty());

    // Reloading from disk alone must recover the key from serialNumber inside the file, since
    // escaped and shortened names cannot be turned back into keys.
    DeviceConfigHelper::clear();
    DeviceConfigHelper::loadAll();
    QCOMPARE(DeviceConfigHelper::keys(), QStringList {key});
    QCOMPARE(DeviceConfigHelper::getSetting(key)->mKey_cursorRadius, 33);
}

void TestDeviceSettings::sizeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    // Width and height are split at '*' or ','; any other shape, such as three parts or no
    // separator, gives (0, 0).
    QTest::newRow("star") << "600*400" << QSize(600, 400);
    QTest::newRow("comma") << "300,200" << QSize(300, 200);
    QTest::newRow("three parts") << "600*400*2" << QSize(0, 0);
    // The text is split at '*' only, so the width "1,2" is not a number and becomes 0 while the
    // height 3 is kept.
    QTest::newRow("comma inside star") << "1,2*3" << QSize(0, 3);
    QTest::newRow("one part") << "600" << QSize(0, 0);
    QTest::newRow("empty") << "" << QSize(0, 0);
    QTest::newRow("not numbers") << "a*b" << QSize(0, 0);
    // An empty height part reads as 0 without discarding the width.
    QTest::newRow("missing height") << "300*" << QSize(300, 0);
    QTest::newRow("x is no separator") << "600x400" << QSize(0, 0);
}

void TestDeviceSettings::sizeText()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    // The static parser and the member accessor must agree for every row.
    QCOMPARE(LasserControlSetting::sizeFromText(text), size);
    LasserControlSetting setting;
    setting.mKey_magnifierSize = text;
    QCOMPARE(setting.magnifierSize(), size);
}

void TestDeviceSettings::functionNames()
{
    QCOMPARE(LasserControlSetting::functionName(LasserControlSetting::SpotLight), QStringLiteral("聚光灯"));
    QCOMPARE(LasserControlSetting::functionName(1), QStringLiteral("放大镜"));
    QCOMPARE(LasserControlSetting::functionName(2), QStringLiteral("数码光"));
    QCOMPARE(LasserControlSetting::functionName(3), QStringLiteral("飞鼠"));
    // A number past the four listed functions gives an empty name.
    QCOMPARE(LasserControlSetting::functionName(4), QString());
}

void TestDeviceSettings::contextSettingValue()
{
    Worker worker;
    // With no context, every lookup gives an invalid QVariant.
    QVERIFY(!worker.settingValue("mKey_cursorRadius").isValid());
    DeviceContext context;
    worker.setContext(&context);
    QCOMPARE(worker.calls, 1);
    QCOMPARE(worker.context, &context);
    // A context without a setting also gives invalid values.
    QVERIFY(!worker.settingValue("mKey_cursorRadius").isValid());

    LasserControlSetting setting;
    setting.subtitle_ui_identify_disable = true;
    setting.mKey_function = std::numeric_limits<int>::max();
    // The context holds a pointer to a local object, which lives until the end of the test.
    context.setting = &setting;
    QCOMPARE(worker.settingValue("mKey_cursorRadius"), QVariant(25));
    // Lookup by name ignores case, matching the upper-cased field map.
    QCOMPARE(worker.settingValue("SUBTITLE_UI_IDENTIFY_DISABLE"), QVariant(true));
    // The largest int is read as no value, the same rule that leaves it out of saved files.
    QVERIFY(!worker.settingValue("mKey_function").isValid());
    // An unknown field name gives an invalid value, not a default.
    QVERIFY(!worker.settingValue("nothing").isValid());
}

// Runs with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestDeviceSettings)
#include "tst_devicesettings.moc"
