/*
 * Tests IconHelper's icon fonts. These include which fonts load and how failures are logged, and
 * which font index a code point selects under the static fontSelector. Code points selected for
 * the unshipped Font Awesome 6 are drawn with FontAwesome 4.7, some of them renumbered. The tests
 * also cover how setGlyph styles widgets and how registered buttons switch pictures on enter,
 * leave, press and check. initTestCase records the font families installed before the first
 * instance() call loads the fonts, and it collects debug log lines into an in-memory destination.
 * cleanup puts fontSelector back to -1 after every test function.
 */
#include "log/Logger.h"
#include "util/IconHelper.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
// Only debug-level messages are kept, which is the level the font-load failures are expected at.
class MemoryDestination : public Logging::Destination
{
public:
    void write(const QString& message, Logging::LogLevel level) override
    {
        if (level == Logging::DebugLevel)
            records << message;
    }
    bool isValid() override { return true; }
    QStringList records;
};

QPixmap solid(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return pixmap;
}

// Samples the centre of a 16×16 rendering. The test pictures are single-coloured, so one pixel
// tells which of them is shown.
QColor iconColour(const QAbstractButton& button)
{
    return button.icon().pixmap(16, 16).toImage().pixelColor(8, 8);
}

// True as soon as any pixel is more than half opaque (alpha above 128). It shows that a glyph
// actually rendered rather than coming out blank.
bool hasInk(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 128)
                return true;
    return false;
}
} // namespace

class TestIconHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        memory = QSharedPointer<MemoryDestination>::create();
        Logging::Logger::instance().addDestination(memory);
        Logging::Logger::instance().setLevel(Logging::DebugLevel);
        // Must run before the first instance() call: a family already in this list was installed
        // on the system, so it may be available without having been loaded.
        knownBefore = QFontDatabase().families();
        // The first request loads the fonts.
        IconHelper::instance(IconHelper::FontAwesome);
    }

    // Resets the selector to -1, the automatic choice, so a selector set in one test does not leak
    // into the next.
    void cleanup() { IconHelper::fontSelector = -1; }

    // Fonts that are neither installed nor shipped are reported once at DEBUG;
    // the shipped FontAwesome loads.
    void loading()
    {
        for (int index = 0; index < IconHelper::FontCount; ++index) {
            const QString family = IconHelper::familyName(index);
            const QString record = QStringLiteral("load %1 error").arg(family);
            const bool logged = memory->records.filter(record).size() == 1;
            const bool available = IconHelper::instance(index)->isAvailable();
            // A failure to load must be logged exactly once and only for an unavailable font,
            // except for families that were installed before loading.
            QVERIFY2(available != logged || knownBefore.contains(family), qPrintable(family));
            QCOMPARE(available, QFontDatabase().families().contains(family));
        }
        QVERIFY(IconHelper::instance(IconHelper::FontAwesome)->isAvailable());
        QVERIFY(memory->records.filter(QStringLiteral("load FontAwesome error")).isEmpty());
        // Loading happens once.
        const int records = memory->records.size();
        IconHelper::instance(IconHelper::IconFont);
        IconHelper::setGlyph(nullptr, QChar(0xF00D), 9);
        QCOMPARE(memory->records.size(), records);
    }

    void selection_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("codePoint");
        QTest::addColumn<int>("index");
        // With selector -1, code points 58626–59282 and 59606–59996 select index 0 and any other
        // code point selects 1. Selectors 0 to 3 are used as given, while 4 and 99 both give 1.
        QTest::newRow("auto, first iconfont range start") << -1 << 58626 << 0;
        QTest::newRow("auto, first range end") << -1 << 59282 << 0;
        QTest::newRow("auto, between ranges") << -1 << 59283 << 1;
        QTest::newRow("auto, before second range") << -1 << 59605 << 1;
        QTest::newRow("auto, second range start") << -1 << 59606 << 0;
        QTest::newRow("auto, second range end") << -1 << 59996 << 0;
        QTest::newRow("auto, after second range") << -1 << 59997 << 1;
        QTest::newRow("auto, below first range") << -1 << 58625 << 1;
        QTest::newRow("auto, awesome cross") << -1 << 0xF00D << 1;
        QTest::newRow("selector 0") << 0 << 0xF00D << 0;
        QTest::newRow("selector 1 in iconfont range") << 1 << 58700 << 1;
        QTest::newRow("selector 2") << 2 << 58700 << 2;
        QTest::newRow("selector 3") << 3 << 0xF00D << 3;
        QTest::newRow("selector 4") << 4 << 58700 << 1;
        QTest::newRow("selector 99") << 99 << 0xF00D << 1;
    }

    void selection()
    {
        QFETCH(int, selector);
        QFETCH(int, codePoint);
        QFETCH(int, index);
        IconHelper::fontSelector = selector;
        QCOMPARE(IconHelper::selectedIndex(QChar(codePoint)), index);
    }

    void fallback_data()
    {
        QTest::addColumn<int>("codePoint");
        QTest::addColumn<int>("drawn");
        QTest::newRow("bars") << 0xF0C9 << 0xF0C9;
        QTest::newRow("minus") << 0xF068 << 0xF068;
        QTest::newRow("xmark") << 0xF00D << 0xF00D;
        // These two code points are drawn under other numbers, as given in the drawn column. The
        // first three are drawn unchanged.
        QTest::newRow("trash-can renumbered") << 0xF2ED << 0xF014;
        QTest::newRow("sign-out renumbered") << 0xF2F5 << 0xF08B;
    }

    // The top-right panel selects the Font Awesome 6 font, which is not
    // shipped: its icons come out of FontAwesome 4.7 and really exist there.
    void fallback()
    {
        QFETCH(int, codePoint);
        QFETCH(int, drawn);
        // With the Font Awesome 6 font installed, nothing falls back, so the test does not apply.
        if (IconHelper::instance(IconHelper::FontAwesome6)->isAvailable())
            QSKIP("Font Awesome 6 Pro is installed here");
        IconHelper::fontSelector = IconHelper::FontAwesome6;
        QCOMPARE(IconHelper::helperFor(QChar(codePoint))->family(), QStringLiteral("FontAwesome"));
        QCOMPARE(IconHelper::glyphFor(QChar(codePoint)), QChar(drawn));

        QLabel label;
        IconHelper::setGlyph(&label, QChar(codePoint), 16);
        QCOMPARE(label.font().family(), QStringLiteral("FontAwesome"));
        QCOMPARE(label.font().pixelSize(), 16);
        QCOMPARE(label.text(), QString(QChar(drawn)));
        // The drawn code point must exist in the FontAwesome font, and it must render something at
        // 24 px.
        QVERIFY(QFontMetrics(label.font()).inFont(QChar(drawn)));
        QVERIFY(hasInk(IconHelper::glyphPixmap(QChar(codePoint), 24, Qt::black)));
    }

    // Renumbered code points are only translated on the way out of the
    // Font Awesome 6 font.
    void noTranslationForOtherFonts()
    {
        // Under the FontAwesome selector and under automatic selection, the code point passes
        // through unchanged.
        IconHelper::fontSelector = IconHelper::FontAwesome;
        QCOMPARE(IconHelper::glyphFor(QChar(0xF2ED)), QChar(0xF2ED));
        IconHelper::fontSelector = -1;
        QCOMPARE(IconHelper::glyphFor(QChar(0xF2ED)), QChar(0xF2ED));
    }

    void glyphOnWidgets()
    {
        QPushButton button;
        IconHelper::setGlyph(&button, QChar(0xF068), 9);
        QCOMPARE(button.text(), QString(QChar(0xF068)));
        QCOMPARE(button.font().pixelSize(), 9);
        QCOMPARE(button.font().family(), QStringLiteral("FontAwesome"));
        // setGlyph also turns hinting off for the font it sets.
        QCOMPARE(button.font().hintingPreference(), QFont::PreferNoHinting);

        // A widget that is not a button gets the icon font too.
        QWidget plain;
        IconHelper::setGlyph(&plain, QChar(0xF068), 12);
        QCOMPARE(plain.font().family(), QStringLiteral("FontAwesome"));
    }

    void buttonPictures()
    {
        const QColor normal(Qt::red), hover(Qt::green), checked(Qt::blue);
        IconHelper* helper = IconHelper::instance(IconHelper::FontAwesome);
        QPushButton button;
        button.setCheckable(true);
        helper->addButton(&button, solid(normal), solid(hover), solid(checked));
        QCOMPARE(iconColour(button), normal);

        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &enter);
        QCOMPARE(iconColour(button), hover);
        QCoreApplication::sendEvent(&button, &leave);
        QCOMPARE(iconColour(button), normal);

        // The checked picture shows while the button is held down. The release toggles it to
        // checked and the picture stays.
        QTest::mousePress(&button, Qt::LeftButton);
        QCOMPARE(iconColour(button), checked);
        QTest::mouseRelease(&button, Qt::LeftButton);
        QVERIFY(button.isChecked());
        QCOMPARE(iconColour(button), checked);

        // A checked button keeps its checked picture under the mouse.
        QCoreApplication::sendEvent(&button, &enter);
        QCOMPARE(iconColour(button), checked);
        QCoreApplication::sendEvent(&button, &leave);
        QCOMPARE(iconColour(button), checked);

        button.setChecked(false);
        QCOMPARE(iconColour(button), normal);
        button.setChecked(true);
        QCOMPARE(iconColour(button), checked);

        // Once the button is removed, state changes no longer touch its icon, so the checked
        // picture stays after unchecking.
        helper->removeButton(&button);
        button.setChecked(false);
        QCOMPARE(iconColour(button), checked);
    }

    void plainButtonReturnsAfterPress()
    {
        IconHelper* helper = IconHelper::instance(IconHelper::FontAwesome);
        QPushButton button;
        // An empty hover pixmap means entering shows the normal picture. A non-checkable button
        // goes back to normal after the release.
        helper->addButton(&button, solid(Qt::red), QPixmap(), solid(Qt::blue));
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&button, &enter);
        QCOMPARE(iconColour(button), QColor(Qt::red)); // no hover picture: the normal one
        QTest::mousePress(&button, Qt::LeftButton);
        QCOMPARE(iconColour(button), QColor(Qt::blue));
        QTest::mouseRelease(&button, Qt::LeftButton);
        QCOMPARE(iconColour(button), QColor(Qt::red));
    }

    void destroyedButtonIsForgotten()
    {
        IconHelper* helper = IconHelper::instance(IconHelper::FontAwesome);
        auto* button = new QPushButton;
        // The address is kept only to compare against; it is not dereferenced after the delete.
        // The helper must drop the button when it is destroyed.
        const QObject* address = button;
        helper->addButton(button, solid(Qt::red));
        QVERIFY(helper->hasButton(address));
        delete button;
        QVERIFY(!helper->hasButton(address));
    }

private:
    QSharedPointer<MemoryDestination> memory;
    QStringList knownBefore;
};

QTEST_MAIN(TestIconHelper)
#include "tst_iconhelper.moc"
