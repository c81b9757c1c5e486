/*
 * Tests for the value-object layer. Classes derived from DataCore describe their members through a
 * static Meta_Class, and that description drives JSON and variant-map serialisation, lookup by
 * name, setters with a state counter, equality, sorting by a field and display text. EncodedVO
 * adds a percent-encoded member. LogCapture collects log output, so tests can check when a missing
 * field is reported. initTestCase fixes the time zone to UTC before any test formats a timestamp.
 */
#include "common/LogCapture.h"
#include "common/SelectionSortByField.h"
#include "orm/AudioRecordVO.h"
#include "orm/Meta_Class.h"
#include "orm/Meta_Field_QString.h"
#include "orm/Meta_Field_int.h"
#include "orm/Reflection.h"
#include "orm/UserVO.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTranslator>
#include <QtTest>

#include <memory>
#include <time.h>

namespace {

// A class with a percent-encoded member, which none of the product's classes has.
class EncodedVO : public DataCore
{
public:
    // Copies through the copy constructor, so the clone keeps the EncodedVO dynamic type and both
    // members.
    DataCore* clone() const override { return new EncodedVO(*this); }
    Meta_Class& metaClass() const override
    {
        // Function-local static: the lambda registers the members once, on the first call, and
        // later calls return the same instance. The true flag marks remark as percent-encoded.
        static Meta_Class meta(QStringLiteral("EncodedVO"), [](Meta_Class& c) {
            c.create<Meta_Field_QString>(&EncodedVO::remark, QStringLiteral("remark"), true);
            c.create<Meta_Field_int>(&EncodedVO::count, QStringLiteral("count"), false);
        });
        return meta;
    }

    QString remark;
    int count = 0;
};

// Returns an empty object when the text is not a JSON object, because QJsonDocument::fromJson then
// yields a null document.
QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestValueObjects : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void freshUserToJson();
    void audioRecordVariantMap();
    void toJsonSkipsNullsButNotStrings();
    void fromJson_data();
    void fromJson();
    void percentEncodedMember();
    void userFromJsonObject();
    void cloneKeepsTypeAndMembers();

    void valueByName_data();
    void valueByName();
    void setters_data();
    void setters();

    void findField();
    void equals_data();
    void equals();

    void sortSmallCases_data();
    void sortSmallCases();
    void sortMatchesSelection_data();
    void sortMatchesSelection();
    void sortMixedClassesAndMissingField();

    void durationText_data();
    void durationText();
    void durationInEnglish();
    void fillDisplayFields();
};

// Setting TZ and calling tzset makes local time UTC, so fillDisplayFields yields the fixed strings
// expected below on any machine.
void TestValueObjects::initTestCase()
{
    qputenv("TZ", "UTC");
    tzset();
}

// A fresh UserVO serialises every member, with keys in sorted order. entityType comes from
// className(), which reports "Base" while the meta class name stays "UserVO". BaseVO serialises
// only id and entityType.
void TestValueObjects::freshUserToJson()
{
    UserVO user;
    QCOMPARE(user.toJson(true), QByteArray(R"({"address":"","entityType":"Base","id":0,"name":"","phone":""})"));
    QCOMPARE(user.className(), QStringLiteral("Base"));
    QCOMPARE(user.metaClass().className, QStringLiteral("UserVO"));
    QCOMPARE(BaseVO().metaClass().className, QStringLiteral("BaseVO"));
    QCOMPARE(BaseVO().toJson(false), QByteArray(R"({"entityType":"Base","id":0})"));
}

