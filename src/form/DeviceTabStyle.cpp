/*
 * Lets each remote paint its own tab: on the watched tab widget's bar, a tab whose page carries a
 * device context gets its shape from the base style and its label from the device model. Every
 * other element and tab bar is drawn by the base style, and tab sizes are only ever raised to the
 * minimum.
 */
#include "form/DeviceTabStyle.h"

#include "form/StackedConfigWidget.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/device/IDevice.h"

#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>

DeviceTabStyle::DeviceTabStyle(QTabWidget* tabWidget)
    : QProxyStyle()
    , tabs(tabWidget)
{
}

IDevice* DeviceTabStyle::modelAt(const QWidget* widget, const QRect& rect) const
{
    const auto* bar = qobject_cast<const QTabBar*>(widget);
    // Only the watched widget's own bar counts; tabs is a QPointer, so once that widget is gone
    // every tab is drawn as usual.
    if (!bar || !tabs || tabs->tabBar() != bar)
        return nullptr;
    // A point outside every tab gives -1, for which widget() returns null and so does the cast.
    const int index = bar->tabAt(rect.center());
    const auto* page = qobject_cast<StackedConfigWidget*>(tabs->widget(index));
    if (!page || !page->context())
        return nullptr;
    return page->context()->model;
}

void DeviceTabStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    IDevice* model = element == CE_TabBarTab && tab ? modelAt(widget, tab->rect) : nullptr;
    if (!model) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QProxyStyle::drawControl(CE_TabBarTabShape, option, painter, widget);
    // The model's picture names the remote; the title is left to the tool tip.
    if (!model->drawTab(element, option, painter))
        QProxyStyle::drawControl(CE_TabBarTabLabel, option, painter, widget);
}

QSize DeviceTabStyle::sizeFromContents(
    ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    // A tab the base style sizes at 120 by 30 grows to 230 by 40; one of 260 by 30 becomes 260 by
    // 40.
    if (type == CT_TabBarTab)
        result = result.expandedTo(QSize(MinimumTabWidth, MinimumTabHeight));
    return result;
}
