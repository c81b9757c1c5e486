// The software settings page, the about and guide pages in their menu
// dialogs, and the update dialog: the language switch and its restart, the
// autostart switch, a mandatory offer that cannot be dismissed, stopping it,
// and the ignore list against the simulator.

#include "common/CloudSim.h"
#include "common/LogCapture.h"
#include "common/ManualClock.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/DeviceConfigHelper.h"
#include "config/LasserControlSetting.h"
#include "config/ServiceConfig.h"
#include "form/ContainerDialog.h"
#include "form/MainWindow.h"
#include "form/TopRightPanel.h"
#include "form/UpgradeDialog.h"
#include "form/tab/AboutTab.h"
#include "form/tab/GuideTab.h"
#include "form/tab/SoftwareSettingTab.h"
#include "main/AppRestart.h"
#include "platform/Autostart.h"
#include "util/AppHelper.h"
#include "util/ImageSwitch.h"
#include "util/QUIMessageBox.h"
#include "util/Toast.h"
#include "util/ToastDlg.h"
#include "util/UpgradeHelper.h"
#include "util/ZComboBox.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {
// Answers the next modal message box from the event loop with `button`
// ("btnOk" for yes, "btnMenu_Close" for no) and keeps its text; with no box
// up, nothing happens.
class BoxAnswer
{
public:
    explicit BoxAnswer(const QString& button)
    {
        QTimer::singleShot(0, [this, button] {
            auto* box = qobject_cast<QUIMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked << box->findChild<QLabel*>(QStringLiteral("labInfo"))->text();
            QTest::mouseClick(box->findChild<QPushButton*>(button), Qt::LeftButton);
        });
    }
    QStringList asked;
};

QString iniPath()
{
    return AppHelper::appDir() + QStringLiteral("/config/volto.ini");
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QPushButton* button(QWidget* parent, const char* name)
{
    return parent->findChild<QPushButton*>(QLatin1String(name));
}

// The main window's quit path ends the application's event loop; outside of
// it that leaves every later loop (modal boxes) ending at once. A short run of
// the application's loop clears it.
void settleQuit()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

QAction* menuEntry(MainWindow& window, int entry)
{
    return window.panel()->tbMenu->menu()->actions().at(entry);
}
} // namespace

class TestSoftwareDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Toast::instance()->hide();
        Toast::instance()->dialog()->setText(QString());
    }
    void cleanup()
    {
        AppHelper::setMainWidget(nullptr);
        AppRestart::setLauncher(nullptr);
    }

    void menuOpensOnePagePerEntry_data();
    void menuOpensOnePagePerEntry();
    void languageSwitch_data();
    void languageSwitch();
    void autostartSwitch_data();
    void autostartSwitch();
    void offerDismissal_data();
    void offerDismissal();
    void stoppingMandatoryUpdate_data();
    void stoppingMandatoryUpdate();
    void downloadMovesTheDialog();
    void stoppingOptionalUpdate();
    void ignoredOfferSilentAtStartOfferedOnRequest();
};

void TestSoftwareDialogs::menuOpensOnePagePerEntry_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("page");
    QTest::newRow("software settings") << 0 << "软件设置"
                                       << "SoftwareSettingTab";
    QTest::newRow("guide") << 1 << "使用引导"
                           << "GuideTab";
    QTest::newRow("about") << 2 << "关于我们"
                           << "AboutTab";
}

