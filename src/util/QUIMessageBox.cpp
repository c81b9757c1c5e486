/*
 * Builds and runs a frameless modal message box. Its title bar, icon and buttons are created in
 * code and wired to slots by object name. The static show and ask calls create a box on the stack,
 * reset its window flags, fill it through setContent and block in exec until a button, Escape or
 * the countdown ends it. A countdown is a chain of one-second clock timers: setContent starts it,
 * each step calls checkSec and arms the next, and done cancels the pending step and clears the
 * counters. Left-button drags move the window, which has no system title bar.
 */
#include "util/QUIMessageBox.h"

#include "util/AppHelper.h"
#include "util/IconHelper.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

QUIMessageBox::QUIMessageBox(QWidget* parent)
    : QDialog(parent)
{
    buildForm();

    IconHelper::setGlyph(btnMenu_Close, QChar(0xF00D), 9);

    // Dynamic properties that style-sheet property selectors can match; the box and its title
    // widget carry different values.
    setProperty("form", true);
    widgetTitle->setProperty("form", "title");

    // runModal replaces these flags again, so they hold only for boxes built and shown directly.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(280, 150);
    labIco->setFixedSize(30, 30);
    // Runs after buildForm, so the search finds the close, OK and cancel buttons alike; buttons
    // added later do not get these sizes.
    const QList<QPushButton*> pushButtons = findChildren<QPushButton*>();
    for (QPushButton* button : pushButtons) {
        button->setMinimumWidth(80);
        button->setIconSize(QSize(18, 18));
    }

    // The cancel button of a question answers No, like the close button.
    connect(btnCancel, &QPushButton::clicked, this, &QUIMessageBox::on_btnMenu_Close_clicked);
    // Connects on_btnOk_clicked and on_btnMenu_Close_clicked to the buttons whose object names
    // buildForm set. Renaming either button, or calling this before buildForm, leaves the slot
    // unconnected.
    QMetaObject::connectSlotsByName(this);
}

// Lays out a title row (icon, title, countdown text, close button) above a main area holding the
// message frame and a right-aligned row of OK and cancel buttons. Every widget is parented to the
// dialog, so Qt deletes them with it. The object names set here are what connectSlotsByName
// matches.
void QUIMessageBox::buildForm()
{
    setObjectName(QStringLiteral("QUIMessageBox"));

    auto* rootLayout = new QVBoxLayout(this);
    rootLayout->setSpacing(0);
    rootLayout->setContentsMargins(1, 1, 1, 1);

    widgetTitle = new QWidget(this);
    widgetTitle->setObjectName(QStringLiteral("widgetTitle"));
    widgetTitle->setFixedHeight(30);
    auto* titleLayout = new QHBoxLayout(widgetTitle);
    titleLayout->setSpacing(0);
    titleLayout->setContentsMargins(0, 0, 0, 0);

    labIco = new QLabel(widgetTitle);
    labIco->setObjectName(QStringLiteral("labIco"));
    titleLayout->addWidget(labIco);

    labTitle = new QLabel(widgetTitle);
    labTitle->setObjectName(QStringLiteral("labTitle"));
    labTitle->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    labTitle->setContentsMargins(6, 0, 0, 0);
    titleLayout->addWidget(labTitle, 1);

    labTime = new QLabel(widgetTitle);
    labTime->setObjectName(QStringLiteral("labTime"));
    labTime->setAlignment(Qt::AlignCenter);
    titleLayout->addWidget(labTime);

    widgetMenu = new QWidget(widgetTitle);
    widgetMenu->setObjectName(QStringLiteral("widgetMenu"));
    auto* menuLayout = new QHBoxLayout(widgetMenu);
    menuLayout->setSpacing(0);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    btnMenu_Close = new QPushButton(widgetMenu);
    btnMenu_Close->setObjectName(QStringLiteral("btnMenu_Close"));
    btnMenu_Close->setFixedSize(30, 30);
    btnMenu_Close->setFocusPolicy(Qt::NoFocus);
    btnMenu_Close->setCursor(Qt::ArrowCursor);
    btnMenu_Close->setFlat(true);
    menuLayout->addWidget(btnMenu_Close);
    titleLayout->addWidget(widgetMenu);
    rootLayout->addWidget(widgetTitle);

    widgetMain = new QWidget(this);
    widgetMain->setObjectName(QStringLiteral("widgetMain"));
    auto* mainLayout = new QVBoxLayout(widgetMain);
    mainLayout->setSpacing(5);
    mainLayout->setContentsMargins(5, 5, 5, 5);

    frame = new QFrame(widgetMain);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(10, 5, 10, 5);

    labInfo = new QLabel(frame);
    labInfo->setObjectName(QStringLiteral("labInfo"));
    labInfo->setWordWrap(true);
    labInfo->setAlignment(Qt::AlignCenter);
    // Plain text, so a message containing markup is shown as typed rather than rendered.
    labInfo->setTextFormat(Qt::PlainText);
    frameLayout->addWidget(labInfo, 1);
    mainLayout->addWidget(frame, 1);

    auto* buttonLayout = new QHBoxLayout();
    buttonLayout->setSpacing(10);
    // The stretch ahead of the buttons pushes them to the right edge.
    buttonLayout->addStretch(1);
    btnOk = new QPushButton(widgetMain);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setCursor(Qt::PointingHandCursor);
    btnOk->setIcon(QIcon(QStringLiteral(":/volto/ui/resource/image/messageBox/btn_ok.png")));
    btnOk->setText(tr("确定"));
    // Default button, so Enter answers OK.
    btnOk->setDefault(true);
    buttonLayout->addWidget(btnOk);
    btnCancel = new QPushButton(widgetMain);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setCursor(Qt::PointingHandCursor);
    btnCancel->setIcon(QIcon(QStringLiteral(":/volto/ui/resource/image/messageBox/btn_close.png")));
    btnCancel->setText(tr("取消"));
    buttonLayout->addWidget(btnCancel);
    mainLayout->addLayout(buttonLayout);
    rootLayout->addWidget(widgetMain, 1);
}

