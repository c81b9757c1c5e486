// Pictures of the software settings, guide, about and update dialogs in both
// languages, with a check that no text is cut off.

#include "common/Pictures.h"
#include "common/TestAppDir.h"
#include "common/WindowWait.h"
#include "config/Configurations.h"
#include "form/ContainerDialog.h"
#include "form/MainWindow.h"
#include "form/TopRightPanel.h"
#include "form/UpgradeDialog.h"
#include "util/Toast.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// The visible texts of `dialog` that do not fit their widget, as
// "objectName: text".
QStringList cutOffTexts(QWidget* dialog)
{
    QStringList cut;
    const QList<QWidget*> widgets = dialog->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // A hidden widget shows no text, so it is not checked.
        if (!widget->isVisible())
            continue;
        // Wrapping labels are judged by the height their width needs, e.g. one needing 40 pixels
        // in a box 32 high is cut. Single-line labels are judged by the text's advance against the
        // room inside their margins. Labels with scaled contents are skipped.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty() || label->hasScaledContents())
                continue;
            const QRect room = label->contentsRect();
            const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                                : label->fontMetrics().horizontalAdvance(label->text()) <= room.width();
            if (!fits)
                cut << label->objectName() + QStringLiteral(": ") + label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // A button counts as cut when its preferred width exceeds the width it was given.
            if (!button->text().isEmpty() && button->sizeHint().width() > button->width())
                cut << button->objectName() + QStringLiteral(": ") + button->text();
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // Combos are judged by their minimum size hint and reported with the current entry's
            // text.
            if (combo->minimumSizeHint().width() > combo->width())
                cut << combo->objectName() + QStringLiteral(": ") + combo->currentText();
        }
    }
    return cut;
}
} // namespace

class TestGuiSoftwareDialogs : public QObject
{
    Q_OBJECT

private slots:
    void pictures_data();
    void pictures();
};

void TestGuiSoftwareDialogs::pictures_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("title");
    // Six dialogs, each with a Chinese and an English row, give twelve rows named like "zh about";
    // the three update views share one title.
    const QStringList dialogs = {QStringLiteral("settings"), QStringLiteral("guide"), QStringLiteral("about"),
        QStringLiteral("offer"), QStringLiteral("progress"), QStringLiteral("mandatory")};
    const QStringList zh = {QStringLiteral("软件设置"), QStringLiteral("使用引导"), QStringLiteral("关于我们"),
        QStringLiteral("软件更新"), QStringLiteral("软件更新"), QStringLiteral("软件更新")};
    const QStringList en
        = {QStringLiteral("Software settings"), QStringLiteral("User guide"), QStringLiteral("About us"),
            QStringLiteral("Software Update"), QStringLiteral("Software Update"), QStringLiteral("Software Update")};
    for (int i = 0; i < dialogs.size(); ++i) {
        QTest::addRow("zh %s", qPrintable(dialogs[i])) << "zh" << dialogs[i] << zh[i];
        QTest::addRow("en %s", qPrintable(dialogs[i])) << "en" << dialogs[i] << en[i];
    }
}

void TestGuiSoftwareDialogs::pictures()
{
    QFETCH(QString, language);
    QFETCH(QString, dialog);
    QFETCH(QString, title);
    // A fresh application folder for each row, removed when the row ends.
    TestAppDir appDir;
    PictureLanguage texts(language);
    QVERIFY(texts.ok());
    Configurations::instance().language = language;
    auto window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), WindowWaitMs));

    QWidget* shown = nullptr;
    const QStringList pages = {QStringLiteral("settings"), QStringLiteral("guide"), QStringLiteral("about")};
    if (pages.contains(dialog)) {
        // The first three menu entries open the settings, guide and about pages in that order, and
        // menuDialog takes the same index to return the dialog that was opened.
        const int entry = pages.indexOf(dialog);
        window->panel()->tbMenu->menu()->actions().at(entry)->trigger();
        shown = window->menuDialog(entry);
    } else {
        // The update views come from announcing a new version. Only the mandatory row passes true.
        // The progress row also clicks the upgrade button and then reports 0.42.
        window->upgrade_newVersion(QStringLiteral("2.1.0"), dialog == QLatin1String("mandatory"),
            QStringLiteral("PelmarDesk 2.1.0"),
            QStringLiteral("1. 新增英文界面\n2. 修复了字幕在高分屏上的显示问题\n3. 提升录音上传的稳定性"));
        if (dialog == QLatin1String("progress")) {
            QTest::mouseClick(
                window->updateDialog()->findChild<QAbstractButton*>(QStringLiteral("btnUpgrade")), Qt::LeftButton);
            window->upgrade_downloadProgress(0.42);
        }
        shown = window->updateDialog();
    }
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown, WindowWaitMs));
    QCOMPARE(shown->windowTitle(), title);
    Toast::instance()->hide();
    // Pending layout and paint events run first, so the sizes measured below are the ones on
    // screen.
    QCoreApplication::processEvents();
    // An empty list means every text fits; otherwise the failure names each cut widget with its
    // text.
    QCOMPARE(cutOffTexts(shown), QStringList());
    QVERIFY(savePicture(shown->grab().toImage(), QStringLiteral("%1-%2").arg(dialog, language)));

    // The window is destroyed before the language goes back to zh for the next row.
    window.reset();
    Configurations::instance().language = QStringLiteral("zh");
}

QTEST_MAIN(TestGuiSoftwareDialogs)
#include "tst_gui_softwaredialogs.moc"
