/*
 * Gives the path of the report template folder inside the program folder.
 */
#include "reports/reportfolder.h"

#include "common/programfolder.h"

namespace Quadrel {

QString reportTemplateFolder()
{
    return programFile(QStringLiteral("报表文件"));
}

} // namespace Quadrel
