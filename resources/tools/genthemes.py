#!/usr/bin/env python3
"""Writes the colour themes (resources/qss/*.css) and the start-up style sheet
(resources/customization.css) from one template and a table of colours.

Every sheet begins with the pseudo-rule "QPalette{background:#RRGGBB;}": the
loader reads the seven characters after "QPalette{background:" as the palette
colour, so that line must stay first and keep its exact form.

Usage: python3 resources/tools/genthemes.py [resources folder]
Only the standard library is used.
"""

import os
import sys

# name: file name without ".css"
# bg: palette colour (first line), panel: raised surfaces, input: editors,
# border, text, muted: secondary text, accent: selection and checked state,
# accent_text: text on the accent, hover: hovered buttons, title: title bars
# and the navigation column, title_text.
THEMES = [
    dict(name="silvery", bg="#E8E8E8", panel="#F4F4F4", input="#FFFFFF", border="#B8B8B8", text="#000000",
         muted="#666666", accent="#A8A8A8", accent_text="#000000", hover="#DADADA", title="#D3D3D3",
         title_text="#000000"),
    dict(name="blue", bg="#EAF3FF", panel="#F5F9FF", input="#FFFFFF", border="#9EC4F0", text="#0B2A4A",
         muted="#4A6785", accent="#386CDC", accent_text="#FFFFFF", hover="#D5E6FB", title="#386CDC",
         title_text="#FFFFFF"),
    dict(name="lightblue", bg="#EEF5FB", panel="#F7FBFE", input="#FFFFFF", border="#B4D3EE", text="#1C3550",
         muted="#5A7690", accent="#5EA6E8", accent_text="#FFFFFF", hover="#DCECF9", title="#7CB8EE",
         title_text="#FFFFFF"),
    dict(name="darkblue", bg="#0E1A32", panel="#16264A", input="#0A1428", border="#2D4A7A", text="#D7E2F2",
         muted="#8EA3C2", accent="#2F6FD6", accent_text="#FFFFFF", hover="#1E3560", title="#0A1226",
         title_text="#D7E2F2"),
    dict(name="gray", bg="#E4E4E4", panel="#EFEFEF", input="#FFFFFF", border="#A9A9A9", text="#1E1E1E",
         muted="#5F5F5F", accent="#808080", accent_text="#FFFFFF", hover="#D6D6D6", title="#9A9A9A",
         title_text="#FFFFFF"),
    dict(name="lightgray", bg="#F5F5F5", panel="#FAFAFA", input="#FFFFFF", border="#CFCFCF", text="#2A2A2A",
         muted="#777777", accent="#A8A8A8", accent_text="#FFFFFF", hover="#E9E9E9", title="#E2E2E2",
         title_text="#2A2A2A"),
    dict(name="darkgray", bg="#3C3F41", panel="#45494A", input="#2B2B2B", border="#5E6366", text="#E0E0E0",
         muted="#A0A4A8", accent="#5A7FA8", accent_text="#FFFFFF", hover="#4E5254", title="#313335",
         title_text="#E0E0E0"),
    dict(name="black", bg="#333333", panel="#3D3D3D", input="#262626", border="#575757", text="#F0F0F0",
         muted="#AAAAAA", accent="#6A6A6A", accent_text="#FFFFFF", hover="#474747", title="#222222",
         title_text="#F0F0F0"),
    dict(name="lightblack", bg="#4A4A4A", panel="#555555", input="#3A3A3A", border="#6E6E6E", text="#F2F2F2",
         muted="#BBBBBB", accent="#7C7C7C", accent_text="#FFFFFF", hover="#5E5E5E", title="#3A3A3A",
         title_text="#F2F2F2"),
    dict(name="darkblack", bg="#1E1E1E", panel="#262626", input="#141414", border="#3A3A3A", text="#E6E6E6",
         muted="#9A9A9A", accent="#3E6FB8", accent_text="#FFFFFF", hover="#2E2E2E", title="#121212",
         title_text="#E6E6E6"),
    dict(name="psblack", bg="#444444", panel="#535353", input="#242424", border="#242424", text="#DCDCDC",
         muted="#A8A8A8", accent="#1E1E1E", accent_text="#F0F0F0", hover="#5C5C5C", title="#323232",
         title_text="#DCDCDC"),
    dict(name="flatblack", bg="#2E2F30", panel="#393A3C", input="#242526", border="#4A4C4F", text="#E8E8E8",
         muted="#9EA2A6", accent="#16A085", accent_text="#FFFFFF", hover="#424447", title="#232425",
         title_text="#E8E8E8"),
    dict(name="flatwhite", bg="#FFFFFF", panel="#FAFAFA", input="#FFFFFF", border="#E0E3E7", text="#57595B",
         muted="#9AA0A6", accent="#24B39A", accent_text="#FFFFFF", hover="#F0F4F5", title="#FFFFFF",
         title_text="#57595B"),
    dict(name="volto", bg="#F3F3F3", panel="#FFFFFF", input="#FFFFFF", border="#DCDFE6", text="#303133",
         muted="#909399", accent="#1A79FF", accent_text="#FFFFFF", hover="#E8F1FF", title="#FFFFFF",
         title_text="#303133"),
    dict(name="volto2", bg="#23272E", panel="#2C313A", input="#1C1F25", border="#3C434E", text="#E4E7EC",
         muted="#9BA3AF", accent="#1A79FF", accent_text="#FFFFFF", hover="#343B46", title="#1A1D22",
         title_text="#E4E7EC"),
]

