/*
 * Checks ThemeHelper against the shipped style sheets and against temporary files. themeNames and
 * themeFile list the sheets, and applyTheme picks one by name or by index. applyStyleSheetFile
 * loads a file into the application style sheet and, when the text opens with a QPalette
 * background line, sets the window palette colour to match. init clears the sheet and sets a
 * magenta palette before each row, so a magenta window colour afterwards shows the palette was
 * left alone. Style warnings are caught by a temporary message handler while a widget is polished.
 */
#include "util/ThemeHelper.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Cleared in sheets just before the handler is installed, and filled only while it is installed.
QStringList styleWarnings;

void collectStyleWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Qt reports "Could not parse application stylesheet" and unknown
    // properties as warnings.
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String("style"), Qt::CaseInsensitive))
        styleWarnings << message;
}

// Returns an empty string when the file can't be opened, which sheets treats as a failure; the
// text is decoded as UTF-8.
QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The colour of the leading "QPalette{background:#RRGGBB;}" line, or an
// invalid colour when the sheet does not start with one.
QColor paletteLineColour(const QString& sheet)
{
    // Anchored at ^ and requiring exactly six hex digits, so "QPalette{background:#fff;}" or a
    // leading blank line gives no match.
    static const QRegularExpression line(QStringLiteral("^QPalette\\{background:(#[0-9A-Fa-f]{6});\\}"));
    const QRegularExpressionMatch match = line.match(sheet);
    return match.hasMatch() ? QColor(match.captured(1)) : QColor();
}
} // namespace

