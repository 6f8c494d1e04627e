/*
 * Works out where a merged workbook goes and who writes it. MergeExcelWorkbooks builds the output
 * path from a cleaned name. When an executable sits in the install folder, it hands the job over
 * through setdb.ini and a started process, and returns empty. Otherwise it merges the folder's
 * .xlsx files itself with mergeWorkbookFiles, and deletes the inputs only after that succeeds.
 */
#include "platform/xlsx/workbookmerge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace Quadrel {

namespace {

// Line breaks are dropped rather than turned into "_". A result that trims to nothing or starts
// with "." is refused, so "../x" becomes ".._x" and gives an empty name.
QString cleanFileName(const QString &name)
{
    QString clean;
    for (const QChar c : name) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            continue;
        clean += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20) ? QLatin1Char('_') : c;
    }
    clean = clean.trimmed();
    return clean.isEmpty() || clean.startsWith(QLatin1Char('.')) ? QString() : clean;
}

bool writeHandOver(const QString &programFolder, const QString &output, QString *error)
{
    // QSaveFile writes to a temporary file and replaces setdb.ini only on commit, so a failed
    // write leaves any earlier file as it was.
    QSaveFile ini(programFolder + QStringLiteral("/setdb.ini"));
    if (!ini.open(QIODevice::WriteOnly)) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    // The single line ends in CRLF and is written as UTF-8.
    ini.write((QStringLiteral("导出路径=") + output + QStringLiteral("\r\n")).toUtf8());
    if (!ini.commit()) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    return true;
}

} // namespace

QString korrimatProgram(const QString &installFolder)
{
    if (installFolder.isEmpty())
        return QString();
    const QFileInfo program(installFolder + QStringLiteral("/Korrimat"));
    return program.isFile() && program.isExecutable() ? program.absoluteFilePath() : QString();
}

QString mergedWorkbookPath(const QString &programFolder, const QString &name)
{
    const QString clean = cleanFileName(name);
    if (clean.isEmpty())
        return QString();
    return programFolder + QStringLiteral("/我的工程/") + clean + QStringLiteral(".xlsx");
}

bool startInBackground(const QString &program, const QString &folder)
{
    return QProcess::startDetached(program, {}, folder);
}

QString mergeFailedMessage(const QString &reason)
{
    return QStringLiteral("提示!导出Excel时需先关闭Excel程序3:") + reason;
}

QString MergeExcelWorkbooks(const QString &folder, const QString &name, const MergeFolders &where,
                            QString *error, const ProgramStarter &start)
{
    const QString output = mergedWorkbookPath(where.programFolder, name);
    if (output.isEmpty()) {
        if (error)
            *error = mergeFailedMessage(QStringLiteral("工作簿名称为空"));
        return QString();
    }

    const QString korrimat = korrimatProgram(where.installFolder);
    if (!korrimat.isEmpty()) {
        QFile::remove(output);
        // The handover returns empty whether or not it worked. A failed write leaves
        // writeHandOver's reason in error. Only a start that fails after setdb.ini was written
        // replaces error with the program's path.
        if (writeHandOver(where.programFolder, output, error) && !start(korrimat, where.installFolder)
            && error)
            *error = QStringLiteral("无法启动[%1]").arg(korrimat);
        return QString();
    }

    QDir inputs(folder);
    QStringList files;
    for (const QString &file : inputs.entryList({QStringLiteral("*.xlsx")}, QDir::Files,
                                                QDir::Name | QDir::IgnoreCase)) {
        // A merged workbook left in the folder is replaced, never merged
        // into itself and deleted.
        if (QFileInfo(inputs.filePath(file)).absoluteFilePath() != QFileInfo(output).absoluteFilePath())
            files << inputs.filePath(file);
    }
    if (files.isEmpty())
        return QString();

    // Creates the output's folder and its parents before mergeWorkbookFiles writes into it.
    QDir().mkpath(QFileInfo(output).absolutePath());
    QStringList merged;
    QString reason;
    if (!mergeWorkbookFiles(files, output, &merged, &reason)) {
        if (error)
            *error = mergeFailedMessage(reason);
        return QString();
    }
    // Only now that the merged workbook is in place do its inputs go.
    for (const QString &file : merged)
        QFile::remove(file);
    return output;
}

} // namespace Quadrel
