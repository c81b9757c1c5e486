#pragma once

#include "util/Clock.h"

#include <QDialog>
#include <QPoint>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The program's modal message box: a small frameless dialog with an icon and a
// title line, the message, an OK button and, for questions, a cancel button.
// It can close itself after a number of seconds, counting down in its title.
class QUIMessageBox : public QDialog
{
    Q_OBJECT
public:
    enum Type { Information = 0, Question = 1, Error = 2 };

    explicit QUIMessageBox(QWidget* parent = nullptr);

    // Modal boxes parented to the main widget; they return the dialog result:
    // QMessageBox::Yes for OK, QMessageBox::No for the close (or cancel)
    // button, QDialog::Rejected when the box closed by itself or by Escape.
    static int showInfo(const QString& text, int autoCloseSeconds = 0);
    static int askQuestion(const QString& text);
    static int showError(const QString& text, int autoCloseSeconds = 0);

    // Type 0 information, 1 question, 2 error; other types keep icon and
    // title. autoCloseSeconds 0 never closes by itself.
    void setContent(const QString& msg, int type, int autoCloseSeconds);

    void done(int result) override;

public slots:
    // One countdown step; runs every second while a countdown is on.
    void checkSec();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private slots:
    void on_btnOk_clicked();
    void on_btnMenu_Close_clicked();

private:
    static int runModal(const QString& text, int type, int autoCloseSeconds);
    void buildForm();
    // Schedules the next countdown step.
    void scheduleStep();

    QWidget* widgetTitle = nullptr;
    QLabel* labIco = nullptr;
    QLabel* labTitle = nullptr;
    QLabel* labTime = nullptr;
    QWidget* widgetMenu = nullptr;
    QPushButton* btnMenu_Close = nullptr;
    QWidget* widgetMain = nullptr;
    QFrame* frame = nullptr;
    QLabel* labInfo = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    ClockTimer stepTimer;

    int autoCloseSeconds = 0;
    int elapsedSeconds = 0;

    bool mousePressed = false;
    QPoint mousePoint;
};