void TestSoftwareDialogs::menuOpensOnePagePerEntry()
{
    QFETCH(int, entry);
    QFETCH(QString, title);
    QFETCH(QString, page);
    TestAppDir appDir;
    MainWindow window;
    menuEntry(window, entry)->trigger();
    auto* dialog = qobject_cast<ContainerDialog*>(window.menuDialog(entry));
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->parentWidget(), &window);
    QCOMPARE(dialog->windowTitle(), title);
    QVERIFY(dialog->widget());
    QCOMPARE(dialog->widget()->metaObject()->className(), page.toLatin1().constData());
    QCOMPARE(dialog->size(), dialog->widget()->size());

    // Chosen again, open or closed, the same dialog comes back.
    menuEntry(window, entry)->trigger();
    QCOMPARE(window.findChildren<ContainerDialog*>().size(), 1);
    dialog->close();
    menuEntry(window, entry)->trigger();
    QCOMPARE(window.findChildren<ContainerDialog*>().size(), 1);
    QCOMPARE(window.menuDialog(entry), dialog);
    QVERIFY(dialog->isVisible());
}

void TestSoftwareDialogs::languageSwitch_data()
{
    QTest::addColumn<QString>("stored"); // "" : no INI file at all
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("answer"); // button of the restart question
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("restarted");
    QTest::newRow("same, no file") << ""
                                   << "zh"
                                   << "btnOk" << false << false;
    QTest::newRow("same, stored") << "en"
                                  << "en"
                                  << "btnOk" << false << false;
    QTest::newRow("other, no restart") << "zh"
                                       << "en"
                                       << "btnMenu_Close" << true << false;
    QTest::newRow("other, restart") << "en"
                                    << "zh"
                                    << "btnOk" << true << true;
}

void TestSoftwareDialogs::languageSwitch()
{
    QFETCH(QString, stored);
    QFETCH(QString, chosen);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    QFETCH(bool, restarted);
    TestAppDir appDir;
    if (!stored.isEmpty()) {
        // A comment that a rewrite of the file would drop.
        QDir().mkpath(appDir.path() + QStringLiteral("/config"));
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("; kept as written\n[Setting]\nLanguage=" + stored.toLatin1() + "\n");
    }
    Configurations::instance().load();
    QCOMPARE(Configurations::instance().language, stored.isEmpty() ? QStringLiteral("zh") : stored);
    const QByteArray before = readFile(iniPath());

    MainWindow window;
    AppHelper::setMainWidget(&window);
    QSignalSpy quit(&window, &MainWindow::aboutToQuit);
    // A remote's setting changed in this run: the new copy must find it in
    // the settings file when it starts, not only after this copy has ended.
    DeviceConfigHelper::clear();
    const QString remote = QStringLiteral("Remote-1");
    DeviceConfigHelper::getSetting(remote)->mKey_cursorRadius = 77;
    const QString settingFile = DeviceConfigHelper::settingFile(remote);
    auto forgetRemote = qScopeGuard([] { DeviceConfigHelper::clear(); });
    QStringList launched;
    QByteArray settingsAtLaunch;
    AppRestart::setLauncher([&](const QString& program, qint64* pid) {
        launched << program;
        settingsAtLaunch = readFile(settingFile);
        *pid = 4242;
        return true;
    });

    SoftwareSettingTab tab;
    ZComboBox* combo = tab.languageBox();
    QCOMPARE(combo->currentData().toString(), Configurations::instance().language);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("English"));
    QCOMPARE(combo->itemText(1), QStringLiteral("简体中文"));

    BoxAnswer box(answer);
    LogCapture log;
    // Choosing the entry, as the user does (the shown one again is no change
    // of the box, so the slot is called as the box would).
    const int index = combo->findData(chosen);
    if (combo->currentIndex() == index)
        tab.lanuageSwitch_currentTextChanged(combo->itemText(index));
    else
        combo->setCurrentIndex(index);
    QCoreApplication::processEvents();

    QCOMPARE(log.count(QStringLiteral("lang: ") + chosen), 1);
    QCOMPARE(box.asked, asked ? QStringList({QStringLiteral("修改生效需要重启程序，是否重启?")}) : QStringList());
    if (!asked) {
        QCOMPARE(readFile(iniPath()), before);
    } else {
        QSettings ini(iniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("/Setting/Language")).toString(), chosen);
        QCOMPARE(Configurations::instance().language, chosen);
    }
    QCOMPARE(launched, restarted ? QStringList({QCoreApplication::applicationFilePath()}) : QStringList());
    QCOMPARE(quit.size(), restarted ? 1 : 0);
    if (restarted) {
        const QJsonObject saved = QJsonDocument::fromJson(settingsAtLaunch).object();
        QVERIFY2(!saved.isEmpty(), qPrintable(settingFile));
        QCOMPARE(saved.value(QStringLiteral("mKey_cursorRadius")).toVariant().toInt(), 77);
    }
    Configurations::instance().language = QStringLiteral("zh");
    settleQuit();
}

