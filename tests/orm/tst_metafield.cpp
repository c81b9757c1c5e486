/*
 * Unit tests for the typed field descriptors that a Meta_Class creates over members of a plain
 * struct. SampleFields registers one descriptor of each kind on Sample. Each test writes a fresh
 * Sample through those descriptors from text, JSON or QVariant, then checks the stored member,
 * isNull, validate and toVariant. Most slots pair with a _data table that QtTest runs row by row.
 * The change-signal tests expect dataChanged only from the int and qint64 kinds, and only when the
 * stored value really changes.
 */
#include "orm/Meta_Class.h"
#include "orm/Meta_Field_DateTimeString.h"
#include "orm/Meta_Field_QString.h"
#include "orm/Meta_Field_bool.h"
#include "orm/Meta_Field_double.h"
#include "orm/Meta_Field_int.h"
#include "orm/Meta_Field_qint64.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Every member except when starts from a non-null, non-zero default. This lets a test tell whether
// a setter wrote anything; rows expecting 0 after bad input rely on number and big starting at 7.
struct Sample
{
    int number = 7;
    qint64 big = 7;
    double real = 7.5;
    bool flag = true;
    QString text = QStringLiteral("t");
    // Left empty, which the date-time kind reports as null (see nullValues).
    QString when;
};

// One field of each kind over Sample.
struct SampleFields
{
    // Declared before the pointer members, so it is constructed before their initialisers call
    // create on it; reordering the members would call create on an unconstructed object.
    Meta_Class meta {QStringLiteral("Sample")};
    // The trailing false is the percent-encoding flag: typesAndRegistration expects percentEncoded
    // to be false on all of these, while EncodedVO passes true for its encoded member.
    Meta_Field_int* number = meta.create<Meta_Field_int>(&Sample::number, QStringLiteral("number"), false);
    Meta_Field_qint64* big = meta.create<Meta_Field_qint64>(&Sample::big, QStringLiteral("big"), false);
    Meta_Field_double* real = meta.create<Meta_Field_double>(&Sample::real, QStringLiteral("real"), false);
    Meta_Field_bool* flag = meta.create<Meta_Field_bool>(&Sample::flag, QStringLiteral("flag"), false);
    Meta_Field_QString* text = meta.create<Meta_Field_QString>(&Sample::text, QStringLiteral("text"), false);
    Meta_Field_DateTimeString* when
        = meta.create<Meta_Field_DateTimeString>(&Sample::when, QStringLiteral("when"), false);

    // Upper-cases the name because the fields map is keyed by upper-case names, as
    // typesAndRegistration checks.
    Meta_Field* byName(const QString& name) const { return meta.fields.value(name.toUpper()); }
};

} // namespace

class TestMetaField : public QObject
{
    Q_OBJECT
private slots:
    void typesAndRegistration();
    void laterRegistrationWins();

    void intFromText_data();
    void intFromText();
    void qint64FromText_data();
    void qint64FromText();
    void doubleFromText_data();
    void doubleFromText();
    void boolFromText_data();
    void boolFromText();

    void fromJson_data();
    void fromJson();
    void fromVariant_data();
    void fromVariant();

    void nullValues();
    void validate_data();
    void validate();
    void dateTimeTextStoredUnchanged();

    void changeSignal_data();
    void changeSignal();
    void otherKindsStayQuiet();

    void ipAddress_data();
    void ipAddress();
};

