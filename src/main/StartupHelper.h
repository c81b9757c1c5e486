#pragma once

#include <QString>
#include <QStringList>

class MainWindow;

// The steps of start-up that are more than a line, kept apart from main() so
// that tests can run them.
class StartupHelper
{
public:
    // On a Wayland session, selects the xcb platform (through XWayland) unless
    // the user chose a platform: the overlays need the global cursor position
    // and stay-on-top windows. Keeps the xcb platform from loading OpenGL,
    // which no window uses, unless the user chose otherwise. Call before the
    // application object exists.
    static void selectPlatform();
    // Installs the program's and Qt's English catalogues when the language is
    // exactly "en"; missing files are skipped. Returns how many were installed.
    static int installTranslators(const QString& language);
    // Qt's English catalogue: translations/qt_en.qm in the working directory,
    // else beside the executable (a build tree), else in the installed layout
    // (<prefix>/share/pelmardesk/translations beside <prefix>/bin). Empty when
    // none exists.
    static QString qtCataloguePath(const QString& executableDir);
    // True when any argument equals "-h" in any letter case.
    static bool hasHiddenSwitch(const QStringList& arguments);
    // The interface font: "Microsoft Yahei" where it exists, else one of the
    // open CJK fonts.
    static void setApplicationFont();
    static void registerMetaTypes();
    // Shows the window, or with the hidden switch leaves it in the tray;
    // without a notification area to hold the tray icon it starts minimised
    // instead, so that it can still be reached.
    static void showMainWindow(MainWindow* window, bool startHidden);

    // Delays (ms) from start-up to the first device scan, to the silent
    // update check and to the first try of the recordings waiting for upload.
    static constexpr int DeviceScanDelay = 2000;
    static constexpr int UpdateCheckDelay = 3000;
    static constexpr int PendingUploadDelay = 5000;
    // Connects the window to the device monitor, starts watching the bus and
    // schedules the first scan, the update check and the upload of waiting
    // recordings.
    static void startDeferred(MainWindow* window);
};
