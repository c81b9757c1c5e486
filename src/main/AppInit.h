#pragma once

#include <QObject>
#include <QPoint>

// Application-wide set-up: an event filter that lets frameless windows be
// dragged with the left mouse button (a window opts in with the dynamic
// property "canMove"), and a program that keeps running when its last window
// closes.
class AppInit : public QObject
{
    Q_OBJECT
public:
    static AppInit* instance();

public slots:
    void start();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AppInit(QObject* parent = nullptr);

    bool mousePressed = false;
    QPoint mousePoint;
};