// Int and qint64 share type code 0 but differ in variant type (Int versus LongLong). The date-time
// kind shares QString with the text kind but has code 4. Every descriptor starts with no tags, no
// caption and no percent encoding.
void TestMetaField::typesAndRegistration()
{
    SampleFields f;
    // QMap keys come back sorted, so this is alphabetical order rather than creation order.
    QCOMPARE(f.meta.fields.keys(), QStringList({"BIG", "FLAG", "NUMBER", "REAL", "TEXT", "WHEN"}));
    QCOMPARE(f.meta.className, QStringLiteral("Sample"));
    QCOMPARE(f.meta.flags, 0);

    const struct
    {
        Meta_Field* field;
        int type;
        int variantType;
        QVariant value;
    } rows[] = {
        {f.number, 0, QMetaType::Int, 7},
        {f.big, 0, QMetaType::LongLong, qlonglong(7)},
        {f.real, 1, QMetaType::Double, 7.5},
        {f.flag, 2, QMetaType::Bool, true},
        {f.text, 3, QMetaType::QString, QStringLiteral("t")},
        {f.when, 4, QMetaType::QString, QString()},
    };
    Sample s;
    for (const auto& row : rows) {
        QCOMPARE(row.field->fieldType(), row.type);
        QCOMPARE(int(row.field->toVariant(&s).userType()), row.variantType);
        QCOMPARE(row.field->toVariant(&s), row.value);
        QVERIFY(row.field->tags.isEmpty());
        QVERIFY(row.field->caption.isEmpty());
        QVERIFY(!row.field->percentEncoded);
    }
    QCOMPARE(f.number->toJsonValue(&s), QJsonValue(7));
    QCOMPARE(f.flag->toJsonValue(&s), QJsonValue(true));
    QCOMPARE(f.text->toJsonValue(&s), QJsonValue(QStringLiteral("t")));
}

// A second field whose name differs only in letter case replaces the first. The map keeps a single
// entry under "VALUE" pointing at the later descriptor, and that descriptor keeps the case it was
// given.
void TestMetaField::laterRegistrationWins()
{
    Meta_Class meta(QStringLiteral("Twice"));
    meta.create<Meta_Field_int>(&Sample::number, QStringLiteral("value"), false);
    Meta_Field* second = meta.create<Meta_Field_qint64>(&Sample::big, QStringLiteral("VALUE"), false);
    QCOMPARE(meta.fields.size(), 1);
    QCOMPARE(meta.fields.value(QStringLiteral("VALUE")), second);
    QCOMPARE(second->name, QStringLiteral("VALUE"));
}

// Empty text stores 2147483647, the int maximum, which isNull reports as null. Unparsable,
// out-of-range or fractional text stores 0 and is not null. Writing the maximum itself as text
// cannot be told apart from empty text.
void TestMetaField::intFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("null");
    QTest::newRow("empty is null") << "" << 2147483647 << true;
    QTest::newRow("number") << "42" << 42 << false;
    QTest::newRow("negative") << "-17" << -17 << false;
    QTest::newRow("not a number") << "abc" << 0 << false;
    // One above the int maximum, so parsing overflows and falls back to 0 rather than clamping.
    QTest::newRow("out of range") << "2147483648" << 0 << false;
    QTest::newRow("fraction") << "2.5" << 0 << false;
    QTest::newRow("null value as text") << "2147483647" << 2147483647 << true;
}

void TestMetaField::intFromText()
{
    QFETCH(QString, text);
    QFETCH(int, stored);
    QFETCH(bool, null);
    SampleFields f;
    Sample s;
    f.number->setFromString(&s, text);
    QCOMPARE(s.number, stored);
    QCOMPARE(f.number->isNull(&s), null);
    QCOMPARE(f.number->toVariant(&s), QVariant(stored));
}

// Same rules as int over 64 bits. Empty text means the qint64 maximum, and 9223372036854775808 is
// one past that maximum, so it stores 0.
void TestMetaField::qint64FromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<bool>("null");
    QTest::newRow("empty is null") << "" << std::numeric_limits<qint64>::max() << true;
    QTest::newRow("above 32 bits") << "4294967296" << Q_INT64_C(4294967296) << false;
    QTest::newRow("milliseconds") << "1700000000123" << Q_INT64_C(1700000000123) << false;
    QTest::newRow("negative") << "-5" << Q_INT64_C(-5) << false;
    QTest::newRow("not a number") << "12x" << Q_INT64_C(0) << false;
    QTest::newRow("out of range") << "9223372036854775808" << Q_INT64_C(0) << false;
}

void TestMetaField::qint64FromText()
{
    QFETCH(QString, text);
    QFETCH(qint64, stored);
    QFETCH(bool, null);
    SampleFields f;
    Sample s;
    f.big->setFromString(&s, text);
    QCOMPARE(s.big, stored);
    QCOMPARE(f.big->isNull(&s), null);
}

