#pragma once

#include "platform/xlsx/workbookwriter.h"

#include <QString>
#include <QStringList>

namespace Quadrel {

// A 编制说明 carries its text as one long cell with line breaks; a merged
// workbook shows it line by line. The rule, shared by the merge of
// workbook files (mergeWorkbookFiles) and by a workbook written sheet by
// sheet (layOutExplanation):
// - it applies to the first sheet of a workbook whose file name holds
//   编制说明 (isExplanationWorkbook);
// - in rows 1–10 the first cell of columns A–J whose text has 250
//   characters or more becomes one row per line, the first line in its own
//   row; each line is merged over A–C, with a height by its length (15, 30
//   or 40 points, explanationLineHeight);
// - those cells and the A–C cells of the row below wrap and have no
//   borders; the rows that followed the text move down, with their merges;
//   a merge over the text's row goes;
// - the row below the text belongs to its block: the search goes on after it.
namespace ExplanationRule {
constexpr int rows = 10;
constexpr int columns = 10;
constexpr int longText = 250;
constexpr int mergedColumns = 3;
} // namespace ExplanationRule

// Whether a workbook file of this base name (without folder and
// extension) holds a 编制说明.
bool isExplanationWorkbook(const QString &baseName);

// The lines of an explanation text, split at any line break.
QStringList explanationLines(const QString &text);

// A line's row height in points.
double explanationLineHeight(const QString &line);

// The format of an explanation line's cells: format wrapped, without
// borders.
CellFormat explanationFormat(CellFormat format);

// Lays sheet out as the merge lays out the first sheet of an explanation
// workbook, before it is written: the same cells, formats, merges and row
// heights the merge gives it.
void layOutExplanation(SheetLayout &sheet);

} // namespace Quadrel
