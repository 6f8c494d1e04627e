#pragma once

#include <QString>

namespace Quadrel {

// The folder of the report templates in the program folder (报表文件).
QString reportTemplateFolder();

} // namespace Quadrel
