#pragma once

#include <QWidget>

class QPushButton;
class QToolButton;

// The buttons in the top-right corner of the main window: the debug, style
// and main menus, minimise and close. The debug and style menus only show
// when the debug interface is switched on.
class TopRightPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TopRightPanel(bool debugUI, QWidget* parent = nullptr);

    QToolButton* tbDebug = nullptr;
    QToolButton* tbStyle = nullptr;
    QToolButton* tbMenu = nullptr;
    QPushButton* btnMin = nullptr;
    QPushButton* btnExit = nullptr;
};
