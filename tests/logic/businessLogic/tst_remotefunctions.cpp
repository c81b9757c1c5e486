// Scripted receivers wired through the monitor and the main window: their
// keys start, switch and stop their own remote's functions, removal releases
// them, and quitting keeps a running recording.

#include "common/LogCapture.h"
#include "common/SignedInWindow.h"
#include "common/TestAppDir.h"
#include "config/DeviceConfigHelper.h"
#include "config/LasserControlSetting.h"
#include "form/MainWindow.h"
#include "form/SaveProgressDialog.h"
#include "form/StackedConfigWidget.h"
#include "form/floating/FullScreenWidget.h"
#include "form/floating/SubtitleWidget.h"
#include "form/tab/MKeyTab.h"
#include "logic/DeviceFixture.h"
#include "logic/businessLogic/AudioRecordBL.h"
#include "logic/businessLogic/FunctionImpl.h"
#include "logic/businessLogic/HidMonitor.h"
#include "logic/businessLogic/LoginBL.h"
#include "logic/businessLogic/RecordUploader.h"
#include "logic/common/AudioFile.h"
#include "logic/common/hid/HidBackend.h"
#include "util/FormItem.h"
#include "util/Toast.h"
#include "util/ToastDlg.h"
#include "util/ZComboBox.h"

#include <QCursor>
#include <QDirIterator>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace DeviceFixture;

namespace {
const QString PelmarKey = QStringLiteral("Pelmar-Laser Pointer-51720-43976");
const QString SecondKey = QStringLiteral("Volto-Remote-41495-46940");
const QByteArray PelmarPath("/sim/pelmar");
const QByteArray SecondPath("/sim/second");

QString toastText()
{
    return Toast::instance()->dialog()->text();
}

// A second of loud audio in the capture format.
QByteArray oneSecondOfAudio()
{
    QByteArray audio(32000 + 3200, '\0');
    for (int i = 0; i + 1 < audio.size(); i += 2)
        audio[i + 1] = char(i % 64 < 32 ? 0x30 : 0xD0);
    return audio;
}

QStringList filesBelow(const QString& dir, const QString& pattern)
{
    QStringList found;
    QDirIterator it(dir, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}
} // namespace

class TestRemoteFunctions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keysDriveTheOverlay_data();
    void keysDriveTheOverlay();
    void twoRemotesKeepToThemselves();
    void pagesAndFunctionsShareTheSettings();
    void unplugDuringARun();
    void quitKeepsARunningRecording();

private:
    // Plugs a receiver and waits until the window has set it up.
    FunctionImpl* connectRemote(const ScriptedHidBackend::Interface& iface, const QString& key)
    {
        return session.connectRemote(iface, key);
    }
    // Sends one key report and waits until the actions it produced have
    // been carried out.
    void press(const QByteArray& path, const QString& key, int code, int actions);

    SignedInWindow session;
    std::unique_ptr<TestAppDir>& appDir = session.appDir;
    std::unique_ptr<ScriptedHidBackend>& backend = session.backend;
    std::unique_ptr<MainWindow>& window = session.window;
    QMap<QString, int>& actionCounts = session.actionCounts;
};

void TestRemoteFunctions::initTestCase()
{
    SignedInWindow::withoutSoundServer();
    VoltoTypes::registerMetaTypes();
}

void TestRemoteFunctions::init()
{
    QVERIFY(session.start());
}

void TestRemoteFunctions::cleanup()
{
    session.stop();
}

void TestRemoteFunctions::press(const QByteArray& path, const QString& key, int code, int actions)
{
    const int expected = actionCounts.value(key) + actions;
    QCOMPARE(backend->report(path, report(code)), 1);
    QTRY_COMPARE(backend->pendingReports(path), 0);
    QTRY_COMPARE(actionCounts.value(key), expected);
    // The dispatcher gets each action queued after the model emitted it.
    QCoreApplication::sendPostedEvents();
}

void TestRemoteFunctions::keysDriveTheOverlay_data()
{
    QTest::addColumn<bool>("secondModel");
    QTest::addColumn<QList<int>>("steps"); // key code, actions it produces, overlay mode after it
    QTest::addColumn<QString>("notice");

    // The M key with the list "0,1,2": press and release run the chosen
    // effect; a quick double click moves on to the next one.
    QTest::newRow("M key cycles spotlight to magnifier")
        << false << QList<int> {0x72, 1, 0, 0x73, 1, 3, 0x71, 0, 3, 0x71, 1, 3, 0x72, 1, 1, 0x78, 1, 1, 0x73, 1, 3}
        << "飞鼠键切换至: 放大镜 ";
    // The second model's own keys: the magnifier takes over from the
    // cursor, and its close key stops it.
    QTest::newRow("cursor switched to magnifier and stopped")
        << true << QList<int> {0x27, 1, 2, 0x29, 1, 1, 0x30, 1, 3, 0x28, 1, 3} << "";
    QTest::newRow("volume keys without an effect") << false << QList<int> {0x78, 1, 3, 0x79, 1, 3} << "";
}

