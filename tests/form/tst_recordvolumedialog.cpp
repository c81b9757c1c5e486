/*
 * Tests the recording indicator dialog: its fixed form, the elapsed time it writes, the meter
 * level, its handling of an unreadable start time and how it looks when grabbed. Each test builds
 * an AudioRecordVO with startedAgo and passes it with a level to recording(), which shows the
 * dialog and fills the label and the meter. The ManualClock is created before the record, so
 * startedAgo and the dialog read time from the same clock.
 */
#include "common/LogCapture.h"
#include "common/ManualClock.h"
#include "form/RecordVolumeDialog.h"
#include "orm/AudioRecordVO.h"
#include "util/BarVolume.h"

#include <QDir>
#include <QLabel>
#include <QTranslator>
#include <QtTest>

namespace {
// A recordTime in any other layout, such as the slash-separated row of startTimeUnreadable_data,
// counts as unreadable.
const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// A record started `seconds` before the clock's present.
AudioRecordVO startedAgo(qint64 seconds)
{
    AudioRecordVO record;
    // A negative count puts the start in the future: -30 gives a time 30 seconds after the
    // present.
    record.recordTime = Clock::currentDateTime().addSecs(-seconds).toString(TimeFormat);
    return record;
}

QString timeText(const QString& numbers)
{
    // The dialog wraps the numbers in this white font markup, and the label's AutoText format
    // renders it as rich text.
    return QStringLiteral("<font color=white>%1</font>").arg(numbers);
}
} // namespace

class TestRecordVolumeDialog : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void elapsedTime_data();
    void elapsedTime();
    void levels_data();
    void levels();
    void startTimeUnreadable_data();
    void startTimeUnreadable();
    void picture_data();
    void picture();
};

void TestRecordVolumeDialog::form()
{
    QWidget window;
    RecordVolumeDialog dialog(&window);
    QCOMPARE(dialog.objectName(), QStringLiteral("RecordVolumeDialog"));
    QCOMPARE(dialog.parentWidget(), &window);
    // Equal minimum and maximum fix the size at 252 by 62, which is also the size of the image
    // grabbed in picture().
    QCOMPARE(dialog.minimumSize(), QSize(252, 62));
    QCOMPARE(dialog.maximumSize(), QSize(252, 62));
    QVERIFY(dialog.windowTitle().isEmpty());
    QCOMPARE(dialog.styleSheet(), QStringLiteral("background-image: url(:/volto/ui/resource/image/volumebg.png);"));
    QVERIFY(QFile::exists(QStringLiteral(":/volto/ui/resource/image/volumebg.png")));
    QCOMPARE(dialog.property("canMove").toBool(), true);
    const Qt::WindowFlags flags = dialog.windowFlags();
    // Masking keeps only the window type bits, so the hint flags checked below do not disturb the
    // comparison.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QCOMPARE(dialog.contentsMargins(), QMargins());
    QCOMPARE(dialog.windowOpacity(), 0.8);
    QVERIFY(dialog.isHidden());

    QLabel* label = dialog.timeLabel();
    QCOMPARE(label->objectName(), QStringLiteral("lbRecordTime"));
    QCOMPARE(label->geometry(), QRect(10, 5, 131, 31));
    QCOMPARE(label->minimumHeight(), 25);
    QCOMPARE(label->font().family(), QStringLiteral("Arial"));
    QCOMPARE(label->font().pointSize(), 12);
    QCOMPARE(label->font().weight(), int(QFont::Normal));
    QCOMPARE(label->styleSheet(), QStringLiteral("background:transparent;color:#000000;"));
    QVERIFY(label->text().isEmpty());

    BarVolume* meter = dialog.meter();
    QCOMPARE(meter->objectName(), QStringLiteral("volume"));
    QCOMPARE(meter->geometry(), QRect(10, 34, 231, 24));
    QCOMPARE(meter->styleSheet(), QStringLiteral("background:transparent"));
    QCOMPARE(meter->space(), 5);
    QCOMPARE(meter->padding(), 5);
    QCOMPARE(meter->radius(), 0);
    QCOMPARE(meter->barColorStart(), QColor(0x00, 0x00, 0xBD));
    QCOMPARE(meter->barColorMid(), QColor(0x00, 0x00, 0xCD));
    QCOMPARE(meter->barColorEnd(), QColor(0x00, 0x00, 0xFF));
    QCOMPARE(meter->step(), 20);
    QCOMPARE(meter->value(), 0);
    QVERIFY(meter->isHorizontal());
    // Each of the 20 bars is 6.3 by 14 pixels.
    const QRectF bar = meter->barRect(0);
    // 231 wide less 2 x 5 padding and 19 x 5 spaces leaves 126, or 6.3 per bar, and 24 less 2 x 5
    // leaves 14 high. The tolerance allows for 6.3 not being exact in binary.
    QVERIFY(qAbs(bar.width() - 6.3) < 1e-9);
    QCOMPARE(bar.height(), 14.0);
}