void TestMetaField::doubleFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("stored");
    QTest::addColumn<bool>("null");
    // For doubles the null marker is the largest finite double, and zero is an ordinary value.
    QTest::newRow("empty is null") << "" << std::numeric_limits<double>::max() << true;
    QTest::newRow("zero is a value") << "0" << 0.0 << false;
    QTest::newRow("fraction") << "2.25" << 2.25 << false;
    QTest::newRow("not a number") << "two" << 0.0 << false;
}

void TestMetaField::doubleFromText()
{
    QFETCH(QString, text);
    QFETCH(double, stored);
    QFETCH(bool, null);
    SampleFields f;
    Sample s;
    f.real->setFromString(&s, text);
    QCOMPARE(s.real, stored);
    QCOMPARE(f.real->isNull(&s), null);
}

// Only the word false in any letter case and the single digit 0 store false. Every other text
// stores true, including empty text, "00" and "false " with a trailing blank.
void TestMetaField::boolFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stored");
    QTest::newRow("false") << "false" << false;
    QTest::newRow("FALSE") << "FALSE" << false;
    QTest::newRow("False") << "False" << false;
    QTest::newRow("fAlSe") << "fAlSe" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("true") << "true" << true;
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("no") << "no" << true;
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("00") << "00" << true;
    QTest::newRow("false with blank") << "false " << true;
}

void TestMetaField::boolFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, stored);
    SampleFields f;
    // Runs from both starting values, so a row cannot pass merely because the setter left the
    // member alone.
    for (bool before : {false, true}) {
        Sample s;
        s.flag = before;
        f.flag->setFromString(&s, text);
        QCOMPARE(s.flag, stored);
        // A bool field never reports null, whatever text it was given.
        QVERIFY(!f.flag->isNull(&s));
    }
}

// JSON conversion is strict about kinds. An int field takes only a JSON number with an integral,
// in-range value: 40.0 stores 40, while 2.5 and 2147483648.0 store 0. Strings, bools and null
// store the zero value over the default 7. A bool field takes only JSON booleans, and a string
// field stores empty text for non-strings.
void TestMetaField::fromJson_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("int number") << "number" << QJsonValue(25) << QVariant(25);
    QTest::newRow("int from text") << "number" << QJsonValue("2") << QVariant(0);
    QTest::newRow("int fraction") << "number" << QJsonValue(2.5) << QVariant(0);
    QTest::newRow("int above range") << "number" << QJsonValue(2147483648.0) << QVariant(0);
    QTest::newRow("int huge") << "number" << QJsonValue(1e300) << QVariant(0);
    QTest::newRow("int from bool") << "number" << QJsonValue(true) << QVariant(0);
    QTest::newRow("int from null") << "number" << QJsonValue() << QVariant(0);
    QTest::newRow("int integral double") << "number" << QJsonValue(40.0) << QVariant(40);
    // 1700000000123.0 is exactly representable as a double, so it converts without loss; 9.3e18
    // exceeds the qint64 maximum of about 9.22e18 and stores 0.
    QTest::newRow("qint64 milliseconds") << "big" << QJsonValue(1700000000123.0) << QVariant(qlonglong(1700000000123));
    QTest::newRow("qint64 from qint64") << "big" << QJsonValue(qint64(4294967296)) << QVariant(qlonglong(4294967296));
    QTest::newRow("qint64 huge") << "big" << QJsonValue(1e300) << QVariant(qlonglong(0));
    QTest::newRow("qint64 above range") << "big" << QJsonValue(9.3e18) << QVariant(qlonglong(0));
    QTest::newRow("qint64 from text") << "big" << QJsonValue("12") << QVariant(qlonglong(0));
    QTest::newRow("double") << "real" << QJsonValue(3.5) << QVariant(3.5);
    QTest::newRow("double from text") << "real" << QJsonValue("3.5") << QVariant(0.0);
    QTest::newRow("bool true") << "flag" << QJsonValue(true) << QVariant(true);
    QTest::newRow("bool false") << "flag" << QJsonValue(false) << QVariant(false);
    QTest::newRow("bool from text true") << "flag" << QJsonValue("true") << QVariant(false);
    QTest::newRow("bool from number") << "flag" << QJsonValue(1) << QVariant(false);
    QTest::newRow("string") << "text" << QJsonValue("abc") << QVariant("abc");
    QTest::newRow("string from number") << "text" << QJsonValue(5) << QVariant("");
    QTest::newRow("string from array") << "text" << QJsonValue(QJsonArray {1}) << QVariant("");
    QTest::newRow("date-time") << "when" << QJsonValue("2024-05-01") << QVariant("2024-05-01");
}