void TestRemoteFunctions::keysDriveTheOverlay()
{
    QFETCH(bool, secondModel);
    QFETCH(QList<int>, steps);
    QFETCH(QString, notice);

    const QString key = secondModel ? SecondKey : PelmarKey;
    const QByteArray path = secondModel ? SecondPath : PelmarPath;
    LasserControlSetting* setting = DeviceConfigHelper::getSetting(key);
    setting->mKey_functions = QStringLiteral("0,1,2");
    setting->mKey_functionIndex = 0;
    setting->mKey_function = -1;
    setting->mKey_magnifierSize = QStringLiteral("400*266");
    FunctionImpl* impl = connectRemote(secondModel ? second(path) : pelmar(path), key);
    QVERIFY(impl);

    for (int i = 0; i + 2 < steps.size(); i += 3) {
        press(path, key, steps[i], steps[i + 1]);
        QVERIFY2(impl->pointerOverlay()->mode() == steps[i + 2],
            qPrintable(QStringLiteral("after key 0x%1: mode %2, expected %3")
                           .arg(steps[i], 0, 16)
                           .arg(impl->pointerOverlay()->mode())
                           .arg(steps[i + 2])));
        QCOMPARE(impl->pointerOverlay()->isVisible(), steps[i + 2] != FullScreenWidget::NoMode);
        if (steps[i] == 0x71 && steps[i + 1] == 1)
            QCOMPARE(toastText(), notice);
    }
    // The volume key stepped the magnifier in the remote's settings.
    QCOMPARE(setting->mKey_magnifierSize, notice.isEmpty() ? QStringLiteral("400*266") : QStringLiteral("600*400"));
}

namespace {
// Width of the spotlight's clear disc on the row of the cursor.
int discWidth(const FullScreenWidget& overlay)
{
    const QImage& image = overlay.spotlightImage();
    const int y = QCursor::pos().y() - overlay.geometry().top();
    int width = 0;
    for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(image.pixel(x, y)) == 0)
            ++width;
    }
    return width;
}
} // namespace

// The remote's settings page and its running functions share one settings
// object: a level the volume key chose shows in the open page, and a size
// chosen in the page is the one the next spotlight draws.
void TestRemoteFunctions::pagesAndFunctionsShareTheSettings()
{
    DeviceConfigHelper::getSetting(PelmarKey)->mKey_function = 0; // the spotlight
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
    FunctionImpl* impl = connectRemote(pelmar(PelmarPath), PelmarKey);
    QVERIFY(impl);
    auto* pages = window->findChild<StackedConfigWidget*>();
    QVERIFY(pages);
    MKeyTab* page = pages->mKeyTab();
    ZComboBox* size = page->optionRows(page->pointerRows().at(FullScreenWidget::SpotLightMode)).at(0)->comboBox();
    QVERIFY(size);
    QCOMPARE(size->currentText(), QStringLiteral("小"));

    const FullScreenWidget& overlay = *impl->pointerOverlay();
    press(PelmarPath, PelmarKey, 0x72, 1);
    QTRY_VERIFY(overlay.isSpotlightReady());
    QTRY_VERIFY(qAbs(discWidth(overlay) - 300) <= 2);

    press(PelmarPath, PelmarKey, 0x78, 1); // volume up: 150 to 250
    QCOMPARE(DeviceConfigHelper::getSetting(PelmarKey)->mKey_spotLightRadius, 250);
    QTRY_COMPARE(size->currentText(), QStringLiteral("中"));
    QTRY_VERIFY(qAbs(discWidth(overlay) - 500) <= 2);
    press(PelmarPath, PelmarKey, 0x73, 1);

    size->setCurrentIndex(size->findText(QStringLiteral("小")));
    QCOMPARE(DeviceConfigHelper::getSetting(PelmarKey)->mKey_spotLightRadius, 150);
    press(PelmarPath, PelmarKey, 0x72, 1);
    QTRY_VERIFY(overlay.isSpotlightReady());
    QTRY_VERIFY(qAbs(discWidth(overlay) - 300) <= 2);
    press(PelmarPath, PelmarKey, 0x73, 1);
}