void TestSoftwareDialogs::autostartSwitch_data()
{
    QTest::addColumn<bool>("entryBefore");
    QTest::newRow("no entry") << false;
    QTest::newRow("entry") << true;
}

// The switch shows whether the session starts the program, and each flip
// writes or removes the entry.
void TestSoftwareDialogs::autostartSwitch()
{
    QFETCH(bool, entryBefore);
    // Test mode: the entry goes below the test's own configuration folder.
    TestAppDir appDir;
    const QString name = QCoreApplication::applicationName();
    QVERIFY(Autostart::entryPath(name).contains(QLatin1String("/.qttest/")));
    Autostart::disable(name);
    auto removeEntry = qScopeGuard([name] { Autostart::disable(name); });
    if (entryBefore)
        QVERIFY(Autostart::enable(name, QCoreApplication::applicationFilePath(), {QStringLiteral("-h")}));

    SoftwareSettingTab tab;
    ImageSwitch* toggle = tab.autoStartSwitch();
    QCOMPARE(toggle->isChecked(), entryBefore);
    // Showing the state wrote nothing.
    QCOMPARE(QFileInfo::exists(Autostart::entryPath(name)), entryBefore);

    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(toggle->isChecked(), !entryBefore);
    QCOMPARE(Autostart::isEnabled(name), !entryBefore);
    if (!entryBefore)
        QCOMPARE(
            Autostart::commandLine(name), QStringList({QCoreApplication::applicationFilePath(), QStringLiteral("-h")}));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(Autostart::isEnabled(name), entryBefore);
}

void TestSoftwareDialogs::offerDismissal_data()
{
    QTest::addColumn<bool>("mandatory");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("toast"); // empty: the dialog closes
    const QString cannotUse = QStringLiteral("最新版本有重大升级, 更新之前无法使用, 请更新最新版本");
    const QString cannotIgnore = QStringLiteral("最新版本有重大升级, 无法忽略, 请更新最新版本");
    QTest::newRow("mandatory, Escape") << true << "escape" << cannotUse;
    QTest::newRow("mandatory, close button") << true << "close" << cannotUse;
    QTest::newRow("mandatory, ignore") << true << "ignore" << cannotIgnore;
    QTest::newRow("optional, Escape") << false << "escape" << QString();
    QTest::newRow("optional, close button") << false << "close" << QString();
    QTest::newRow("optional, ignore") << false << "ignore" << QString();
}

void TestSoftwareDialogs::offerDismissal()
{
    QFETCH(bool, mandatory);
    QFETCH(QString, way);
    QFETCH(QString, toast);
    TestAppDir appDir;
    MainWindow window;
    window.upgrade_newVersion(QStringLiteral("3.1.0"), mandatory, QStringLiteral("标题"), QStringLiteral("说明"));
    UpgradeDialog* dialog = window.updateDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), mandatory ? Qt::ApplicationModal : Qt::NonModal);
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lbNewVersion"))->text(), QStringLiteral("发现新版本3.1.0"));
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lbUpgradeContent"))->text(), QStringLiteral("说明"));
    QVERIFY(!dialog->findChild<QProgressBar*>(QStringLiteral("pbDownload"))->isVisible());
    QVERIFY(!button(dialog, "btnStop")->isVisible());
    QVERIFY(!button(dialog, "btnHide")->isVisible());

    if (way == QLatin1String("escape"))
        QTest::keyClick(dialog, Qt::Key_Escape);
    else if (way == QLatin1String("close"))
        dialog->close();
    else
        QTest::mouseClick(button(dialog, "btnIgnore"), Qt::LeftButton);

    QCOMPARE(dialog->isVisible(), !toast.isEmpty());
    QCOMPARE(Toast::instance()->dialog()->text(), toast);
    if (!toast.isEmpty())
        QCOMPARE(Toast::instance()->dialog()->type(), int(Toast::Error));
    // Only an optional offer is ever put on the ignore list.
    const bool ignored = !mandatory && way == QLatin1String("ignore");
    QCOMPARE(Configurations::instance().ignoreVersions(), ignored ? QStringLiteral("[3.1.0]") : QString());
    // A dismissed offer is not brought back by the tray.
    if (toast.isEmpty()) {
        QTRY_VERIFY(!window.updateDialog());
        window.showProgressTriggered();
    }
}

