// The main window on a real display: hiding into the tray and coming back,
// the remotes' tabs and their painting, the corner buttons, and screenshots.
#include "common/Pictures.h"
#include "common/TestAppDir.h"
#include "common/WindowWait.h"
#include "config/Configurations.h"
#include "config/DeviceConfigHelper.h"
#include "form/MainWindow.h"
#include "form/NavForm.h"
#include "form/RecordVolumeDialog.h"
#include "form/StackedConfigWidget.h"
#include "form/TopRightPanel.h"
#include "logic/DeviceFixture.h"
#include "logic/businessLogic/HidMonitor.h"
#include "logic/common/hid/ScriptedHidBackend.h"
#include "util/ThemeHelper.h"
#include "util/Toast.h"
#include "util/ToastDlg.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

using namespace DeviceFixture;

namespace {
const QString PelmarKey = QStringLiteral("Pelmar-Laser Pointer-51720-43976");
const QString SecondKey = QStringLiteral("Volto-Remote-41495-46940");
const QString StatusDir = QStringLiteral(":/volto/ui/resource/image/status/1.5x/");

// The opaque pixels of icon that differ from the picture at topLeft of shot;
// -1 when the icon has no opaque pixel.
int iconMismatches(const QImage& shot, const QPoint& topLeft, const QString& file)
{
    const QImage icon = QImage(file).convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    int wrong = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor expected = icon.pixelColor(x, y);
            if (expected.alpha() != 255)
                continue;
            ++opaque;
            const QColor actual = shot.pixelColor(topLeft + QPoint(x, y));
            if (qAbs(actual.red() - expected.red()) > 2 || qAbs(actual.green() - expected.green()) > 2
                || qAbs(actual.blue() - expected.blue()) > 2)
                ++wrong;
        }
    }
    return opaque ? wrong : -1;
}

QStringList tabTexts(MainWindow& window)
{
    QStringList texts;
    for (int i = 0; i < window.tabs()->count(); ++i)
        texts << window.tabs()->tabText(i);
    return texts;
}

// With PELMAR_SCREENSHOT_DIR set, the window's picture is saved there, named
// after the running test and its row.
void saveScreenshot(QWidget& window, const QString& suffix = QString())
{
    const QString dir = qEnvironmentVariable("PELMAR_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QString tag = QString::fromUtf8(QTest::currentDataTag()) + suffix;
    tag.replace(QLatin1Char(' '), QLatin1Char('_'));
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(window.grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, QTest::currentTestFunction(), tag)));
}
} // namespace

class TestGuiMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hidingAndTheTray_data();
    void hidingAndTheTray();
    void placeholderWhileNoRemote();
    void navigationChoosesThePage();
    void remoteTabIsPaintedByItsModel_data();
    void remoteTabIsPaintedByItsModel();
    void cornerButtonsFollowTheDebugSetting_data();
    void cornerButtonsFollowTheDebugSetting();
    void menusOpenTheirEntries();
    void screenshots_data();
    void screenshots();

private:
    // The window, told of every remote the monitor starts.
    void makeWindow();
    // Plugs a receiver and waits until the window has its tab.
    void connectRemote(const ScriptedHidBackend::Interface& iface, const QString& key);

    std::unique_ptr<TestAppDir> appDir;
    std::unique_ptr<ScriptedHidBackend> backend;
    std::unique_ptr<MainWindow> window;
};

void TestGuiMainWindow::initTestCase()
{
    VoltoTypes::registerMetaTypes();
    // The program's own look: the tabs are painted through the style sheet.
    QVERIFY(ThemeHelper::applyStyleSheetFile(QStringLiteral(":/customization.css")));
}

void TestGuiMainWindow::init()
{
    appDir = std::make_unique<TestAppDir>();
    backend = std::make_unique<ScriptedHidBackend>();
    HidBackend::setInstance(backend.get());
    Configurations::instance().enableDebugUI = false;
}

void TestGuiMainWindow::cleanup()
{
    window.reset();
    HidMonitor::instance()->releaseAll();
    HidMonitor::instance()->disconnect();
    HidBackend::setInstance(nullptr);
    backend.reset();
    DeviceConfigHelper::clear();
    Toast::instance()->hide();
    appDir.reset();
}

void TestGuiMainWindow::makeWindow()
{
    window = std::make_unique<MainWindow>();
    connect(HidMonitor::instance(), &HidMonitor::newDevice, window.get(), &MainWindow::addDevice);
}

void TestGuiMainWindow::connectRemote(const ScriptedHidBackend::Interface& iface, const QString& key)
{
    if (!window)
        makeWindow();
    backend->plug(iface);
    HidMonitor::instance()->scan();
    QVERIFY(HidMonitor::instance()->context(key));
    backend->waitForReaders(iface.path, 1, 5000);
    QVERIFY(window->devicePage(key));
}

void TestGuiMainWindow::hidingAndTheTray_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("window's close") << "close";
    QTest::newRow("btnExit") << "btnExit";
}

