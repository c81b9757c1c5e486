/*
 * Checks the floating two-line subtitle bar: its frameless, translucent, always-on-top form, its
 * default place at the bottom of the screen, left-side elision of long lines, markup shown as
 * plain characters, the rule for hiding the translated line, and how font size, colours and
 * background follow the settings. Most tests fill remote.setting first, bind it with setContext,
 * then feed the recognised line through setText1 and the translated line through setText2 before
 * reading the two labels back. Each _data method supplies rows, and the test of the same name runs
 * once per row.
 */
#include "common/Remote.h"
#include "config/LasserControlSetting.h"
#include "form/floating/SubtitleWidget.h"
#include "logic/businessLogic/DeviceContext.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Elided lines must start with this single character; elidesAtTheLeft relies on it being one QChar
// when it drops it with mid(1).
const QString Ellipsis = QString(QChar(0x2026));

// Sixty copies of the phrase make a line far wider than the bar at the sizes used, so the bar has
// to shorten it; `end` is the tail that must stay visible.
QString longText(const QString& end)
{
    return QStringLiteral("第一句很长的话 ").repeated(60) + end;
}

// How `label` looks with its text taken character by character.
QImage literally(const QLabel* label)
{
    // Every property that affects layout is copied, so the two pictures can differ only in how the
    // text is read. The size is copied so that both grabs have the same dimensions. Both images
    // are converted to ARGB32 so that QImage equality compares pixels of the same format.
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(label->font());
    plain.setStyleSheet(label->styleSheet());
    plain.setMargin(label->margin());
    plain.setIndent(label->indent());
    plain.setAlignment(label->alignment());
    plain.setWordWrap(label->wordWrap());
    plain.setText(label->text());
    plain.resize(label->size());
    return plain.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}
} // namespace

class TestSubtitleWidget : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void placement();
    void elidesAtTheLeft_data();
    void elidesAtTheLeft();
    void markupShownAsText_data();
    void markupShownAsText();
    void translationOff_data();
    void translationOff();
    void styling_data();
    void styling();
    void background_data();
    void background();
};

void TestSubtitleWidget::form()
{
    // A bar with no context bound: hidden, with both labels empty.
    SubtitleWidget bar;
    QCOMPARE(bar.objectName(), QStringLiteral("BrethWindowClass"));
    QCOMPARE(bar.property("canMove").toBool(), true);
    QVERIFY(bar.isHidden());
    QVERIFY(bar.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(bar.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(bar.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(bar.textLabel()->text().isEmpty());
    QVERIFY(bar.translationLabel()->text().isEmpty());
}

void TestSubtitleWidget::placement()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // The cursor is put on the primary screen so that the expected geometry can be taken from that
    // screen's available area.
    QCursor::setPos(screen->geometry().center());
    const QRect a = screen->availableGeometry();
    SubtitleWidget bar;
    // The bar keeps a 40 px margin on each side, is 200 px high and sits flush with the bottom of
    // the available area. For an available area of 0,0 1920x1040, bottom() is 1039, so the
    // expected rectangle is (40, 840, 1840x200).
    QCOMPARE(bar.geometry(), QRect(a.x() + 40, a.bottom() + 1 - 200, a.width() - 80, 200));
}

void TestSubtitleWidget::elidesAtTheLeft_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("elided");
    // Short and empty texts come back unchanged. The Chinese and Latin long texts both have to be
    // shortened.
    QTest::newRow("short") << QStringLiteral("你好") << false;
    QTest::newRow("long") << longText(QStringLiteral("最后的话")) << true;
    QTest::newRow("long latin") << QStringLiteral("word ").repeated(300) + QStringLiteral("THE END") << true;
    QTest::newRow("empty") << QString() << false;
}

void TestSubtitleWidget::elidesAtTheLeft()
{
    QFETCH(QString, text);
    QFETCH(bool, elided);
    Remote remote;
    SubtitleWidget bar;
    bar.setContext(&remote.context);
    // The bar is placed before the texts are set, because the checks below measure each line
    // against the bar's width and the labels' room.
    bar.placeOnScreen();
    bar.setText1(text);
    bar.setText2(text);

    const QString line1 = bar.textLabel()->text();
    const QString line2 = bar.translationLabel()->text();
    if (!elided) {
        QCOMPARE(line1, text);
        QCOMPARE(line2, text);
        return;
    }
    QVERIFY(line1.startsWith(Ellipsis));
    QVERIFY(line2.startsWith(Ellipsis));
    // The end of the text stays visible.
    QVERIFY(text.endsWith(line1.mid(1)));
    QVERIFY(text.endsWith(line2.mid(1)));
    const QFontMetrics m1(bar.textLabel()->font());
    const QFontMetrics m2(bar.translationLabel()->font());
    // The translated line is allowed 20 px less than the recognised line: 80 px against 60 px
    // taken from the bar's width.
    QVERIFY(m1.horizontalAdvance(line1) <= bar.width() - 60);
    QVERIFY(m2.horizontalAdvance(line2) <= bar.width() - 80);
    // Each line fits its label on one line, so that its end is not wrapped
    // out of sight.
    QLabel* label1 = bar.textLabel();
    QLabel* label2 = bar.translationLabel();
    // Room inside the label after the margin on both sides. For example, a contents width of 1800
    // and a margin of 10 give 1780.
    const int room1 = label1->contentsRect().width() - 2 * label1->margin();
    QVERIFY(m1.horizontalAdvance(line1) <= room1);
    QVERIFY(m2.horizontalAdvance(line2) <= label2->contentsRect().width() - 2 * label2->margin());
    // The translated line ends 20 pixels before the recognised line's room,
    // and both use their room up to the last character that fits.
    const int room2 = room1 - 20;
    QVERIFY2(m2.horizontalAdvance(line2) <= room2,
        qPrintable(QStringLiteral("translated line %1 px, room %2 px").arg(m2.horizontalAdvance(line2)).arg(room2)));
    // The lower bound keeps the elision from giving away more than needed: with a line height of
    // 30 and a room of 1780, the line must be wider than 1720 px.
    QVERIFY(m1.horizontalAdvance(line1) > room1 - 2 * m1.height());
    QVERIFY(m2.horizontalAdvance(line2) > room2 - 2 * m2.height());
}

void TestSubtitleWidget::markupShownAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("bold tag") << QStringLiteral("<b>x</b>");
    QTest::newRow("entity") << QStringLiteral("a &lt; b");
    // The %1 is replaced below by the path of a real picture file.
    QTest::newRow("image") << QStringLiteral("<img src=\"%1\">");
    QTest::newRow("line break tag") << QStringLiteral("one<br>two");
    QTest::newRow("table") << QStringLiteral("<table><tr><td>cell</td></tr></table>");
}

