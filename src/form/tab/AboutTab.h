#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class AboutTab;
}

// Who makes the program: logo, company and copyright lines.
class AboutTab : public QWidget
{
    Q_OBJECT
public:
    explicit AboutTab(QWidget* parent = nullptr);
    ~AboutTab() override;

private:
    std::unique_ptr<Ui::AboutTab> form;
};
