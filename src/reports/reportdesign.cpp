/*
 * Backs the report designer by opening a report-list entry (table bb) with its template, saving
 * edits, and checking a detail query. openReportForDesign reads the entry through loadview.
 * SaveReportTemplate reads bb.path, runs it through reportTemplateFileToReplace and asks the user
 * before it writes anything. It then commits bg in a transaction, marks the project changed, and
 * only after that writes the file. checkReportQuery first matches the query against a fixed select
 * form, then runs it, rewritten for the current item, through the project's read-only query.
 */
#include "reports/reportdesign.h"

#include "platform/base/errortext.h"
#include "platform/base/utf8.h"
#include "platform/db/database.h"
#include "platform/ui/prompter.h"
#include "projectfiles/projectsession.h"
#include "reports/reportfolder.h"
#include "reports/reportpreparation.h"
#include "reports/reporttree.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace Quadrel {

namespace {

bool isTemplateFile(const QFileInfo &info)
{
    // The suffix compare ignores case, so "A.QDRT" counts too; folders never pass.
    return info.isFile() && info.suffix().compare(QLatin1String("qdrt"), Qt::CaseInsensitive) == 0;
}

// The query made into the current item's, as a report runs it.
ReportQuery itemQuery(const AppState &state, const QString &query)
{
    // Takes the item code and exchange rate from state, so the check runs exactly the query a
    // report of the current item would run.
    return rewriteReportQuery(query, state.currentItemCode, state.exchangeRate);
}

} // namespace

ReportDesignOpen openReportForDesign(const Database &db, const QString &name, ReportForDesign *design)
{
    LoadedReport loaded;
    QString error;
    // The item code only goes into a title the designer does not show.
    const ReportLoadStatus status = loadview(db, name, QString(), &loaded, &error);
    if (status == ReportLoadStatus::Folder)
        return ReportDesignOpen::Folder;
    if (status == ReportLoadStatus::NotFound)
        return ReportDesignOpen::NotFound;
    ReportForDesign result;
    result.name = name;
    if (status == ReportLoadStatus::Loaded) {
        result.id = loaded.id;
        result.report = loaded.report;
    } else {
        // The entry is there but its template is not: its id all the same,
        // so that a save lands on this entry.
        result.id = db.queryValue(QStringLiteral("SELECT id FROM bb WHERE mc=? ORDER BY id LIMIT 1"), {name})
                        .toLongLong();
        // NoTemplate means there was nothing to read, so loadError stays empty; any other failure
        // keeps the loader's reason for the designer.
        if (status != ReportLoadStatus::NoTemplate)
            result.loadError = error;
    }
    *design = result;
    return ReportDesignOpen::Opened;
}

QString reportTemplateFileToReplace(const QString &path)
{
    QString normal = path.trimmed();
    // Backslashes become slashes so that a Windows-style relative path such as "sub\a.qdrt" splits
    // into folders on any platform.
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (normal.isEmpty())
        return {};
    if (QDir::isAbsolutePath(normal)) {
        const QFileInfo info(normal);
        return isTemplateFile(info) ? info.absoluteFilePath() : QString();
    }
    // A relative name from project data (or a Windows drive path, which is
    // no absolute path here): inside 报表文件 or nowhere, also through a
    // link that leads out; never relative to where the program started.
    const QString folder = QDir(reportTemplateFolder()).canonicalPath();
    // canonicalPath is empty when 报表文件 does not exist, and then no file is ever replaced.
    if (folder.isEmpty())
        return {};
    const QFileInfo info(QDir(folder).filePath(normal));
    if (!isTemplateFile(info))
        return {};
    // The canonical path resolves ".." and links. Adding '/' to the prefix keeps a sibling such as
    // 报表文件2/x.qdrt from passing as inside.
    const QString real = info.canonicalFilePath();
    if (!real.startsWith(folder + QLatin1Char('/')))
        return {};
    return real;
}

