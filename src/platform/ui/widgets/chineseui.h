#pragma once

class QCoreApplication;

namespace Quadrel {

// Qt draws some texts itself: the buttons, headers and file types of the
// file dialogs, the standard buttons, the context menus of text fields.
// They come in Chinese like the rest of the program: Qt's own zh_CN
// translations are installed on app and the default locale is Chinese (its
// dates and the names of file types), numbers written without group
// separators as everywhere else in the program. False when Qt's
// translations are not installed on this machine.
bool useChineseForQt(QCoreApplication &app);

} // namespace Quadrel