void TestMetaField::fromJson()
{
    QFETCH(QString, field);
    QFETCH(QJsonValue, json);
    QFETCH(QVariant, stored);
    SampleFields f;
    Sample s;
    f.byName(field)->setFromJson(&s, json);
    QCOMPARE(f.byName(field)->toVariant(&s), stored);
}

// QVariant conversion is looser than JSON. Numeric text becomes a number, an int becomes a double
// or a string, "false" becomes false and an invalid variant stores false. Unconvertible text
// stores 0.
void TestMetaField::fromVariant_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("int from text") << "number" << QVariant("12") << QVariant(12);
    QTest::newRow("int from garbage") << "number" << QVariant("x") << QVariant(0);
    QTest::newRow("qint64 from text") << "big" << QVariant("4294967296") << QVariant(qlonglong(4294967296));
    QTest::newRow("double from int") << "real" << QVariant(3) << QVariant(3.0);
    QTest::newRow("bool from text") << "flag" << QVariant("false") << QVariant(false);
    QTest::newRow("bool from invalid") << "flag" << QVariant() << QVariant(false);
    QTest::newRow("string from int") << "text" << QVariant(42) << QVariant("42");
}

void TestMetaField::fromVariant()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QVariant, stored);
    SampleFields f;
    Sample s;
    f.byName(field)->setFromVariant(&s, value);
    QCOMPARE(f.byName(field)->toVariant(&s), stored);
}

// Doubles are null for infinity, NaN and the largest finite double, but not for its negative.
// Strings are null only when empty, so a single blank counts as a value. when was never set, so it
// stays null.
void TestMetaField::nullValues()
{
    SampleFields f;
    Sample s;
    s.real = std::numeric_limits<double>::infinity();
    QVERIFY(f.real->isNull(&s));
    s.real = std::nan("");
    QVERIFY(f.real->isNull(&s));
    s.real = std::numeric_limits<double>::max();
    QVERIFY(f.real->isNull(&s));
    s.real = -std::numeric_limits<double>::max();
    QVERIFY(!f.real->isNull(&s));

    s.text.clear();
    QVERIFY(f.text->isNull(&s));
    s.text = QStringLiteral(" ");
    QVERIFY(!f.text->isNull(&s));
    QVERIFY(f.when->isNull(&s));

    // The null value is not special when converted.
    s.number = 2147483647;
    QCOMPARE(f.number->toJsonValue(&s), QJsonValue(2147483647));
}

