/*
 * Imports market prices from a worksheet into a price file. suggestedPriceMapping and
 * priceSheetHeading examine only the heading rows above the first row with a number.
 * priceMappingMessage requires a code and a price column. readPriceImport turns the sheet into one
 * row per code, the latest one winning, compared with the file's first jgk rows. writePriceImport
 * then writes the changing rows in one transaction, carrying each price to linked jgsy rows.
 * importPriceWorkbook chains reading and writing, and codesInNoLibrary checks codes against a
 * folder of libraries; codes are matched through codeKey throughout.
 */
#include "libraries/priceimport.h"

#include "common/formula.h"
#include "common/texthelpers.h"
#include "libraries/pricefile.h"
#include "platform/base/errortext.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace Quadrel {

namespace {

// These names are the mapping values priceImportFields offers and the keys mappedColumns returns.
const char *const codeField = "材料编号";
const char *const priceField = "单价";

// The file compares codes as SQLite's NOCASE does: ASCII letters without
// case, every other character as it stands.
QString codeKey(const QString &code)
{
    return NoCaseKey(code);
}

// A note above the heading ("价格为除税价", "以上均按…计") says something; a
// heading only names.
bool isSentence(const QString &text)
{
    // One of these characters marks a sentence: "价格为除税价" holds 为, while "单价" holds none.
    for (const QChar c : {QChar(u'为'), QChar(u'均'), QChar(u'是'), QChar(u'按')}) {
        if (text.contains(c))
            return true;
    }
    return false;
}

bool hasDigit(const QString &text)
{
    for (const QChar c : text) {
        if (c.isDigit())
            return true;
    }
    return false;
}

// The first jgk row of each code, whatever its price: that row is the one
// the file's readers take, so it is the one an import updates.
struct FirstRow
{
    qint64 rowid = 0;
    bool hasPrice = false;
    double price = 0;
};

QHash<QString, FirstRow> firstRows(const Database &db, QString *error)
{
    QHash<QString, FirstRow> rows;
    Statement read = db.prepare(QStringLiteral("SELECT cjid, rowid, scdj FROM jgk ORDER BY rowid"), error);
    // A failed prepare leaves the map empty with the error set; the caller checks the error.
    while (read.isValid() && read.next()) {
        // Codes are keyed case aside, so "a1" and "A1" share the first row of either.
        const QString key = codeKey(read.text(0));
        if (rows.contains(key))
            continue;
        FirstRow row;
        row.rowid = read.integer(1);
        // A price stored as a number is that number; one stored as text
        // counts only when it reads as one.
        if (read.holdsNumber(2)) {
            row.price = read.number(2);
            // A stored number counts only when finite; a stored non-finite value gives no price.
            row.hasPrice = std::isfinite(row.price);
        } else {
            const QVariant price = read.value(2);
            row.hasPrice = !price.isNull() && toFiniteNumber(price.toString(), &row.price);
        }
        rows.insert(key, row);
    }
    return rows;
}

// The cells of a sheet row that fill a price row, by the mapped columns,
// each column looked up once for the whole sheet.
class MappedRow
{
public:
    // Each field's column is looked up once; an unmapped field gets -1.
    explicit MappedRow(const QHash<QString, int> &columns)
        : m_price(column(columns, priceField)),
          m_code(column(columns, codeField)),
          m_name(column(columns, "名称")),
          m_modelSize(column(columns, "规格")),
          m_unit(column(columns, "单位"))
    {
    }
    void setCells(const QStringList *cells) { m_cells = cells; }
    QString price() const { return cell(m_price); }
    QString code() const { return cell(m_code); }
    QString name() const { return cell(m_name); }
    QString modelSize() const { return cell(m_modelSize); }
    QString unit() const { return cell(m_unit); }

private:
    static int column(const QHash<QString, int> &columns, const char *field)
    {
        return columns.value(QString::fromUtf8(field), -1);
    }
    // An unmapped field, or a row shorter than the column, gives empty text; cells are trimmed.
    QString cell(int column) const { return column < 0 ? QString() : m_cells->value(column).trimmed(); }

    int m_price, m_code, m_name, m_modelSize, m_unit;
    const QStringList *m_cells = nullptr;
};

} // namespace