void TestRecordVolumeDialog::elapsedTime_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("shown");
    // Fields are unpadded and hours-minutes-seconds: 187 is 3 minutes 7 seconds, and 3725 is 1
    // hour, 2 minutes, 5 seconds.
    QTest::newRow("just started") << qint64(0) << "0 : 0 : 0";
    QTest::newRow("seconds") << qint64(59) << "0 : 0 : 59";
    QTest::newRow("minutes and seconds") << qint64(187) << "0 : 3 : 7";
    QTest::newRow("hour, minutes, seconds") << qint64(3725) << "1 : 2 : 5";
    QTest::newRow("hours are not wrapped") << qint64(26 * 3600 + 61) << "26 : 1 : 1";
    QTest::newRow("clock set back during the run") << qint64(-30) << "0 : 0 : 0";
}

void TestRecordVolumeDialog::elapsedTime()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, shown);
    ManualClock clock;
    RecordVolumeDialog dialog;
    AudioRecordVO record = startedAgo(seconds);
    dialog.recording(&record, 40);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.timeLabel()->text(), timeText(shown));
    QCOMPARE(dialog.timeLabel()->textFormat(), Qt::AutoText);
}

void TestRecordVolumeDialog::levels_data()
{
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<int>("lit");
    // The lit count is the level divided by 5, rounded down: 4 gives 0, 5 gives 1, 90 gives 18.
    QTest::newRow("4 lights no bar") << QList<int> {4} << 0;
    QTest::newRow("5 lights one") << QList<int> {5} << 1;
    QTest::newRow("90 lights 18") << QList<int> {90} << 18;
    QTest::newRow("quiet after loud") << QList<int> {90, 3} << 0;
    // Above the meter's range: the last level stays.
    QTest::newRow("beyond the meter") << QList<int> {50, 105} << 10;
}

void TestRecordVolumeDialog::levels()
{
    QFETCH(QList<int>, levels);
    QFETCH(int, lit);
    ManualClock clock;
    RecordVolumeDialog dialog;
    AudioRecordVO record = startedAgo(1);
    // Each call replaces the meter value, so only the last accepted level is checked.
    for (int db : levels)
        dialog.recording(&record, db);
    QCOMPARE(dialog.meter()->value(), lit);
}

void TestRecordVolumeDialog::startTimeUnreadable_data()
{
    QTest::addColumn<bool>("withRecord");
    QTest::addColumn<QString>("recordTime");
    QTest::newRow("no record") << false << QString();
    QTest::newRow("empty time") << true << QString();
    QTest::newRow("other format") << true << QStringLiteral("2026/01/05 09:00");
    QTest::newRow("markup") << true << QStringLiteral("<b>now</b>");
}

