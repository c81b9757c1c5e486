/*
 * Keeps a fixed table of theme names and style-sheet resource paths. A theme is applied by looking
 * up its name and turning the index into a file path, with out-of-range indexes falling back to
 * the default entry. That file is then loaded as the application style sheet, and its leading
 * palette colour also becomes the application palette.
 */
#include "util/ThemeHelper.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPalette>

namespace {
struct Theme
{
    const char* name;
    const char* file;
};

const Theme themes[] = {
    {"银色", ":/qss/silvery.css"},
    {"蓝色", ":/qss/blue.css"},
    {"浅蓝色", ":/qss/lightblue.css"},
    {"深蓝色", ":/qss/darkblue.css"},
    {"灰色", ":/qss/gray.css"},
    {"浅灰色", ":/qss/lightgray.css"},
    {"深灰色", ":/qss/darkgray.css"},
    {"黑色", ":/qss/black.css"},
    {"浅黑色", ":/qss/lightblack.css"},
    {"深黑色", ":/qss/darkblack.css"},
    {"PS黑色", ":/qss/psblack.css"},
    {"黑色扁平", ":/qss/flatblack.css"},
    {"白色扁平", ":/qss/flatwhite.css"},
    {"Volto", ":/qss/volto.css"},
    {"Volto2", ":/qss/volto2.css"},
};
constexpr int themeCount = int(sizeof(themes) / sizeof(themes[0]));
constexpr int defaultTheme = 13;
// "QPalette{background:" is exactly this long; the colour follows it.
constexpr int paletteColourOffset = 20;
} // namespace

QStringList ThemeHelper::themeNames()
{
    QStringList names;
    for (const Theme& theme : themes)
        names << QString::fromUtf8(theme.name);
    return names;
}

QString ThemeHelper::themeFile(int index)
{
    if (index < 0 || index >= themeCount)
        index = defaultTheme;
    return QString::fromLatin1(themes[index].file);
}

void ThemeHelper::applyTheme(const QString& name)
{
    // Exact, case-sensitive match against the table names, in table order.
    const int index = themeNames().indexOf(name);
    if (index >= 0)
        applyTheme(index);
}

void ThemeHelper::applyTheme(int index)
{
    applyStyleSheetFile(themeFile(index));
}

bool ThemeHelper::applyStyleSheetFile(const QString& path)
{
    // Style sheets belong to a widget application.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    // Anything after the first NUL byte is dropped before decoding.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString qss = QString::fromUtf8(bytes);
    // Takes seven characters from offset 20: for a sheet starting "QPalette{background:#484848;}"
    // this reads "#484848". Any other opening gives an invalid colour, and the palette is left
    // untouched.
    const QColor colour(qss.mid(paletteColourOffset, 7));
    // A sheet without the palette line still applies; the palette stays.
    if (colour.isValid())
        QApplication::setPalette(QPalette(colour));
    app->setStyleSheet(qss);
    return true;
}