QStringList priceImportFields()
{
    // "无" comes first and means a column fills no field.
    return QString::fromUtf8("无|材料编号|名称|规格|单位|单价").split(QLatin1Char('|'));
}

QStringList suggestedPriceMapping(const TableData &sheet)
{
    // The words a heading cell ends with for each field, a unit in brackets
    // aside ("单价(元)"); a heading is short, so a title or a note across
    // the sheet never names a column.
    struct Heading
    {
        const char *field;
        QStringList words;
    };
    QVector<Heading> headings {{codeField, {QStringLiteral("编号"), QStringLiteral("编码"), QStringLiteral("代码")}},
                               {"名称", {QStringLiteral("名称"), QStringLiteral("品名")}},
                               {"规格", {QStringLiteral("规格"), QStringLiteral("型号")}},
                               {"单位", {QStringLiteral("单位")}},
                               {priceField,
                                {QStringLiteral("单价"), QStringLiteral("价格"), QStringLiteral("除税价"),
                                 QStringLiteral("信息价"), QStringLiteral("市场价")}}};
    const QString none = QStringLiteral("无");
    QStringList mapping;
    // One slot per sheet column, each starting as "无".
    for (int c = 0; c < sheet.columns.size(); ++c)
        mapping.append(none);
    for (const QStringList &cells : sheet.rows) {
        for (const QString &cell : cells) {
            // Headings end at the first row holding a numeric cell; that row and those below are
            // data and are not examined.
            if (hasDigit(cell) && toFiniteNumber(cell, nullptr))
                return mapping;
        }
        for (int c = 0; c < cells.size() && c < mapping.size(); ++c) {
            // All whitespace is dropped and a trailing bracketed note removed, ASCII or
            // full-width: "单 价（元）" becomes "单价".
            QString heading = cells.at(c).simplified().remove(QLatin1Char(' '));
            heading.remove(QRegularExpression(QStringLiteral("[(（][^)）]*[)）]$")));
            // A column already mapped keeps its field; headings over 8 characters, tax-inclusive
            // ones and sentences are passed over.
            if (mapping.at(c) != none || heading.size() > 8 || heading.contains(QStringLiteral("含税"))
                || isSentence(heading))
                continue;
            for (int h = 0; h < headings.size(); ++h) {
                const QStringList &words = headings.at(h).words;
                if (std::any_of(words.cbegin(), words.cend(), [&](const QString &word) { return heading.endsWith(word); })) {
                    // takeAt removes the field from the candidates, so each field goes to one
                    // column only: the first matching heading, row by row, left to right.
                    mapping[c] = QString::fromUtf8(headings.takeAt(h).field);
                    break;
                }
            }
        }
    }
    return mapping;
}

QString priceSheetHeading(const TableData &sheet)
{
    // The column count comes first, then each heading row tab-joined, so sheets with the same
    // columns and heading rows give the same text.
    QStringList heading {QString::number(sheet.columns.size())};
    for (const QStringList &cells : sheet.rows) {
        for (const QString &cell : cells) {
            if (hasDigit(cell) && toFiniteNumber(cell, nullptr))
                return heading.join(QLatin1Char('\t'));
        }
        heading << cells.join(QLatin1Char('\t'));
    }
    return heading.join(QLatin1Char('\t'));
}

QString priceMappingMessage(const QStringList &mapping)
{
    const QHash<QString, int> columns = mappedColumns(mapping);
    // The code column is checked before the price column, so a mapping lacking both reports the
    // code.
    if (!columns.contains(QString::fromUtf8(codeField)))
        return QStringLiteral("请选择相关材料编号列!");
    if (!columns.contains(QString::fromUtf8(priceField)))
        return QStringLiteral("请选择相关单价列!");
    return QString();
}

