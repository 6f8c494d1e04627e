#pragma once

#include <QString>
#include <QStringList>

namespace Quadrel {

// The documents the Help menu opens, by tool id, in the order they are
// looked for: the documents shipped in the install tree's 帮助 (the user
// guide, the release notes, the page of the fee rules generated from the
// shipped library), then the documents of those names an office may have
// put in the program folder. Empty for any other tool.
//   miHbz   软件使用帮助          帮助/index.html, 帮助.doc, Quadrel帮助.chm
//   miHdoc  工程概算、预算编制办法  帮助/费用定额说明.html, 通信建设工程概算、预算编制办法.doc
//   miHdoc1 工程费用定额说明       帮助/费用定额说明.html, 通信建设工程费用定额.doc
//   miHjc   版本升级内容          帮助/版本说明.html, 软件版本说明.doc
QStringList helpDocuments(const QString &toolId);

} // namespace Quadrel
