/*
 * Tests the start-up steps in StartupHelper and the window dragging that AppInit sets up, using Qt
 * Test data rows that each check reads through QFETCH. The window test uses a local MainWindow
 * subclass so that each row, not the desktop, decides whether a tray exists. The catalogue test
 * builds a throwaway bin/ and work/ tree and runs the lookup from inside work/. The translator,
 * catalogue, font and platform tests undo what they change in the process, so later rows and tests
 * start from the same state.
 */
#include "common/TestAppDir.h"
#include "common/WindowWait.h"
#include "form/MainWindow.h"
#include "main/AppInit.h"
#include "main/StartupHelper.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWidget>
#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // The rows show what counts as the switch: exactly "-h" or "-H" at any position, including
    // index 0, where the program path normally sits. "--h" does not count.
    void hiddenSwitch_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("none") << QStringList {"/usr/bin/pelmardesk"} << false;
        QTest::newRow("lower") << QStringList {"/usr/bin/pelmardesk", "-h"} << true;
        QTest::newRow("capital") << QStringList {"/usr/bin/pelmardesk", "-H"} << true;
        QTest::newRow("long form is not it") << QStringList {"pelmardesk", "--h"} << false;
        QTest::newRow("program path itself") << QStringList {"-h"} << true;
        QTest::newRow("among others") << QStringList {"pelmardesk", "x", "-H", "y"} << true;
    }

    void hiddenSwitch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, hidden);
        // The whole argument list is passed, so index 0 is examined too, as the "program path
        // itself" row expects.
        QCOMPARE(StartupHelper::hasHiddenSwitch(arguments), hidden);
    }

    // The tray column changes what a hidden start means. With a tray the window ends up hidden.
    // Without one, the window stays visible and is minimised instead.
    void startingWindow_data()
    {
        QTest::addColumn<bool>("startHidden");
        QTest::addColumn<bool>("tray"); // a notification area holds the tray icon
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("minimised");
        QTest::newRow("shown") << false << true << false << false;
        QTest::newRow("shown without a tray") << false << false << false << false;
        QTest::newRow("hidden into the tray") << true << true << true << false;
        QTest::newRow("no tray: minimised, not hidden") << true << false << false << true;
    }

    void startingWindow()
    {
        QFETCH(bool, startHidden);
        QFETCH(bool, tray);
        QFETCH(bool, hidden);
        QFETCH(bool, minimised);
        class Window : public MainWindow
        {
        public:
            bool tray = true;
            bool systemTrayAvailable() const override { return tray; }
        };
        // Declared before window, so C++ destroys it after the window is gone.
        TestAppDir appDir;
        Window window;
        window.tray = tray;
        // The flag is passed directly here; turning command-line arguments into that flag is
        // covered by hiddenSwitch.
        StartupHelper::showMainWindow(&window, startHidden);
        QCOMPARE(window.isHidden(), hidden);
        QCOMPARE(window.isMinimized(), minimised);
    }

    // Only the exact language "en" installs translators; the program's own
    // catalogue is in the resources.
    void translators_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("english");
        QTest::newRow("en") << "en" << true;
        QTest::newRow("EN") << "EN" << false;
        QTest::newRow("zh") << "zh" << false;
        QTest::newRow("en_US") << "en_US" << false;
    }

    void translators()
    {
        QFETCH(QString, language);
        QFETCH(bool, english);
        // Precondition: the English catalogue must be compiled into the resources. Otherwise the
        // "en" row would fail because the file is missing, not because the language rule is wrong.
        QVERIFY(QFile::exists(QStringLiteral(":/resource/translations/en.qm")));
        const int installed = StartupHelper::installTranslators(language);
        // A count above zero means something was installed. The "EN" and "en_US" rows expect
        // nothing, so the match must be exact and case-sensitive.
        QCOMPARE(installed > 0, english);
        // The source text is Chinese. Once English is in effect, the result no longer starts with
        // its first two characters, so the check works without depending on the English wording.
        const QString text = QCoreApplication::translate("TUI", "程序已经在运行，请不要同时开启两个程序!");
        QCOMPARE(text.startsWith(QStringLiteral("程序")), !english);
        // Remove what was installed so rows stay independent.
        const auto translators = qApp->findChildren<QTranslator*>();
        for (QTranslator* translator : translators) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }

    // Qt's catalogue is found from the build tree and from an installed
    // layout (an unpacked package root too), whatever the working directory.
    // Paths are relative to a fixture root holding bin/ (the executable's
    // folder) and work/ (the working directory); a trailing slash makes a
    // folder.
    void qtCatalogue_data()
    {
        // expected is a path relative to the fixture root, or empty for no match. The rows set the
        // search order: the working directory's translations/, then translations/ beside the
        // executable, then share/pelmardesk/translations under bin's parent. The "usr/share" row
        // shows that a share folder elsewhere is ignored.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        const QString installed = QStringLiteral("share/pelmardesk/translations/qt_en.qm");
        const QString besideExe = QStringLiteral("bin/translations/qt_en.qm");
        const QString inWorkDir = QStringLiteral("work/translations/qt_en.qm");
        QTest::newRow("installed layout") << QStringList {installed} << installed;
        QTest::newRow("build tree before installed") << QStringList {besideExe, installed} << besideExe;
        QTest::newRow("working directory first") << QStringList {inWorkDir, besideExe, installed} << inWorkDir;
        QTest::newRow("none") << QStringList {} << QString();
        // A folder carrying the catalogue's name must not be returned, so the match has to be a
        // file.
        QTest::newRow("a folder is no catalogue") << QStringList {installed + QLatin1Char('/')} << QString();
        QTest::newRow("other prefix's share is not looked at")
            << QStringList {QStringLiteral("usr/share/pelmardesk/translations/qt_en.qm")} << QString();
    }

    void qtCatalogue()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        // QTemporaryDir removes the whole tree when it goes out of scope, including the empty
        // catalogue files.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QDir dir(root.path());
        QVERIFY(dir.mkpath(QStringLiteral("bin")));
        QVERIFY(dir.mkpath(QStringLiteral("work")));
        for (const QString& file : files) {
            // An entry ending in '/' becomes a folder. For example,
            // "share/pelmardesk/translations/qt_en.qm/" creates a directory with the catalogue's
            // name.
            if (file.endsWith(QLatin1Char('/'))) {
                QVERIFY(dir.mkpath(file));
                continue;
            }
            // The parent folders are created first, then an empty file is written. Because the
            // files hold nothing, the result can depend only on where a file is.
            QVERIFY(dir.mkpath(QFileInfo(dir.filePath(file)).path()));
            QFile catalogue(dir.filePath(file));
            QVERIFY(catalogue.open(QIODevice::WriteOnly));
        }
        // The working directory is shared by the whole process. It is restored straight after the
        // lookup, before any comparison can end the test early.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.filePath(QStringLiteral("work"))));
        const QString found = StartupHelper::qtCataloguePath(dir.filePath(QStringLiteral("bin")));
        QDir::setCurrent(previous);
        // Comparing canonical paths accepts any spelling of the same file. For example, a path
        // through bin/.. matches the fixture's share/ path.
        if (expected.isEmpty())
            QCOMPARE(found, QString());
        else
            QCOMPARE(QFileInfo(found).canonicalFilePath(), QFileInfo(dir.filePath(expected)).canonicalFilePath());
    }

    // The interface font loads nothing that could be missing, and its family
    // resolves to an installed font that has the Chinese of the interface.
    void applicationFont()
    {
        // The handler must be a plain function pointer (QtMessageHandler), so the lambda cannot
        // capture anything; it reaches this list through static storage instead. The list is
        // cleared first so earlier runs leave nothing in it.
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
                  if (type != QtDebugMsg && type != QtInfoMsg)
                      warnings << message;
              });
        // The result is read back through QApplication::font(), so the font must be set for the
        // whole application.
        StartupHelper::setApplicationFont();
        const QFont font = QApplication::font();
        const QString family = QFontInfo(font).family();
        const bool drawsChinese = QFontMetrics(font).inFont(QChar(0x8BBE)); // 设
        // The previous handler is put back before the first check, so a failing check cannot leave
        // the capturing handler in place for later tests.
        qInstallMessageHandler(previous);

        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        QFontDatabase fonts;
        QVERIFY2(fonts.families().contains(family), qPrintable(family));
        QVERIFY2(fonts.writingSystems(family).contains(QFontDatabase::SimplifiedChinese), qPrintable(family));
        QVERIFY(drawsChinese);
        // Besides the family, the interface font must be 9 points at normal weight.
        QCOMPARE(font.pointSize(), 9);
        QCOMPARE(font.weight(), int(QFont::Normal));
    }

    // With QT_QPA_PLATFORM unset in a Wayland session, selectPlatform sets it to xcb. A value
    // already set is left alone.
    void waylandSelectsXcb()
    {
        const QByteArray savedPlatform = qgetenv("QT_QPA_PLATFORM");
        qunsetenv("QT_QPA_PLATFORM");
        qputenv("XDG_SESSION_TYPE", "wayland");
        StartupHelper::selectPlatform();
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));
        // A platform the user chose stays.
        qputenv("QT_QPA_PLATFORM", "wayland");
        StartupHelper::selectPlatform();
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("wayland"));
        qunsetenv("XDG_SESSION_TYPE");
        qputenv("QT_QPA_PLATFORM", savedPlatform);
    }

    // With QT_XCB_GL_INTEGRATION unset, selectPlatform sets it to "none". A value already set,
    // such as xcb_glx, is kept.
    void openGlStaysUnloaded()
    {
        const QByteArray saved = qgetenv("QT_XCB_GL_INTEGRATION");
        qunsetenv("QT_XCB_GL_INTEGRATION");
        StartupHelper::selectPlatform();
        QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("none"));
        // The user's choice stays.
        qputenv("QT_XCB_GL_INTEGRATION", "xcb_glx");
        StartupHelper::selectPlatform();
        QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("xcb_glx"));
        qputenv("QT_XCB_GL_INTEGRATION", saved);
        // Setting a null value would leave the variable defined but empty. A variable that was
        // absent before the test is therefore removed again.
        if (saved.isNull())
            qunsetenv("QT_XCB_GL_INTEGRATION");
    }

    // Each row sets the window's "canMove" property, which decides whether a drag may move it.
    void dragMovesOnlyMovableWindows_data()
    {
        QTest::addColumn<bool>("canMove");
        QTest::newRow("canMove") << true;
        QTest::newRow("fixed") << false;
    }

    void dragMovesOnlyMovableWindows()
    {
        QFETCH(bool, canMove);
        // A plain QWidget does not move on mouse events by itself. Any movement seen below
        // therefore comes from the handling that start sets up.
        AppInit::instance()->start();
        QWidget window;
        window.setProperty("canMove", canMove);
        window.setGeometry(100, 100, 200, 100);
        window.show();
        // The test waits until the window is exposed, so the starting position is the placed one
        // before the drag is measured.
        QVERIFY(QTest::qWaitForWindowExposed(&window, WindowWaitMs));
        const QPoint start = window.pos();

        // The press is at local (10,10), which is start+(10,10) on the screen.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(start + QPoint(10, 10)), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &press);
        // With the left button held, the cursor moves to start+(60,40). The delta is
        // (60,40)-(10,10)=(50,30), so a movable window ends at start+(50,30) and a fixed one stays
        // at start.
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(start + QPoint(60, 40)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
        QCOMPARE(window.pos(), canMove ? start + QPoint(50, 30) : start);

        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(start + QPoint(60, 40)),
            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &release);
        const QPoint afterRelease = window.pos();
        // After the release, a move with no button held must leave the window where it is. This
        // shows the drag ends on release in both rows.
        QMouseEvent moveAgain(QEvent::MouseMove, QPointF(10, 10), QPointF(start + QPoint(200, 200)), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &moveAgain);
        QCOMPARE(window.pos(), afterRelease);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
