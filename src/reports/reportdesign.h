#pragma once

#include "common/appstate.h"
#include "platform/report/reporttemplate.h"
#include "platform/ui/canceller.h"

#include <QString>
#include <QStringList>

namespace Quadrel {

class Database;
class Prompter;

// The report the designer edits, as the report list's entry gives it.
struct ReportForDesign
{
    qint64 id = 0;      // bb.id: where a save goes, whatever the name holds
    QString name;
    ReportTemplate report;
    // Why the entry's template could not be read (the designer then starts
    // from an empty template for this entry); empty when it was read or
    // there was none to read.
    QString loadError;
};

enum class ReportDesignOpen {
    Opened,   // with the entry's template, or an empty one
    Folder,   // a folder: nothing to design
    NotFound, // no entry of that name
};

// Reads the entry named name (a bound lookup) and its template as the report
// list loads it (stored text, else the template file by loadview's path
// rules). A template that cannot be read gives an empty template for this
// entry, never the last one shown.
ReportDesignOpen openReportForDesign(const Database &db, const QString &name, ReportForDesign *design);

// The template file a save may replace for bb.path: an existing .qdrt file,
// named by an absolute path, or by a path relative to the program folder's
// 报表文件 that stays inside it. Empty when there is none: then only the
// project keeps the template.
QString reportTemplateFileToReplace(const QString &path);

// "修改报表模板是否替换原有的报表文件?"
QString replaceTemplateFileQuestion();

enum class ReportSaveStatus {
    Saved,        // bg written (and the file, when the user said Yes)
    NotFound,     // the entry is gone: nothing written
    ProjectFailed, // bg could not be written: nothing changed
    FileFailed,   // bg written, the template file could not be replaced
};

// SaveReportTemplate: stores report for entry id. With a template file to
// replace (reportTemplateFileToReplace) the user is asked first (Yes/No);
// then bg takes the template text in one transaction, counted as a change
// of the project, and on Yes the file is written whole or not at all.
// Anything but Saved comes with a message in error, for the caller to show.
ReportSaveStatus SaveReportTemplate(AppState &state, Prompter &prompter, qint64 id, const ReportTemplate &report,
                                    QString *error = nullptr);

// Whether query may become a template's detail query: the form select …
// from table [order by …] (no where clause of its own, one statement) that
// the report preparation filters by item, and, made into the current item's
// query, accepted and run by the project's read-only check. False with the
// reason, reportQueryCancelledMessage when the user stopped the query
// through canceller.
bool checkReportQuery(const AppState &state, const QString &query, QString *error = nullptr,
                      Canceller *canceller = nullptr);

// The columns a detail column may print: those of the table query reads
// from; empty when the query names no table of the project.
QStringList reportQueryFields(const Database &db, const QString &query);

} // namespace Quadrel