bool readPriceImport(const TableData &sheet, const QStringList &mapping, const PriceFile &file, PriceImport *out,
                     QString *error)
{
    *out = PriceImport();
    const QString refused = priceMappingMessage(mapping);
    if (!refused.isEmpty()) {
        setError(error, refused);
        return false;
    }
    const QHash<QString, int> columns = mappedColumns(mapping);
    QString failure;
    const QHash<QString, FirstRow> filed = firstRows(file.database(), &failure);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    QHash<QString, int> byCode; // a code's row in rows, counted from 1
    byCode.reserve(qsizetype(sheet.rows.size()));
    QVector<PriceImportRow> rows;
    rows.reserve(int(sheet.rows.size()));
    QVector<bool> replaced;
    MappedRow cell(columns);
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
        cell.setCells(&sheet.rows[r]);
        const int sheetRow = int(r) + 1;
        const QString priceText = cell.price();
        // A row with no price text is skipped without complaint, whatever its other cells hold.
        if (priceText.isEmpty())
            continue;
        PriceImportRow row;
        if (!toFiniteNumber(priceText, &row.price)) {
            // Before any row is accepted, a price cell without digits ("单价") is taken as a heading
            // and skipped; any other non-number, such as "约12元", refuses the whole sheet.
            if (rows.isEmpty() && !hasDigit(priceText))
                continue;
            setError(error, priceRowNotNumberMessage(sheetRow, priceText));
            return false;
        }
        row.code = cell.code();
        // A row with a price but no code refuses the whole sheet, not just the row.
        if (row.code.isEmpty()) {
            setError(error, priceRowWithoutCodeMessage(sheetRow));
            return false;
        }
        row.sheetRow = sheetRow;
        row.name = cell.name();
        row.modelSize = cell.modelSize();
        row.unit = cell.unit();
        const QString key = codeKey(row.code);
        const auto known = filed.constFind(key);
        // The file price is set only when the code's first jgk row holds a number.
        if (known != filed.constEnd() && known->hasPrice) {
            row.hasFilePrice = true;
            row.filePrice = known->price;
        }
        // A code the sheet gives again takes the later price.
        int &at = byCode[key];
        // at counts from 1, so 0, the default for a new key, means the code has no row yet.
        if (at > 0)
            replaced[at - 1] = true;
        at = rows.size() + 1;
        rows.append(row);
        replaced.append(false);
    }
    out->rows.reserve(byCode.size());
    // Each code's last row survives, and rows keep sheet order; each adds to exactly one of the
    // three counts.
    for (int i = 0; i < rows.size(); ++i) {
        if (replaced.at(i))
            continue;
        PriceImportRow &row = rows[i];
        if (row.adds())
            ++out->added;
        else if (row.changes())
            ++out->updated;
        else
            ++out->unchanged;
        out->rows.append(std::move(row));
    }
    // A sheet whose rows were all skipped is refused rather than imported as nothing.
    if (out->rows.isEmpty()) {
        setError(error, noPricesInSheetMessage());
        return false;
    }
    return true;
}

bool writePriceImport(PriceFile &file, const PriceImport &import, QString *error)
{
    Database &db = file.database();
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.errorString());
        return false;
    }
    QString failure;
    // The first rows are read again inside the transaction, so each update aims at a rowid in the
    // file as it is now.
    const QHash<QString, FirstRow> filed = firstRows(db, &failure);
    QSet<QString> linked;
    // The linked codes are keyed case aside, like the first rows, so a link test costs one lookup.
    Statement links = db.prepare(QStringLiteral("SELECT DISTINCT cjid1 FROM jgsy WHERE cjid1 IS NOT NULL"), &failure);
    while (links.isValid() && links.next())
        linked.insert(codeKey(links.value(0).toString()));
    Statement update = db.prepare(QStringLiteral("UPDATE jgk SET scdj=? WHERE rowid=?"), &failure);
    Statement insert = db.prepare(QStringLiteral("INSERT INTO jgk (cjid, scdj) VALUES (?, ?)"), &failure);
    Statement follow = db.prepare(QStringLiteral("UPDATE jgsy SET scdj=? WHERE cjid1=?"), &failure);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    for (const PriceImportRow &row : import.rows) {
        // Rows whose changes() is false are not written at all.
        if (!row.changes())
            continue;
        const QString key = codeKey(row.code);
        const auto first = filed.constFind(key);
        // A code the file holds updates its first jgk row; a new code gets a jgk row of its own.
        Statement &write = first != filed.constEnd() ? update : insert;
        write.reset();
        if (first != filed.constEnd()) {
            write.bindNumber(1, row.price);
            write.bindInteger(2, first->rowid);
        } else {
            write.bindText(1, row.code);
            write.bindNumber(2, row.price);
        }
        if (!write.exec(error))
            return false;
        // The jgsy update runs only for codes some linked row names.
        if (linked.contains(key)) {
            follow.reset();
            follow.bindNumber(1, row.price);
            follow.bindText(2, row.code);
            if (!follow.exec(error))
                return false;
        }
    }
    return transaction.commit(error);
}