void TestGuiMainWindow::hidingAndTheTray()
{
    QFETCH(QString, how);
    if (!QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 5000))
        QSKIP("The display has no notification area");
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get(), WindowWaitMs));

    if (how == QLatin1String("close"))
        window->close();
    else
        window->findChild<QPushButton*>(QStringLiteral("btnExit"))->click();
    QVERIFY(window->isHidden());
    QVERIFY(window->trayIcon()->isVisible());
    // The focus leaves the hidden window, as it has by the time a user
    // reaches for the tray icon.
    QTRY_VERIFY(!QGuiApplication::focusWindow());

    // A click on the tray icon brings the window back, in front.
    emit window->trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(window->isVisible());
    QTRY_VERIFY(window->isActiveWindow());
}

void TestGuiMainWindow::placeholderWhileNoRemote()
{
    makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), WindowWaitMs));
    QCOMPARE(tabTexts(*window), QStringList {"未连接"});

    connectRemote(pelmar("/sim/a"), PelmarKey);
    QCOMPARE(tabTexts(*window), QStringList {"翻页笔"});
    QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("翻页笔设备接入!"));
    connectRemote(second("/sim/b"), SecondKey);
    QCOMPARE(tabTexts(*window).size(), 2);
    QVERIFY(!tabTexts(*window).contains("未连接"));

    // The placeholder only comes back with the last remote gone.
    backend->unplug("/sim/a");
    QTRY_VERIFY(!HidMonitor::instance()->isRegistered(PelmarKey));
    QTRY_COMPARE(tabTexts(*window).size(), 1);
    QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("设备拔出或无法连接!"));
    QVERIFY(window->devicePage(SecondKey));
    QVERIFY(!tabTexts(*window).contains("未连接"));
    backend->unplug("/sim/b");
    QTRY_COMPARE(tabTexts(*window), QStringList {"未连接"});

    // Plugged again, the remote has its tab again.
    connectRemote(pelmar("/sim/a"), PelmarKey);
    QCOMPARE(tabTexts(*window), QStringList {"翻页笔"});
}

void TestGuiMainWindow::navigationChoosesThePage()
{
    connectRemote(pelmar("/sim/a"), PelmarKey);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), WindowWaitMs));
    NavForm* nav = window->navForm();
    QVERIFY(nav->button(0)->isChecked());
    QTest::mouseClick(nav->button(3), Qt::LeftButton);
    QVERIFY(nav->button(3)->isChecked());
    QVERIFY(!nav->button(0)->isChecked());
    QCOMPARE(window->devicePage(PelmarKey)->stackedWidget()->currentWidget()->objectName(), QStringLiteral("widget4"));

    // A remote connected later opens on the page chosen.
    connectRemote(second("/sim/b"), SecondKey);
    QCOMPARE(window->devicePage(SecondKey)->stackedWidget()->currentIndex(), 3);
    QTest::mouseClick(nav->button(1), Qt::LeftButton);
    QCOMPARE(window->devicePage(PelmarKey)->stackedWidget()->currentIndex(), 1);
    QCOMPARE(window->devicePage(SecondKey)->stackedWidget()->currentIndex(), 1);
}

void TestGuiMainWindow::remoteTabIsPaintedByItsModel_data()
{
    QTest::addColumn<int>("battery"); // reported charge
    QTest::addColumn<QString>("icon"); // battery icon on the tab
    QTest::newRow("full") << 100 << "battery_full.png";
    QTest::newRow("half") << 60 << "battery_half.png";
    QTest::newRow("empty") << 20 << "battery_empty.png";
}

void TestGuiMainWindow::remoteTabIsPaintedByItsModel()
{
    QFETCH(int, battery);
    QFETCH(QString, icon);
    connectRemote(pelmar("/sim/a"), PelmarKey);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), WindowWaitMs));
    QTabBar* bar = window->tabs()->tabBar();
    const QRect tab = bar->tabRect(0);
    QVERIFY2(tab.width() >= 230, qPrintable(QString::number(tab.width())));
    const int centreY = tab.y() + tab.height() / 2;
    // The window's content as the display shows it; an icon's top-left is
    // given by its left edge in the tab and its height.
    const QPoint origin = bar->mapTo(window.get(), QPoint(0, 0));
    const auto mismatches = [&](int left, const QString& file) {
        const QImage shot
            = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return iconMismatches(shot, origin + QPoint(tab.x() + left, centreY - QImage(file).height() / 2), file);
    };
    QTRY_COMPARE(mismatches(25, ":/logo/laserControl.png"), 0);
    // Status icons: usb first, then the battery.
    QTRY_COMPARE(mismatches(155, StatusDir + "usb.png"), 0);
    QTRY_COMPARE(mismatches(175, StatusDir + "battery_full.png"), 0);

    // After a change of charge the tab shows its new icon.
    QCOMPARE(backend->report("/sim/a", report(0, battery)), 1);
    QTRY_COMPARE(HidMonitor::instance()->context(PelmarKey)->device->status.battery, battery);
    QTRY_COMPARE(mismatches(175, StatusDir + icon), 0);
    QCOMPARE(mismatches(25, ":/logo/laserControl.png"), 0);
}

