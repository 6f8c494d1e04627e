// Builds the shipped databases from their readable sources in data/.
//
//   quadrel_mkdata library OUTPUT SRC_DIR            a quota library: its schema, then SRC_DIR/*.tsv
//   quadrel_mkdata project OUTPUT SRC_DIR [VERSION] [--library=NAME]
//                                                    a template project at VERSION (default: current),
//                                                    naming the quota library NAME when given
//   quadrel_mkdata feepage OUTPUT.html LIBRARY.qdlb  the Help page of the library's fee rules
//   quadrel_mkdata OUTPUT SOURCE.sql...              any database from SQL scripts
//
// OUTPUT is written to a temporary file first and renamed at the end, so a
// failed run never leaves a half-built database behind.
#include "common/quotalibrary.h"
#include "feerules/feerulespage.h"
#include "libraries/libraryschema.h"
#include "libraries/tsvloader.h"
#include "platform/db/database.h"
#include "platform/xlsx/workbookwriter.h"
#include "platform/xlsx/xlsxpackage.h"
#include "projectfiles/projectschema.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Quadrel;

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "quadrel_mkdata: %s\n", qPrintable(message));
    return 1;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: quadrel_mkdata library OUTPUT SRC_DIR\n"
                 "       quadrel_mkdata project OUTPUT SRC_DIR [VERSION] [--library=NAME]\n"
                 "       quadrel_mkdata workbook OUTPUT.xlsx SOURCE.tsv\n"
                 "       quadrel_mkdata feepage OUTPUT.html LIBRARY.qdlb\n"
                 "       quadrel_mkdata OUTPUT SOURCE.sql...\n");
    return 2;
}

// Creates the database in a temporary file, lets fill write it, then puts it
// in place of output.
int build(const QString &output, const std::function<bool(Database &, QString *)> &fill)
{
    const QString temporary = output + QStringLiteral(".part");
    QFile::remove(temporary);
    QString error;
    {
        Database db;
        if (!db.create(temporary, &error))
            return fail(temporary + QStringLiteral(": ") + error);
        if (!fill(db, &error)) {
            db.close();
            QFile::remove(temporary);
            return fail(error);
        }
        db.execScript(QStringLiteral("VACUUM"));
    }
    QFile::remove(output);
    if (!QFile::rename(temporary, output))
        return fail(QStringLiteral("cannot write ") + output);
    return 0;
}

bool fillFromScripts(Database &db, const QStringList &scripts, QString *error)
{
    Transaction transaction(db);
    for (const QString &path : scripts) {
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read ") + path;
            return false;
        }
        QString message;
        if (!db.execScript(QString::fromUtf8(source.readAll()), &message)) {
            *error = path + QStringLiteral(": ") + message;
            return false;
        }
    }
    return transaction.commit(error);
}

bool fillLibrary(Database &db, const QString &folder, QString *error)
{
    Transaction transaction(db);
    if (!createLibrarySchema(db, error) || !loadTsvFolder(db, folder, error))
        return false;
    return transaction.commit(error);
}

// The version row belongs to the format the schema was made for; a source
// that names another one would make the program upgrade the file wrongly.
bool writeVersionRow(Database &db, const QString &version, QString *error)
{
    const auto rows = db.queryRows(QStringLiteral("SELECT nr FROM xtxx WHERE mc=? ORDER BY id"),
                                   {QStringLiteral("版本")}, error);
    if (rows.size() > 1) {
        *error = QStringLiteral("xtxx.tsv: more than one 版本 row");
        return false;
    }
    if (rows.size() == 1) {
        if (rows.first().value(0).toString() == version)
            return true;
        *error = QStringLiteral("xtxx.tsv: 版本 ") + rows.first().value(0).toString()
                 + QStringLiteral(" but the template is built at format ") + version;
        return false;
    }
    if (version.isEmpty())
        return true;
    return db.exec(QStringLiteral("INSERT INTO xtxx (mc, nr) VALUES (?, ?)"), {QStringLiteral("版本"), version},
                   error);
}

// One template source serves both project extensions; a radio-and-TV
// project names the broadcast library instead of the one in the source.
bool writeLibraryRow(Database &db, const QString &library, QString *error)
{
    if (library.isEmpty())
        return true;
    if (!db.exec(QStringLiteral("UPDATE xtxx SET nr = ? WHERE mc = ?"), {library, QStringLiteral("定额库")}, error))
        return false;
    if (db.changes() > 0)
        return true;
    return db.exec(QStringLiteral("INSERT INTO xtxx (mc, nr) VALUES (?, ?)"), {QStringLiteral("定额库"), library},
                   error);
}

bool fillProject(Database &db, const QString &folder, const QString &version, const QString &library,
                 QString *error)
{
    Transaction transaction(db);
    if (!createProjectSchema(db, version, error) || !loadTsvFolder(db, folder, error)
        || !writeVersionRow(db, version, error) || !writeLibraryRow(db, library, error))
        return false;
    return transaction.commit(error);
}