// One remote runs its spotlight while the other records; neither touches
// the other's functions.
void TestRemoteFunctions::twoRemotesKeepToThemselves()
{
    DeviceConfigHelper::getSetting(PelmarKey)->mKey_function = 0; // the spotlight
    FunctionImpl* a = connectRemote(pelmar(PelmarPath), PelmarKey);
    FunctionImpl* b = connectRemote(second(SecondPath), SecondKey);
    QVERIFY(a && b && a != b);

    press(PelmarPath, PelmarKey, 0x72, 1);
    press(SecondPath, SecondKey, 0x18, 1); // start recording (subtitle flags)
    QCOMPARE(a->pointerOverlay()->mode(), int(FullScreenWidget::SpotLightMode));
    QVERIFY(!a->recorder()->isRunning());
    QVERIFY(a->subtitleBar()->isHidden());
    QCOMPARE(b->pointerOverlay()->mode(), int(FullScreenWidget::NoMode));
    QVERIFY(b->recorder()->isRunning());
    QVERIFY(b->subtitleBar()->isVisible());

    // Text of b's run reaches b's bar only.
    emit b->recorder()->text(QStringLiteral("第二个"));
    QCOMPARE(b->subtitleBar()->textLabel()->text(), QStringLiteral("第二个"));
    QVERIFY(a->subtitleBar()->textLabel()->text().isEmpty());

    press(SecondPath, SecondKey, 0x27, 1); // b's cursor
    QCOMPARE(b->pointerOverlay()->mode(), int(FullScreenWidget::CursorMode));
    QCOMPARE(a->pointerOverlay()->mode(), int(FullScreenWidget::SpotLightMode));

    press(PelmarPath, PelmarKey, 0x73, 1); // a's M key released
    QCOMPARE(a->pointerOverlay()->mode(), int(FullScreenWidget::NoMode));
    QCOMPARE(b->pointerOverlay()->mode(), int(FullScreenWidget::CursorMode));
    QVERIFY(b->recorder()->isRunning());

    press(SecondPath, SecondKey, 0x20, 1); // b stops recording
    QVERIFY(!b->recorder()->isRunning());
    QVERIFY(b->subtitleBar()->isHidden());
    QCOMPARE(a->pointerOverlay()->mode(), int(FullScreenWidget::NoMode));
    // Without a microphone the run holds no audio; the window tells so.
    const auto saveText
        = [this] { return window->saveProgressDialog() ? window->saveProgressDialog()->text() : QString(); };
    QTRY_COMPARE(saveText(), QStringLiteral("生成音频文件失败"));
    QVERIFY(window->saveProgressDialog()->isVisible());
}

// The receiver goes away while its remote records: everything it showed
// goes, the run is ended through the release, and the dispatcher is deleted
// once the save has ended (here without audio, so with its failure).
void TestRemoteFunctions::unplugDuringARun()
{
    FunctionImpl* impl = connectRemote(second(SecondPath), SecondKey);
    QVERIFY(impl);
    press(SecondPath, SecondKey, 0x18, 1);
    press(SecondPath, SecondKey, 0x29, 1);
    QVERIFY(impl->recorder()->isRunning());
    const QPointer<FunctionImpl> alive(impl);
    const QPointer<FullScreenWidget> overlay(impl->pointerOverlay());
    QVERIFY(overlay->isVisible());
    int progress = 0;
    auto count = [&progress] { ++progress; };
    connect(impl->recorder(), &AudioRecordBL::stopRecord, this, count);
    connect(impl->recorder(), &AudioRecordBL::SaveRecord_Start, this, count);
    connect(impl->recorder(), &AudioRecordBL::SaveRecord_Doing, this, count);

    LogCapture log;
    backend->unplug(SecondPath);
    QTRY_VERIFY(!HidMonitor::instance()->isRegistered(SecondKey));
    QVERIFY(!window->functionImpl(SecondKey));
    QVERIFY(!alive || !alive->recorder()->isRunning());
    QVERIFY(!overlay || overlay->isHidden());

    QTRY_VERIFY(!alive);
    QCOMPARE(progress, 0);
    QCOMPARE(log.count(QStringLiteral("移除设备的录音: 生成音频文件失败")), 1);
    QCOMPARE(toastText(), QStringLiteral("生成音频文件失败"));
    QCOMPARE(Toast::instance()->dialog()->type(), int(Toast::Warning));

    // Plugged in again, the remote gets a new dispatcher.
    FunctionImpl* again = connectRemote(second(SecondPath), SecondKey);
    QVERIFY(again);
    press(SecondPath, SecondKey, 0x27, 1);
    QCOMPARE(again->pointerOverlay()->mode(), int(FullScreenWidget::CursorMode));
}

// Quitting while a remote records finishes the run and keeps it for a later
// upload instead of starting one the end of the process would cut off.
void TestRemoteFunctions::quitKeepsARunningRecording()
{
    FunctionImpl* impl = connectRemote(pelmar(PelmarPath), PelmarKey);
    QVERIFY(impl);
    press(PelmarPath, PelmarKey, 0x74, 1);
    QVERIFY(impl->recorder()->isRunning());
    const QByteArray audio = oneSecondOfAudio();
    QCOMPARE(impl->recorder()->audioDevice()->write(audio), qint64(audio.size()));
    const int pendingBefore = RecordUploader::instance()->pendingCount();

    // Run in the application's own loop, which the quit ends.
    QMetaObject::invokeMethod(
        window.get(), [this] { window->quitApplication(); }, Qt::QueuedConnection);
    QCoreApplication::exec();

    QVERIFY(!window->functionImpl(PelmarKey));
    QVERIFY(HidMonitor::instance()->contexts().isEmpty());
    QCOMPARE(RecordUploader::instance()->pendingCount(), pendingBefore + 1);
    const QStringList wavs = filesBelow(appDir->filePath("/record"), QStringLiteral("*.wav"));
    QCOMPARE(wavs.size(), 1);
    QCOMPARE(QFileInfo(wavs.first()).size(), qint64(44 + audio.size()));
}

QTEST_MAIN(TestRemoteFunctions)
#include "tst_remotefunctions.moc"
