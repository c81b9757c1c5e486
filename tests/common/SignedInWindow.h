#pragma once

#include "common/OfflineConfig.h"
#include "common/TestAppDir.h"
#include "config/DeviceConfigHelper.h"
#include "form/MainWindow.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/FunctionImpl.h"
#include "logic/businessLogic/HidMonitor.h"
#include "logic/businessLogic/LoginBL.h"
#include "logic/common/hid/HidBackend.h"
#include "logic/common/hid/ScriptedHidBackend.h"
#include "logic/device/IDevice.h"
#include "util/Toast.h"
#include "util/ToastDlg.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <memory>

// The program as a signed-in user sees it, without a network: a private
// application folder whose services point nowhere, the user file of an
// earlier log-in, scripted receivers and the main window told of every remote
// they plug in. Used from a test's init() and cleanup().
class SignedInWindow
{
public:
    // No sound server: runs record nothing unless a test writes audio.
    // Once per test program.
    static void withoutSoundServer()
    {
        static QTemporaryDir pulse;
        qputenv("PULSE_SERVER", ("unix:" + pulse.filePath("nothing-listens-here")).toUtf8());
        qputenv("PULSE_RUNTIME_PATH", pulse.path().toUtf8());
    }

    // False when the user file could not be written or read back.
    bool start()
    {
        appDir = std::make_unique<TestAppDir>();
        writeOfflineConfig(appDir->path());
        QDir().mkpath(appDir->filePath("/record/temp"));
        QFile user(LoginBL::userFilePath());
        if (!user.open(QIODevice::WriteOnly))
            return false;
        user.write(R"({"id": 42, "name": "tester"})");
        user.close();
        if (!LoginBL::instance()->currentUser())
            return false;

        backend = std::make_unique<ScriptedHidBackend>();
        HidBackend::setInstance(backend.get());
        window = std::make_unique<MainWindow>();
        QObject::connect(HidMonitor::instance(), &HidMonitor::newDevice, window.get(), &MainWindow::addDevice);
        actionCounts.clear();
        Toast::instance()->hide();
        Toast::instance()->dialog()->setText(QString());
        return true;
    }

    void stop()
    {
        window.reset();
        HidMonitor::instance()->releaseAll();
        HidMonitor::instance()->disconnect();
        HidBackend::setInstance(nullptr);
        backend.reset();
        DeviceConfigHelper::clear();
        if (LoginBL::instance()->currentUser())
            LoginBL::instance()->logout();
        appDir.reset();
    }

    // Plugs a receiver and waits until the window has set it up; the actions
    // its model emits are counted in actionCounts under `key`.
    FunctionImpl* connectRemote(const ScriptedHidBackend::Interface& iface, const QString& key)
    {
        backend->plug(iface);
        HidMonitor::instance()->scan();
        DeviceContext* context = HidMonitor::instance()->context(key);
        if (!context)
            return nullptr;
        QObject::connect(context->model, &IDevice::invokeFunction, window.get(), [this, key] { ++actionCounts[key]; });
        backend->waitForReaders(iface.path, 1, 5000);
        return window->functionImpl(key);
    }

    std::unique_ptr<TestAppDir> appDir;
    std::unique_ptr<ScriptedHidBackend> backend;
    std::unique_ptr<MainWindow> window;
    QMap<QString, int> actionCounts;
};
