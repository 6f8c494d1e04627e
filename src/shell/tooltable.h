#pragma once

#include <QString>
#include <QVector>

namespace Quadrel {

// One command of the main window's bars. The id is the tool's name, by which
// the dispatch and the tests find it; the same id may stand on a menu and on
// the toolbar.
struct ToolSpec
{
    QString id;
    QString caption;      // menu text
    QString barCaption;   // toolbar text when it differs (empty: caption)
    QString tooltip;
};

struct MenuSpec
{
    QString id;           // band name: popFile, popEdit, …
    QString caption;      // 工程(&F) …
    QStringList tools;    // tool ids in order; "|" is a separator, "@popcd" a sub-menu
};

// Every tool of the main window with its captions.
const QVector<ToolSpec> &mainWindowTools();
// The menus of the menu bar in layout order, then the popup menus other
// windows open (popgcl, pophl) and the bar-style sub-menu popcd.
const QVector<MenuSpec> &mainWindowMenus();
// The main toolbar barTable in order; "|" is a separator.
const QStringList &mainToolbarTools();
// The status bar tools of barStatus.
const QStringList &statusBarTools();

const ToolSpec *findTool(const QString &id);

// The commands that act on the estimate window's table: its rows, the table
// shown, its table files, its material dialogs, its bands and the popups of
// its take-off sheet and consumption list. They work on
// that window only while it is the window in front; behind another (the
// quota library, a price file) they are grey, so that 删除 never reaches a
// table the user does not see. Without an open project they are grey too.
const QStringList &estimateWindowTools();
bool isEstimateWindowTool(const QString &id);

} // namespace Quadrel