// validate checks syntax only. Ints need an optional minus and digits, with no plus, blank or
// point. qint64 accepts any digit run, even past 64 bits. Doubles need digits on both sides of an
// optional point and no exponent. Bools accept 0, 1 or true/false in any case. Strings accept
// anything. Date-times need a dash-separated date naming a real calendar day, optionally followed
// by a time with seconds.
void TestMetaField::validate_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("int digits") << "number"
                                << "123" << true;
    QTest::newRow("int negative") << "number"
                                  << "-1" << true;
    QTest::newRow("int plus sign") << "number"
                                   << "+1" << false;
    QTest::newRow("int empty") << "number"
                               << "" << false;
    QTest::newRow("int fraction") << "number"
                                  << "1.5" << false;
    QTest::newRow("int blank") << "number"
                               << " 1" << false;
    QTest::newRow("qint64 long") << "big"
                                 << "12345678901234567890" << true;
    QTest::newRow("qint64 minus only") << "big"
                                       << "-" << false;
    QTest::newRow("double fraction") << "real"
                                     << "-1.25" << true;
    QTest::newRow("double integer") << "real"
                                    << "3" << true;
    QTest::newRow("double trailing point") << "real"
                                           << "3." << false;
    QTest::newRow("double leading point") << "real"
                                          << ".5" << false;
    QTest::newRow("double exponent") << "real"
                                     << "1e5" << false;
    QTest::newRow("bool 0") << "flag"
                            << "0" << true;
    QTest::newRow("bool 1") << "flag"
                            << "1" << true;
    QTest::newRow("bool True") << "flag"
                               << "True" << true;
    QTest::newRow("bool fALSE") << "flag"
                                << "fALSE" << true;
    QTest::newRow("bool no") << "flag"
                             << "no" << false;
    QTest::newRow("bool 2") << "flag"
                            << "2" << false;
    QTest::newRow("string anything") << "text"
                                     << "\x01 whatever" << true;
    QTest::newRow("string empty") << "text"
                                  << "" << true;
    QTest::newRow("date-time") << "when"
                               << "2024-02-29 23:59:59" << true;
    QTest::newRow("date") << "when"
                          << "2024-02-29" << true;
    QTest::newRow("date with slashes") << "when"
                                       << "2024/02/29" << false;
    QTest::newRow("no such day") << "when"
                                 << "2023-02-29" << false;
    QTest::newRow("date-time without seconds") << "when"
                                               << "2024-02-29 23:59" << false;
    QTest::newRow("date-time empty") << "when"
                                     << "" << false;
}

// validate takes only the text, and comparing toVariant before and after confirms nothing is
// written into the object.
void TestMetaField::validate()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    SampleFields f;
    Sample s;
    const QVariant before = f.byName(field)->toVariant(&s);
    QCOMPARE(f.byName(field)->validate(text), valid);
    QCOMPARE(f.byName(field)->toVariant(&s), before);
}

// The date-time kind stores text exactly as given, without reformatting or validating it, so even
// "soon" and a slash-separated date survive setFromString.
void TestMetaField::dateTimeTextStoredUnchanged()
{
    SampleFields f;
    for (const QString& text : {QStringLiteral("2024-02-29 23:59:59"), QStringLiteral("2024-02-29"),
             QStringLiteral("2024/02/29"), QStringLiteral("soon")}) {
        Sample s;
        f.when->setFromString(&s, text);
        QCOMPARE(s.when, text);
    }
}

// Each row sets the field to 7, which is already its value, then to a new value. 4294967296 needs
// more than 32 bits, so the qint64 rows check that the signal carries the full value.
void TestMetaField::changeSignal_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("setter"); // 0 text, 1 variant, 2 JSON
    QTest::addColumn<QVariant>("oldValue");
    QTest::addColumn<QVariant>("newValue");
    QTest::newRow("int text") << "number" << 0 << QVariant(7) << QVariant(8);
    QTest::newRow("int variant") << "number" << 1 << QVariant(7) << QVariant(8);
    QTest::newRow("int json") << "number" << 2 << QVariant(7) << QVariant(8);
    QTest::newRow("qint64 text") << "big" << 0 << QVariant(qlonglong(7)) << QVariant(qlonglong(4294967296));
    QTest::newRow("qint64 variant") << "big" << 1 << QVariant(qlonglong(7)) << QVariant(qlonglong(4294967296));
    QTest::newRow("qint64 json") << "big" << 2 << QVariant(qlonglong(7)) << QVariant(qlonglong(4294967296));
}

