// 导入价格: a provincial bulletin of 5,000 prices as a workbook imported into
// a price file that already prices every other one of its materials, beside
// the bare work of the same result: the sheet's codes and prices read
// straight from the file, the file's codes read once, and each price set on
// its code's first row or added, by one prepared statement each, in one
// transaction.
#include "benchproject.h"

#include "libraries/pricefile.h"
#include "libraries/priceimport.h"
#include "platform/tables/tablesource.h"
#include "platform/xlsx/workbookwriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <sqlite3.h>
#include <zip.h>

#include <cstring>

#include <random>
#include <string>
#include <unordered_map>

using namespace Quadrel;
using namespace QuadrelBench;

namespace {

constexpr int bulletinRows = 5000;

// The bulletin: a title row, the heading row, then material k ("M" + k) at
// a seeded price; the price file holds the even materials at other prices,
// so half the import updates and half adds.
class Bulletin
{
public:
    explicit Bulletin(int rows)
    {
        workbook = m_dir.path() + QStringLiteral("/信息价.xlsx");
        m_prices = m_dir.path() + QStringLiteral("/原价.qdpf");
        std::mt19937 random(20261215);
        std::uniform_int_distribution<int> cents(100, 500000);
        SheetLayout sheet;
        sheet.name = QStringLiteral("信息价");
        sheet.cells.push_back(SheetCell::textCell(0, 0, QStringLiteral("2026年第四季度通信工程材料信息价")));
        const QStringList heading {QStringLiteral("材料编号"), QStringLiteral("材料名称"), QStringLiteral("规格型号"),
                                   QStringLiteral("单位"), QStringLiteral("单价(元)")};
        for (int c = 0; c < heading.size(); ++c)
            sheet.cells.push_back(SheetCell::textCell(1, c, heading.at(c)));
        for (int k = 0; k < rows; ++k) {
            const int row = k + 2;
            sheet.cells.push_back(SheetCell::textCell(row, 0, QStringLiteral("M%1").arg(k)));
            sheet.cells.push_back(SheetCell::textCell(row, 1, QStringLiteral("材料%1").arg(k)));
            sheet.cells.push_back(SheetCell::textCell(row, 2, QStringLiteral("S%1").arg(k)));
            sheet.cells.push_back(SheetCell::textCell(row, 3, QStringLiteral("m")));
            sheet.cells.push_back(SheetCell::numberCell(row, 4, cents(random) / 100.0));
        }
        WorkbookLayout layout;
        layout.sheets.push_back(sheet);
        Database file;
        m_ready = writeWorkbook(layout, workbook, &m_error) && file.create(m_prices, &m_error)
            && file.execScript(QStringLiteral(
                                   "CREATE TABLE xt (id INTEGER PRIMARY KEY AUTOINCREMENT, zy TEXT, yj TEXT);"
                                   "CREATE TABLE jgk (id INTEGER PRIMARY KEY AUTOINCREMENT, cjid TEXT COLLATE NOCASE,"
                                   " scdj REAL);"
                                   "CREATE TABLE jgsy (id INTEGER PRIMARY KEY AUTOINCREMENT, cjid TEXT COLLATE NOCASE,"
                                   " cjid1 TEXT COLLATE NOCASE, scdj REAL, note TEXT);"),
                               &m_error)
            && file.exec(QStringLiteral("INSERT INTO jgk (cjid, scdj) WITH RECURSIVE "
                                        "n(k) AS (SELECT 0 UNION ALL SELECT k + 2 FROM n WHERE k + 2 < ?1) "
                                        "SELECT 'M' || k, 0.5 FROM n"),
                         {rows}, &m_error);
    }

    bool isReady() const { return m_ready; }
    QString errorText() const { return m_error; }
    // A fresh copy of the price file for one run.
    QString freshPriceFile()
    {
        const QString copy = m_dir.path() + QStringLiteral("/价格.qdpf");
        QFile::remove(copy);
        QFile::copy(m_prices, copy);
        return copy;
    }

