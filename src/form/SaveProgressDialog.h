#pragma once

#include "util/Clock.h"

#include <QDialog>

class QLabel;

// A small window that follows the saving of a recording: each step's text,
// then the outcome, which closes itself after a moment.
class SaveProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SaveProgressDialog(QWidget* parent = nullptr);

    QString text() const;
    // Shows the text; a pending close is called off.
    void showMessage(const QString& text);
    // Shows the text and closes after ms milliseconds.
    void showOutcome(const QString& text, int ms);
    bool isHidePending() const { return !hideTimer.isNull(); }

private:
    QLabel* lbMessage = nullptr;
    ClockTimer hideTimer;
};
