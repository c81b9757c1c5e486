#pragma once

#include <QPointer>
#include <QProxyStyle>

class QTabWidget;
class IDevice;

// The style of the device tab bar: each remote's tab is painted by the
// remote's model (its picture and status icons); other tabs are painted as
// usual.
class DeviceTabStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit DeviceTabStyle(QTabWidget* tabs);

    // Room for the picture and up to three status icons.
    static constexpr int MinimumTabWidth = 230;
    static constexpr int MinimumTabHeight = 40;

    void drawControl(
        ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override;
    QSize sizeFromContents(
        ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const override;

private:
    // The model of the remote whose tab lies at rect, if any.
    IDevice* modelAt(const QWidget* tabBar, const QRect& rect) const;

    QPointer<QTabWidget> tabs;
};