// toVariantMap omits entityType, omits recordTime while it is empty, and omits id at 0 and -3 but
// includes it at 12. The two qint64 members appear as 0 and every string member as an empty
// string, giving strings.size() + 2 entries.
void TestValueObjects::audioRecordVariantMap()
{
    AudioRecordVO record;
    QMap<QString, QVariant> map = record.toVariantMap();
    QVERIFY(!map.contains("id"));
    QVERIFY(!map.contains("recordTime"));
    QVERIFY(!map.contains("entityType"));
    QCOMPARE(map.value("userid"), QVariant(qlonglong(0)));
    QCOMPARE(map.value("createTime"), QVariant(qlonglong(0)));
    const QStringList strings {"filename", "filepath", "location", "channalname", "content", "productname", "status",
        "translatedText", "duration", "attr1", "attr2", "ossPath", "recordTitle", "createTimeStr", "durationStr"};
    for (const QString& key : strings)
        QVERIFY2(map.value(key) == QVariant(QString()), qPrintable(key));
    QCOMPARE(map.size(), strings.size() + 2);

    record.id = 12;
    record.recordTime = QStringLiteral("2024-01-02 03:04:05");
    map = record.toVariantMap();
    QCOMPARE(map.value("id"), QVariant(qlonglong(12)));
    QCOMPARE(map.value("recordTime"), QVariant("2024-01-02 03:04:05"));
    record.id = -3;
    QVERIFY(!record.toVariantMap().contains("id"));
}

// toJson drops members whose field is null, such as createTime at the qint64 maximum and an empty
// recordTime. It keeps empty plain strings and an id of 0, so 18 keys remain.
void TestValueObjects::toJsonSkipsNullsButNotStrings()
{
    AudioRecordVO record;
    record.createTime = std::numeric_limits<qint64>::max();
    const QJsonObject json = parse(record.toJson(true));
    QVERIFY(!json.contains("createTime"));
    QVERIFY(!json.contains("recordTime"));
    QCOMPARE(json.value("id"), QJsonValue(0));
    QCOMPARE(json.value("filename"), QJsonValue(QString()));
    QCOMPARE(json.value("entityType"), QJsonValue("Base"));
    QCOMPARE(json.size(), 18); // 15 strings, id, userid, entityType
}

// Every row starts from id 9, name n and phone p. fromJson sets state to 1 for any non-empty
// object, even one with only unknown keys, and leaves it at 0 for an empty object. Keys match
// case-sensitively, so "NAME" and "Phone" change nothing. Absent members keep their values, while
// wrong kinds and null reset to the zero value.
void TestValueObjects::fromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<qint64>("id");
    QTest::newRow("one member") << QByteArray(R"({"name":"x"})") << 1 << "x"
                                << "p" << Q_INT64_C(9);
    QTest::newRow("empty object") << QByteArray("{}") << 0 << "n"
                                  << "p" << Q_INT64_C(9);
    QTest::newRow("unknown keys only") << QByteArray(R"({"nobody":1})") << 1 << "n"
                                       << "p" << Q_INT64_C(9);
    QTest::newRow("keys match exactly") << QByteArray(R"({"NAME":"x","Phone":"y"})") << 1 << "n"
                                        << "p" << Q_INT64_C(9);
    QTest::newRow("all members") << QByteArray(R"({"id":1700000000123,"name":"a","phone":"b","entityType":"X"})") << 1
                                 << "a"
                                 << "b" << Q_INT64_C(1700000000123);
    QTest::newRow("wrong kinds") << QByteArray(R"({"id":"12","name":5,"phone":null})") << 1 << ""
                                 << "" << Q_INT64_C(0);
    // 1e30 is beyond the qint64 range, so id stores 0, following the per-field JSON rules.
    QTest::newRow("id beyond 64 bits") << QByteArray(R"({"id":1e30})") << 1 << "n"
                                       << "p" << Q_INT64_C(0);
}

void TestValueObjects::fromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(int, state);
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(qint64, id);
    UserVO user;
    user.id = 9;
    user.name = QStringLiteral("n");
    user.phone = QStringLiteral("p");
    user.address = QStringLiteral("a");
    user.fromJson(parse(json));
    QCOMPARE(user.state, state);
    QCOMPARE(user.name, name);
    QCOMPARE(user.phone, phone);
    QCOMPARE(user.id, id);
    // No row mentions address, so it must survive every call unchanged.
    QCOMPARE(user.address, QStringLiteral("a"));
}

// toJson(true) percent-encodes the flagged member, with the non-ASCII character becoming three
// escaped UTF-8 bytes. toJson(false) leaves it as stored, and fromJson decodes the escapes.
// EncodedVO does not override className, so entityType reads "DataCore".
void TestValueObjects::percentEncodedMember()
{
    EncodedVO vo;
    vo.remark = QStringLiteral("a b&c=中");
    vo.count = 3;
    const QByteArray encoded = vo.toJson(true);
    QCOMPARE(encoded, QByteArray(R"({"count":3,"entityType":"DataCore","remark":"a%20b%26c%3D%E4%B8%AD"})"));
    QCOMPARE(parse(vo.toJson(false)).value("remark").toString(), vo.remark);

    EncodedVO back;
    back.fromJson(parse(QByteArray(R"({"count":3,"remark":"a%20b%26c%3D"})")));
    QCOMPARE(back.remark, QStringLiteral("a b&c="));
    QCOMPARE(back.count, 3);
}