void TestSubtitleWidget::markupShownAsText()
{
    QFETCH(QString, text);
    // A picture that a label reading markup would load and show.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    // A solid 120x120 magenta picture. A label that read the <img> tag would show it, and the grab
    // would then differ from the plain rendering.
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QVERIFY(image.save(picture));
    if (text.contains(QLatin1String("%1")))
        text = text.arg(picture);

    Remote remote;
    // At size 10 nothing is elided, so each label must hold the input text verbatim.
    remote.setting.subtitle_ui_fontSize = 10; // every row fits unshortened
    SubtitleWidget bar;
    bar.setContext(&remote.context);
    bar.placeOnScreen();
    bar.setText1(text);
    bar.setText2(text);
    for (QLabel* label : {bar.textLabel(), bar.translationLabel()}) {
        QCOMPARE(label->text(), text);
        const QImage shown = label->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The two images are equal only if the label drew the characters exactly as a plain-text
        // label does.
        QVERIFY2(shown == literally(label), qPrintable(label->objectName()));
    }
}

void TestSubtitleWidget::translationOff_data()
{
    QTest::addColumn<bool>("off");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("shown");
    // The translated line is cleared only when translation is off and the bar is not a preview; a
    // preview shows it either way.
    QTest::newRow("on") << false << false << true;
    QTest::newRow("off") << true << false << false;
    QTest::newRow("off, preview") << true << true << true;
    QTest::newRow("on, preview") << false << true << true;
}

void TestSubtitleWidget::translationOff()
{
    QFETCH(bool, off);
    QFETCH(bool, preview);
    QFETCH(bool, shown);
    Remote remote;
    remote.setting.subtitle_ui_identify_disable = off;
    SubtitleWidget bar;
    // The preview flag is set before the context is bound, since setContext is what brings in the
    // off switch.
    bar.setPreview(preview);
    bar.setContext(&remote.context);
    bar.setText1(QStringLiteral("预览效果!"));
    bar.setText2(QStringLiteral("This is preview!"));
    QCOMPARE(bar.textLabel()->text(), QStringLiteral("预览效果!"));
    QCOMPARE(bar.translationLabel()->text(), shown ? QStringLiteral("This is preview!") : QString());
}

