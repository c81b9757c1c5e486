#include "common/LogCapture.h"
#include "common/ManualClock.h"
#include "common/TestAppDir.h"
#include "common/WindowWait.h"
#include "config/DeviceConfigHelper.h"
#include "config/LasserControlSetting.h"
#include "form/MainWindow.h"
#include "form/NavForm.h"
#include "form/SaveProgressDialog.h"
#include "logic/businessLogic/LoginBL.h"
#include "main/AppInit.h"
#include "orm/AudioRecordVO.h"
#include "orm/UserVO.h"
#include "util/UpgradeHelper.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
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

// The window with or without a notification area for its tray icon.
class TrayWindow : public MainWindow
{
public:
    explicit TrayWindow(bool tray = true)
        : tray(tray)
    {
    }
    bool systemTrayAvailable() const override { return tray; }
    bool tray;
};

QStringList trayTexts(MainWindow& window)
{
    QStringList texts;
    for (QAction* action : window.trayContextMenu()->actions())
        texts << action->text();
    return texts;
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
    void trayMenuFollowsTheDownload_data();
    void trayMenuFollowsTheDownload();
    void saveProgressShowsEachStep();
    void userLineFollowsTheAccount();
    void outsideTextsShownAsWritten_data();
    void outsideTextsShownAsWritten();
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
    QTest::addColumn<bool>("tray"); // a notification area holds the tray icon
    QTest::newRow("main window") << true << false << true;
    QTest::newRow("main window without the program's set-up") << false << false << true;
    QTest::newRow("another window after the main window") << true << true << true;
    QTest::newRow("no notification area: minimised, not hidden") << true << false << false;
}

void TestMainWindow::closingOnlyHides()
{
    QFETCH(bool, setUp);
    QFETCH(bool, otherWindow);
    QFETCH(bool, tray);
    TestAppDir appDir;
    if (setUp)
        AppInit::instance()->start();
    TrayWindow window(tray);
    QSignalSpy quitting(&window, &MainWindow::aboutToQuit);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WindowWaitMs));
    // Another window of the program: a message, the subtitle bar.
    QWidget other;
    if (otherWindow) {
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other, WindowWaitMs));
    }

    const bool quit = quitsOn([&] {
        window.close();
        if (otherWindow)
            other.close();
    });
    QVERIFY(!quit);
    // Without a tray icon to come back through, the window stays reachable.
    QCOMPARE(window.isHidden(), tray);
    QCOMPARE(window.isMinimized(), !tray);
    QVERIFY(window.trayIcon()->isVisible());
    QCOMPARE(quitting.count(), 0);

    // The tray's first entry brings the window back.
    trayEntry(window, 0)->trigger();
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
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

void TestMainWindow::trayMenuFollowsTheDownload_data()
{
    QTest::addColumn<QString>("end"); // how the download ends
    QTest::newRow("stopped") << "stop";
    QTest::newRow("installer missing") << "complete";
}

void TestMainWindow::trayMenuFollowsTheDownload()
{
    QFETCH(QString, end);
    TestAppDir appDir;
    MainWindow window;
    const QStringList idle = {"&打开", "&检查更新", "&退出"};
    QCOMPARE(trayTexts(window), idle);

    UpgradeHelper* upgrade = UpgradeHelper::instance();
    emit upgrade->newVersion("9.9.9", false, "新版本", "更快");
    QVERIFY(window.updateDialog());
    QVERIFY(window.updateDialog()->isVisible());
    // Progress adds the entry once, however often it comes.
    emit upgrade->downloadProgress(0.25);
    emit upgrade->downloadProgress(0.5);
    QCOMPARE(trayTexts(window), QStringList({"&打开", "&检查更新", "&显示更新进度", "&退出"}));
    auto* bar = window.updateDialog()->findChild<QProgressBar*>("pbDownload");
    QVERIFY(bar);
    QCOMPARE(bar->value(), 50);

    // Hidden meanwhile, the entry shows the download again.
    window.updateDialog()->hide();
    trayEntry(window, 2)->trigger();
    QVERIFY(window.updateDialog()->isVisible());

    LogCapture log;
    if (end == QLatin1String("stop"))
        emit upgrade->downloadStop(QString());
    else
        emit upgrade->downloadComplete(appDir.filePath("/gone.exe"));
    QCOMPARE(trayTexts(window), idle);
    QVERIFY(!window.updateDialog() || !window.updateDialog()->isVisible());
    QCOMPARE(log.count(QStringLiteral("下载出错: 找不到文件")), end == QLatin1String("complete") ? 1 : 0);
}