class TestThemeHelper : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        qApp->setStyleSheet(QString());
        qApp->setPalette(QPalette(QColor(Qt::magenta)));
    }

    void sheets_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("colour");
        const QStringList names = ThemeHelper::themeNames();
        // Fifteen names, paired by index with the colours below, so both lists must keep the same
        // order.
        QCOMPARE(names.size(), 15);
        const char* colours[] = {"#E8E8E8", "#EAF3FF", "#EEF5FB", "#0E1A32", "#E4E4E4", "#F5F5F5", "#3C3F41", "#333333",
            "#4A4A4A", "#1E1E1E", "#444444", "#2E2F30", "#FFFFFF", "#F3F3F3", "#23272E"};
        for (int i = 0; i < names.size(); ++i)
            QTest::newRow(qPrintable(names[i])) << ThemeHelper::themeFile(i) << colours[i];
        QTest::newRow("start-up sheet") << ":/customization.css"
                                        << "#F3F3F3";
    }

    // Every shipped sheet starts with its palette line, applies its colour and
    // parses without a style-sheet warning.
    void sheets()
    {
        QFETCH(QString, path);
        QFETCH(QString, colour);
        const QString sheet = readAll(path);
        QVERIFY2(!sheet.isEmpty(), qPrintable(path));
        QCOMPARE(paletteLineColour(sheet), QColor(colour));
        // "QPalette{background:" is 20 characters, so mid(20, 7) is the #RRGGBB text; toUpper lets
        // a sheet written in lowercase hex still match.
        QCOMPARE(sheet.mid(20, 7).toUpper(), colour);

        styleWarnings.clear();
        // Only warnings raised while loading and polishing are collected.
        const QtMessageHandler previous = qInstallMessageHandler(collectStyleWarnings);
        QVERIFY(ThemeHelper::applyStyleSheetFile(path));
        // Sheets are parsed when a widget is polished.
        QPushButton button(QStringLiteral("x"));
        button.ensurePolished();
        qInstallMessageHandler(previous);

        // The whole file text, palette line included, becomes the application sheet.
        QCOMPARE(qApp->styleSheet(), sheet);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(colour));
        QVERIFY2(styleWarnings.isEmpty(), qPrintable(styleWarnings.join('\n')));
    }

    void applyByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Volto") << "Volto"
                               << ":/qss/volto.css";
        QTest::newRow("Volto2") << "Volto2"
                                << ":/qss/volto2.css";
        QTest::newRow("silvery") << QStringLiteral("银色") << ":/qss/silvery.css";
        QTest::newRow("PS black") << QStringLiteral("PS黑色") << ":/qss/psblack.css";
        QTest::newRow("flat white") << QStringLiteral("白色扁平") << ":/qss/flatwhite.css";
        QTest::newRow("unknown") << QStringLiteral("紫色") << "";
        QTest::newRow("case differs") << "volto"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    // Unknown names (compared exactly) leave the current style alone.
    void applyByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // black.css is applied first, so an ignored name leaves a known, non-empty sheet to
        // compare against.
        ThemeHelper::applyStyleSheetFile(QStringLiteral(":/qss/black.css"));
        const QString before = qApp->styleSheet();
        ThemeHelper::applyTheme(name);
        QCOMPARE(qApp->styleSheet(), expected.isEmpty() ? before : readAll(expected));
    }

    void applyByIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        // Indexes 0 to 14 pick a sheet by position; 15, 99 and -1 are all out of range and all
        // give volto.css.
        QTest::newRow("0") << 0 << ":/qss/silvery.css";
        QTest::newRow("12") << 12 << ":/qss/flatwhite.css";
        QTest::newRow("14") << 14 << ":/qss/volto2.css";
        QTest::newRow("15") << 15 << ":/qss/volto.css";
        QTest::newRow("99") << 99 << ":/qss/volto.css";
        QTest::newRow("-1") << -1 << ":/qss/volto.css";
    }

    void applyByIndex()
    {
        QFETCH(int, index);
        QFETCH(QString, expected);
        ThemeHelper::applyTheme(index);
        QCOMPARE(qApp->styleSheet(), readAll(expected));
        // The window colour must equal the colour on the chosen sheet's own palette line.
        QCOMPARE(QApplication::palette().color(QPalette::Window), paletteLineColour(readAll(expected)));
    }

    void loader_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QColor>("window");
        const QColor unchanged(Qt::magenta);
        QTest::newRow("palette line") << QByteArray("QPalette{background:#123456;}\nQLabel{color:red;}")
                                      << "QPalette{background:#123456;}\nQLabel{color:red;}" << QColor("#123456");
        // Bytes after the NUL are dropped, so the stray unclosed brace never reaches the sheet.
        QTest::newRow("text ends at NUL")
            << QByteArray("QPalette{background:#ABCDEF;}\nQLabel{}").append('\0').append("garbage{")
            << "QPalette{background:#ABCDEF;}\nQLabel{}" << QColor("#ABCDEF");
        // Rows without a complete palette line expect the magenta set by init.
        QTest::newRow("no palette line keeps palette")
            << QByteArray("QLabel{color:red;}") << "QLabel{color:red;}" << unchanged;
        // "QPalette" alone is too short to be a palette line, so only the sheet text is applied.
        QTest::newRow("short file") << QByteArray("QPalette") << "QPalette" << unchanged;
        QTest::newRow("empty file") << QByteArray() << "" << unchanged;
        QTest::newRow("utf-8 text") << QStringLiteral("QPalette{background:#00FF00;}\n/* 主题 */").toUtf8()
                                    << QStringLiteral("QPalette{background:#00FF00;}\n/* 主题 */") << QColor("#00FF00");
    }

    void loader()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, sheet);
        QFETCH(QColor, window);
        // The temporary directory and the file in it are removed when dir goes out of scope.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("theme.css"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        // Every row, the empty file included, must report success.
        QVERIFY(ThemeHelper::applyStyleSheetFile(path));
        QCOMPARE(qApp->styleSheet(), sheet);
        QCOMPARE(QApplication::palette().color(QPalette::Window), window);
    }

    void missingFileChangesNothing()
    {
        qApp->setStyleSheet(QStringLiteral("QLabel{}"));
        // A missing resource returns false and leaves both the sheet set just above and the
        // magenta palette untouched.
        QVERIFY(!ThemeHelper::applyStyleSheetFile(QStringLiteral(":/qss/none.css")));
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel{}"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(Qt::magenta));
    }
};

QTEST_MAIN(TestThemeHelper)
#include "tst_themehelper.moc"