    QString workbook;

private:
    QTemporaryDir m_dir;
    QString m_prices;
    bool m_ready = false;
    QString m_error;
};

template<typename Work>
void timedImport(benchmark::State &state, Work work)
{
    Bulletin bulletin(int(state.range(0)));
    if (!bulletin.isReady()) {
        fail(state, bulletin.errorText());
        return;
    }
    for (auto _ : state) {
        const QString path = bulletin.freshPriceFile();
        const auto start = Clock::now();
        if (!work(bulletin, path))
            break;
        state.SetIterationTime(seconds(start));
        // Every material priced once, the even ones' rows updated.
        Database check;
        if (!check.open(path)
            || check.queryValue(QStringLiteral("SELECT count(*) FROM jgk WHERE scdj <> 0.5")).toInt()
                != state.range(0)) {
            fail(state, QStringLiteral("the prices were not imported"));
            break;
        }
    }
}

// 导入价格 as the window runs it after the preview: the workbook read, the
// mapping its heading suggests, the rows set against the file and written.
void ImportPriceWorkbook(benchmark::State &state)
{
    timedImport(state, [&state](Bulletin &bulletin, const QString &path) {
        PriceFile file;
        QString error;
        TableData sheet;
        const std::unique_ptr<TableSource> source = openTableSource(bulletin.workbook, &error);
        if (!file.open(path, &error) || !source || !source->readTable(0, &sheet, &error))
            return fail(state, error);
        PriceImport import;
        return (readPriceImport(sheet, suggestedPriceMapping(sheet), file, &import, &error)
                && writePriceImport(file, import, &error))
            || fail(state, error);
    });
}

// A part of the workbook, read whole.
QByteArray zipPart(zip_t *zip, const char *name)
{
    zip_stat_t stat;
    zip_file_t *file = nullptr;
    if (zip_stat(zip, name, 0, &stat) != 0 || !(file = zip_fopen(zip, name, 0)))
        return {};
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
    zip_fclose(file);
    return read == zip_int64_t(stat.size) ? bytes : QByteArray();
}

// The workbook read with no more than the import needs: its shared
// strings, and of its one sheet the code (column A) and the price (column
// E) of each row below the heading, parsed in place.
bool readBulletin(const QString &path, QVector<std::pair<QByteArray, double>> *rows)
{
    int failure = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &failure);
    if (!zip)
        return false;
    QByteArray strings = zipPart(zip, "xl/sharedStrings.xml");
    QByteArray sheet = zipPart(zip, "xl/worksheets/sheet1.xml");
    zip_close(zip);
    pugi::xml_document stringsXml, sheetXml;
    if (!stringsXml.load_buffer_inplace(strings.data(), size_t(strings.size()))
        || !sheetXml.load_buffer_inplace(sheet.data(), size_t(sheet.size())))
        return false;
    std::vector<const char *> texts;
    for (pugi::xml_node item : stringsXml.child("sst").children("si"))
        texts.push_back(item.child("t").child_value());
    for (pugi::xml_node row : sheetXml.child("worksheet").child("sheetData").children("row")) {
        if (row.attribute("r").as_int() <= 2)
            continue;
        QByteArray code;
        double price = 0;
        for (pugi::xml_node cell : row.children("c")) {
            const char *reference = cell.attribute("r").value();
            if (reference[0] == 'A' && std::strcmp(cell.attribute("t").value(), "s") == 0) {
                const size_t index = cell.child("v").text().as_uint();
                if (index < texts.size())
                    code = texts[index];
            } else if (reference[0] == 'E') {
                price = cell.child("v").text().as_double();
            }
        }
        rows->append({code, price});
    }
    return true;
}

// A code as the file compares codes (NOCASE: ASCII letters without case).
std::string codeKey(const char *text, size_t size)
{
    std::string key(text, size);
    for (char &c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return key;
}

// The least a program can do: the workbook read by a reader that takes no
// more than this import needs (readBulletin), the file's codes read once
// (the first row of each is the one its price is on), then each price set
// on that row or, for a code the file lacks, added, one prepared statement
// each, in one transaction.
void ImportPriceWorkbookFloor(benchmark::State &state)
{
    timedImport(state, [&state](Bulletin &bulletin, const QString &path) {
        QVector<std::pair<QByteArray, double>> rows;
        Database file;
        QString error;
        if (!file.open(path, &error) || !readBulletin(bulletin.workbook, &rows))
            return fail(state, error.isEmpty() ? QStringLiteral("the workbook was not read") : error);
        sqlite3 *db = file.handle();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        std::unordered_map<std::string, sqlite3_int64> firstRows;
        sqlite3_stmt *codes = nullptr;
        sqlite3_prepare_v2(db, "SELECT cjid, rowid FROM jgk ORDER BY rowid", -1, &codes, nullptr);
        while (sqlite3_step(codes) == SQLITE_ROW) {
            firstRows.emplace(codeKey(reinterpret_cast<const char *>(sqlite3_column_text(codes, 0)),
                                      size_t(sqlite3_column_bytes(codes, 0))),
                              sqlite3_column_int64(codes, 1));
        }
        sqlite3_finalize(codes);
        sqlite3_stmt *update = nullptr;
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "UPDATE jgk SET scdj=? WHERE rowid=?", -1, &update, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO jgk (cjid, scdj) VALUES (?, ?)", -1, &insert, nullptr);
        for (const auto &[code, price] : rows) {
            const auto first = firstRows.find(codeKey(code.constData(), size_t(code.size())));
            sqlite3_stmt *write = first != firstRows.end() ? update : insert;
            if (first != firstRows.end()) {
                sqlite3_bind_double(update, 1, price);
                sqlite3_bind_int64(update, 2, first->second);
            } else {
                sqlite3_bind_text(insert, 1, code.constData(), int(code.size()), SQLITE_STATIC);
                sqlite3_bind_double(insert, 2, price);
            }
            sqlite3_step(write);
            sqlite3_reset(write);
        }
        sqlite3_finalize(update);
        sqlite3_finalize(insert);
        return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK || fail(state, QStringLiteral("commit"));
    });
}

} // namespace

[[maybe_unused]] const bool importPriceWorkbookRegistered =
    registerWithFloor("ImportPriceWorkbook", ImportPriceWorkbook, ImportPriceWorkbookFloor, {{bulletinRows, 3}});
