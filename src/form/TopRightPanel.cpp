/*
 * Builds the title-bar buttons in one horizontal row: three QToolButtons made by one lambda and
 * two flat QPushButtons made by another, each 24 by 24 pixels with a 16-pixel glyph set through
 * IconHelper. The buttons are public members; this class connects no signals and sets no menus.
 */
#include "form/TopRightPanel.h"

#include "util/IconHelper.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace {
// The style sheet below repeats 24px as literal text, so a new size has to change both places.
constexpr int ButtonSize = 24;
constexpr int GlyphPixels = 16;
constexpr ushort Bars = 0xF0C9;
constexpr ushort Minus = 0xF068;
constexpr ushort Cross = 0xF00D;
} // namespace

TopRightPanel::TopRightPanel(bool debugUI, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("topRightPanel"));
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout2"));
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(2);
    // Bare glyphs: no frames or padding in 24 pixels, and no menu arrow.
    setStyleSheet(QStringLiteral("QPushButton, QToolButton { border: none; padding: 0px; min-width: 24px;"
                                 " max-width: 24px; min-height: 24px; max-height: 24px; background: transparent; }"
                                 "QToolButton::menu-indicator { image: none; width: 0px; }"
                                 "QPushButton#btnExit:hover { background: #E81123; color: #FFFFFF; }"
                                 "QPushButton#btnMin:hover, QToolButton:hover { background: #E8F1FF; }"));

    auto tool = [this, layout](const char* name) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        // InstantPopup opens the button's menu on press, with no separate click action.
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        button->setFixedSize(ButtonSize, ButtonSize);
        // The three tool buttons all get the same glyph; only their object names differ.
        IconHelper::setGlyph(button, QChar(Bars), GlyphPixels);
        layout->addWidget(button);
        return button;
    };
    tbDebug = tool("tbDebug");
    tbStyle = tool("tbStyle");
    tbMenu = tool("tbMenu");

    auto push = [this, layout](const char* name, ushort glyph) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setFlat(true);
        // The minimise and close buttons never take keyboard focus.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(ButtonSize, ButtonSize);
        IconHelper::setGlyph(button, QChar(glyph), GlyphPixels);
        layout->addWidget(button);
        return button;
    };
    btnMin = push("btnMin", Minus);
    btnExit = push("btnExit", Cross);

    // Only these two follow debugUI; the main menu button is always visible.
    tbDebug->setVisible(debugUI);
    tbStyle->setVisible(debugUI);
}
