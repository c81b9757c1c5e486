#pragma once

#include <QWidget>

#include <memory>

class ImageSwitch;
class ZComboBox;

namespace Ui {
class SoftwareSettingTab;
}

// The program's own settings: start with the desktop session, the interface
// language (applied at the next start), the version and the update check.
class SoftwareSettingTab : public QWidget
{
    Q_OBJECT
public:
    explicit SoftwareSettingTab(QWidget* parent = nullptr);
    ~SoftwareSettingTab() override;

    ImageSwitch* autoStartSwitch() const { return autoStart; }
    ZComboBox* languageBox() const { return language; }

public slots:
    void lanuageSwitch_currentTextChanged(const QString& text);
    void on_btnCheckUpdate_clicked();

private:
    std::unique_ptr<Ui::SoftwareSettingTab> form;
    ImageSwitch* autoStart = nullptr;
    ZComboBox* language = nullptr;
};