bool importPriceWorkbook(PriceFile &file, const QString &path, int sheet, const QStringList &mapping, PriceImport *done,
                         QString *error)
{
    QString reason;
    TableData data;
    const std::unique_ptr<TableSource> source = openTableSource(path, &reason);
    if (!source || !source->readTable(sheet, &data, &reason)) {
        setError(error, unreadablePriceWorkbookMessage(reason));
        return false;
    }
    PriceImport import;
    // The whole sheet is read and checked before anything is written, so a bad row leaves the file
    // untouched.
    if (!readPriceImport(data, mapping, file, &import, error) || !writePriceImport(file, import, error))
        return false;
    // done is filled only on success.
    if (done)
        *done = std::move(import);
    return true;
}

QStringList codesInNoLibrary(const PriceImport &import, const QString &libraryFolder, QString *error)
{
    QSet<QString> known;
    const QDir folder(libraryFolder);
    // Only *.qdlb files of the folder are read, in name order.
    for (const QString &name : folder.entryList({QStringLiteral("*.qdlb")}, QDir::Files, QDir::Name)) {
        Database library;
        QString failure;
        // A library that does not open is noted as the first error and skipped; the codes of the
        // others still count.
        if (!library.open(folder.filePath(name), &failure, Database::Access::ReadOnly)) {
            setFirstError(error, failure);
            continue;
        }
        // Both material tables are read; a library without one of them is just missing those
        // codes.
        for (const char *table : {"clk", "clk_yh"}) {
            if (!library.hasTable(QString::fromUtf8(table)))
                continue;
            Statement read = library.prepare(QStringLiteral("SELECT 材料编号 FROM ") + QString::fromUtf8(table), &failure);
            while (read.isValid() && read.next())
                known.insert(codeKey(read.text(0)));
        }
    }
    QStringList unknown;
    for (const PriceImportRow &row : import.rows) {
        // Unknown codes come back in import order, spelled as the sheet wrote them.
        if (!known.contains(codeKey(row.code)))
            unknown.append(row.code);
    }
    return unknown;
}

QString codesInNoLibraryQuestion(const QStringList &codes)
{
    // At most 20 codes are named: with 25, twenty are listed and "等，共25项" follows.
    constexpr int Named = 20;
    QString list = QStringList(codes.mid(0, Named)).join(QStringLiteral("、"));
    if (codes.size() > Named)
        list += QStringLiteral("等，共%1项").arg(codes.size());
    return QStringLiteral("以下[%1]项材料编号不在任何定额库中，其价格不会用于任何材料：\n").arg(codes.size()) + list
           + QStringLiteral("\n是否仍然导入？");
}

QString unreadablePriceWorkbookMessage(const QString &reason)
{
    return QStringLiteral("无法读取价格工作簿！\n") + reason;
}

QString priceRowNotNumberMessage(int row, const QString &text)
{
    // row is the sheet row counted from 1, as readPriceImport reports it.
    return QStringLiteral("第%1行的单价[%2]不是数字，没有导入任何价格！").arg(row).arg(text);
}

QString priceRowWithoutCodeMessage(int row)
{
    return QStringLiteral("第%1行有单价而没有材料编号，没有导入任何价格！").arg(row);
}

QString noPricesInSheetMessage()
{
    return QStringLiteral("工作表中没有可导入的价格！");
}

QString pricesImportedMessage(const PriceImport &import)
{
    // Only added and updated rows are reported; unchanged ones are not mentioned.
    return QStringLiteral("导入价格成功！新增[%1]项，更新[%2]项").arg(import.added).arg(import.updated);
}

} // namespace Quadrel
