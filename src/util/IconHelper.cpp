/*
 * Maps icon code points to one of four icon-font helpers, draws them as label or button text or
 * into pixmaps, and swaps the pictures of registered buttons on hover, press and toggle.
 * instance() loads the table's fonts once and creates every helper together. selectedIndex() picks
 * a font from fontSelector or the code point, helperFor() falls back to the FontAwesome helper
 * when that font is missing, and glyphFor() renumbers the code point to match through fa6ToFa4.
 * The buttons hash is filled by addButton() and read by eventFilter() and buttonToggled(); a
 * destroyed button drops out of it.
 */
#include "util/IconHelper.h"

#include "log/Logger.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QPainter>

// Shared by all helpers and read on every selectedIndex() call, so a change affects only icons set
// afterwards.
int IconHelper::fontSelector = -1;

namespace {

struct IconFontEntry
{
    const char* family;
    const char* file;
};

// Indexed by FontIndex with FontCount entries, so the range checks against FontCount keep every
// lookup inside the array.
const IconFontEntry iconFonts[IconHelper::FontCount] = {
    {"iconfont", ":/font/iconfont.ttf"},
    {"FontAwesome", ":/font/fontawesome-webfont.ttf"},
    {"Font Awesome 6 Pro Regular", ":/font/fa-regular-400.ttf"},
    {"pe-icon-set-weather", ":/font/pe-icon-set-weather.ttf"},
};

// Font Awesome 5/6 code points that 4.7 numbers differently. Everything not
// listed here (bars U+F0C9, minus U+F068, xmark U+F00D, ...) kept its number.
struct GlyphMapping
{
    ushort fa6;
    ushort fa4;
};

// Searched linearly by glyphFor() only when FontAwesome6 is selected but not available; a code
// point not listed passes through unchanged.
const GlyphMapping fa6ToFa4[] = {
    {0xF2ED, 0xF014}, // trash-can -> trash-o
    {0xF2F5, 0xF08B}, // right-from-bracket -> sign-out
    {0xF2F6, 0xF090}, // right-to-bracket -> sign-in
    {0xF35D, 0xF08E}, // up-right-from-square -> external-link
    {0xF2F1, 0xF021}, // arrows-rotate -> refresh
    {0xF2F9, 0xF01E}, // rotate-right -> repeat
    {0xF2EA, 0xF0E2}, // rotate-left -> undo
    {0xF381, 0xF0ED}, // cloud-arrow-down -> cloud-download
    {0xF382, 0xF0EE}, // cloud-arrow-up -> cloud-upload
    {0xF3C9, 0xF130}, // microphone-lines -> microphone
    {0xF4FF, 0xF2BD}, // user-gear -> user-circle
    {0xF3FD, 0xF0E4}, // gauge -> dashboard
};

// Automatic choice: the code point ranges of "iconfont".
bool isIconFontCodePoint(ushort c)
{
    // Both ranges are inclusive; any other code point goes to FontAwesome when fontSelector is
    // negative.
    return (c >= 58626 && c <= 59282) || (c >= 59606 && c <= 59996);
}

// The static array starts all null, so a null slot 0 means no helper exists yet; callers must pass
// an index in 0..FontCount-1.
IconHelper*& helperSlot(int index)
{
    // Never deleted: the helpers live until the process ends.
    static IconHelper* helpers[IconHelper::FontCount] = {};
    return helpers[index];
}

} // namespace

IconHelper::IconHelper(int index)
    : index(index)
    , fontFamily(QString::fromLatin1(iconFonts[index].family))
{
    // Checked once at construction, so a family registered after the first instance() call is not
    // seen by this flag.
    available = QFontDatabase().families().contains(fontFamily);
    iconFontValue = QFont(fontFamily);
    iconFontValue.setHintingPreference(QFont::PreferNoHinting);
}

// Registers each table font the database does not already know from its resource file. A failure
// is only logged; the matching helper then reports isAvailable() false and its icons fall back.
void IconHelper::loadFonts()
{
    QFontDatabase database;
    const QStringList known = database.families();
    for (const IconFontEntry& entry : iconFonts) {
        const QString family = QString::fromLatin1(entry.family);
        if (known.contains(family))
            continue;
        const QString file = QString::fromLatin1(entry.file);
        bool loaded = false;
        if (QFile::exists(file)) {
            const int id = QFontDatabase::addApplicationFont(file);
            // addApplicationFont returns -1 on failure, and an id without families also counts as
            // a failure.
            loaded = id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty();
        }
        if (!loaded) {
            LOG_DEBUG() << qPrintable(QStringLiteral("load %1 error").arg(family));
        }
    }
}

// An out-of-range index silently becomes FontAwesome. Fonts are loaded before the helpers are
// constructed because each constructor checks the database for its family. All helpers are created
// together, so testing slot 0 is enough.
IconHelper* IconHelper::instance(int index)
{
    if (index < 0 || index >= FontCount)
        index = FontAwesome;
    if (!helperSlot(0)) {
        loadFonts();
        for (int i = 0; i < FontCount; ++i)
            helperSlot(i) = new IconHelper(i);
    }
    return helperSlot(index);
}

QString IconHelper::familyName(int index)
{
    if (index < 0 || index >= FontCount)
        return QString();
    return QString::fromLatin1(iconFonts[index].family);
}

