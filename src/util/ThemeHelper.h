#pragma once

#include <QString>
#include <QStringList>

// The fifteen colour themes and the style-sheet loader. A style sheet begins
// with "QPalette{background:#RRGGBB;}", whose colour becomes the palette.
class ThemeHelper
{
public:
    static QStringList themeNames();
    static QString themeFile(int index);

    // Unknown names change nothing.
    static void applyTheme(const QString& name);
    // An index outside the table applies the "Volto" theme.
    static void applyTheme(int index);
    // Returns false when the file could not be opened (nothing is applied).
    static bool applyStyleSheetFile(const QString& path);
};