// Constructing from a QJsonObject fills members as fromJson does: state becomes 1 and the absent
// phone stays empty.
void TestValueObjects::userFromJsonObject()
{
    const UserVO user(parse(R"({"id":5,"name":"Wang","address":"Hefei"})"));
    QCOMPARE(user.id, Q_INT64_C(5));
    QCOMPARE(user.name, QStringLiteral("Wang"));
    QCOMPARE(user.phone, QString());
    QCOMPARE(user.address, QStringLiteral("Hefei"));
    QCOMPARE(user.state, 1);
}

// clone must keep the dynamic type and every serialised member, and also the state counter, which
// toJson does not include.
void TestValueObjects::cloneKeepsTypeAndMembers()
{
    AudioRecordVO record;
    record.id = 4;
    record.content = QStringLiteral("hello");
    record.createTime = 1700000000123;
    record.state = 2;
    std::unique_ptr<DataCore> copy(record.clone());
    auto* typed = dynamic_cast<AudioRecordVO*>(copy.get());
    QVERIFY(typed);
    QCOMPARE(typed->toJson(true), record.toJson(true));
    QCOMPARE(typed->state, 2);
}

// value(name) matches names in any letter case and returns an invalid QVariant when the field is
// null or absent. The two-argument form returns whether it found a value and writes out only in
// that case.
void TestValueObjects::valueByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("found");
    QTest::newRow("string") << "content" << QVariant("text") << true;
    QTest::newRow("letter case ignored") << "CONTENT" << QVariant("text") << true;
    QTest::newRow("integer") << "userid" << QVariant(qlonglong(8)) << true;
    QTest::newRow("empty string is null") << "status" << QVariant() << false;
    QTest::newRow("empty date-time is null") << "recordTime" << QVariant() << false;
    QTest::newRow("null integer") << "createTime" << QVariant() << false;
    QTest::newRow("no such field") << "nothing" << QVariant() << false;
    QTest::newRow("empty name") << "" << QVariant() << false;
}

void TestValueObjects::valueByName()
{
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    QFETCH(bool, found);
    AudioRecordVO record;
    record.content = QStringLiteral("text");
    record.userid = 8;
    record.createTime = std::numeric_limits<qint64>::max();
    QCOMPARE(record.value(name), expected);
    QVariant out(QStringLiteral("untouched"));
    QCOMPARE(record.value(name, out), found);
    QCOMPARE(out, found ? expected : QVariant(QStringLiteral("untouched")));
}

// setValue and setValueText set state to 2 when they change a member. They leave state alone when
// the value is the same or the field is unknown, and write nothing when state is above 4. Field
// names match in any case ("ID"). Empty text makes id null, so it drops out of the JSON.
void TestValueObjects::setters_data()
{
    QTest::addColumn<int>("startState");
    QTest::addColumn<bool>("asText");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("endState");
    QTest::addColumn<QByteArray>("json");
    // Serialised form of the user with id 7 and name n, expected whenever nothing may change.
    const QByteArray unchanged = R"({"address":"","entityType":"Base","id":7,"name":"n","phone":""})";
    QTest::newRow("new value") << 0 << false << "name" << QVariant("m") << 2
                               << QByteArray(R"({"address":"","entityType":"Base","id":7,"name":"m","phone":""})");
    QTest::newRow("new text") << 1 << true << "id" << QVariant("8") << 2
                              << QByteArray(R"({"address":"","entityType":"Base","id":8,"name":"n","phone":""})");
    QTest::newRow("same value") << 1 << false << "name" << QVariant("n") << 1 << unchanged;
    QTest::newRow("same number as text") << 1 << true << "id" << QVariant("7") << 1 << unchanged;
    QTest::newRow("same number as variant") << 0 << false << "ID" << QVariant(7) << 0 << unchanged;
    QTest::newRow("unknown field") << 1 << false << "nothing" << QVariant("x") << 1 << unchanged;
    QTest::newRow("state 4 still writes")
        << 4 << false << "name" << QVariant("m") << 2
        << QByteArray(R"({"address":"","entityType":"Base","id":7,"name":"m","phone":""})");
    QTest::newRow("state above 4 locks") << 5 << false << "name" << QVariant("m") << 5 << unchanged;
    QTest::newRow("text empty id is null") << 0 << true << "id" << QVariant("") << 2
                                           << QByteArray(R"({"address":"","entityType":"Base","name":"n","phone":""})");
}