// The time stays as it was, the level is still shown, and the fault is
// logged once rather than for every chunk.
void TestRecordVolumeDialog::startTimeUnreadable()
{
    QFETCH(bool, withRecord);
    QFETCH(QString, recordTime);
    ManualClock clock;
    RecordVolumeDialog dialog;
    AudioRecordVO good = startedAgo(7);
    // A readable start first sets the label to 0 : 0 : 7, so the test can see that the bad calls
    // leave it alone.
    dialog.recording(&good, 0);
    AudioRecordVO bad;
    bad.recordTime = recordTime;
    // Capture starts after the good call, so only messages from the bad calls are counted.
    LogCapture log;
    for (int i = 0; i < 3; ++i)
        dialog.recording(withRecord ? &bad : nullptr, 50);
    QCOMPARE(dialog.timeLabel()->text(), timeText(QStringLiteral("0 : 0 : 7")));
    // Level 50 still reaches the meter: 50 / 5 gives 10 bars.
    QCOMPARE(dialog.meter()->value(), 10);
    QCOMPARE(log.count(QStringLiteral("录音开始时间无效")), 1);
}

void TestRecordVolumeDialog::picture_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("Chinese") << "zh";
    QTest::newRow("English") << "en";
}

// The indicator as the user sees it, in both languages: the white time over
// the dark panel and the lit bars in blue.
void TestRecordVolumeDialog::picture()
{
    QFETCH(QString, language);
    // Only English loads a translation; the Chinese row uses the untranslated strings.
    QTranslator translator;
    if (language == QLatin1String("en")) {
        QVERIFY(translator.load(QStringLiteral(":/resource/translations/en.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    ManualClock clock;
    RecordVolumeDialog dialog;
    AudioRecordVO record = startedAgo(3725);
    dialog.recording(&record, 60);
    // Converting to RGB32 makes pixelColor return opaque colours for the channel checks.
    const QImage image = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The translator is removed right after the grab, so it does not carry into the next row.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(image.size(), QSize(252, 62));

    // Screenshots are saved only when this variable names a folder.
    const QString dir = qEnvironmentVariable("PELMAR_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QVERIFY(image.save(QStringLiteral("%1/RecordVolumeDialog-%2.png").arg(dir, language)));
    }

    // Lit bars (12 of 20) are blue; unlit ones are not.
    const BarVolume* meter = dialog.meter();
    // mapToParent turns a bar centre from meter coordinates into dialog coordinates, which are the
    // image's pixel coordinates.
    auto centreOf = [meter](int bar) { return meter->mapToParent(meter->barRect(bar).center().toPoint()); };
    // Level 60 lights 60 / 5 = 12 bars, so 0 and 11 are the first and last lit ones and 12 is the
    // first unlit one.
    for (int bar : {0, 11}) {
        const QColor c = image.pixelColor(centreOf(bar));
        QVERIFY2(c.blue() > 150 && c.red() < 40 && c.green() < 40, qPrintable(c.name()));
    }
    const QColor unlit = image.pixelColor(centreOf(12));
    QVERIFY2(!(unlit.blue() > 150 && unlit.red() < 40), qPrintable(unlit.name()));
    // The background panel is dark, and the time is written on it in white.
    QVERIFY(image.pixelColor(180, 15).lightness() < 90);
    // Bright pixels inside the label rectangle; more than 20 of them shows that the white time
    // text was drawn.
    int white = 0;
    const QRect label = dialog.timeLabel()->geometry();
    for (int y = label.top(); y <= label.bottom(); ++y) {
        for (int x = label.left(); x <= label.right(); ++x)
            white += image.pixelColor(x, y).lightness() > 200 ? 1 : 0;
    }
    QVERIFY2(white > 20, qPrintable(QString::number(white)));
}

// QTEST_MAIN creates the application and runs the private slots in their declared order, each
// _data table feeding its test.
QTEST_MAIN(TestRecordVolumeDialog)
#include "tst_recordvolumedialog.moc"
