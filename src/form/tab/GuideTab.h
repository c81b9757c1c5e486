#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class GuideTab;
}

// How to get help: the customer service's QR code and a line about it.
class GuideTab : public QWidget
{
    Q_OBJECT
public:
    explicit GuideTab(QWidget* parent = nullptr);
    ~GuideTab() override;

private:
    std::unique_ptr<Ui::GuideTab> form;
};