void TestValueObjects::setters()
{
    QFETCH(int, startState);
    QFETCH(bool, asText);
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(int, endState);
    QFETCH(QByteArray, json);
    UserVO user;
    user.id = 7;
    user.name = QStringLiteral("n");
    user.state = startState;
    if (asText)
        user.setValueText(name, value.toString());
    else
        user.setValue(name, value);
    QCOMPARE(user.state, endState);
    QCOMPARE(user.toJson(true), json);
}

// findField matches names in any letter case and logs one warning for each unknown name. Only
// "action" and the empty name return null silently; "ACTION" in capitals is logged like any other
// name.
void TestValueObjects::findField()
{
    LogCapture log;
    const Meta_Class& meta = AudioRecordVO::staticMetaClass();
    QCOMPARE(Reflection::findField(meta, "recordtitle")->name, QStringLiteral("recordTitle"));
    QCOMPARE(Reflection::findField(meta, "RECORDTIME")->fieldType(), 4);
    QVERIFY(log.records().isEmpty());

    QVERIFY(!Reflection::findField(meta, "action"));
    QVERIFY(!Reflection::findField(meta, ""));
    QVERIFY(log.records().isEmpty());

    QVERIFY(!Reflection::findField(meta, "missing"));
    QCOMPARE(log.records().size(), 1);
    QVERIFY(log.records().first().startsWith("WARN "));
    // The warning must end with the looked-up name after a fixed prefix.
    QVERIFY2(log.records().first().trimmed().endsWith("获取绑定字段时无法找到字段: missing"),
        qPrintable(log.records().first()));
    // "ACTION" is a name like any other.
    QVERIFY(!Reflection::findField(meta, "ACTION"));
    QCOMPARE(log.records().size(), 2);
}

// Ids differ in every row, so only names decide equality, and the result must be the same in both
// directions. An AudioRecordVO equals a user only when that user's name is empty, while an
// EncodedVO never equals a user. None of these comparisons may log.
void TestValueObjects::equals_data()
{
    QTest::addColumn<QString>("leftName");
    QTest::addColumn<QString>("rightName");
    QTest::addColumn<bool>("record");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same name") << "a"
                               << "a" << false << true;
    QTest::newRow("other name") << "a"
                                << "b" << false << false;
    QTest::newRow("both without name") << ""
                                       << "" << false << true;
    QTest::newRow("one without name") << "a"
                                      << "" << false << false;
    QTest::newRow("record, no name member, user without name") << ""
                                                               << "" << true << true;
    QTest::newRow("record, no name member, user with name") << "a"
                                                            << "" << true << false;
}

void TestValueObjects::equals()
{
    QFETCH(QString, leftName);
    QFETCH(QString, rightName);
    QFETCH(bool, record);
    QFETCH(bool, equal);
    LogCapture log;
    UserVO left;
    left.name = leftName;
    left.id = 1;
    UserVO right;
    right.name = rightName;
    right.id = 2;
    AudioRecordVO other;
    const DataCore& rhs = record ? static_cast<const DataCore&>(other) : right;
    QCOMPARE(left.equals(rhs), equal);
    QCOMPARE(rhs.equals(left), equal);
    QVERIFY(!left.equals(EncodedVO()));
    QVERIFY(log.records().isEmpty());
}