TEMPLATE = """QPalette{background:%(bg)s;}

/* %(label)s */

* {
    outline: 0px;
}

QWidget#mainWidget {
    background: %(bg)s;
}

QWidget[form="true"] {
    border: 1px solid %(border)s;
}

/* Title bars of frameless windows and the navigation column */
QWidget[form="title"], QWidget[nav="left"] {
    background: %(title)s;
}

QWidget[form="title"] QLabel, QWidget[nav="left"] QLabel {
    color: %(title_text)s;
    background: transparent;
}

QWidget[form="title"] QAbstractButton {
    border: none;
    border-radius: 0px;
    background: transparent;
    color: %(title_text)s;
    min-width: 0px;
}

QWidget[form="title"] QAbstractButton:hover {
    background: %(hover)s;
    color: %(text)s;
}

QWidget[form="title"] QPushButton#btnMenu_Close:hover, QPushButton#btnExit:hover {
    background: #E81123;
    color: #FFFFFF;
}

QWidget[nav="left"] QAbstractButton {
    border: none;
    border-radius: 0px;
    background: transparent;
    color: %(title_text)s;
    padding: 10px 16px;
    text-align: left;
}

QWidget[nav="left"] QAbstractButton:hover {
    background: %(hover)s;
    color: %(text)s;
}

QWidget[nav="left"] QAbstractButton:checked {
    background: %(accent)s;
    color: %(accent_text)s;
}

/* Buttons */
QPushButton, QToolButton {
    background: %(panel)s;
    border: 1px solid %(border)s;
    border-radius: 4px;
    padding: 4px 10px;
    color: %(text)s;
}

QPushButton:hover, QToolButton:hover {
    background: %(hover)s;
    border-color: %(accent)s;
}

QPushButton:pressed, QToolButton:pressed, QPushButton:checked, QToolButton:checked {
    background: %(accent)s;
    border-color: %(accent)s;
    color: %(accent_text)s;
}

QPushButton:disabled, QToolButton:disabled {
    color: %(muted)s;
    border-color: %(border)s;
}

QToolButton::menu-indicator {
    image: none;
}

/* Editors */
QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit, QDateTimeEdit, QComboBox {
    background: %(input)s;
    border: 1px solid %(border)s;
    border-radius: 4px;
    padding: 3px 6px;
    color: %(text)s;
    selection-background-color: %(accent)s;
    selection-color: %(accent_text)s;
}

QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus {
    border-color: %(accent)s;
}

QLineEdit:disabled, QTextEdit:disabled, QComboBox:disabled, QSpinBox:disabled {
    color: %(muted)s;
    background: %(bg)s;
}

QComboBox QAbstractItemView {
    background: %(input)s;
    border: 1px solid %(border)s;
    color: %(text)s;
    selection-background-color: %(accent)s;
    selection-color: %(accent_text)s;
}

QComboBox QAbstractItemView::item {
    min-height: 24px;
}

QCheckBox, QRadioButton {
    background: transparent;
    spacing: 6px;
}

QCheckBox:disabled, QRadioButton:disabled {
    color: %(muted)s;
}

/* Tabs: the tabs themselves are left to the tab bars, which may paint their
   own (a style-sheet rule for QTabBar::tab would take the painting over). */
QTabWidget::pane {
    border: 1px solid %(border)s;
    background: %(bg)s;
}

/* Tables and lists */
QTableView, QTableWidget, QListView, QListWidget, QTreeView, QTreeWidget {
    background: %(input)s;
    alternate-background-color: %(panel)s;
    border: 1px solid %(border)s;
    gridline-color: %(border)s;
    color: %(text)s;
    selection-background-color: %(accent)s;
    selection-color: %(accent_text)s;
}

QTableView::item:hover, QListView::item:hover, QTreeView::item:hover {
    background: %(hover)s;
    color: %(text)s;
}

QTableView::item:selected, QListView::item:selected, QTreeView::item:selected {
    background: %(accent)s;
    color: %(accent_text)s;
}

QHeaderView {
    background: %(panel)s;
}

QHeaderView::section {
    background: %(panel)s;
    color: %(text)s;
    border: none;
    border-right: 1px solid %(border)s;
    border-bottom: 1px solid %(border)s;
    padding: 4px;
    min-height: 24px;
}

QTableCornerButton::section {
    background: %(panel)s;
    border: 1px solid %(border)s;
}

/* Scroll bars */
QScrollBar:vertical {
    background: transparent;
    width: 10px;
    margin: 0px;
}

QScrollBar:horizontal {
    background: transparent;
    height: 10px;
    margin: 0px;
}

QScrollBar::handle:vertical {
    background: %(border)s;
    border-radius: 4px;
    min-height: 30px;
    margin: 1px;
}

QScrollBar::handle:horizontal {
    background: %(border)s;
    border-radius: 4px;
    min-width: 30px;
    margin: 1px;
}

QScrollBar::handle:hover {
    background: %(muted)s;
}

QScrollBar::add-line, QScrollBar::sub-line {
    width: 0px;
    height: 0px;
}

QScrollBar::add-page, QScrollBar::sub-page {
    background: transparent;
}

/* Menus, tool tips, progress */
QMenu {
    background: %(panel)s;
    border: 1px solid %(border)s;
    padding: 4px 0px;
    color: %(text)s;
}

QMenu::item {
    padding: 6px 24px 6px 20px;
    background: transparent;
}

QMenu::item:selected {
    background: %(accent)s;
    color: %(accent_text)s;
}

QMenu::item:disabled {
    color: %(muted)s;
}

QMenu::separator {
    height: 1px;
    background: %(border)s;
    margin: 4px 8px;
}

QToolTip {
    background: %(panel)s;
    color: %(text)s;
    border: 1px solid %(border)s;
    padding: 4px;
}

QProgressBar {
    background: %(input)s;
    border: 1px solid %(border)s;
    border-radius: 4px;
    text-align: center;
    color: %(text)s;
}

QProgressBar::chunk {
    background: %(accent)s;
    border-radius: 3px;
}

QSlider::groove:horizontal {
    background: %(border)s;
    height: 4px;
    border-radius: 2px;
}

QSlider::sub-page:horizontal {
    background: %(accent)s;
    border-radius: 2px;
}

QSlider::handle:horizontal {
    background: %(input)s;
    border: 2px solid %(accent)s;
    width: 12px;
    margin: -6px 0px;
    border-radius: 8px;
}

QGroupBox {
    border: 1px solid %(border)s;
    border-radius: 4px;
    margin-top: 12px;
    padding-top: 6px;
}

QGroupBox::title {
    subcontrol-origin: margin;
    left: 10px;
    padding: 0px 4px;
    color: %(muted)s;
}
"""