void TestSoftwareDialogs::stoppingMandatoryUpdate_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("quits");
    QTest::newRow("yes") << "btnOk" << true;
    QTest::newRow("no") << "btnMenu_Close" << false;
}

// Stopping a mandatory update asks first; yes ends the program through the
// main window's quit path half a second later.
void TestSoftwareDialogs::stoppingMandatoryUpdate()
{
    QFETCH(QString, answer);
    QFETCH(bool, quits);
    TestAppDir appDir;
    ManualClock clock;
    MainWindow window;
    AppHelper::setMainWidget(&window);
    QSignalSpy quit(&window, &MainWindow::aboutToQuit);
    window.upgrade_newVersion(QStringLiteral("3.1.0"), true, QString(), QString());
    UpgradeDialog* dialog = window.updateDialog();
    QVERIFY(dialog);
    // No link was offered here: the download does not start, the buttons
    // move on all the same.
    QTest::mouseClick(button(dialog, "btnUpgrade"), Qt::LeftButton);
    QVERIFY(button(dialog, "btnStop")->isVisible());
    QVERIFY(!button(dialog, "btnIgnore")->isVisible());

    BoxAnswer box(answer);
    QTest::mouseClick(button(dialog, "btnStop"), Qt::LeftButton);
    QCOMPARE(box.asked,
        QStringList({QStringLiteral("<font color='red'>版本有重大更新,<br> 不更新的情况下无法使用!</font>")}));
    clock.advance(UpgradeDialog::QuitDelayMs - 1);
    QCOMPARE(quit.size(), 0);
    clock.advance(1);
    QCOMPARE(quit.size(), quits ? 1 : 0);
    if (!quits)
        QVERIFY(dialog->isVisible());
    settleQuit();
}

