#pragma once

#include <QString>

namespace Quadrel {

// The look of the command bars (menu bar and toolbar barTable) as a Qt style
// sheet. style is the bar style of popcd (0 Office2000, 1 OfficeXP,
// 2 office2003, 3 VisualStudio2005): it gives the bars their colours and the
// highlight of the tool under the pointer. flat is the tick of 设置菜单样式:
// ticked, buttons without borders that light up under the pointer; not
// ticked, the classic raised buttons and a framed bar. ownBackground: the
// user chose BackgroundColor, which the bars keep instead of the style's.
QString barStyleSheet(int style, bool flat, bool ownBackground);

} // namespace Quadrel
