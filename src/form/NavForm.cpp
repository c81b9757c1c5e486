/*
 * Builds the left navigation column in code: a user block (logo, name label, two more labels, a
 * log-in/out button) above four checkable buttons in an exclusive QButtonGroup with ids 0 to 3. A
 * click on one of those buttons stores its id as the current index and emits displayTab with it.
 * The user button either asks before logging out through LoginBL or emits loginRequested.
 * LoginBL's userLogin and userLogout signals keep the name label and the button text in step;
 * updateUserInfo() with no argument pulls the current user instead.
 */
#include "form/NavForm.h"

#include "logic/businessLogic/LoginBL.h"
#include "orm/UserVO.h"
#include "util/QUIMessageBox.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

NavForm::NavForm(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("nav"));
    // The object name and the nav property are what style sheets can select on;
    // WA_StyledBackground lets a style sheet's background paint on this plain QWidget.
    setProperty("nav", QStringLiteral("left"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedWidth(180);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* widgetUserInfo = new QWidget(this);
    widgetUserInfo->setObjectName(QStringLiteral("widgetUserInfo"));
    auto* infoLayout = new QVBoxLayout(widgetUserInfo);
    infoLayout->setContentsMargins(12, 16, 12, 16);
    auto* lbLogo2 = new QLabel(widgetUserInfo);
    lbLogo2->setObjectName(QStringLiteral("lbLogo2"));
    lbLogo2->setAlignment(Qt::AlignCenter);
    lbLogo2->setPixmap(
        QPixmap(QStringLiteral(":/logo/logo.png")).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    infoLayout->addWidget(lbLogo2);
    lbUserName = new QLabel(tr("用户: 未登录"), widgetUserInfo);
    // The name comes from the service: shown as written, never as markup.
    lbUserName->setTextFormat(Qt::PlainText);
    lbUserName->setObjectName(QStringLiteral("lbUserName"));
    lbUserName->setAlignment(Qt::AlignCenter);
    infoLayout->addWidget(lbUserName);
    auto* lbExpiredInfo = new QLabel(widgetUserInfo);
    lbExpiredInfo->setObjectName(QStringLiteral("lbExpiredInfo"));
    lbExpiredInfo->setAlignment(Qt::AlignCenter);
    infoLayout->addWidget(lbExpiredInfo);
    auto* lbUpgrade = new QLabel(widgetUserInfo);
    lbUpgrade->setObjectName(QStringLiteral("lbUpgrade"));
    lbUpgrade->setAlignment(Qt::AlignCenter);
    infoLayout->addWidget(lbUpgrade);
    // Logs in or out.
    lbLogo1 = new QPushButton(widgetUserInfo);
    lbLogo1->setObjectName(QStringLiteral("lbLogo1"));
    infoLayout->addWidget(lbLogo1);
    connect(lbLogo1, &QPushButton::clicked, this, &NavForm::on_lbLogo1_clicked);
    layout->addWidget(widgetUserInfo);

    auto* widgetButtons = new QWidget(this);
    widgetButtons->setObjectName(QStringLiteral("widgetButtons"));
    auto* buttonsLayout = new QVBoxLayout(widgetButtons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(0);
    group = new QButtonGroup(this);
    // Exclusive: checking one tab button unchecks the one checked before, so exactly one stays
    // checked once the first is set below.
    group->setExclusive(true);
    const QString texts[]
        = {QCoreApplication::translate("TUI", " 智能录音"), QCoreApplication::translate("TUI", " 演讲字幕"),
            QCoreApplication::translate("TUI", " 飞鼠设置"), QCoreApplication::translate("TUI", " 录音记录")};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(texts[i], widgetButtons);
        // Object names run btnTab1 to btnTab4 (i + 1), while the group ids run 0 to 3.
        button->setObjectName(QStringLiteral("btnTab%1").arg(i + 1));
        button->setCheckable(true);
        QFont font = button->font();
        font.setPixelSize(15);
        button->setFont(font);
        button->setMinimumHeight(44);
        // The id given here is the page index: onBtnClicked maps the clicked button back to it
        // through group->id().
        group->addButton(button, i);
        buttonsLayout->addWidget(button);
        connect(button, &QPushButton::clicked, this, &NavForm::onBtnClicked);
    }
    layout->addWidget(widgetButtons);
    layout->addStretch(1);

    // Relies on id 0 having been added in the loop above. setChecked does not emit clicked, so no
    // displayTab goes out here and index keeps its initial 0 to match.
    QPushButton* first = button(0);
    first->setChecked(true);
    first->setFocus();

    // qOverload picks the UserVO* overload, since updateUserInfo is overloaded.
    connect(LoginBL::instance(), &LoginBL::userLogin, this, qOverload<UserVO*>(&NavForm::updateUserInfo));
    connect(LoginBL::instance(), &LoginBL::userLogout, this, &NavForm::userLogout);
    lbLogo1->setText(tr("登录"));
}

QPushButton* NavForm::button(int i) const
{
    // Returns null for an id that is not in the group, for example 4 or -1.
    return qobject_cast<QPushButton*>(group->button(i));
}

void NavForm::onBtnClicked(bool)
{
    // sender() is the button that was clicked; group->id gives -1 for a button outside the group
    // or a call with no sender, and then nothing is stored or emitted.
    const int clicked = group->id(qobject_cast<QAbstractButton*>(sender()));
    if (clicked < 0)
        return;
    index = clicked;
    emit displayTab(index);
}

void NavForm::on_lbLogo1_clicked(bool)
{
    // The button's meaning is decided at click time from LoginBL, not from its current text.
    if (LoginBL::instance()->currentUser()) {
        if (QUIMessageBox::askQuestion(tr("是否要退出登录?")) == QMessageBox::Yes)
            LoginBL::instance()->logout();
        return;
    }
    emit loginRequested();
}

void NavForm::updateUserInfo(UserVO* user)
{
    // A null user is handled as a log-out, so the label never keeps a stale name.
    if (user) {
        lbUserName->setText(tr("用户: %1").arg(user->name));
        lbLogo1->setText(tr("退出登录"));
    } else {
        userLogout();
    }
}

void NavForm::updateUserInfo()
{
    updateUserInfo(LoginBL::instance()->currentUser());
}

void NavForm::userLogout()
{
    // Not the constructor's initial text: after a log-out the label asks for a log-in instead.
    lbUserName->setText(tr("请登录"));
    lbLogo1->setText(tr("登录"));
}