int QUIMessageBox::runModal(const QString& text, int type, int autoCloseSeconds)
{
    // The box lives on the stack and is destroyed once exec returns. Qt::Window in the flags below
    // keeps it a separate top-level window although it has a parent. That flag set also drops the
    // system-menu and minimize/maximize hints the constructor gave.
    QUIMessageBox box(AppHelper::mainWidget());
    // A box can be raised while the main window sits hidden in the tray, so it
    // keeps its stay-on-top hint.
    box.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    box.setContent(text, type, autoCloseSeconds);
    return box.exec();
}

int QUIMessageBox::showInfo(const QString& text, int autoCloseSeconds)
{
    return runModal(text, Information, autoCloseSeconds);
}

int QUIMessageBox::askQuestion(const QString& text)
{
    // Questions never count down, so only a button or Escape answers them.
    return runModal(text, Question, 0);
}

int QUIMessageBox::showError(const QString& text, int autoCloseSeconds)
{
    return runModal(text, Error, autoCloseSeconds);
}

// Clamps a negative delay to 0, which means no countdown. It cancels any step still pending from
// an earlier call so two chains never run, then shows the first count at once and arms the next
// step. For an unknown type only the texts change; the icon, title and cancel-button visibility
// stay as they were.
void QUIMessageBox::setContent(const QString& msg, int type, int autoCloseSeconds)
{
    this->autoCloseSeconds = qMax(0, autoCloseSeconds);
    elapsedSeconds = 0;
    cancelClockTimer(stepTimer);
    checkSec();
    scheduleStep();

    QString title;
    switch (type) {
    case Information:
        labIco->setStyleSheet(QStringLiteral("border-image: url(:/volto/ui/resource/icon2.png);"));
        btnCancel->setVisible(false);
        title = tr("消息: ");
        break;
    case Question:
        labIco->setStyleSheet(
            QStringLiteral("border-image: url(:/volto/ui/resource/image/messageBox/msg_question.png);"));
        btnCancel->setVisible(true);
        title = tr("确认: ");
        break;
    case Error:
        labIco->setStyleSheet(QStringLiteral("border-image: url(:/volto/ui/resource/image/messageBox/msg_error.png);"));
        btnCancel->setVisible(false);
        title = tr("错误: ");
        break;
    default:
        title = labTitle->text();
        break;
    }

    labInfo->setText(msg);
    labTitle->setText(title);
    setWindowTitle(title);
}

// Counts one second and shows the seconds left, closing once the count is reached. With
// autoCloseSeconds 3, the call from setContent makes elapsedSeconds 1 and shows 3. The steps after
// one and two seconds show 2 and 1. The step after three seconds finds 3 >= 3, shows 1 and closes.
void QUIMessageBox::checkSec()
{
    if (autoCloseSeconds == 0)
        return;
    const bool expired = elapsedSeconds >= autoCloseSeconds;
    if (!expired)
        ++elapsedSeconds;
    const int remaining = autoCloseSeconds - elapsedSeconds + 1;
    labTime->setText(tr("   对话框%1秒内会关闭").arg(remaining));
    if (expired) {
        // Counts no further, even when the box is not on screen to close.
        autoCloseSeconds = 0;
        // Zeroing first also makes the scheduleStep that follows this step return without arming
        // another timer.
        close();
    }
}

// Keeps one single-shot step armed at a time. The step clears its handle because its timer has
// already fired, then re-arms itself until autoCloseSeconds drops to 0.
void QUIMessageBox::scheduleStep()
{
    if (autoCloseSeconds == 0)
        return;
    stepTimer = Clock::after(1000, this, [this] {
        stepTimer.clear();
        checkSec();
        scheduleStep();
    });
}

// Buttons, Escape and the countdown's close all end here, so the pending step is cancelled and the
// counters and drag state are reset before the dialog finishes. A box reused with setContent
// therefore starts clean.
void QUIMessageBox::done(int result)
{
    cancelClockTimer(stepTimer);
    autoCloseSeconds = 0;
    elapsedSeconds = 0;
    mousePressed = false;
    QDialog::done(result);
}

void QUIMessageBox::on_btnOk_clicked()
{
    done(QMessageBox::Yes);
}

void QUIMessageBox::on_btnMenu_Close_clicked()
{
    done(QMessageBox::No);
}

// Stores the cursor's offset from the window's top-left corner. Example: with the window at
// (100,100), a press at global (130,110) gives offset (30,10); moving the cursor to (200,150) then
// moves the window to (170,140).
void QUIMessageBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        mousePressed = true;
        mousePoint = event->globalPos() - pos();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void QUIMessageBox::mouseMoveEvent(QMouseEvent* event)
{
    // Checks both the flag and the held button, so a press that began elsewhere does not drag the
    // window.
    if (mousePressed && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - mousePoint);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void QUIMessageBox::mouseReleaseEvent(QMouseEvent* event)
{
    mousePressed = false;
    QDialog::mouseReleaseEvent(event);
}
