#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace Quadrel {

// Merges the .xlsx files given, in that order, into one workbook at output:
// every worksheet with its cells, strings, styles, merges, widths, heights,
// page setup and print titles. Sheet names are made valid and unique within
// Excel's 31 characters. The first sheet of a file whose base name holds
// "编制说明" gets its long text laid out line by line (see below). The output
// is written under a temporary name in its folder and renamed over output
// when whole. Files that are not workbooks are left out; merged lists the
// ones taken. False with a reason when nothing could be taken or the output
// cannot be written; output is then as it was.
bool mergeWorkbookFiles(const QStringList &inputs, const QString &output, QStringList *merged = nullptr,
                        QString *error = nullptr);

// A sheet name Excel accepts: line breaks removed, []:*?/\ made "_", at
// most 31 characters; empty gives "Sheet".
QString cleanSheetName(const QString &name);

// The name a sheet takes in a workbook whose sheets are named taken:
// wanted made valid (cleanSheetName), then, when another sheet has that
// name in any letter case, numbered "(2)", "(3)" … within 31 characters.
// The name is added to taken.
QString uniqueSheetName(const QString &wanted, QStringList *taken);

// Where a merge writes and which program may take it over.
struct MergeFolders
{
    QString programFolder; // 我的工程 and setdb.ini live here
    QString installFolder; // the program's own, read-only folder
};

// The workbook merger program that may take a merge over: an executable
// file named exactly Korrimat in the install folder, else empty. None ships;
// a Windows program (Korrimat.exe) is never taken.
QString korrimatProgram(const QString &installFolder);

// programFolder/我的工程/name.xlsx, name without line breaks and with path
// separators made "_"; empty when no usable name is left.
QString mergedWorkbookPath(const QString &programFolder, const QString &name);

// Starts program in the background in folder; true when it started.
using ProgramStarter = std::function<bool(const QString &program, const QString &folder)>;
bool startInBackground(const QString &program, const QString &folder);

// The message shown when the merged workbook cannot be written.
QString mergeFailedMessage(const QString &reason);

// Merges the workbooks (*.xlsx) of folder, in file-name order, into
// mergedWorkbookPath(where.programFolder, name) and returns that path; the
// caller opens it. The inputs are deleted only once the merged workbook is
// in place; when it cannot be written they all stay and error gets
// mergeFailedMessage(). Empty without an error when the folder holds no
// workbook.
//
// When korrimatProgram() finds the merger, the merge is handed to it
// instead: an earlier output goes, setdb.ini in the program folder gets the
// single line "导出路径=" + output path, start runs the merger, and the
// result is empty (the merger writes the workbook in its own time).
QString MergeExcelWorkbooks(const QString &folder, const QString &name, const MergeFolders &where,
                            QString *error = nullptr, const ProgramStarter &start = startInBackground);

} // namespace Quadrel
