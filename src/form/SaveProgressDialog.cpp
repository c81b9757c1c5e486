/*
 * A frameless, always-on-top tool window with one word-wrapped plain-text label. showMessage
 * cancels any pending hide before showing, and showOutcome calls it and then arms hideTimer, so a
 * new step arriving during an outcome's delay keeps the window up and only the latest outcome's
 * timer can hide it.
 */
#include "form/SaveProgressDialog.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QVariant>

SaveProgressDialog::SaveProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("progressDialog"));
    setWindowTitle(tr("保存录音"));
    setProperty("canMove", QVariant(true));
    setProperty("form", QVariant(true));
    setAttribute(Qt::WA_StyledBackground, true);
    setMinimumWidth(280);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    lbMessage = new QLabel(this);
    lbMessage->setTextFormat(Qt::PlainText);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setAlignment(Qt::AlignCenter);
    lbMessage->setWordWrap(true);
    layout->addWidget(lbMessage);
}

QString SaveProgressDialog::text() const
{
    return lbMessage->text();
}

void SaveProgressDialog::showMessage(const QString& text)
{
    cancelClockTimer(hideTimer);
    lbMessage->setText(text);
    show();
    // raise() brings the window back in front when it is already shown behind another.
    raise();
}

void SaveProgressDialog::showOutcome(const QString& text, int ms)
{
    showMessage(text);
    hideTimer = Clock::after(ms, this, [this] { hide(); });
}