QString IconHelper::fontFile(int index)
{
    if (index < 0 || index >= FontCount)
        return QString();
    return QString::fromLatin1(iconFonts[index].file);
}

// Example: fontSelector 2 gives 2 and fontSelector 7 gives FontAwesome. With fontSelector -1, code
// point 58700 gives IconFont and 0xF00D gives FontAwesome.
int IconHelper::selectedIndex(QChar icon)
{
    if (fontSelector >= 0)
        return fontSelector < FontCount ? fontSelector : int(FontAwesome);
    return isIconFontCodePoint(icon.unicode()) ? int(IconFont) : int(FontAwesome);
}

IconHelper* IconHelper::helperFor(QChar icon)
{
    IconHelper* helper = instance(selectedIndex(icon));
    // The FontAwesome helper is returned even when it is unavailable itself.
    return helper->isAvailable() ? helper : instance(FontAwesome);
}

QChar IconHelper::glyphFor(QChar icon)
{
    const int selected = selectedIndex(icon);
    // Renumbering matters only when FontAwesome6 is selected and helperFor() substitutes
    // FontAwesome. Example: 0xF2ED becomes 0xF014 while that font is missing and stays 0xF2ED
    // while it is present.
    if (selected != FontAwesome6 || instance(FontAwesome6)->isAvailable())
        return icon;
    for (const GlyphMapping& mapping : fa6ToFa4) {
        if (mapping.fa6 == icon.unicode())
            return QChar(mapping.fa4);
    }
    return icon;
}

QFont IconHelper::iconFont(QChar icon, int pixelSize)
{
    // Works on a copy of the helper's font, so the pixel size never changes the stored one; a
    // pixelSize of 0 or less keeps the font's own size.
    QFont font = helperFor(icon)->font();
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    return font;
}

void IconHelper::setGlyph(QWidget* widget, QChar icon, int pixelSize)
{
    if (!widget)
        return;
    const QFont font = iconFont(icon, pixelSize);
    const QString text(glyphFor(icon));
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setFont(font);
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setFont(font);
        button->setText(text);
    } else {
        widget->setFont(font);
    }
}

QPixmap IconHelper::glyphPixmap(QChar icon, int size, const QColor& colour, int pixelSize)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(colour);
    // A pixelSize of 0 or less falls back to the pixmap side, so size 24 draws a 24-pixel glyph.
    painter.setFont(iconFont(icon, pixelSize > 0 ? pixelSize : size));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString(glyphFor(icon)));
    return pixmap;
}

void IconHelper::addButton(QAbstractButton* button, const QPixmap& normal, const QPixmap& hover, const QPixmap& checked)
{
    if (!button)
        return;
    // Registering again first removes the old filter and connections, so the signals are never
    // connected twice.
    if (buttons.contains(button))
        removeButton(button);
    ButtonPictures pictures;
    pictures.pictures[NormalPicture] = normal;
    // A null hover or checked picture copies the normal one, so every one of the three slots holds
    // a picture.
    pictures.pictures[HoverPicture] = hover.isNull() ? normal : hover;
    pictures.pictures[CheckedPicture] = checked.isNull() ? normal : checked;
    buttons.insert(button, pictures);
    button->installEventFilter(this);
    connect(button, &QAbstractButton::toggled, this, &IconHelper::buttonToggled);
    // Drops the entry when the button dies, without touching the filter or connections of the
    // dying object.
    connect(button, &QObject::destroyed, this, [this](QObject* gone) { buttons.remove(gone); });
    // A button that is already checked shows its checked picture at once.
    showPicture(button, button->isChecked() ? CheckedPicture : NormalPicture);
}

void IconHelper::removeButton(QAbstractButton* button)
{
    // An unregistered button returns here, so calling this twice does nothing the second time.
    if (!buttons.remove(button))
        return;
    button->removeEventFilter(this);
    // Cuts every connection from this button to this helper, the destroyed lambda included.
    disconnect(button, nullptr, this, nullptr);
}

bool IconHelper::hasButton(const QObject* button) const
{
    return buttons.contains(button);
}

void IconHelper::showPicture(QAbstractButton* button, Picture picture)
{
    const auto it = buttons.constFind(button);
    if (it == buttons.constEnd())
        return;
    button->setIcon(QIcon(it->pictures[picture]));
}

bool IconHelper::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // Only registered buttons react, and the event is always handed on to the base filter, never
    // consumed.
    if (button && buttons.contains(button)) {
        switch (event->type()) {
        case QEvent::Enter:
            // A checked button keeps its checked picture while the cursor is over it.
            if (!button->isChecked())
                showPicture(button, HoverPicture);
            break;
        case QEvent::Leave:
            if (!button->isChecked())
                showPicture(button, NormalPicture);
            break;
        case QEvent::MouseButtonPress:
            showPicture(button, CheckedPicture);
            break;
        case QEvent::MouseButtonRelease:
            // A checkable button switches its picture in buttonToggled().
            if (!button->isCheckable())
                showPicture(button, button->underMouse() ? HoverPicture : NormalPicture);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Reached through the toggled connection; sender() identifies the button. Unchecking while the
// cursor is still over the button shows the hover picture.
void IconHelper::buttonToggled(bool checked)
{
    auto* button = qobject_cast<QAbstractButton*>(sender());
    if (!button)
        return;
    if (checked)
        showPicture(button, CheckedPicture);
    else
        showPicture(button, button->underMouse() ? HoverPicture : NormalPicture);
}
