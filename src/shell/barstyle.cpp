/*
 * Builds a Qt style sheet for the menu bar and toolbars from a colour row and two switches. style
 * picks the row, and any value outside 0 to 3 falls back to row 2. ownBackground leaves out the
 * bar background rule. flat chooses between borderless buttons that fill on hover and bordered
 * raised buttons. The menu-item highlight rule is always included.
 */
#include "shell/barstyle.h"

namespace Quadrel {

namespace {

// Each field is a style sheet value as text; bar may be a gradient expression because it is only
// ever used as a background.
struct BarColours
{
    const char *bar;        // background of the bars
    const char *hover;      // a tool under the pointer
    const char *hoverEdge;  // its frame
};

// The colours of the four command bar styles, as users know them by name.
const BarColours colours[] = {
    {"#d4d0c8", "#d4d0c8", "#808080"},                                                      // Office2000
    {"#f7f6f3", "#c1d2ee", "#316ac5"},                                                      // OfficeXP
    {"qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e3efff, stop:1 #9ebff6)", "#ffeec2", "#000080"}, // office2003
    {"qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fafaf9, stop:1 #ebe7e0)", "#c1d2ee", "#316ac5"}, // VisualStudio2005
};

} // namespace

QString barStyleSheet(int style, bool flat, bool ownBackground)
{
    // Example: a style of -1 or 7 uses row 2.
    const BarColours &c = colours[style < 0 || style > 3 ? 2 : style];
    const QString bar = QString::fromLatin1(c.bar);
    const QString hover = QString::fromLatin1(c.hover);
    const QString edge = QString::fromLatin1(c.hoverEdge);
    QString sheet;
    if (!ownBackground) {
        // When this rule is left out, the bars keep whatever background is set for them elsewhere
        // instead of the row's colour.
        sheet += QStringLiteral("QToolBar, QMenuBar { background: %1; }\n").arg(bar);
    }
    sheet += QStringLiteral("QMenuBar::item:selected { background: %1; border: 1px solid %2; }\n").arg(hover, edge);
    if (flat) {
        // %1 is the hover fill and %2 the edge colour. A pressed tool is filled with the edge
        // colour and drawn with white text.
        sheet += QStringLiteral("QToolBar { border: none; spacing: 2px; }\n"
                                "QToolButton { border: 1px solid transparent; background: transparent; padding: 3px 6px; }\n"
                                "QToolButton:hover { background: %1; border: 1px solid %2; }\n"
                                "QToolButton:pressed { background: %2; color: white; }\n")
                     .arg(hover, edge);
    } else {
        // Only the edge colour is used here: hovering changes the border colour, and the hover
        // fill is not used.
        sheet += QStringLiteral("QToolBar { border: 1px solid #808080; padding: 1px; spacing: 3px; }\n"
                                "QMenuBar { border-bottom: 2px groove #808080; }\n"
                                "QToolButton { border: 2px outset #a0a0a0; background: #e8e6e1; padding: 2px 5px; }\n"
                                "QToolButton:hover { border-color: %1; }\n"
                                "QToolButton:pressed, QToolButton:checked { border-style: inset; }\n"
                                "QToolButton:disabled { color: #8c8c8c; }\n")
                     .arg(edge);
    }
    return sheet;
}

} // namespace Quadrel