# Texts take the palette's colours (derived from the palette line) unless a
# rule below sets one; widgets colouring themselves through their palette keep
# their colours.

# Extra rules of the product's own look, loaded at start-up.
CUSTOMIZATION_EXTRA = """
/* Product look: white navigation column with a blue selection bar */
QWidget[nav="left"] QAbstractButton:checked {
    background: #E8F1FF;
    color: #1A79FF;
    border-left: 3px solid #1A79FF;
}

QWidget[nav="left"] QLabel#lbExpiredInfo, QWidget[nav="left"] QLabel#lbUpgrade {
    color: #909399;
}

QPushButton#btnOk {
    background: #1A79FF;
    border-color: #1A79FF;
    color: #FFFFFF;
}

QPushButton#btnOk:hover {
    background: #3D8EFF;
}
"""

LABELS = {
    "silvery": "Silvery", "blue": "Blue", "lightblue": "Light blue", "darkblue": "Dark blue", "gray": "Gray",
    "lightgray": "Light gray", "darkgray": "Dark gray", "black": "Black", "lightblack": "Light black",
    "darkblack": "Dark black", "psblack": "PS black", "flatblack": "Flat black", "flatwhite": "Flat white",
    "volto": "Volto", "volto2": "Volto (dark)",
}


def render(theme, label):
    values = dict(theme)
    values["label"] = label
    text = TEMPLATE % values
    head = "QPalette{background:"
    assert text.startswith(head) and text[len(head) + 7:len(head) + 9] == ";}", theme["name"]
    return text


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    for theme in THEMES:
        write(os.path.join(root, "qss", theme["name"] + ".css"),
              render(theme, LABELS[theme["name"]] + " theme"))
    volto = next(t for t in THEMES if t["name"] == "volto")
    write(os.path.join(root, "customization.css"),
          render(volto, "Start-up style of the program") + CUSTOMIZATION_EXTRA)
    print("%d style sheets written" % (len(THEMES) + 1))


if __name__ == "__main__":
    main()
