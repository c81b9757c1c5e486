#include "common/TestAppDir.h"
#include "config/DeviceConfigHelper.h"
#include "config/LasserControlSetting.h"
#include "form/MainWindow.h"
#include "main/AppInit.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QtTest>

#include <functional>

namespace {
// Notes whether the application was asked to quit.
class QuitWatch : public QObject
{
public:
    QuitWatch() { qApp->installEventFilter(this); }
    bool asked = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            asked = true;
        return QObject::eventFilter(watched, event);
    }
};

// Runs `action` in the application's own event loop, where closing the last
// window can end the program, and ends the loop once the events the action
// posted are handled. True when the application was asked to quit meanwhile.
bool quitsOn(const std::function<void()>& action)
{
    QuitWatch watch;
    QMetaObject::invokeMethod(
        qApp,
        [&action] {
            action();
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    QCoreApplication::exec();
    return watch.asked;
}

QAction* trayEntry(MainWindow& window, int index)
{
    const QList<QAction*> actions = window.trayIcon()->contextMenu()->actions();
    return actions.value(index < 0 ? actions.size() + index : index);
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void closingOnlyHides_data();
    void closingOnlyHides();
    void quittingSavesTheSettings_data();
    void quittingSavesTheSettings();
};

void TestMainWindow::init()
{
    // Qt's default, which the program's set-up changes.
    QApplication::setQuitOnLastWindowClosed(true);
    DeviceConfigHelper::clear();
}

void TestMainWindow::cleanup()
{
    DeviceConfigHelper::clear();
}

void TestMainWindow::closingOnlyHides_data()
{
    QTest::addColumn<bool>("setUp"); // the program's application-wide set-up ran
    QTest::addColumn<bool>("otherWindow"); // another window closes after the main one
    QTest::newRow("main window") << true << false;
    QTest::newRow("main window without the program's set-up") << false << false;
    QTest::newRow("another window after the main window") << true << true;
}

void TestMainWindow::closingOnlyHides()
{
    QFETCH(bool, setUp);
    QFETCH(bool, otherWindow);
    TestAppDir appDir;
    if (setUp)
        AppInit::instance()->start();
    MainWindow window;
    QSignalSpy quitting(&window, &MainWindow::aboutToQuit);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Another window of the program: a message, the subtitle bar.
    QWidget other;
    if (otherWindow) {
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
    }

    const bool quit = quitsOn([&] {
        window.close();
        if (otherWindow)
            other.close();
    });
    QVERIFY(!quit);
    QVERIFY(window.isHidden());
    QVERIFY(window.trayIcon()->isVisible());
    QCOMPARE(quitting.count(), 0);

    // The tray's first entry brings the window back.
    trayEntry(window, 0)->trigger();
    QVERIFY(window.isVisible());
}

void TestMainWindow::quittingSavesTheSettings_data()
{
    QTest::addColumn<bool>("trayEntry"); // the tray's quit entry, or the application's own end
    QTest::newRow("tray's quit entry") << true;
    QTest::newRow("application quits otherwise") << false;
}

void TestMainWindow::quittingSavesTheSettings()
{
    QFETCH(bool, trayEntry);
    TestAppDir appDir;
    AppInit::instance()->start();
    const QString key = QStringLiteral("Remote-1");
    DeviceConfigHelper::getSetting(key)->mKey_cursorRadius = 77;
    const QString file = DeviceConfigHelper::settingFile(key);
    MainWindow window;
    window.show();
    QVERIFY(!QFile::exists(file));

    QSignalSpy quitting(&window, &MainWindow::aboutToQuit);
    quitsOn([&] {
        if (trayEntry)
            ::trayEntry(window, -1)->trigger(); // the last entry quits
        else
            QCoreApplication::quit();
    });
    QCOMPARE(quitting.count(), trayEntry ? 1 : 0);
    QFile saved(file);
    QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(file));
    const QJsonObject object = QJsonDocument::fromJson(saved.readAll()).object();
    QCOMPARE(object.value(QStringLiteral("serialNumber")).toString(), key);
    QCOMPARE(object.value(QStringLiteral("mKey_cursorRadius")).toInt(), 77);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
