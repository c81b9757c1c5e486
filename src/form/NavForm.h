#pragma once

#include <QWidget>

class QButtonGroup;
class QLabel;
class QPushButton;
class UserVO;

// The navigation column on the left of the main window: who is logged in,
// and the four buttons that choose the page shown in every remote's tab.
class NavForm : public QWidget
{
    Q_OBJECT
public:
    explicit NavForm(QWidget* parent = nullptr);

    // The page chosen last (0 to 3).
    int currentIndex() const { return index; }
    QPushButton* button(int index) const;

signals:
    void displayTab(int index);
    // Log-in asked for while nobody is logged in.
    void loginRequested();

public slots:
    void onBtnClicked(bool checked);
    // Logs out (after asking) when someone is logged in, otherwise asks for
    // the log-in.
    void on_lbLogo1_clicked(bool checked = false);
    void updateUserInfo(UserVO* user);
    void updateUserInfo();
    void userLogout();

private:
    QLabel* lbUserName = nullptr;
    QPushButton* lbLogo1 = nullptr;
    QButtonGroup* group = nullptr;
    int index = 0;
};
