#pragma once

#include "form/floating/SpotlightMask.h"
#include "logic/common/ContextContainer.h"
#include "platform/CursorWatcher.h"
#include "util/Clock.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

class LasserControlSetting;
class Magnifier;
class QScreen;

// The pointer effects of one remote over the screen that holds the cursor: the
// spotlight (the screen dimmed except for a disc around the cursor), the
// magnifier lens and the electronic cursor (a coloured dot). One effect runs at
// a time and follows the cursor as it moves (see CursorWatcher: X input events,
// or a 40 ms poll where there are none); the volume keys step its size through
// three levels, written back into the remote's settings.
class FullScreenWidget : public QWidget, public ContextContainer
{
    Q_OBJECT
public:
    // The running effect; the numbers are the M key's function codes.
    enum Mode { SpotLightMode = 0, MagnifierMode = 1, CursorMode = 2, NoMode = 3 };
    static constexpr int FollowInterval = CursorWatcher::PollInterval;
    // Milliseconds the magnifier waits, after clearing our own drawings, before
    // it grabs the screen: time for the window system to redraw without them.
    static constexpr int GrabDelay = 3 * FollowInterval;
    // While the spotlight follows the cursor it is raised again at most this
    // often (ms).
    static constexpr int RaiseInterval = 1000;

    explicit FullScreenWidget(QWidget* parent = nullptr);
    ~FullScreenWidget() override;

    void start(int mode);
    void stop();
    void levelUp();
    void levelDown();
    int mode() const { return currentMode; }

    // The level tables, lowest level first, as the settings hold them in text.
    static QStringList levels(int mode);

    // For tests and diagnostics.
    Magnifier* lens() const { return magnifier; }
    // The spotlight's picture, drawn on demand (the overlay itself keeps none).
    QImage spotlightImage() const { return mask.image(); }
    bool isSpotlightReady() const { return maskReady; }
    const QImage& screenshot() const { return capture; }
    const CursorWatcher& cursorWatcher() const { return watcher; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setupMode(int mode);
    // Brings the running effect to the cursor at `pos`.
    void follow(const QPoint& pos);
    void grabAfterDelay();
    void keepOnTop();
    bool buildMask(const QPoint& pos, QRect* dirty);
    // Takes the screenshot of the screen under `pos` unless it has one.
    void prepareCapture(const QPoint& pos);
    // Places this window over the whole of `target`.
    void cover(QScreen* target);
    void step(int delta);

    // The remote's settings, or an object with the defaults when there is none.
    const LasserControlSetting& settings() const;
    int scaled(int value) const;
    QSize lensSize() const;
    int cursorRadius() const;

    CursorWatcher watcher;
    ClockTimer grabTimer; // pending grab of the magnifier's screenshot
    Magnifier* magnifier = nullptr;
    QImage capture;
    SpotlightMask mask;
    QScreen* screen = nullptr; // the screen this window covers
    QRect covered; // that screen's geometry when it was covered
    int currentMode = NoMode;
    float sizeFactor = 1.0f;
    QPoint lastPos;
    int lastRadius = -1; // the spotlight's radius when its mask was last drawn
    bool maskReady = false;
    qint64 lastRaise = -1; // Clock::monotonicMs() of the last raise
};
