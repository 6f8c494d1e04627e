/*
 * Names the files an export writes and handles the question asked once they are written. A base
 * name is built from the project title and the item name, each stripped of characters a file name
 * cannot hold. A free name is then found by adding "(n)" until no file of that name exists.
 * offerWrittenFiles lists what was written, asks whether to open it, and reports a failed open.
 */
#include "reports/outputfiles.h"

#include "common/fileutil.h"
#include "platform/ui/prompter.h"

#include <QDir>
#include <QFileInfo>

namespace Quadrel {

QString safeNameComponent(const QString &text)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        if (!refused.contains(c) && c.category() != QChar::Other_Control)
            safe.append(c);
    }
    int start = 0;
    // Leading dots and blanks are stripped after the refused characters are dropped, so "../报表"
    // becomes "..报表" and then "报表".
    while (start < safe.size() && (safe.at(start) == QLatin1Char('.') || safe.at(start).isSpace()))
        ++start;
    return safe.mid(start).trimmed();
}

QString outputBaseName(const QString &projectPath, const QString &itemName)
{
    const int bracket = itemName.indexOf(QLatin1Char(']'));
    QStringList parts;
    // Only the first ']' counts, and a name without one is used whole. When both parts come out
    // empty the base is empty, which templateWorkbookName turns into "标准Excel".
    for (const QString &part : {FileTitle(projectPath), bracket >= 0 ? itemName.mid(bracket + 1) : itemName}) {
        const QString safe = safeNameComponent(part);
        if (!safe.isEmpty())
            parts << safe;
    }
    return parts.join(QLatin1Char('_'));
}

QString templateWorkbookName(const QString &projectPath, const QString &itemName)
{
    const QString base = outputBaseName(projectPath, itemName);
    return base.isEmpty() ? QStringLiteral("标准Excel") : base + QStringLiteral("_标准Excel");
}

QString unusedOutputName(const QString &folder, const QString &name, const QString &extension)
{
    const QDir dir(folder);
    const auto taken = [&](const QString &candidate) {
        return QFileInfo::exists(dir.filePath(candidate + QLatin1Char('.') + extension));
    };
    if (!taken(name))
        return name;
    // The loop has no upper bound and starts at 2. If "报表.pdf" and "报表(2).pdf" both exist, the
    // result is "报表(3)".
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1(%2)").arg(name).arg(n);
        if (!taken(candidate))
            return candidate;
    }
}

QString unusedOutputPath(const QString &folder, const QString &name, const QString &extension)
{
    return QDir(folder).filePath(unusedOutputName(folder, name, extension) + QLatin1Char('.') + extension);
}

QString writtenFilesQuestion(const QStringList &files, bool targetIsFolder)
{
    QStringList names;
    for (const QString &file : files)
        names << QFileInfo(file).fileName();
    // The folder is taken from the first file. An empty list names no folder.
    const QString folder = files.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(files.first()).absolutePath());
    return QStringLiteral("文件已导出到文件夹：\n%1\n\n%2\n\n是否打开%3？")
        .arg(folder, names.join(QLatin1Char('\n')),
             targetIsFolder ? QStringLiteral("该文件夹") : QStringLiteral("导出的文件"));
}

QString cannotOpenMessage(const QString &target, const QString &folder)
{
    return QStringLiteral("无法打开[%1]：系统中没有可以打开它的程序。导出的文件在文件夹：\n%2")
        .arg(QFileInfo(target).fileName(), QDir::toNativeSeparators(folder));
}

void offerWrittenFiles(Prompter &prompter, const QStringList &files, const QString &target, const OutputOpener &open)
{
    if (files.isEmpty())
        return;
    const bool folder = QFileInfo(target).isDir();
    if (prompter.yesNo(writtenFilesQuestion(files, folder)) != Prompter::Answer::Yes)
        return;
    // A missing opener and a failed open both give the message. files.first() here is never empty,
    // because of the check at the top.
    if (!open || !open(target))
        prompter.exclamation(cannotOpenMessage(target, QFileInfo(files.first()).absolutePath()));
}

} // namespace Quadrel