void TestSubtitleWidget::styling_data()
{
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QString>("color1");
    QTest::addColumn<QString>("color2");
    // A negative expected size means the font's point size from before setContext.
    QTest::addColumn<int>("expectedSize"); // -1: the label's size before
    QTest::newRow("defaults") << 24 << "#00ff00"
                              << "#ffffff" << 24;
    QTest::newRow("other values") << 40 << "#123456"
                                  << "red" << 40;
    QTest::newRow("size 0 keeps the label's size") << 0 << "#00ff00"
                                                   << "#ffffff" << -1;
    QTest::newRow("negative size keeps the label's size") << -12 << "#00ff00"
                                                          << "#ffffff" << -1;
    // A very large setting is capped at 200 points.
    QTest::newRow("huge size is bounded") << 1000000 << "#00ff00"
                                          << "#ffffff" << 200;
    // Invalid colour names still go into the style sheet verbatim; only the palette checks further
    // down are skipped for them.
    QTest::newRow("colours that are not colours") << 24 << "nonsense"
                                                  << "#12" << 24;
}

void TestSubtitleWidget::styling()
{
    QFETCH(int, fontSize);
    QFETCH(QString, color1);
    QFETCH(QString, color2);
    QFETCH(int, expectedSize);
    Remote remote;
    remote.setting.subtitle_ui_fontSize = fontSize;
    remote.setting.subtitle_ui_identify_fontColor = color1;
    remote.setting.subtitle_ui_translate_fontColor = color2;
    SubtitleWidget bar;
    // Read before setContext, so that the rows with size 0 or a negative size can expect it
    // unchanged.
    const int before = bar.textLabel()->font().pointSize();
    bar.setContext(&remote.context);
    QCOMPARE(bar.textLabel()->styleSheet(), QStringLiteral("color:%1;").arg(color1));
    QCOMPARE(bar.translationLabel()->styleSheet(), QStringLiteral("color:%1;").arg(color2));
    const int size = expectedSize < 0 ? before : expectedSize;
    QCOMPARE(bar.textLabel()->font().pointSize(), size);
    QCOMPARE(bar.translationLabel()->font().pointSize(), size);

    bar.setText1(longText(QStringLiteral("结尾")));
    bar.setText2(QStringLiteral("end"));
    bar.show();
    // The palette is compared only for names QColor can parse.
    if (QColor(color1).isValid())
        QCOMPARE(bar.textLabel()->palette().color(QPalette::WindowText), QColor(color1));
    if (QColor(color2).isValid())
        QCOMPARE(bar.translationLabel()->palette().color(QPalette::WindowText), QColor(color2));
    // Shows the bar with a long, elided first line and grabs it, to check that it can be drawn
    // with these settings.
    QVERIFY(!bar.grab().isNull());
    bar.hide();
}

void TestSubtitleWidget::background_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QColor>("expected");
    // The alpha is always 125, and any alpha in the setting is dropped. For "#10ff0000" only the
    // red part is kept. Unparseable or empty settings fall back to black.
    QTest::newRow("black") << "#000000" << QColor(0, 0, 0, 125);
    QTest::newRow("blue") << "#0000ff" << QColor(0, 0, 255, 125);
    QTest::newRow("own alpha is replaced") << "#10ff0000" << QColor(255, 0, 0, 125);
    QTest::newRow("not a colour: black") << "nonsense" << QColor(0, 0, 0, 125);
    QTest::newRow("empty: black") << "" << QColor(0, 0, 0, 125);
}

void TestSubtitleWidget::background()
{
    QFETCH(QString, setting);
    QFETCH(QColor, expected);
    Remote remote;
    remote.setting.subtitle_ui_bakColor = setting;
    SubtitleWidget bar;
    bar.setContext(&remote.context);
    bar.setText1(QString());
    bar.setText2(QString());
    // The frame starts transparent and only the window background is rendered into it, so the
    // pixel read below holds nothing but the background colour.
    QImage frame(bar.size(), QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    bar.render(&frame, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    // The pixel is taken 3 px inside the bottom-right corner.
    const QColor pixel = frame.pixelColor(bar.width() - 3, bar.height() - 3);
    QCOMPARE(pixel.alpha(), expected.alpha());
    // Each colour channel may be off by up to 2, to allow for rounding when a colour with alpha
    // 125 is drawn.
    QVERIFY2(qAbs(pixel.red() - expected.red()) <= 2 && qAbs(pixel.green() - expected.green()) <= 2
            && qAbs(pixel.blue() - expected.blue()) <= 2,
        qPrintable(pixel.name(QColor::HexArgb)));
}

QTEST_MAIN(TestSubtitleWidget)
#include "tst_subtitlewidget.moc"