namespace {

// owned keeps the records alive while items holds the same pointers as DataCore*, the type the
// sort functions take.
struct SortFixture
{
    explicit SortFixture(const QStringList& titles)
    {
        for (const QString& title : titles) {
            auto record = std::make_unique<AudioRecordVO>();
            record->recordTitle = title;
            items.append(record.get());
            owned.push_back(std::move(record));
        }
    }
    // Reads titles in the current order of items, so after a sort it shows the sorted order.
    QStringList titles() const
    {
        QStringList out;
        for (const DataCore* item : items)
            out.append(static_cast<const AudioRecordVO*>(item)->recordTitle);
        return out;
    }
    QVector<DataCore*> items;
    std::vector<std::unique_ptr<AudioRecordVO>> owned;
};

} // namespace

// Keys compare as text in any letter case, and ties keep their list order. Titles equal to
// "default" in any case go first, in list order. Keys from "zzzzz" upward go last, also in list
// order. Descending reverses the whole ascending result, defaults included. Numbers compare as
// text, so "100" comes before "9".
void TestValueObjects::sortSmallCases_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("default first") << QStringList {"b", "Default", "a"} << true << QStringList {"Default", "a", "b"};
    QTest::newRow("descending reverses") << QStringList {"b", "Default", "a"} << false
                                         << QStringList {"b", "a", "Default"};
    QTest::newRow("every default in list order")
        << QStringList {"x", "DEFAULT", "a", "default"} << true << QStringList {"DEFAULT", "default", "a", "x"};
    QTest::newRow("letter case ignored") << QStringList {"B", "a", "C"} << true << QStringList {"a", "B", "C"};
    QTest::newRow("ties keep order") << QStringList {"b", "A", "a", "B"} << true << QStringList {"A", "a", "b", "B"};
    QTest::newRow("empty keys first") << QStringList {"b", "", "a"} << true << QStringList {"", "a", "b"};
    QTest::newRow("at or after zzzzz last in list order")
        << QStringList {"zzzzzz", "b", "zzzzz", "~", "a"} << true << QStringList {"a", "b", "zzzzzz", "zzzzz", "~"};
    QTest::newRow("numbers as text") << QStringList {"10", "9", "100"} << true << QStringList {"10", "100", "9"};
    QTest::newRow("empty list") << QStringList {} << true << QStringList {};
}

// Each row runs through both DataCore::sortByField and the reference selectionSortByField, so the
// two must agree.
void TestValueObjects::sortSmallCases()
{
    QFETCH(QStringList, titles);
    QFETCH(bool, ascending);
    QFETCH(QStringList, expected);
    SortFixture fast(titles);
    DataCore::sortByField(fast.items, "recordTitle", ascending);
    QCOMPARE(fast.titles(), expected);
    SortFixture slow(titles);
    selectionSortByField(slow.items, "recordTitle", ascending);
    QCOMPARE(slow.titles(), expected);
}

// Four seeds in both directions, over a string key and a qint64 key.
void TestValueObjects::sortMatchesSelection_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u, 4u}) {
        for (bool ascending : {true, false}) {
            const QByteArray tag = QByteArray::number(seed) + (ascending ? " ascending" : " descending");
            QTest::newRow(("title " + tag).constData()) << "recordTitle" << ascending << seed;
            QTest::newRow(("createTime " + tag).constData()) << "createTime" << ascending << seed;
        }
    }
}

// 400 records drawn from a small pool must come out pointer for pointer as the reference sort
// orders them, so any difference in tie handling fails the test. Fixed seeds make every failure
// reproducible.
void TestValueObjects::sortMatchesSelection()
{
    QFETCH(QString, field);
    QFETCH(bool, ascending);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    // Few distinct keys, so that ties are common.
    const QStringList pool {"default", "DEFAULT", "Default", "dEfAuLt", "defaults", "a", "A", "b", "", "zzzzy", "zzzzz",
        "zzzzz0", "ZZZZZ", "{", "é", "中", "Z", "m"};
    std::vector<std::unique_ptr<AudioRecordVO>> owned;
    QVector<DataCore*> items;
    for (int i = 0; i < 400; ++i) {
        auto record = std::make_unique<AudioRecordVO>();
        record->recordTitle = pool.at(random.bounded(pool.size()));
        const int t = random.bounded(40);
        // t from 1 to 39 gives times from 997 to 38883. When t is 0, about one draw in forty, the
        // record gets the qint64 maximum, the null marker.
        record->createTime = t == 0 ? std::numeric_limits<qint64>::max() : qint64(t) * 997;
        record->duration = QString::number(i); // marks the item
        items.append(record.get());
        owned.push_back(std::move(record));
    }
    QVector<DataCore*> expected = items;
    selectionSortByField(expected, field, ascending);
    DataCore::sortByField(items, field, ascending);
    QCOMPARE(items, expected);
}

