#pragma once

#include <QDialog>

// Placeholder until the message box lands.
class QUIMessageBox : public QDialog
{
    Q_OBJECT
public:
    explicit QUIMessageBox(QWidget* parent = nullptr);
    static int showInfo(const QString& text, int autoCloseSeconds = 0);
    static int askQuestion(const QString& text);
};
