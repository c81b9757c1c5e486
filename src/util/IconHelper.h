#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>

class QAbstractButton;
class QWidget;

// Icon fonts: turns code points of an icon font into glyphs on labels and
// buttons, and swaps the pictures of registered buttons on hover, press and
// toggle.
//
// Four fonts are known, by index: 0 "iconfont", 1 "FontAwesome",
// 2 "Font Awesome 6 Pro Regular", 3 "pe-icon-set-weather". Only FontAwesome
// (4.7) is shipped with the program; an icon whose font is not installed is
// drawn with FontAwesome instead, so the common glyphs (bars, minus, cross, ...)
// still show.
class IconHelper : public QObject
{
    Q_OBJECT
public:
    enum FontIndex { IconFont = 0, FontAwesome = 1, FontAwesome6 = 2, WeatherFont = 3, FontCount = 4 };

    // Chooses the font of every later icon: 0 to 3 a font of the table, any
    // other non-negative value FontAwesome, negative automatic by code point.
    static int fontSelector;

    // One helper per font, all created (and the fonts loaded) on first use.
    static IconHelper* instance(int index);
    // Family names and resource files of the table, by index.
    static QString familyName(int index);
    static QString fontFile(int index);

    // The font index the selector (or the code point) asks for, before any
    // fallback.
    static int selectedIndex(QChar icon);
    // The helper that actually draws the icon: the selected one, or FontAwesome
    // when the selected font is not available.
    static IconHelper* helperFor(QChar icon);
    // The code point to draw with the helper of helperFor(): the icon itself,
    // or its FontAwesome 4.7 equivalent when the icon falls back from the
    // Font Awesome 6 font and the two number it differently.
    static QChar glyphFor(QChar icon);
    // The icon font at the given pixel size, as setGlyph() uses it.
    static QFont iconFont(QChar icon, int pixelSize);

    // Gives a label or button the icon font at pixelSize and the single glyph
    // as its text. Other widgets only get the font.
    static void setGlyph(QWidget* widget, QChar icon, int pixelSize);
    // The glyph drawn centred into a transparent square pixmap.
    static QPixmap glyphPixmap(QChar icon, int size, const QColor& colour, int pixelSize = 0);

    QString family() const { return fontFamily; }
    bool isAvailable() const { return available; }
    QFont font() const { return iconFontValue; }

    // Registers a button whose icon follows the mouse: normal when idle,
    // hover while the cursor is over it, checked while pressed or checked.
    // Missing pictures fall back to the normal one.
    void addButton(QAbstractButton* button, const QPixmap& normal, const QPixmap& hover = QPixmap(),
        const QPixmap& checked = QPixmap());
    void removeButton(QAbstractButton* button);
    bool hasButton(const QObject* button) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit IconHelper(int index);
    static void loadFonts();

    enum Picture { NormalPicture = 0, HoverPicture = 1, CheckedPicture = 2 };
    struct ButtonPictures
    {
        QPixmap pictures[3];
    };
    void showPicture(QAbstractButton* button, Picture picture);
    void buttonToggled(bool checked);

    int index;
    QString fontFamily;
    bool available = false;
    QFont iconFontValue;
    // Keyed by object so that a button being destroyed can still be removed.
    QHash<const QObject*, ButtonPictures> buttons;
};