// The record has no name field, so looking it up logs a warning. The result must still match the
// reference sort.
void TestValueObjects::sortMixedClassesAndMissingField()
{
    UserVO user;
    user.name = QStringLiteral("b");
    AudioRecordVO record;
    UserVO other;
    other.name = QStringLiteral("a");
    QVector<DataCore*> items {&user, &record, &other};
    QVector<DataCore*> expected = items;
    selectionSortByField(expected, "name", true);
    {
        LogCapture log;
        DataCore::sortByField(items, "name", true);
        // AudioRecordVO has no "name": its key is empty.
        QCOMPARE(items, (QVector<DataCore*> {&record, &other, &user}));
        QVERIFY(log.count("获取绑定字段时无法找到字段") >= 1);
    }
    QCOMPARE(items, expected);
}

// durationText splits whole seconds into hours, minutes and seconds and leaves out zero parts:
// 3725 is 3600 + 120 + 5, one hour, two minutes and five seconds, and 3601 skips the minutes.
// Hours never roll into days, so 90000 is 25 hours. Zero, negative, fractional, non-numeric or
// empty text gives an empty string.
void TestValueObjects::durationText_data()
{
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << "0"
                          << "";
    QTest::newRow("seconds only") << "59"
                                  << "59秒";
    QTest::newRow("one minute") << "60"
                                << "1分";
    QTest::newRow("hours only") << "3600"
                                << "1小时";
    QTest::newRow("all three") << "3725"
                               << "1小时2分5秒";
    QTest::newRow("no minutes") << "3601"
                                << "1小时1秒";
    QTest::newRow("many hours") << "90000"
                                << "25小时";
    QTest::newRow("negative") << "-5"
                              << "";
    QTest::newRow("not a number") << "abc"
                                  << "";
    QTest::newRow("fraction") << "12.5"
                              << "";
    QTest::newRow("empty") << ""
                           << "";
}

// fillDisplayFields overwrites durationStr on every record, replacing the stale text; a default
// record gets an empty string.
void TestValueObjects::durationText()
{
    QFETCH(QString, duration);
    QFETCH(QString, text);
    QVector<AudioRecordVO> records(2);
    records[1].duration = duration;
    records[1].durationStr = QStringLiteral("stale");
    AudioRecordVO::fillDisplayFields(records);
    QCOMPARE(records[1].durationStr, text);
    QCOMPARE(records[0].durationStr, QString());
}

// Loads the English translation from the compiled-in resource, which turns the same 3725 seconds
// into 1h2min5s. Removing the translator afterwards restores the default text for later tests.
void TestValueObjects::durationInEnglish()
{
    Q_INIT_RESOURCE(translations);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/resource/translations/en.qm")));
    QCoreApplication::installTranslator(&translator);
    QCOMPARE(AudioRecordVO::durationText(3725), QStringLiteral("1h2min5s"));
    QCOMPARE(AudioRecordVO::durationText(59), QStringLiteral("59s"));
    QCoreApplication::removeTranslator(&translator);
}

// createTime is in milliseconds since the epoch and is formatted in local time (UTC here) to whole
// seconds. 1700000000123 is 1700000000 s plus 123 ms, which shows as 22:13:20. 86399999 is one
// millisecond short of a day and truncates to 23:59:59.
void TestValueObjects::fillDisplayFields()
{
    QVector<AudioRecordVO> records(3);
    records[0].createTime = 1700000000123;
    records[1].createTime = 0;
    records[2].createTime = 86399999;
    AudioRecordVO::fillDisplayFields(records);
    QCOMPARE(records[0].createTimeStr, QStringLiteral("2023-11-14 22:13:20"));
    QCOMPARE(records[1].createTimeStr, QStringLiteral("1970-01-01 00:00:00"));
    QCOMPARE(records[2].createTimeStr, QStringLiteral("1970-01-01 23:59:59"));
}

QTEST_GUILESS_MAIN(TestValueObjects)
#include "tst_valueobjects.moc"
