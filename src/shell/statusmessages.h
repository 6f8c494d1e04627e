#pragma once

#include "common/appstate.h"

#include <QString>

namespace Quadrel {

// What the status bar says once a command has done its work, so that a
// command never ends without a word.

// "已保存到 " + the file.
QString savedMessage(const QString &path);
// "造价计算完成：表一总计 " + the current item's 表一 total (the amount the
// item tree shows as its 工程造价), with thousands separators.
QString costComputedMessage(const AppState &state);
// "已导入 " + rows + " 行".
QString importedMessage(int rows);
// "已导入工程 " + the project file.
QString projectImportedMessage(const QString &path);

} // namespace Quadrel
