#pragma once

#include "RemoteScript.h"
#include "util/Clock.h"

#include <QPoint>
#include <QWidget>

class QCheckBox;
class QLabel;
class QProcess;
class QPushButton;

// A small window with the keys of the presentation remote. Pressing and
// releasing a key on it is what pressing and releasing that key on the
// remote sends, through the scripted receiver. Page up and down go to the
// focused window as key strokes, as the remote's keyboard part sends them.
//
// The window never takes the focus (the page keys go to the presentation)
// and stays above the program's full-screen pointer effects. While the M
// key is latched down it holds the mouse: the magnifier's lens sits under
// the mouse pointer and would take the clicks. Its keys still work then, and
// a click anywhere else lets the M key go. It has no frame: it is moved by
// dragging its title.
class DemoRemote : public QWidget
{
    Q_OBJECT
public:
    // `sampleCommand`, when not empty, is a shell command that says a sample
    // sentence into the microphone; it runs when subtitles or a recording
    // start, and from the sample key.
    DemoRemote(RemoteScript* script, const QString& sampleCommand, QWidget* parent = nullptr);
    ~DemoRemote() override;

    QPushButton* keyButton(RemoteScript::Key key) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPushButton* addKey(RemoteScript::Key key, const QString& text);
    void pressKey(RemoteScript::Key key);
    void sendPageKey(const QString& keyName);
    void playSample();
    void showState();
    void keepAbove();
    void holdMouse(bool hold);

    RemoteScript* script;
    QString sampleCommand;
    QProcess* sample = nullptr;
    QList<QPair<RemoteScript::Key, QPushButton*>> keys;
    QPushButton* plugButton = nullptr;
    QCheckBox* latch = nullptr;
    QLabel* status = nullptr;
    QPoint dragOffset;
    bool holdingMouse = false;
    // What a press while the mouse is held went to, for its release.
    QPointer<QWidget> heldTarget;
    ClockTimer raiseTimer;
};