void TestGuiMainWindow::cornerButtonsFollowTheDebugSetting_data()
{
    QTest::addColumn<bool>("debugUI");
    QTest::newRow("debug interface off") << false;
    QTest::newRow("debug interface on") << true;
}

void TestGuiMainWindow::cornerButtonsFollowTheDebugSetting()
{
    QFETCH(bool, debugUI);
    Configurations::instance().enableDebugUI = debugUI;
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), WindowWaitMs));
    const QStringList always = {"tbMenu", "btnMin", "btnExit"};
    const QStringList debugOnly = {"tbDebug", "tbStyle"};
    for (const QString& name : always + debugOnly) {
        auto* button = window->findChild<QAbstractButton*>(name);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(button->isVisible(), always.contains(name) || debugUI);
        QCOMPARE(button->size(), QSize(24, 24));
    }
    // The corner sits in the tab bar's row, right of the tabs.
    TopRightPanel* panel = window->panel();
    QVERIFY(panel->mapTo(window.get(), QPoint(0, 0)).x() > window->tabs()->tabBar()->tabRect(0).right());
}

void TestGuiMainWindow::menusOpenTheirEntries()
{
    Configurations::instance().enableDebugUI = true;
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), WindowWaitMs));

    QMenu* mainMenu = window->panel()->tbMenu->menu();
    QVERIFY(mainMenu);
    QCOMPARE(mainMenu->actions().size(), 3);
    mainMenu->actions().at(2)->trigger();
    QDialog* about = nullptr;
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
        if (dialog->isVisible() && dialog->windowTitle() == QStringLiteral("关于我们"))
            about = dialog;
    }
    QVERIFY(about);
    QVERIFY(about->findChild<QWidget*>("AboutTab"));
    about->close();

    // Of the debug entries only the raw recording opens something: a volume
    // indicator.
    QMenu* debugMenu = window->panel()->tbDebug->menu();
    QCOMPARE(debugMenu->actions().size(), 3);
    debugMenu->actions().at(0)->trigger();
    debugMenu->actions().at(1)->trigger();
    QCOMPARE(window->findChildren<RecordVolumeDialog*>().size(), 0);
    debugMenu->actions().at(2)->trigger();
    QCOMPARE(window->findChildren<RecordVolumeDialog*>().size(), 1);

    // The style menu: the chosen style alone is checked, and applied.
    QMenu* styleMenu = window->panel()->tbStyle->menu();
    QCOMPARE(styleMenu->actions().size(), ThemeHelper::themeNames().size());
    QCOMPARE(styleMenu->actions().size(), 15);
    const QString before = qApp->styleSheet();
    styleMenu->actions().at(1)->trigger();
    styleMenu->actions().at(7)->trigger();
    for (int i = 0; i < styleMenu->actions().size(); ++i)
        QCOMPARE(styleMenu->actions().at(i)->isChecked(), i == 7);
    QVERIFY(qApp->styleSheet() != before);
    QVERIFY(ThemeHelper::applyStyleSheetFile(QStringLiteral(":/customization.css")));
}

void TestGuiMainWindow::screenshots_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("tab"); // the first tab's title
    QTest::addColumn<QString>("firstButton");
    QTest::newRow("zh no remote") << false << false << "未连接"
                                  << " 智能录音";
    QTest::newRow("zh one remote") << false << true << "翻页笔"
                                   << " 智能录音";
    QTest::newRow("en no remote") << true << false << "Not connected"
                                  << " Smart recording";
    QTest::newRow("en one remote") << true << true << "Presenter"
                                   << " Smart recording";
}

void TestGuiMainWindow::screenshots()
{
    QFETCH(bool, english);
    QFETCH(bool, remote);
    QFETCH(QString, tab);
    QFETCH(QString, firstButton);
    // The settings of a first start (the record folder below the test's
    // application folder), in the pictures' language.
    Configurations::instance().load();
    PictureLanguage language(english ? QStringLiteral("en") : QStringLiteral("zh"));
    QVERIFY(language.ok());
    if (remote) {
        connectRemote(pelmar("/sim/a"), PelmarKey);
    } else {
        window = std::make_unique<MainWindow>();
    }
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), WindowWaitMs));
    QCOMPARE(window->tabs()->tabText(0), tab);
    QCOMPARE(window->navForm()->button(0)->text(), firstButton);
    Toast::instance()->hide();
    saveScreenshot(*window);
    if (remote) {
        // Each page of the remote's tab, chosen by its navigation button.
        auto* pages = qobject_cast<StackedConfigWidget*>(window->tabs()->widget(0));
        QVERIFY(pages);
        for (int page = 0; page < 4; ++page) {
            QTest::mouseClick(window->navForm()->button(page), Qt::LeftButton);
            QTRY_COMPARE(pages->stackedWidget()->currentIndex(), page);
            saveScreenshot(*window, QStringLiteral(" page %1").arg(page + 1));
        }
    }
    window.reset();
    language.remove();
}

QTEST_MAIN(TestGuiMainWindow)
#include "tst_gui_mainwindow.moc"
