/*
 * Maps a Help tool id to the document paths tried for it, in order. The first path is under
 * helpFolder, and the rest are names resolved through programFile. An unknown id gives an empty
 * list.
 */
#include "shell/helpdocuments.h"

#include "common/programfolder.h"

namespace Quadrel {

QStringList helpDocuments(const QString &toolId)
{
    const auto shipped = [](const char *name) -> QString { return helpFolder() + QLatin1Char('/') + QString::fromUtf8(name); };
    const auto placed = [](const char *name) -> QString { return programFile(QString::fromUtf8(name)); };
    if (toolId == QLatin1String("miHbz"))
        return {shipped("index.html"), placed("帮助.doc"), placed("Quadrel帮助.chm")};
    if (toolId == QLatin1String("miHdoc"))
        return {shipped("费用定额说明.html"), placed("通信建设工程概算、预算编制办法.doc")};
    if (toolId == QLatin1String("miHdoc1"))
        return {shipped("费用定额说明.html"), placed("通信建设工程费用定额.doc")};
    if (toolId == QLatin1String("miHjc"))
        return {shipped("版本说明.html"), placed("软件版本说明.doc")};
    // Ids are compared exactly, so any other spelling or case falls through to here.
    return {};
}

} // namespace Quadrel
