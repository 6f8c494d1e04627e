#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace Quadrel {

struct AppState;
class FeeTotals;

// The export by template workbooks: each template (an .xlsx of 导出格式)
// names in A1 the query of its rows, marks the data row with "&" + column
// name cells and the title and footer cells with "[#parameter#]"
// placeholders. The filled templates are merged into one workbook.

// The templates of folder: file names without ".xlsx", in name order.
QStringList exportTemplateNames(const QString &folder);
// Ticked when the window opens: names beginning with A, B, C, D, E or L.
bool exportTemplateTickedAtStart(const QString &name);

// mcht: text with its first "[#name#]" replaced by the parameter's value
// (empty for a name without value). Empty for a text without "[#"; the text
// before "[#" when no "#]" follows.
QString mcht(const QString &text, const QHash<QString, QString> &parameters);

// The query of A1 split into the statement run on the current item and the
// table it reads. A1 without "from" runs as it stands.
struct TemplateQuery
{
    QString table;       // as written (trimmed); upper-cased when "order" follows
    QString sql;         // with the item filter ("?" bound to the item code)
    bool filtered = false;
};
TemplateQuery splitTemplateQuery(const QString &a1);

// What filling a template found and wrote.
struct TemplateFill
{
    QStringList columns;            // the query's column names
    QVector<QVariantList> records;  // the query's rows
    QString queryError;             // a query that was refused or failed
    int dataRow = 0;                // 0: the template has none
    int footerStart = 0;
};

// Fills one template for the current item into output: the query runs
// read-only, after the table's preparation on temporary copies of the
// item's rows (the project itself is never changed). parameters are the
// report parameters (loadbl) and get 表格标题 and 表格编号 of the table.
// "汇率" in the query is the item's exchange rate. The rows print as the
// forms print them (表一's form numbers, 表二's order, 表三's quota names,
// the 汇总表's sums); 表二's right half begins with its 二 (间接费), the rows
// of B1 only serving a table without one. Borders end with the last marked
// column; a row whose wrapping texts need more lines is made that high.
bool fillExportTemplate(AppState &state, QHash<QString, QString> &parameters, const QString &templatePath,
                        const QString &output, TemplateFill *fill = nullptr, QString *error = nullptr);

// dcwj: fills the ticked templates, in order, from templateFolder into
// outputFolder (each under its own name), 总页 counting them. Returns the
// number filled.
int dcwj(AppState &state, const FeeTotals &totals, const QStringList &ticked, const QString &templateFolder,
         const QString &outputFolder, QString *error = nullptr);

// The hand-over file setdb.ini for the workbook merger: 路径, 导出路径, every
// report parameter with a value, 报表列表 and 报表标题; GB18030 with CR LF.
QByteArray setdbIni(const QString &projectPath, const QString &outputPath, const QHash<QString, QString> &parameters,
                    const QStringList &ticked);

// 输出: the pending computation (zjs) of the current item first, so that
// the workbook reads current tables (its failure stops the export, with the
// reason in error); then either hands the export to the merger program
// (merger not empty: setdb.ini in programFolder, start) or fills the ticked
// templates in a private folder under outputFolder and merges them into
// 我的工程/templateWorkbookName(…).xlsx, numbered "(2)" … when taken, so it
// never replaces the report band's workbook of the item nor an earlier
// export. merged gets the workbook to open (empty when handed over or
// nothing was ticked). Files already in outputFolder are left alone.
struct ExportPlaces
{
    QString templateFolder;  // 导出格式
    QString outputFolder;    // 导出报表
    QString programFolder;
    QString installFolder;
};
bool exportByTemplates(AppState &state, FeeTotals &totals, const QStringList &ticked, const ExportPlaces &places,
                       QString *merged, QString *error = nullptr,
                       const std::function<bool(const QString &, const QString &)> &start = {});

} // namespace Quadrel
