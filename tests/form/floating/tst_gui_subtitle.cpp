/*
 * Checks the subtitle bar on a real screen over the two-coloured backdrop: where it sits, how it
 * cuts long text, and how its translucent background blends. initTestCase shows the backdrop once
 * for all rows. Each data row then builds a bar in the dispatcher's order (empty texts, place,
 * show, apply settings), feeds two over-long texts and checks the geometry, the elided labels and
 * pixels inside and outside the bar. The expected rectangle fills a 1920 x 1080 screen less the
 * margins: 40 + 1840 + 40 = 1920 wide and 880 + 200 = 1080 high.
 */
#include "common/Remote.h"
#include "common/WindowWait.h"
#include "config/LasserControlSetting.h"
#include "form/floating/ScreenCheck.h"
#include "form/floating/SubtitleWidget.h"
#include "logic/businessLogic/DeviceContext.h"

#include <QCursor>
#include <QLabel>
#include <QtTest>

class TestGuiSubtitle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void barOnScreen_data();
    void barOnScreen();

private:
    Backdrop* backdrop = nullptr;
};

void TestGuiSubtitle::initTestCase()
{
    backdrop = new Backdrop;
    QVERIFY(QTest::qWaitForWindowExposed(backdrop, WindowWaitMs));
    WAIT_PIXEL(QPoint(100, 100), Backdrop::left());
    // Both backdrop colours must be on screen, because the bar's pixels are later checked over the
    // left colour and over the right one.
    WAIT_PIXEL(QPoint(backdrop->width() - 100, 100), Backdrop::right());
}

void TestGuiSubtitle::cleanupTestCase()
{
    delete backdrop;
}

void TestGuiSubtitle::barOnScreen_data()
{
    QTest::addColumn<QString>("background");
    QTest::addColumn<QColor>("paint");
    QTest::newRow("black") << "#000000" << QColor(Qt::black);
    QTest::newRow("blue") << "#0000ff" << QColor(Qt::blue);
    // The colour's leading alpha byte is dropped: the bar paints plain white, and its fixed alpha
    // of 125 applies, as with the opaque rows.
    QTest::newRow("own alpha ignored") << "#20ffffff" << QColor(Qt::white);
}

void TestGuiSubtitle::barOnScreen()
{
    QFETCH(QString, background);
    QFETCH(QColor, paint);

    Remote remote;
    remote.setting.subtitle_ui_bakColor = background;
    QCursor::setPos(900, 300);
    SubtitleWidget bar;
    bar.setContext(&remote.context);
    // As the dispatcher shows it.
    bar.setText1(QString());
    bar.setText2(QString());
    bar.placeOnScreen();
    bar.show();
    bar.applySettings();
    // Both texts are far longer than the bar. The checks below expect the start to be cut and the
    // last words kept.
    const QString spoken = QStringLiteral("这是一句很长的识别结果 ").repeated(40) + QStringLiteral("最后几个字");
    const QString translated
        = QStringLiteral("a long translated sentence ").repeated(40) + QStringLiteral("LAST WORDS");
    bar.setText1(spoken);
    bar.setText2(translated);
    QVERIFY(QTest::qWaitForWindowExposed(&bar, WindowWaitMs));

    // 1840 x 200 on the bottom edge, 40 pixels in from each side.
    QTRY_COMPARE(bar.frameGeometry(), QRect(40, 880, 1840, 200));
    const QString ellipsis(QChar(0x2026));
    // A leading ellipsis shows that the label was elided from its start, not its end.
    QVERIFY(bar.textLabel()->text().startsWith(ellipsis));
    QVERIFY(bar.textLabel()->text().endsWith(QStringLiteral("最后几个字")));
    QVERIFY(bar.translationLabel()->text().startsWith(ellipsis));
    QVERIFY(bar.translationLabel()->text().endsWith(QStringLiteral("LAST WORDS")));
    for (QLabel* label : {bar.textLabel(), bar.translationLabel()}) {
        const QFontMetrics metrics(label->font());
        // Each elided text must fit the label's content width less the margin on both sides.
        QVERIFY(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width() - 2 * label->margin());
    }

    // (45, 1076) lies inside the bar (x 40 to 1879, y 880 to 1079) near its bottom-left corner, in
    // the bottom margin where no text is drawn.
    WAIT_PIXEL(QPoint(45, 1076), blend(paint, 125, Backdrop::left()));
    const QImage screen = grabScreen();
    // The background at alpha 125 over the backdrop (the bottom margin holds no text).
    COMPARE_PIXEL(screen, QPoint(45, 1076), blend(paint, 125, Backdrop::left()));
    // x 1870 is still inside the bar (right edge 1879) but over the backdrop's right colour.
    COMPARE_PIXEL(screen, QPoint(1870, 1076), blend(paint, 125, Backdrop::right()));
    COMPARE_PIXEL(screen, QPoint(45, 882), blend(paint, 125, Backdrop::left()));
    // Outside the bar the backdrop is untouched.
    COMPARE_PIXEL(screen, QPoint(35, 1000), Backdrop::left());
    COMPARE_PIXEL(screen, QPoint(1885, 1000), Backdrop::right());
    COMPARE_PIXEL(screen, QPoint(500, 875), Backdrop::left());
    // The bar is hidden and the window manager synced, so the next row starts on a screen without
    // it.
    bar.hide();
    QVERIFY(syncWithWindowManager());
}

QTEST_MAIN(TestGuiSubtitle)
#include "tst_gui_subtitle.moc"