void TestMainWindow::saveProgressShowsEachStep()
{
    TestAppDir appDir;
    ManualClock clock;
    MainWindow window;
    QVERIFY(!window.saveProgressDialog());
    AudioRecordVO record;
    window.SaveRecord_Start(&record);
    SaveProgressDialog* dialog = window.saveProgressDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    window.SaveRecord_Doing(&record, "上传中");
    QCOMPARE(dialog->text(), QStringLiteral("上传中"));

    // The outcome stays for two seconds.
    window.SaveRecord_Finish(&record, 1, "上传失败");
    QCOMPARE(dialog->text(), QStringLiteral("上传失败"));
    clock.advance(1999);
    QVERIFY(dialog->isVisible());
    // A new save meanwhile keeps it open.
    window.SaveRecord_Start(&record);
    clock.advance(1);
    QVERIFY(dialog->isVisible());
    window.SaveRecord_Finish(&record, 0, QString());
    QCOMPARE(dialog->text(), QStringLiteral("录音记录保存成功!"));
    clock.advance(2000);
    QVERIFY(dialog->isHidden());
    QCOMPARE(window.findChildren<SaveProgressDialog*>().size(), 1);
}

void TestMainWindow::userLineFollowsTheAccount()
{
    TestAppDir appDir;
    MainWindow window;
    auto* line = window.navForm()->findChild<QLabel*>("lbUserName");
    QVERIFY(line);
    QCOMPARE(line->text(), QStringLiteral("请登录"));
    // Nobody logged in: the account button asks for the log-in.
    QSignalSpy login(&window, &MainWindow::loginRequested);
    window.navForm()->findChild<QPushButton*>("lbLogo1")->click();
    QCOMPARE(login.count(), 1);

    UserVO user;
    user.name = QStringLiteral("张三");
    emit LoginBL::instance()->userLogin(&user);
    QCOMPARE(line->text(), QStringLiteral("用户: 张三"));
    emit LoginBL::instance()->userLogout();
    QCOMPARE(line->text(), QStringLiteral("请登录"));
}

namespace {
// True when `label` draws its text exactly as it does once told that the
// text is plain: no markup was interpreted.
bool drawnAsWritten(QLabel* label)
{
    const QImage shown = label->grab().toImage();
    const Qt::TextFormat format = label->textFormat();
    label->setTextFormat(Qt::PlainText);
    const QImage plain = label->grab().toImage();
    label->setTextFormat(format);
    return shown == plain;
}
} // namespace

void TestMainWindow::outsideTextsShownAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("bold") << "<b>x</b>";
    QTest::newRow("entity") << "a &lt; b";
    QTest::newRow("image") << "<img src=\"/dev/null\">";
    QTest::newRow("table") << "<table><tr><td>1</td><td>2</td></tr></table>";
}

// Texts from the service (the account's name, the update offer's title and
// notes) and the save outcome are shown as written, never as markup.
void TestMainWindow::outsideTextsShownAsWritten()
{
    QFETCH(QString, text);
    TestAppDir appDir;
    ManualClock clock;
    MainWindow window;

    UserVO user;
    user.name = text;
    emit LoginBL::instance()->userLogin(&user);
    auto* line = window.navForm()->findChild<QLabel*>("lbUserName");
    QVERIFY(line);
    QVERIFY(drawnAsWritten(line));
    emit LoginBL::instance()->userLogout();

    window.upgrade_newVersion(text, false, text, text);
    auto* title = window.findChild<QLabel*>("lbNewVersion");
    auto* notes = window.findChild<QLabel*>("lbUpgradeContent");
    QVERIFY(title && notes);
    QCOMPARE(title->text(), QStringLiteral("发现新版本") + text);
    QVERIFY(drawnAsWritten(title));
    QVERIFY(drawnAsWritten(notes));

    AudioRecordVO record;
    window.SaveRecord_Start(&record);
    window.SaveRecord_Finish(&record, 1, text);
    auto* outcome = window.saveProgressDialog()->findChild<QLabel*>();
    QVERIFY(outcome);
    QCOMPARE(outcome->text(), text);
    QVERIFY(drawnAsWritten(outcome));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
