#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace Quadrel {

class Prompter;

// Names and hand-over of the files the program writes for an item: the
// report band's PDFs and workbook, the batch output and the template
// export all name their files here, by project, item and form, so that two
// items, or the two Excel exports, never write the same file; and an
// earlier file is never replaced: its name is taken with "(2)", "(3)" … .

// text made one file-name component: / \ : * ? " < > | and control
// characters dropped, leading dots and blanks and trailing blanks too.
QString safeNameComponent(const QString &text);

// The project file's title, "_" and the item's name after its first "]"
// (the item code in brackets left off), each made safe; a part left empty
// is left out: 光缆工程.qdrp and [A1]架空光缆 give 光缆工程_架空光缆.
QString outputBaseName(const QString &projectPath, const QString &itemName);

// The standard-Excel (template export) workbook's name: the base name and
// "_标准Excel", apart from the report band's workbook of the same item.
QString templateWorkbookName(const QString &projectPath, const QString &itemName);

// name itself when folder holds no name.extension, else the first of
// name(2), name(3), … that it does not hold. Without the extension.
QString unusedOutputName(const QString &folder, const QString &name, const QString &extension);

// folder/unusedOutputName(…).extension.
QString unusedOutputPath(const QString &folder, const QString &name, const QString &extension);

// Opens a file or folder with the desktop's program; false when nothing
// took it (no file manager, no program for the type).
using OutputOpener = std::function<bool(const QString &path)>;

// What an export says when it is done: the folder and the files written
// there, and whether target (that folder, or the one workbook written)
// should be opened. Yes opens it; when that fails the user is told so, with
// the folder named again. Nothing is said when no file was written.
void offerWrittenFiles(Prompter &prompter, const QStringList &files, const QString &target,
                       const OutputOpener &open);

// "文件已导出到文件夹：" + folder, the file names, and the question.
QString writtenFilesQuestion(const QStringList &files, bool targetIsFolder);
// "无法打开[" + target's name + "]……" naming the folder the files are in.
QString cannotOpenMessage(const QString &target, const QString &folder);

} // namespace Quadrel