void TestMetaField::changeSignal()
{
    QFETCH(QString, field);
    QFETCH(int, setter);
    QFETCH(QVariant, oldValue);
    QFETCH(QVariant, newValue);
    SampleFields f;
    Meta_Field* target = f.byName(field);
    target->caption = QStringLiteral("Caption");
    Sample s;
    QSignalSpy spy(target, &Meta_Field::dataChanged);
    auto set = [&](const QVariant& v) {
        if (setter == 0)
            target->setFromString(&s, v.toString());
        else if (setter == 1)
            target->setFromVariant(&s, v);
        else
            target->setFromJson(&s, QJsonValue(v.toDouble()));
    };

    set(oldValue);
    // Writing 7 over the default 7 changes nothing, so no signal is emitted.
    QCOMPARE(spy.count(), 0);
    set(newValue);
    QCOMPARE(spy.count(), 1);
    const QList<QVariant> args = spy.takeFirst();
    // The signal carries the object pointer, the field, its caption, then the old and new values.
    // The new value must keep the old one's variant type, LongLong for the qint64 rows.
    QCOMPARE(args.at(0).value<void*>(), static_cast<void*>(&s));
    QCOMPARE(args.at(1).value<Meta_Field*>(), target);
    QCOMPARE(args.at(2).toString(), QStringLiteral("Caption"));
    QCOMPARE(args.at(3), oldValue);
    QCOMPARE(args.at(4), newValue);
    QCOMPARE(args.at(4).userType(), oldValue.userType());
    set(newValue);
    // takeFirst emptied the spy, so a count of 0 means writing the same value again emitted
    // nothing.
    QCOMPARE(spy.count(), 0);
}

// Double, bool, string and date-time fields emit no dataChanged even though each write below
// changes the value: 1.5 over 7.5, false over true, new text over "t", and a date over empty text.
void TestMetaField::otherKindsStayQuiet()
{
    SampleFields f;
    Sample s;
    QList<QSignalSpy*> spies;
    for (Meta_Field* field : {static_cast<Meta_Field*>(f.real), static_cast<Meta_Field*>(f.flag),
             static_cast<Meta_Field*>(f.text), static_cast<Meta_Field*>(f.when)})
        spies.append(new QSignalSpy(field, &Meta_Field::dataChanged));
    f.real->setFromString(&s, QStringLiteral("1.5"));
    f.flag->setFromString(&s, QStringLiteral("false"));
    f.text->setFromVariant(&s, QStringLiteral("changed"));
    f.when->setFromJson(&s, QJsonValue(QStringLiteral("2024-01-01")));
    for (QSignalSpy* spy : qAsConst(spies))
        QCOMPARE(spy->count(), 0);
    qDeleteAll(spies);
}

// isIpAddress expects dotted IPv4 text: exactly four decimal parts from 0 to 255, with no leading
// zeros. Surrounding spaces are ignored, but tabs and blanks inside are not.
void TestMetaField::ipAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("address");
    QTest::newRow("plain") << "192.168.1.10" << true;
    QTest::newRow("blanks around") << "  10.0.0.1 " << true;
    QTest::newRow("all zeros") << "0.0.0.0" << true;
    QTest::newRow("top") << "255.255.255.255" << true;
    QTest::newRow("leading zero") << "192.168.01.1" << false;
    QTest::newRow("above 255") << "256.1.1.1" << false;
    QTest::newRow("three numbers") << "1.2.3" << false;
    QTest::newRow("five numbers") << "1.2.3.4.5" << false;
    QTest::newRow("two points in a row") << "1.2..3" << false;
    QTest::newRow("leading point") << ".1.2.3" << false;
    QTest::newRow("trailing point") << "1.2.3." << false;
    QTest::newRow("letter") << "1.2.3.a" << false;
    QTest::newRow("tab around") << "\t1.2.3.4" << false;
    QTest::newRow("blank inside") << "1.2. 3.4" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("only blanks") << "   " << false;
    // Must be rejected even though the part's numeric value is only 4.
    QTest::newRow("long number") << "1.2.3.00000000000000000000000000000000000000004" << false;
    // A part of 100 zeros must be rejected rather than parsed as a number.
    QTest::newRow("overlong") << "1.2.3." + QString(100, QLatin1Char('0')) << false;
}

// The same text goes into both members, so each row checks both the text and date-time descriptors
// against one rule.
void TestMetaField::ipAddress()
{
    QFETCH(QString, text);
    QFETCH(bool, address);
    SampleFields f;
    Sample s;
    s.text = text;
    s.when = text;
    QCOMPARE(f.text->isIpAddress(&s), address);
    QCOMPARE(f.when->isIpAddress(&s), address);
}

// Generates a main that runs every private slot without creating a GUI application.
QTEST_GUILESS_MAIN(TestMetaField)
#include "tst_metafield.moc"