// An export template from its text: one line a cell ("cell", "head" a
// bordered heading, "title" a bold title, each merged over its range when
// given one; a fourth field gives the cell's number format, or "right" or
// "wrap"), "width" of a column, "sheet" and the sheet's name, "titles" and
// the rows printed on every page, "footer" and the printed page footer
// (Excel's codes) with the number of its first page, "landscape"; "#" begins a comment line. Every template
// prints one page wide.
int buildWorkbook(const QString &output, const QString &source)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(source));
        return 1;
    }
    WorkbookLayout layout;
    SheetLayout sheet;
    sheet.name = QStringLiteral("Sheet1");
    sheet.page.landscape = false;
    sheet.page.fitToWidth = 1;
    sheet.page.fitToHeight = 0;
    CellFormat plain;
    plain.fontSize = 9;
    CellFormat heading = plain;
    heading.border = CellBorder::Thin;
    heading.hAlign = HAlign::Center;
    heading.vAlign = VAlign::Center;
    heading.wrap = true;
    CellFormat title = plain;
    title.fontSize = 14;
    title.bold = true;
    title.hAlign = HAlign::Center;
    CellFormat data = plain;
    data.border = CellBorder::Thin;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        const QString kind = parts.value(0).trimmed();
        if (kind.isEmpty() || kind.startsWith(QLatin1Char('#')))
            continue;
        if (kind == QLatin1String("landscape")) {
            sheet.page.landscape = true;
            continue;
        }
        if (kind == QLatin1String("sheet")) {
            sheet.name = parts.value(1).trimmed();
            continue;
        }
        if (kind == QLatin1String("titles")) {
            sheet.page.repeatFirstRow = parts.value(1).toInt() - 1;
            sheet.page.repeatLastRow = std::max(sheet.page.repeatFirstRow, parts.value(2).toInt() - 1);
            continue;
        }
        if (kind == QLatin1String("footer")) {
            sheet.page.footer = parts.value(1);
            sheet.page.firstPageNumber = parts.value(2).toInt();
            continue;
        }
        if (kind == QLatin1String("width")) {
            sheet.columnWidths[parts.value(1).at(0).unicode() - 'A'] = parts.value(2).toDouble();
            continue;
        }
        CellRange range;
        if (parts.size() < 3 || !parseRange(parts.at(1), &range)) {
            std::fprintf(stderr, "%s: bad line %s\n", qPrintable(source), qPrintable(line));
            return 1;
        }
        const QString text = parts.at(2);
        const bool marker = text.startsWith(QLatin1Char('&'));
        CellFormat format = kind == QLatin1String("head") ? heading
                            : kind == QLatin1String("title") ? title
                            : marker ? data : plain;
        const QString option = parts.value(3).trimmed();
        if (option == QLatin1String("right"))
            format.hAlign = HAlign::Right;
        else if (option == QLatin1String("wrap"))
            format.wrap = true;
        else
            format.numberFormat = option;
        sheet.cells.push_back(SheetCell::textCell(range.firstRow, range.firstColumn, text, format));
        if (range.lastColumn > range.firstColumn || range.lastRow > range.firstRow)
            sheet.merges.push_back(range);
    }
    layout.sheets.push_back(sheet);
    QString error;
    if (!writeWorkbook(layout, output, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(output), qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace

// The Help page of a built library's fee rules, written whole or not at all.
int buildFeePage(const QString &output, const QString &libraryPath)
{
    Database library;
    QString error;
    if (!library.open(libraryPath, &error, Database::Access::ReadOnly))
        return fail(libraryPath + QStringLiteral(": ") + error);
    const QString page = feeRulesPage(FeeRateTree(library), libraryDisplayName(library), &error);
    if (page.isEmpty())
        return fail(libraryPath + QStringLiteral(": ") + error);
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(page.toUtf8()) < 0 || !file.commit())
        return fail(QStringLiteral("cannot write ") + output);
    return 0;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return usage();
    const QString mode = args.at(1);

    if (mode == QLatin1String("workbook"))
        return args.size() == 4 ? buildWorkbook(args.at(2), args.at(3)) : usage();
    if (mode == QLatin1String("feepage"))
        return args.size() == 4 ? buildFeePage(args.at(2), args.at(3)) : usage();

    if (mode == QLatin1String("library")) {
        if (args.size() != 4)
            return usage();
        const QString folder = args.at(3);
        return build(args.at(2), [&](Database &db, QString *error) { return fillLibrary(db, folder, error); });
    }
    if (mode == QLatin1String("project")) {
        QStringList positional;
        QString library;
        const QString libraryOption = QStringLiteral("--library=");
        for (const QString &arg : args.mid(2)) {
            if (arg.startsWith(libraryOption))
                library = arg.mid(libraryOption.size());
            else
                positional.append(arg);
        }
        if (positional.size() != 2 && positional.size() != 3)
            return usage();
        const QString folder = positional.at(1);
        const QString version = positional.size() == 3 ? positional.at(2) : currentProjectFormat();
        return build(positional.at(0), [&](Database &db, QString *error) {
            return fillProject(db, folder, version, library, error);
        });
    }
    const QStringList scripts = args.mid(2);
    return build(args.at(1), [&](Database &db, QString *error) { return fillFromScripts(db, scripts, error); });
}
