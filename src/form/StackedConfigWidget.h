#pragma once

#include <QWidget>

class QStackedWidget;
struct DeviceContext;

// The content of one remote's tab: its four pages (smart recording,
// subtitles, the M key, the record list), one shown at a time.
class StackedConfigWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StackedConfigWidget(DeviceContext* context, QWidget* parent = nullptr);

    DeviceContext* context() const { return deviceContext; }
    QStackedWidget* stackedWidget() const { return stack; }

public slots:
    // Shows page index (0 to 3); other values are ignored.
    void setCurrentPage(int index);

private:
    DeviceContext* deviceContext = nullptr;
    QStackedWidget* stack = nullptr;
};
