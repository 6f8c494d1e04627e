#pragma once

#include "platform/tables/tablesource.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace Quadrel {

struct AppState;
class FeeTotals;

// Imports rows of an external table into the current item: quota rows of
// 表三甲 or main materials of 表四. The user names, above each column of the
// file, the field it holds (the "设置" row); "无" leaves a column out.
enum class ImportTarget { Table3, Table4 };

// The field names offered above the columns, "无" first.
QStringList importFields(ImportTarget target);

// The library code of a written code: cut before the first "拆", then "换",
// then "*", then "扩". "TXL1-002*1.2" → "TXL1-002"; "拆TXL1-001" → "".
QString importLibraryCode(const QString &code);

struct ImportOptions
{
    bool clear = false;        // Yes to 导入前将清除原有数据是否继续？
    bool onlyCoded = true;     // 只导入有编号的项目: only quotas the library has
    int startSort = 0;         // 表三甲: the sort the first imported row gets
};

// The messages of a mapping that lacks a needed field; empty when the
// mapping will do.
QString importMappingMessage(ImportTarget target, const QStringList &mapping);
QString importClearQuestion();   // 导入前将清除原有数据是否继续？

// The import as one transaction, rows in the order given (each a row of the
// file's cells, the mapping's columns). Returns the number of rows written,
// -1 with error on a failure (then nothing is changed).
//
// 表三甲: clearing removes the item's quota and chapter rows with their
// consumption lists; each row with a library code becomes a quota row
// (library name, unit and labour filling what the file leaves empty) with
// its consumption list unless the code holds "拆"; then 表三甲 is recomputed
// and renumbered, and 表四 and 表三乙/丙 are marked for rebuilding.
//
// 表四: clearing removes the item's 表四 and its domestic print tables;
// rows without name or unit, and heading rows, are passed over; an empty
// code takes the item's next free "BC" number; each material is filed into
// the print table of 自购主材. The item's option 不自动根据定额生成主材 (K34)
// is set to "1" even when nothing was imported.
int importRows(AppState &state, FeeTotals &totals, ImportTarget target, const QStringList &mapping,
               const std::vector<QStringList> &rows, const ImportOptions &options, QString *error = nullptr);

} // namespace Quadrel
