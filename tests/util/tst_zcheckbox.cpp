/*
 * Tests ZCheckBox bound to a LasserControlSetting. fieldNames names the member and addData
 * attaches the setting; load then shows that member as the check state. A click writes the new
 * state back and marks the setting Changed. Each test starts the setting at Decoded, so any write
 * shows up as a state change.
 */
#include "config/LasserControlSetting.h"
#include "util/ZCheckBox.h"

#include <QSignalSpy>
#include <QtTest>

class TestZCheckBox : public QObject
{
    Q_OBJECT

private slots:
    void loadShowsMember_data();
    void loadShowsMember();
    void clickWritesMember_data();
    void clickWritesMember();
    void unboundNeverWrites_data();
    void unboundNeverWrites();
};

void TestZCheckBox::loadShowsMember_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("startChecked");
    QTest::addColumn<bool>("checked");

    QTest::newRow("bool true") << "record_enableMicTray" << QVariant(true) << false << true;
    QTest::newRow("bool false") << "record_enableMicTray" << QVariant(false) << true << false;
    // Member names match regardless of case.
    QTest::newRow("name in other case") << "RECORD_ENABLEMICTRAY" << QVariant(true) << false << true;
    // Integers count as checked when non-zero, and -1 counts too.
    QTest::newRow("int non-zero") << "subtitle_ui_fontSize" << QVariant(7) << false << true;
    QTest::newRow("int negative") << "mKey_function" << QVariant(-1) << false << true;
    QTest::newRow("int zero") << "subtitle_ui_fontSize" << QVariant(0) << true << false;
    // An invalid QVariant skips setValue; an unknown member, like an empty text member, loads
    // unchecked from a checked start.
    QTest::newRow("unknown member") << "noSuchMember" << QVariant() << true << false;
    QTest::newRow("empty text member") << "deviceName" << QVariant(QString()) << true << false;
}

void TestZCheckBox::loadShowsMember()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, startChecked);
    QFETCH(bool, checked);

    LasserControlSetting setting;
    if (value.isValid())
        setting.setValue(field, value);
    setting.state = DataCore::Decoded;

    ZCheckBox box;
    box.setChecked(startChecked);
    // The spy is attached before load, so any stateChanged emitted while loading would be counted.
    QSignalSpy changes(&box, &QCheckBox::stateChanged);
    box.fieldNames = QStringList {field};
    box.addData(&setting, true);
    box.load();

    QCOMPARE(box.isChecked(), checked);
    // loading is false again once load has returned.
    QVERIFY(!box.loading);
    // Showing the member is no change: nothing is written or announced.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(setting.state, int(DataCore::Decoded));
}

void TestZCheckBox::clickWritesMember_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("before");
    QTest::addColumn<QVariant>("written");

    QTest::newRow("bool on") << "subtitle_ui_disable" << false << QVariant(true);
    QTest::newRow("bool off") << "record_enableMicTray" << true << QVariant(false);
}

void TestZCheckBox::clickWritesMember()
{
    QFETCH(QString, field);
    QFETCH(bool, before);
    QFETCH(QVariant, written);

    LasserControlSetting setting;
    setting.state = DataCore::Decoded;
    ZCheckBox box;
    box.fieldNames = QStringList {field, QStringLiteral("ignored")};
    box.addData(&setting, true);
    box.load();
    // A fresh setting's defaults give the starting state: off for subtitle_ui_disable, on for
    // record_enableMicTray.
    QCOMPARE(box.isChecked(), before);

    box.click();
    // The flipped state is written to the member as a bool.
    QCOMPARE(setting.value(field), written);
    QCOMPARE(setting.state, int(DataCore::Changed));
}

void TestZCheckBox::unboundNeverWrites_data()
{
    QTest::addColumn<bool>("withData");
    QTest::addColumn<QStringList>("fieldNames");

    // Either no member name or no attached setting leaves the box with nothing to write to.
    QTest::newRow("no field name") << true << QStringList();
    QTest::newRow("no data object") << false << QStringList {QStringLiteral("subtitle_ui_disable")};
}

void TestZCheckBox::unboundNeverWrites()
{
    QFETCH(bool, withData);
    QFETCH(QStringList, fieldNames);

    LasserControlSetting setting;
    setting.state = DataCore::Decoded;
    ZCheckBox box;
    box.fieldNames = fieldNames;
    if (withData)
        box.addData(&setting, false);
    box.setChecked(true);
    box.load();
    // Nothing to show: the box keeps what it showed.
    QVERIFY(box.isChecked());

    // Two clicks bring the box back to checked, and neither writes subtitle_ui_disable nor marks
    // the setting Changed.
    box.click();
    box.click();
    QCOMPARE(setting.subtitle_ui_disable, false);
    QCOMPARE(setting.state, int(DataCore::Decoded));
}

QTEST_MAIN(TestZCheckBox)
#include "tst_zcheckbox.moc"