// The download's signals drive the dialog: progress shows the bar, and the
// end closes and deletes it.
void TestSoftwareDialogs::downloadMovesTheDialog()
{
    TestAppDir appDir;
    MainWindow window;
    UpgradeHelper* upgrade = UpgradeHelper::instance();
    emit upgrade->newVersion(QStringLiteral("3.1.0"), true, QString(), QString());
    QPointer<UpgradeDialog> dialog = window.updateDialog();
    QVERIFY(dialog);
    auto* bar = dialog->findChild<QProgressBar*>(QStringLiteral("pbDownload"));
    emit upgrade->downloadProgress(0.499);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->value(), 49);
    // Hidden, the tray entry brings it back.
    QTest::mouseClick(button(dialog, "btnHide"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    window.showProgressTriggered();
    QVERIFY(dialog->isVisible());
    // Even a mandatory offer closes when its download ends.
    emit upgrade->downloadComplete(appDir.filePath(QStringLiteral("/PelmarDesk-3.1.0-amd64.deb")));
    QVERIFY(!window.updateDialog());
    QTRY_VERIFY(!dialog);
}

// Against the simulator: an optional update stops at once, without a
// question, and leaves nothing in the download folder.
void TestSoftwareDialogs::stoppingOptionalUpdate()
{
    TestAppDir appDir;
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    CloudSim sim;
    QVERIFY2(sim.start(), "simulator did not start");
    Configurations::setValue(QLatin1String(ServiceConfig::UpdateUrlKey), sim.updateUrl());
    const QString downloads = appDir.path() + QStringLiteral("/downloads");
    Configurations::setValue(QLatin1String(ServiceConfig::DownloadFolderKey), downloads);
    sim.control(QStringLiteral("/__sim/update"),
        QJsonObject {{"offers", QJsonObject {{"Linux", QJsonObject {{"version", "99.2"}}}}},
            {"installer", QJsonObject {{"size", 16 * 1024 * 40}, {"chunkDelayMs", 50}}}});

    MainWindow window;
    AppHelper::setMainWidget(&window);
    QSignalSpy quit(&window, &MainWindow::aboutToQuit);
    UpgradeHelper::instance()->checkUpdate(false, false);
    QTRY_VERIFY(window.updateDialog() && window.updateDialog()->isVisible());
    QPointer<UpgradeDialog> dialog = window.updateDialog();
    QTest::mouseClick(button(dialog, "btnUpgrade"), Qt::LeftButton);
    QVERIFY(UpgradeHelper::instance()->isDownloading());
    auto* bar = dialog->findChild<QProgressBar*>(QStringLiteral("pbDownload"));
    QTRY_VERIFY(bar->isVisible() && bar->value() > 0);

    BoxAnswer box(QStringLiteral("btnOk"));
    QTest::mouseClick(button(dialog, "btnStop"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(box.asked, QStringList());
    QVERIFY(!UpgradeHelper::instance()->isDownloading());
    QTRY_VERIFY(!dialog);
    QCOMPARE(quit.size(), 0);
    QTRY_COMPARE(QDir(downloads).entryList(QDir::Files | QDir::Hidden), QStringList());
    Configurations::setValue(QLatin1String(ServiceConfig::DownloadFolderKey), QString());
}

// Against the simulator: an optional offer ignored once is not shown by the
// start-up check again, but the check button of the settings page shows it.
void TestSoftwareDialogs::ignoredOfferSilentAtStartOfferedOnRequest()
{
    TestAppDir appDir;
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    CloudSim sim;
    QVERIFY2(sim.start(), "simulator did not start");
    Configurations::setValue(QLatin1String(ServiceConfig::UpdateUrlKey), sim.updateUrl());
    sim.control(QStringLiteral("/__sim/update"),
        QJsonObject {{"offers", QJsonObject {{"Linux", QJsonObject {{"version", "99.1"}, {"contents", "说明"}}}}}});

    MainWindow window;
    SoftwareSettingTab tab;
    QTest::mouseClick(button(&tab, "btnCheckUpdate"), Qt::LeftButton);
    QTRY_VERIFY(window.updateDialog() && window.updateDialog()->isVisible());
    QCOMPARE(window.updateDialog()->offeredVersion(), QStringLiteral("99.1"));
    QTest::mouseClick(button(window.updateDialog(), "btnIgnore"), Qt::LeftButton);
    QCOMPARE(Configurations::instance().ignoreVersions(), QStringLiteral("[99.1]"));
    QTRY_VERIFY(!window.updateDialog());

    LogCapture log;
    UpgradeHelper::instance()->checkUpdate(true, true);
    QTRY_COMPARE(log.count(QStringLiteral("[CheckUpdate] Code: 101")), 1);
    QCoreApplication::processEvents();
    QVERIFY(!window.updateDialog());

    QTest::mouseClick(button(&tab, "btnCheckUpdate"), Qt::LeftButton);
    QTRY_VERIFY(window.updateDialog() && window.updateDialog()->isVisible());
    QCOMPARE(window.updateDialog()->offeredVersion(), QStringLiteral("99.1"));
}

QTEST_MAIN(TestSoftwareDialogs)
#include "tst_softwaredialogs.moc"
