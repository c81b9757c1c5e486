#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QLibrary>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QtTest>

// Changes the size of the X display's screen through RandR, as a user who
// picks another resolution (or a second monitor of another size) does, and
// puts the original size back when it goes. The X server only grows a screen
// up to the size it started with, so tests shrink it and grow it back.
//
// libX11 and libXrandr are loaded at run time: the tests need no X headers,
// and only the few RandR calls below are used.
class ScreenSize
{
public:
    ScreenSize()
        : x11(QStringLiteral("X11"), 6)
        , xrandr(QStringLiteral("Xrandr"), 2)
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            problem = QStringLiteral("not an X display");
            return;
        }
        openDisplay = reinterpret_cast<OpenDisplay>(x11.resolve("XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay>(x11.resolve("XCloseDisplay"));
        rootWindow = reinterpret_cast<RootWindow>(x11.resolve("XDefaultRootWindow"));
        sync = reinterpret_cast<Sync>(x11.resolve("XSync"));
        getResources = reinterpret_cast<GetResources>(xrandr.resolve("XRRGetScreenResources"));
        freeResources = reinterpret_cast<FreeResources>(xrandr.resolve("XRRFreeScreenResources"));
        createMode = reinterpret_cast<CreateMode>(xrandr.resolve("XRRCreateMode"));
        addOutputMode = reinterpret_cast<AddOutputMode>(xrandr.resolve("XRRAddOutputMode"));
        setScreenSize = reinterpret_cast<SetScreenSize>(xrandr.resolve("XRRSetScreenSize"));
        setCrtcConfig = reinterpret_cast<SetCrtcConfig>(xrandr.resolve("XRRSetCrtcConfig"));
        if (!openDisplay || !closeDisplay || !rootWindow || !sync || !getResources || !freeResources || !createMode
            || !addOutputMode || !setScreenSize || !setCrtcConfig) {
            problem = QStringLiteral("libX11 or libXrandr missing: ") + x11.errorString() + QLatin1Char(' ')
                + xrandr.errorString();
            return;
        }
        display = openDisplay(nullptr);
        if (!display) {
            problem = QStringLiteral("cannot open the X display");
            return;
        }
        original = QGuiApplication::primaryScreen()->geometry().size();
    }

    ~ScreenSize()
    {
        if (!display)
            return;
        if (QGuiApplication::primaryScreen()->geometry().size() != original) {
            const bool restored = resize(original)
                && QTest::qWaitFor([this] { return QGuiApplication::primaryScreen()->geometry().size() == original; });
            if (!restored)
                qWarning("the screen did not get its size back");
        }
        closeDisplay(display);
    }

    ScreenSize(const ScreenSize&) = delete;
    ScreenSize& operator=(const ScreenSize&) = delete;

    // Empty when the screen can be resized; otherwise why not.
    QString unavailable() const { return problem; }
    QSize originalSize() const { return original; }

    // Gives the screen the size `size` (at most the original one). Returns
    // once the request is with the X server; Qt learns of it a little later.
    bool resize(const QSize& size)
    {
        if (!display)
            return false;
        const XID root = rootWindow(display);
        Resources* resources = getResources(display, root);
        if (!resources || resources->ncrtc < 1 || resources->noutput < 1) {
            if (resources)
                freeResources(resources);
            problem = QStringLiteral("the screen has no CRTC or output");
            return false;
        }
        XID mode = 0;
        for (int i = 0; i < resources->nmode; ++i) {
            if (int(resources->modes[i].width) == size.width() && int(resources->modes[i].height) == size.height())
                mode = resources->modes[i].id;
        }
        XID output = resources->outputs[0];
        if (!mode) {
            QByteArray name = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
            ModeInfo info {};
            info.width = unsigned(size.width());
            info.height = unsigned(size.height());
            info.hTotal = info.width;
            info.vTotal = info.height;
            info.dotClock = 60ul * info.width * info.height;
            info.name = name.data();
            info.nameLength = unsigned(name.size());
            mode = createMode(display, root, &info);
            addOutputMode(display, output, mode);
        }
        // The CRTC always fits in the screen: the screen grows before it and
        // shrinks after it.
        const QSize current = QGuiApplication::primaryScreen()->geometry().size();
        const bool grow = size.width() > current.width() || size.height() > current.height();
        // 96 dots per inch.
        const int mmWidth = size.width() * 254 / 960;
        const int mmHeight = size.height() * 254 / 960;
        if (grow)
            setScreenSize(display, root, size.width(), size.height(), mmWidth, mmHeight);
        const int status = setCrtcConfig(display, resources, resources->crtcs[0], 0, 0, 0, mode, 1, &output, 1);
        if (!grow)
            setScreenSize(display, root, size.width(), size.height(), mmWidth, mmHeight);
        sync(display, 0);
        freeResources(resources);
        if (status != 0) {
            problem = QStringLiteral("the X server refused the mode");
            return false;
        }
        return true;
    }

private:
    // The declarations of <X11/extensions/Xrandr.h> that are used here.
    using XID = unsigned long;
    struct Display;
    struct ModeInfo
    {
        XID id;
        unsigned int width;
        unsigned int height;
        unsigned long dotClock;
        unsigned int hSyncStart;
        unsigned int hSyncEnd;
        unsigned int hTotal;
        unsigned int hSkew;
        unsigned int vSyncStart;
        unsigned int vSyncEnd;
        unsigned int vTotal;
        char* name;
        unsigned int nameLength;
        unsigned long modeFlags;
    };
    struct Resources
    {
        unsigned long timestamp;
        unsigned long configTimestamp;
        int ncrtc;
        XID* crtcs;
        int noutput;
        XID* outputs;
        int nmode;
        ModeInfo* modes;
    };
    using OpenDisplay = Display* (*)(const char*);
    using CloseDisplay = int (*)(Display*);
    using RootWindow = XID (*)(Display*);
    using Sync = int (*)(Display*, int);
    using GetResources = Resources* (*)(Display*, XID);
    using FreeResources = void (*)(Resources*);
    using CreateMode = XID (*)(Display*, XID, ModeInfo*);
    using AddOutputMode = void (*)(Display*, XID, XID);
    using SetScreenSize = void (*)(Display*, XID, int, int, int, int);
    using SetCrtcConfig = int (*)(Display*, Resources*, XID, unsigned long, int, int, XID, unsigned short, XID*, int);

    QLibrary x11;
    QLibrary xrandr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    RootWindow rootWindow = nullptr;
    Sync sync = nullptr;
    GetResources getResources = nullptr;
    FreeResources freeResources = nullptr;
    CreateMode createMode = nullptr;
    AddOutputMode addOutputMode = nullptr;
    SetScreenSize setScreenSize = nullptr;
    SetCrtcConfig setCrtcConfig = nullptr;
    Display* display = nullptr;
    QSize original;
    QString problem;
};