QString replaceTemplateFileQuestion()
{
    return utf8("修改报表模板是否替换原有的报表文件?");
}

ReportSaveStatus SaveReportTemplate(AppState &state, Prompter &prompter, qint64 id, const ReportTemplate &report,
                                    QString *error)
{
    Database &db = state.projectConnection;
    bool found = false;
    QString failure;
    const QString path =
        db.queryValue(QStringLiteral("SELECT path FROM bb WHERE id=?"), {id}, &found, &failure).toString();
    // Not found with no failure text means the row is gone (NotFound); with failure text the query
    // itself failed (ProjectFailed).
    if (!found) {
        setError(error, failure.isEmpty() ? utf8("报表已不在报表列表中，报表模板没有保存。")
                                          : utf8("报表模板保存到工程失败：") + failure);
        return failure.isEmpty() ? ReportSaveStatus::NotFound : ReportSaveStatus::ProjectFailed;
    }
    const QString file = reportTemplateFileToReplace(path);
    // The question comes before the transaction and only when a file exists to replace; the
    // short-circuit skips the prompt otherwise.
    const bool replaceFile = !file.isEmpty() && prompter.yesNo(replaceTemplateFileQuestion()) == Prompter::Answer::Yes;

    const QByteArray text = report.toText();
    {
        Transaction transaction(db);
        if (!transaction.isActive() || !db.exec(QStringLiteral("UPDATE bb SET bg=? WHERE id=?"),
                                                {QString::fromUtf8(text), id}, &failure)
            || !transaction.commit(&failure)) {
            setError(error, utf8("报表模板保存到工程失败：") + (failure.isEmpty() ? db.errorString() : failure));
            return ReportSaveStatus::ProjectFailed;
        }
    }
    // Reached only after a successful commit, so a failed save never marks the project changed.
    markProjectChanged(state);

    // The file is written after bg is committed, so FileFailed still leaves the project holding
    // the new template.
    if (replaceFile && !report.saveToFile(file, &failure)) {
        setError(error, utf8("报表模板已保存到工程，但报表文件没有替换：") + failure);
        return ReportSaveStatus::FileFailed;
    }
    return ReportSaveStatus::Saved;
}

bool checkReportQuery(const AppState &state, const QString &query, QString *error, Canceller *canceller)
{
    // select …, from one table (or a list of tables), an optional order by,
    // at most a closing ';'.
    static const QRegularExpression form(
        QStringLiteral("^\\s*select\\s+.+?\\s+from\\s+\\w+(\\s*,\\s*\\w+)*\\s*(order\\s+by\\s+[^;]+)?;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption
            | QRegularExpression::DotMatchesEverythingOption);
    if (!form.match(query).hasMatch()) {
        setError(error, utf8("报表的数据查询只能是 select … from 表 [order by …] 的形式，不带 where 条件。"));
        return false;
    }
    QString why;
    QVector<QVariantList> rows;
    const ReportQuery rewritten = itemQuery(state, query);
    bool stopped = false;
    // stopped latches once true and later tells a cancel apart from a refusal. The lambda is
    // passed, and canceller dereferenced, only when canceller is non-null.
    const std::function<bool()> stop = [&] {
        stopped = stopped || canceller->stopRequested();
        return stopped;
    };
    if (!state.projectConnection.queryReadOnly(rewritten.sql, rewritten.params, &rows, nullptr, &why,
                                               canceller ? stop : std::function<bool()>())) {
        setError(error, stopped ? reportQueryCancelledMessage() : reportQueryRefusedMessage(why));
        return false;
    }
    return true;
}

QStringList reportQueryFields(const Database &db, const QString &query)
{
    // The item code and a rate of 1 do not matter here: only the table name is used, and of "a, b"
    // just "a".
    const QString table = rewriteReportQuery(query, QString(), 1).table.section(QLatin1Char(','), 0, 0).trimmed();
    if (table.isEmpty() || !db.hasTable(table))
        return {};
    return db.tableColumns(table);
}

} // namespace Quadrel
