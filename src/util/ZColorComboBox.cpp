/*
 * Offers Qt's global colours as swatch items whose data is the QColor. load turns the member's
 * text into a colour and selects that item; choosing an item writes the colour's #rrggbb name
 * through the base class.
 */
#include "util/ZColorComboBox.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
#include <QSignalBlocker>

namespace {
struct ColorItem
{
    Qt::GlobalColor color;
    const char* name; // in the context TUI
    const char* codeName; // as written in code after "Qt::"
};

// The shown names are translated at run time in context TUI. codeName is matched exactly, so
// Qt::Red finds nothing.
const ColorItem colorItems[] = {
    {Qt::black, QT_TRANSLATE_NOOP("TUI", "黑"), "black"},
    {Qt::white, QT_TRANSLATE_NOOP("TUI", "白"), "white"},
    {Qt::darkGray, QT_TRANSLATE_NOOP("TUI", "深灰"), "darkGray"},
    {Qt::gray, QT_TRANSLATE_NOOP("TUI", "灰"), "gray"},
    {Qt::lightGray, QT_TRANSLATE_NOOP("TUI", "浅灰"), "lightGray"},
    {Qt::red, QT_TRANSLATE_NOOP("TUI", "红"), "red"},
    {Qt::green, QT_TRANSLATE_NOOP("TUI", "绿"), "green"},
    {Qt::blue, QT_TRANSLATE_NOOP("TUI", "蓝"), "blue"},
    {Qt::cyan, QT_TRANSLATE_NOOP("TUI", "青"), "cyan"},
    {Qt::magenta, QT_TRANSLATE_NOOP("TUI", "洋红"), "magenta"},
    {Qt::yellow, QT_TRANSLATE_NOOP("TUI", "黄"), "yellow"},
    {Qt::darkRed, QT_TRANSLATE_NOOP("TUI", "暗红"), "darkRed"},
    {Qt::darkGreen, QT_TRANSLATE_NOOP("TUI", "墨绿"), "darkGreen"},
    {Qt::darkBlue, QT_TRANSLATE_NOOP("TUI", "深蓝"), "darkBlue"},
    {Qt::darkCyan, QT_TRANSLATE_NOOP("TUI", "深青"), "darkCyan"},
    {Qt::darkMagenta, QT_TRANSLATE_NOOP("TUI", "紫红"), "darkMagenta"},
    {Qt::darkYellow, QT_TRANSLATE_NOOP("TUI", "暗黄"), "darkYellow"},
};
} // namespace

ZColorComboBox::ZColorComboBox(QWidget* parent)
    : ZComboBox(parent)
{
    // Signals are blocked so that building the list writes nothing. The default index, 0 from the
    // base class, selects black.
    const QSignalBlocker blocker(this);
    for (const ColorItem& item : colorItems) {
        QPixmap swatch(16, 12);
        swatch.fill(item.color);
        addItem(QIcon(swatch), QCoreApplication::translate("TUI", item.name), QColor(item.color));
    }
    setCurrentIndex(defaultIndex);
}

QColor ZColorComboBox::colorFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Only the text after the first Qt:: is compared, as a whole: " Qt::blue " trims to Qt::blue
    // and yields blue.
    const int code = trimmed.indexOf(QLatin1String("Qt::"));
    if (code >= 0) {
        const QStringRef name = trimmed.midRef(code + 4);
        for (const ColorItem& item : colorItems) {
            if (name == QLatin1String(item.codeName))
                return QColor(item.color);
        }
        return QColor();
    }
    // Without Qt:: the text goes to QColor's own parser, which takes #ff0000 or red; anything else
    // gives an invalid colour.
    return QColor(trimmed);
}

void ZColorComboBox::load()
{
    QVariant value;
    if (!readValue(value)) {
        selectDefault();
        return;
    }
    const QColor color = colorFromText(value.toString());
    // A colour outside the 17 items, or a member that cannot be read, leaves the default item
    // shown.
    if (!color.isValid() || !selectData(color))
        selectDefault();
}

QVariant ZColorComboBox::currentValue() const
{
    const QColor color = currentData().value<QColor>();
    // Qt::red gives "#ff0000"; an item without a valid colour writes a null value.
    return color.isValid() ? QVariant(color.name()) : QVariant();
}
