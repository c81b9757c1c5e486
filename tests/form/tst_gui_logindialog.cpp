// Pictures of the account dialogs on a real display, in Chinese and in
// English: the log-in dialog's two tabs (the second with the code button
// counting down), the registration and the password reset. No text may be
// cut off in either language.

#include "common/ManualClock.h"
#include "common/Pictures.h"
#include "common/TestAppDir.h"
#include "common/WindowWait.h"
#include "form/LoginDialog.h"
#include "form/RegisterDialog.h"
#include "util/ThemeHelper.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {
// The visible texts of `root` that do not fit their widget.
QStringList clippedTexts(QWidget* root)
{
    // Collects "objectName: text" for each visible widget whose text needs more room than it has:
    // buttons and unwrapped labels by the width of their size hint, wrapped labels by their height
    // for the current width, line edits by the placeholder's width, and tabs by the width of each
    // tab's text area. An empty list means nothing is cut off.
    QStringList clipped;
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->isVisible() && button->sizeHint().width() > button->width())
            clipped << button->objectName() + QStringLiteral(": ") + button->text();
    }
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        // A wrapped label fits if the height it needs at its current width is within its height.
        // For example, needing 60 px at width 200 while being 40 px high counts as clipped.
        const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                            : label->sizeHint().width() <= label->width();
        if (!fits)
            clipped << label->objectName() + QStringLiteral(": ") + label->text();
    }
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        if (!edit->isVisible())
            continue;
        QStyleOptionFrame option;
        option.initFrom(edit);
        // The contents rectangle comes from the style, so the frame and any style-sheet padding
        // are already subtracted.
        const QRect inner = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        // The placeholder starts after the line edit's own small margin.
        if (edit->fontMetrics().horizontalAdvance(edit->placeholderText()) + 4 > inner.width())
            clipped << edit->objectName() + QStringLiteral(": ") + edit->placeholderText();
    }
    for (QTabBar* bar : root->findChildren<QTabBar*>()) {
        for (int i = 0; i < bar->count(); ++i) {
            // The option is filled in for each tab so that the style returns the rectangle left
            // for that tab's text.
            QStyleOptionTab option;
            option.initFrom(bar);
            option.rect = bar->tabRect(i);
            option.text = bar->tabText(i);
            option.shape = bar->shape();
            const QRect text = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
            if (bar->fontMetrics().horizontalAdvance(bar->tabText(i)) > text.width())
                clipped << QStringLiteral("tab: ") + bar->tabText(i);
        }
    }
    return clipped;
}

// More than one colour in the widget's picture: it draws something.
bool drawsSomething(QWidget* widget)
{
    // Converted to RGB32 so that alpha is ignored. The function returns true at the first pixel
    // that differs from the top-left one, and false for a picture of one colour.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0))
                return true;
        }
    }
    return false;
}
} // namespace

class TestGuiLoginDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The program's own look.
        QVERIFY(ThemeHelper::applyStyleSheetFile(QStringLiteral(":/customization.css")));
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("button"); // the main button's text
        // Four views in two languages make eight rows, such as "code en" with "Log in". The
        // password and code views both use LoginDialog's main button, because they are two tabs of
        // the same dialog.
        const QStringList views = {"password", "code", "registration", "reset"};
        const QStringList zh = {"登录", "登录", "注册", "重置密码"};
        const QStringList en = {"Log in", "Log in", "Register", "Reset password"};
        for (int i = 0; i < views.size(); ++i) {
            QTest::addRow("%s zh", qPrintable(views.at(i))) << "zh" << views.at(i) << zh.at(i);
            QTest::addRow("%s en", qPrintable(views.at(i))) << "en" << views.at(i) << en.at(i);
        }
    }

    void pictures()
    {
        QFETCH(QString, language);
        QFETCH(QString, view);
        QFETCH(QString, button);
        TestAppDir appDir;
        ManualClock clock;
        PictureLanguage pictureLanguage(language);
        QVERIFY(pictureLanguage.ok());
        std::unique_ptr<QDialog> dialog;
        QPushButton* codeButton = nullptr;
        if (view == QLatin1String("password") || view == QLatin1String("code")) {
            dialog = std::make_unique<LoginDialog>();
            // The code view is tab 1 and the password view is tab 0.
            dialog->findChild<QTabWidget*>(QStringLiteral("tabWidget"))
                ->setCurrentIndex(view == QLatin1String("code") ? 1 : 0);
            QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("btnLogin1"))->text(), button);
        } else {
            dialog = std::make_unique<RegisterDialog>(
                view == QLatin1String("reset") ? RegisterDialog::PasswordReset : RegisterDialog::Registration);
            QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("btnLogin"))->text(), button);
        }
        // The unique_ptr owns the dialog. Closing it must not delete it as well, or the dialog
        // would be deleted twice.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        codeButton = dialog->findChild<QPushButton*>(QStringLiteral("btnGetCode"));
        QVERIFY(codeButton);
        // Kept so that the text can be checked again once the lock has ended.
        const QString getCode = codeButton->text();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), WindowWaitMs));
        QVERIFY2(clippedTexts(dialog.get()).isEmpty(), qPrintable(clippedTexts(dialog.get()).join('\n')));
        // The agreement's box can be seen before it is ticked.
        auto* agreed = dialog->findChild<QCheckBox*>(QStringLiteral("cbAgreed"));
        QVERIFY(agreed);
        if (view != QLatin1String("reset"))
            QVERIFY(drawsSomething(agreed));
        QVERIFY(savePicture(dialog->grab().toImage(), QStringLiteral("%1-%2").arg(view, language)));

        // A code was sent a few seconds ago: the button counts down.
        ClockTimer tick;
        // The lock's timer runs on the ManualClock, so the countdown text after 5500 ms is exact.
        LoginDialog::startResendLock(codeButton, tick);
        clock.advance(5500);
        QCOMPARE(codeButton->text(), QStringLiteral("55s"));
        QVERIFY(!codeButton->isEnabled());
        // Checked again because the countdown text has a different width from the button's normal
        // text.
        QVERIFY2(clippedTexts(dialog.get()).isEmpty(), qPrintable(clippedTexts(dialog.get()).join('\n')));
        if (view == QLatin1String("code"))
            QVERIFY(savePicture(dialog->grab().toImage(), QStringLiteral("%1-countdown-%2").arg(view, language)));
        // A further ResendLockSeconds in milliseconds lies past the end of the lock, so the button
        // must be back to its original text and enabled.
        clock.advance(LoginDialog::ResendLockSeconds * 1000);
        QCOMPARE(codeButton->text(), getCode);
        QVERIFY(codeButton->isEnabled());
    }
};

QTEST_MAIN(TestGuiLoginDialog)
#include "tst_gui_logindialog.moc"
