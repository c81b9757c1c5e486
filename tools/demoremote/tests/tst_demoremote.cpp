/*
 * Checks the exact lines RemoteScript writes into a QBuffer for sequences of plug, unplug, press
 * and release, the key state it reports, and what happens when its output cannot be written.
 * keysWriteReports is data driven: each row gives the latch setting, the steps run through play,
 * and the lines expected with the device path taken out. The other two slots count keyStateChanged
 * and writeFailed signals with QSignalSpy.
 */
#include "RemoteScript.h"

#include <QBuffer>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QtTest>

// What the on-screen remote writes into the scripted receiver for clicks on
// its keys.
class TestDemoRemote : public QObject
{
    Q_OBJECT

private:
    // Runs "plug", "unplug", "press <Key>" and "release <Key>" steps; the
    // lines written, without the device path.
    static QStringList play(RemoteScript& script, QBuffer& buffer, const QStringList& steps)
    {
        // Key names in the steps are matched against the enum's own names, so "press LevelUp"
        // becomes RemoteScript::LevelUp.
        const QMetaEnum keys = QMetaEnum::fromType<RemoteScript::Key>();
        for (const QString& step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            bool ok = true;
            // For "plug" and "unplug" the second word is empty, ok turns false and key goes
            // unused; a bad key name fails only a press or release step.
            const auto key = RemoteScript::Key(keys.keyToValue(words.value(1).toLatin1().constData(), &ok));
            if (words.at(0) == QLatin1String("plug"))
                script.plug();
            else if (words.at(0) == QLatin1String("unplug"))
                script.unplug();
            else if (ok && words.at(0) == QLatin1String("press"))
                script.press(key);
            else if (ok && words.at(0) == QLatin1String("release"))
                script.release(key);
            else
                qFatal("bad step %s", qPrintable(step));
        }
        // The whole buffer is read back after all steps; SkipEmptyParts drops the empty piece
        // after the final newline.
        QStringList lines = QString::fromUtf8(buffer.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString& line : lines)
            line.replace(QStringLiteral(" /sim/r1"), QString());
        return lines;
    }

private slots:
    void keysWriteReports_data()
    {
        QTest::addColumn<bool>("latch");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("lines");

        // The expected plug line is built the same way, so the rows don't repeat its attributes.
        const QString plugLine = RemoteScript::plugLine(QStringLiteral("/sim/r1")).remove(QStringLiteral(" /sim/r1"));
        // The second plug and the second unplug each write nothing.
        QTest::newRow("plug, unplug") << false << QStringList {"plug", "plug", "unplug", "unplug"}
                                      << QStringList {plugLine, "unplug"};
        // press and release return false before writing anything, since the receiver was never
        // plugged in.
        QTest::newRow("nothing reaches a program without the receiver")
            << false << QStringList {"press LevelUp", "release LevelUp"} << QStringList {};
        QTest::newRow("M key: press, then its own release code and no key")
            << false << QStringList {"plug", "press LaserKey", "release LaserKey"}
            << QStringList {plugLine, "key 0x72", "key 0x73", "key 0x00"};
        // The first release of the latched M key is skipped and the level keys report in between;
        // the second press writes the M key's release code and no key, and the last release finds
        // the key up and writes nothing.
        QTest::newRow("latched M key: held until the next click")
            << true
            << QStringList {"plug", "press LaserKey", "release LaserKey", "press LevelUp", "release LevelUp",
                   "press LevelDown", "release LevelDown", "press LaserKey", "release LaserKey"}
            << QStringList {
                   plugLine, "key 0x72", "key 0x78", "key 0x00", "key 0x79", "key 0x00", "key 0x73", "key 0x00"};
        // The press writes both clicks at once; the release writes nothing because NextFunction is
        // never down.
        QTest::newRow("double click of M: two clicks at once")
            << false << QStringList {"plug", "press NextFunction", "release NextFunction"}
            << QStringList {plugLine, "key 0x71", "key 0x00", "key 0x71", "key 0x00"};
        QTest::newRow("subtitles and recording: code down, no key up")
            << false
            << QStringList {"plug", "press SubtitleStart", "release SubtitleStart", "press SubtitleStop",
                   "release SubtitleStop", "press RecordStart", "release RecordStart", "press RecordClose",
                   "release RecordClose"}
            << QStringList {plugLine, "key 0x7a", "key 0x00", "key 0x7b", "key 0x00", "key 0x74", "key 0x00",
                   "key 0x75", "key 0x00"};
        // Neither key is down, so neither release writes a line.
        QTest::newRow("a release without a press sends nothing")
            << false << QStringList {"plug", "release LevelUp", "release LaserKey"} << QStringList {plugLine};
        // unplug clears the keys that are down, so the release after plugging in again writes
        // nothing and the next press reports the key anew.
        QTest::newRow("a key held while the receiver goes is up after it returns")
            << false << QStringList {"plug", "press LevelUp", "unplug", "plug", "release LevelUp", "press LevelUp"}
            << QStringList {plugLine, "key 0x78", "unplug", plugLine, "key 0x78"};
    }

    void keysWriteReports()
    {
        QFETCH(bool, latch);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, lines);

        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        RemoteScript script(&buffer, QStringLiteral("/sim/r1"));
        // The latch is set before any step, since press and release read it as they go.
        script.setLatchLaserKey(latch);
        QCOMPARE(play(script, buffer, steps), lines);
    }

    void stateFollowsTheKeys()
    {
        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        RemoteScript script(&buffer, QStringLiteral("/sim/r1"));
        script.setLatchLaserKey(true);
        // The spy is made before plug so it sees every change.
        QSignalSpy changes(&script, &RemoteScript::keyStateChanged);
        QVERIFY(script.plug());
        QVERIFY(script.press(RemoteScript::LaserKey));
        QVERIFY(script.release(RemoteScript::LaserKey));
        QVERIFY(script.isDown(RemoteScript::LaserKey));
        // Pulling the receiver out lets the latched key go.
        QVERIFY(script.unplug());
        QVERIFY(!script.isDown(RemoteScript::LaserKey));
        // Two changes: down on the press and up on unplug; the latched release emits none.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(1).at(1).toBool(), false);
        // With the receiver out, press fails and writes nothing.
        QVERIFY(!script.press(RemoteScript::LaserKey));
    }

    void writeFailureIsReported()
    {
        // The program that read the script is gone: the output is closed.
        QBuffer buffer;
        // The buffer is never opened, so it is not writable: plug fails at once, leaves the
        // receiver out and emits writeFailed once.
        RemoteScript script(&buffer, QStringLiteral("/sim/r1"));
        QSignalSpy failed(&script, &RemoteScript::writeFailed);
        QVERIFY(!script.plug());
        QVERIFY(!script.isPlugged());
        QCOMPARE(failed.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDemoRemote)
#include "tst_demoremote.moc"
