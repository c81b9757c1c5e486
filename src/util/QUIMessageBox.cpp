#include "util/QUIMessageBox.h"

#include <QMessageBox>

QUIMessageBox::QUIMessageBox(QWidget* parent)
    : QDialog(parent)
{
}

int QUIMessageBox::showInfo(const QString& text, int)
{
    return QMessageBox::information(nullptr, QString(), text);
}

int QUIMessageBox::askQuestion(const QString& text)
{
    return QMessageBox::question(nullptr, QString(), text);
}
