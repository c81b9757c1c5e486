/*
 * Builds the program-settings page from three form-group rows: an auto-start switch, an
 * interface-language combo and a version label. Toggling the switch writes the session setting at
 * once. Changing the language saves the stored code and then offers a restart. Both controls are
 * given their starting value before their handler is connected, and their pointers are kept for
 * the handlers and accessors.
 */
#include "form/tab/SoftwareSettingTab.h"

#include "config/Configurations.h"
#include "form/MainWindow.h"
#include "log/Logger.h"
#include "main/AppRestart.h"
#include "ui_SoftwareSettingTab.h"
#include "util/AppHelper.h"
#include "util/FormItem.h"
#include "util/ImageSwitch.h"
#include "util/QUIMessageBox.h"
#include "util/UpgradeHelper.h"
#include "util/ZComboBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QVBoxLayout>

SoftwareSettingTab::SoftwareSettingTab(QWidget* parent)
    : QWidget(parent)
    , form(new Ui::SoftwareSettingTab)
{
    form->setupUi(this);
    // The page paints its own (white) background.
    setAttribute(Qt::WA_StyledBackground, true);

    // The form group builds the row, but the row still has to be appended to the group's vertical
    // layout, as is done for each row here.
    FormItem* autoStartRow = form->formGroup->addSwitchItem(tr("开机启动"), {});
    autoStartRow->setCutLineVisible(true);
    form->formGroup->verticalLayout()->addWidget(autoStartRow);
    autoStart = autoStartRow->switchButton();
    autoStart->setObjectName(QStringLiteral("autoStartSwitch"));
    // This is set before the connect below, so loading the current state never calls setAutoStart.
    autoStart->setChecked(AppHelper::isAutoStart());
    connect(autoStart, &ImageSwitch::checkedChanged, this, [](bool on) {
        LOG_INFO() << "开机启动:" << on;
        AppHelper::setAutoStart(on);
    });

    // Display texts and data codes pair by index, so "English" stores "en" and "简体中文" stores "zh".
    FormItem* languageRow = form->formGroup->addComboItem(tr("界面语言"),
        {QStringLiteral("English"), QStringLiteral("简体中文")}, {QStringLiteral("en"), QStringLiteral("zh")}, {});
    form->formGroup->verticalLayout()->addWidget(languageRow);
    language = languageRow->comboBox();
    language->setObjectName(QStringLiteral("lanuageSwitch"));
    // This is selected before connecting the handler, so the initial selection does not trigger a
    // save or a restart prompt.
    language->selectData(Configurations::instance().language);
    connect(language, &QComboBox::currentTextChanged, this, &SoftwareSettingTab::lanuageSwitch_currentTextChanged);

    QString version = QCoreApplication::applicationVersion();
    // Falls back to the compile-time PELMAR_VERSION when no application version has been set at
    // runtime.
    if (version.isEmpty())
        version = QStringLiteral(PELMAR_VERSION);
    form->lbVersion->setText(tr("当前版本: %1").arg(version));
}

SoftwareSettingTab::~SoftwareSettingTab() = default;

void SoftwareSettingTab::lanuageSwitch_currentTextChanged(const QString& text)
{
    // Reads the selected item's data code, not the shown text, so comparisons use "en" or "zh".
    const QString lang = language->currentData().toString();
    LOG_ERROR() << "text" << qUtf8Printable(text) << "lang:" << qUtf8Printable(lang);
    // Nothing is saved and no restart is offered for an empty code or the language already
    // configured, e.g. picking "zh" while "zh" is set.
    if (lang.isEmpty() || lang == Configurations::instance().language)
        return;
    // The choice is saved before asking, so a declined restart still applies it at the next start.
    Configurations::instance().setLanguage(lang);
    if (QUIMessageBox::askQuestion(tr("修改生效需要重启程序，是否重启?")) != QMessageBox::Yes)
        return;
    // The restart path is given a quit routine: the main window's quitApplication when the main
    // widget is a MainWindow, otherwise a plain exit with code 0.
    AppRestart::restart([] {
        if (auto* window = qobject_cast<MainWindow*>(AppHelper::mainWidget()))
            window->quitApplication();
        else
            QApplication::exit(0);
    });
}

void SoftwareSettingTab::on_btnCheckUpdate_clicked()
{
    UpgradeHelper::instance()->checkUpdate(false, false);
}
