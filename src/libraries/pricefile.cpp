/*
 * Reads and edits price files (SQLite databases with the tables xt, jgk and jgsy) and builds the
 * price editor's material list against a library. PriceFile::open admits a file only after
 * hasPriceTables finds its columns. The readers take the first jgk row of a code by rowid, and
 * storedNumber, or columnNumber on raw statements, decides whether scdj is a price. MarketPrices
 * is filled through add and must be finished before lookups. fillPriceList joins clk materials to
 * the file's prices; writePriceListTable puts the rows in the scratch table jgwj the grid shows,
 * and unchangedPriceCodes gives saveTrimmedCopy the rows to leave out.
 */
#include "libraries/pricefile.h"

#include "common/fileutil.h"
#include "common/formula.h"
#include "platform/base/errortext.h"
#include "platform/db/rawstatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include <algorithm>

namespace Quadrel {

namespace {

// The tables and columns every price file has; a file without them is not
// one of ours.
bool hasPriceTables(const Database &db)
{
    struct Need
    {
        const char *table;
        QStringList columns;
    };
    const Need needs[] = {
        {"xt", {QStringLiteral("yj")}},
        {"jgk", {QStringLiteral("cjid"), QStringLiteral("scdj")}},
        {"jgsy", {QStringLiteral("cjid"), QStringLiteral("cjid1"), QStringLiteral("scdj"), QStringLiteral("note")}},
    };
    // A single column that hasColumn does not report refuses the whole file.
    for (const Need &need : needs) {
        const QString table = QString::fromUtf8(need.table);
        for (const QString &column : need.columns) {
            if (!db.hasColumn(table, column))
                return false;
        }
    }
    return true;
}

// A stored price as a number; text or NULL that is not a number gives none.
bool storedNumber(const QVariant &value, double *number)
{
    // NULL is never a price.
    if (value.isNull())
        return false;
    // A value held as a number converts directly; anything else is read as text and counts only
    // when toFiniteNumber accepts it, so "abc" or "" gives no price.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong
        || value.typeId() == QMetaType::Int) {
        *number = value.toDouble();
        return true;
    }
    return toFiniteNumber(value.toString(), number);
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    // canonicalFilePath resolves links and ".." but is empty for a file that does not exist, so a
    // path not yet created is compared by its absolute path instead.
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return first.absoluteFilePath() == second.absoluteFilePath();
}

} // namespace

bool PriceFile::open(const QString &path, QString *error)
{
    // The previous database is closed before the new one is tried, so a failed open leaves the
    // object closed, not on the old file.
    m_db.close();
    Database db;
    if (!db.open(path) || !hasPriceTables(db)) {
        setError(error, notPriceFileMessage(path));
        return false;
    }
    m_db = std::move(db);
    return true;
}

QString PriceFile::basis() const
{
    // The first xt row by rowid; an empty xt gives an invalid value, which reads as empty text.
    return m_db.queryValue(QStringLiteral("SELECT yj FROM xt ORDER BY rowid LIMIT 1")).toString();
}

bool PriceFile::setBasis(const QString &text, QString *error)
{
    // With xt empty, min(rowid) is NULL, no row matches, and the statement succeeds without
    // writing.
    return m_db.exec(QStringLiteral("UPDATE xt SET yj=? WHERE rowid=(SELECT min(rowid) FROM xt)"), {text}, error);
}

QHash<QString, double> PriceFile::marketPrices(QString *error) const
{
    QHash<QString, double> prices;
    Statement read = m_db.prepare(QStringLiteral("SELECT cjid, scdj FROM jgk ORDER BY rowid"), error);
    if (!read.isValid())
        return prices;
    while (read.next()) {
        const QString code = read.value(0).toString();
        // A code enters the hash only with a numeric price, so later rows are skipped only after a
        // numeric one: rows ("A", "x"), ("A", 5) give A = 5. Codes are compared exactly as stored.
        if (prices.contains(code))
            continue;
        double price = 0;
        if (storedNumber(read.value(1), &price))
            prices.insert(code, price);
    }
    return prices;
}

bool PriceFile::readMarketPrices(MarketPrices *prices, QString *error) const
{
    *prices = MarketPrices();
    Statement read = m_db.prepare(QStringLiteral("SELECT cjid, scdj FROM jgk ORDER BY rowid"), error);
    if (!read.isValid())
        return false;
    while (read.next()) {
        double price = 0;
        // A stored number is taken as it is; text counts when it reads as a finite number; NULL
        // and other text add nothing.
        if (read.holdsNumber(1))
            prices->add(read.text(0), read.number(1));
        else if (!read.isNull(1) && toFiniteNumber(read.text(1), &price))
            prices->add(read.text(0), price);
    }
    // finish runs even after a failed read, so prices holds whatever rows arrived before the
    // error.
    prices->finish();
    // next() stops both at the end and on an error; only errorString tells them apart.
    if (!read.errorString().isEmpty()) {
        setError(error, read.errorString());
        return false;
    }
    return true;
}

void MarketPrices::add(const QString &code, double price)
{
    const QByteArray bytes = code.toUtf8();
    Entry entry;
    entry.offset = quint32(m_bytes.size());
    entry.length = quint32(bytes.size());
    // The adding order, kept so finish can prefer the earliest price of a code.
    entry.order = quint32(m_entries.size());
    entry.price = price;
    m_bytes += bytes;
    m_entries.push_back(entry);
}

QByteArrayView MarketPrices::keyOf(const Entry &entry) const
{
    return QByteArrayView(m_bytes.constData() + entry.offset, qsizetype(entry.length));
}

void MarketPrices::finish()
{
    // Sorting by bytes and then by adding order puts equal codes together with the first added in
    // front, which std::unique then keeps. Example: add A=1, B=2, A=3 sorts to A(0), A(2), B(1)
    // and leaves A=1, B=2.
    std::sort(m_entries.begin(), m_entries.end(), [this](const Entry &a, const Entry &b) {
        const int order = keyOf(a).compare(keyOf(b));
        return order != 0 ? order < 0 : a.order < b.order;
    });
    // Of each code its first price stays.
    const auto last = std::unique(m_entries.begin(), m_entries.end(),
                                  [this](const Entry &a, const Entry &b) { return keyOf(a) == keyOf(b); });
    m_entries.erase(last, m_entries.end());
    m_entries.shrink_to_fit();
}

int MarketPrices::indexOf(const QString &code) const
{
    const QByteArray key = code.toUtf8();
    // The search uses the same byte order as finish's sort, which is why finish must run before
    // any lookup.
    const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), QByteArrayView(key),
                                        [this](const Entry &entry, QByteArrayView wanted) {
                                            return keyOf(entry).compare(wanted) < 0;
                                        });
    // The index is a position in the sorted entries, valid for price() until more prices are
    // added.
    return found != m_entries.end() && keyOf(*found) == QByteArrayView(key) ? int(found - m_entries.begin()) : -1;
}

bool PriceFile::marketPrice(const QString &code, double *price) const
{
    bool found = false;
    // Only the code's first jgk row is asked, so when its scdj is no number the result is false,
    // whatever later rows hold.
    const QVariant value = m_db.queryValue(QStringLiteral("SELECT scdj FROM jgk WHERE cjid=? ORDER BY rowid LIMIT 1"),
                                           {code}, &found);
    return found && storedNumber(value, price);
}

bool PriceFile::setMarketPrice(const QString &code, const QString &text, QString *error)
{
    double price = 0;
    // The text is checked before the transaction begins, so refused text writes nothing.
    if (!toFiniteNumber(text, &price)) {
        setError(error, marketPriceNotNumberMessage());
        return false;
    }
    // The lookup, the jgk write and the jgsy update share one transaction; every early return
    // skips commit.
    Transaction transaction(m_db);
    bool found = false;
    const QVariant row =
        m_db.queryValue(QStringLiteral("SELECT rowid FROM jgk WHERE cjid=? ORDER BY rowid LIMIT 1"), {code}, &found, error);
    // The code's first jgk row by rowid takes the price, or a new row is added when the code has
    // none.
    const bool written = found ? m_db.exec(QStringLiteral("UPDATE jgk SET scdj=? WHERE rowid=?"), {price, row}, error)
                               : m_db.exec(QStringLiteral("INSERT INTO jgk (cjid, scdj) VALUES (?, ?)"), {code, price},
                                           error);
    // Every jgsy row whose cjid1 is this code follows the new price.
    if (!written || !m_db.exec(QStringLiteral("UPDATE jgsy SET scdj=? WHERE cjid1=?"), {price, code}, error))
        return false;
    return transaction.commit(error);
}

bool PriceFile::addLinkedRow(const QString &code, QString *error)
{
    // An empty code is refused without setting error.
    if (code.isEmpty())
        return false;
    return m_db.exec(QStringLiteral("INSERT INTO jgsy (cjid) VALUES (?)"), {code}, error);
}

bool PriceFile::deleteLinkedRow(qint64 id, QString *error)
{
    return m_db.exec(QStringLiteral("DELETE FROM jgsy WHERE rowid=?"), {id}, error);
}

bool PriceFile::setLinkedField(qint64 id, const QString &field, const QVariant &value, QString *error)
{
    // The field name is matched against this list before it is quoted into the SQL, so only these
    // three columns can be written.
    static const char *const fields[] = {"cjid1", "scdj", "note"};
    for (const char *name : fields) {
        if (field == QLatin1String(name))
            return m_db.exec(QStringLiteral("UPDATE jgsy SET ") + quoteIdentifier(field) + QStringLiteral("=? WHERE rowid=?"),
                             {value, id}, error);
    }
    setError(error, QStringLiteral("价格表中没有可编辑的字段%1").arg(field));
    return false;
}

bool PriceFile::saveTrimmedCopy(const QString &target, const QStringList &codes, QString *error) const
{
    if (sameFile(target, path())) {
        setError(error, saveOntoOpenFileMessage());
        return false;
    }
    const QFileInfo info(target);
    // The temporary file sits in target's own folder under a hidden name (".name.XXXXXX"), so the
    // final rename happens within one folder.
    QTemporaryFile temporary(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temporary.open()) {
        setError(error, QStringLiteral("无法写入%1：%2").arg(target, temporary.errorString()));
        return false;
    }
    // Closed so that backupTo can write the copy to its path; auto-removal still deletes it on any
    // failure below.
    temporary.close();
    if (!m_db.backupTo(temporary.fileName(), error))
        return false;
    {
        // The copy is opened in its own scope so it is closed again before the rename.
        Database copy;
        if (!copy.open(temporary.fileName(), error))
            return false;
        Transaction transaction(copy);
        Statement drop = copy.prepare(QStringLiteral("DELETE FROM jgk WHERE cjid=?"), error);
        if (!drop.isValid())
            return false;
        // One prepared DELETE is reset and rebound for each code.
        for (const QString &code : codes) {
            drop.reset();
            drop.bind(1, code);
            if (!drop.exec(error))
                return false;
        }
        if (!transaction.commit(error))
            return false;
    }
    std::error_code failure;
    // rename replaces an existing target, and target only changes once the copy is complete and
    // trimmed.
    std::filesystem::rename(std::filesystem::path(temporary.fileName().toStdU16String()),
                            std::filesystem::path(info.absoluteFilePath().toStdU16String()), failure);
    if (failure) {
        setError(error, QStringLiteral("无法写入%1：%2").arg(target, QString::fromStdString(failure.message())));
        return false;
    }
    // The temporary path no longer exists after the rename; auto-removal is turned off so the
    // object leaves it alone.
    temporary.setAutoRemove(false);
    return true;
}

bool isPriceFile(const QString &path)
{
    PriceFile file;
    return file.open(path);
}

QString notPriceFileMessage(const QString &path)
{
    return QStringLiteral("[") + FileTitle(path) + QStringLiteral("]不是价格文件！");
}

QString marketPriceNotNumberMessage()
{
    return QStringLiteral("市场单价必须是数字！");
}

QString saveOntoOpenFileMessage()
{
    return QStringLiteral("不能另存为正在编辑的价格文件！");
}

namespace {

// A text column as UTF-8 bytes, as SQLite holds it, valid until the
// statement steps on: a code is looked up without being copied or made a
// QString first.
QByteArray columnBytes(sqlite3_stmt *statement, int column)
{
    // SQLite returns a null pointer for a NULL column, and empty text is used then; fromRawData
    // makes no copy.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QByteArray::fromRawData(text ? text : "", sqlite3_column_bytes(statement, column));
}

// A stored price as storedNumber reads it, a stored number taken as it is.
bool columnNumber(sqlite3_stmt *statement, int column, double *number)
{
    // Integer and float columns are read directly; text and NULL go through storedNumber, so the
    // same values count as for marketPrices.
    const int type = sqlite3_column_type(statement, column);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        *number = sqlite3_column_double(statement, column);
        return true;
    }
    return storedNumber(columnValue(statement, column), number);
}

} // namespace

QVector<PriceListRow> fillPriceList(const Database &library, const PriceFile &file, bool differingOnly, QString *error,
                                    const std::function<void(int, int)> &progress)
{
    QVector<PriceListRow> rows;
    QString failure;
    // The file's prices by code as marketPrices reads them (the first row
    // of a code with a number counts), keyed by the code's bytes.
    QHash<QByteArray, double> prices;
    {
        RawStatement read(file.database().handle(), "SELECT cjid, scdj FROM jgk ORDER BY rowid");
        if (!read.isValid())
            failure = read.errorText();
        while (read.row()) {
            const QByteArray code = columnBytes(read.get(), 0);
            // As in marketPrices, the first row of a code with a numeric price counts; codes are
            // compared as raw bytes.
            if (prices.contains(code))
                continue;
            double price = 0;
            if (columnNumber(read.get(), 1, &price))
                prices.insert(QByteArray(code.constData(), code.size()), price);
        }
    }
    // The material count sizes the progress range and the row reservation; a failed count is kept
    // as the error.
    const int count = library.queryValue(QStringLiteral("SELECT count(*) FROM clk"), {}, nullptr, &failure).toInt();
    RawStatement read(library.handle(), "SELECT 材料编号, 材料名称, 规格程式, 单位, 单价 FROM clk ORDER BY id");
    // An error from the count takes precedence over one from preparing the query.
    if (!read.isValid() && failure.isEmpty())
        failure = read.errorText();
    if (!failure.isEmpty()) {
        setError(error, failure);
        return rows;
    }
    // With differingOnly at most the file's priced codes can differ, so that many rows are
    // reserved.
    rows.reserve(differingOnly ? prices.size() : count);
    // Steps run 1 to count, so they never reach count + 1; after the loop a call with value 0 ends
    // the run.
    const int maximum = count + 1;
    int step = 0;
    while (read.row()) {
        sqlite3_stmt *material = read.get();
        if (progress)
            progress(++step, maximum);
        PriceListRow row;
        const QByteArray code = columnBytes(material, 0);
        // A stored number is the common case: read as it is, without a
        // QVariant to ask.
        const int priceType = sqlite3_column_type(material, 4);
        const bool stored = priceType == SQLITE_INTEGER || priceType == SQLITE_FLOAT;
        double quota = stored ? sqlite3_column_double(material, 4) : 0;
        // A float is wrapped from the double already read; integers, text and NULL keep the value
        // columnValue gives.
        row.quotaPrice = priceType == SQLITE_FLOAT ? QVariant(quota) : columnValue(material, 4);
        const auto price = prices.constFind(code);
        row.hasFilePrice = price != prices.constEnd();
        // A file price differs when the quota price is no number at all (NULL, or text that does
        // not read as one) or a different number. Quota 12.5 and file 12.5: same; quota text
        // "12.5": same; quota NULL, file 3: differs.
        row.differs = row.hasFilePrice && ((!stored && !storedNumber(row.quotaPrice, &quota)) || quota != *price);
        // Rows not kept are dropped before any of their strings are built.
        if (differingOnly && !row.differs)
            continue;
        row.code = QString::fromUtf8(code.constData(), code.size());
        row.name = columnText(material, 1);
        row.modelSize = columnText(material, 2);
        row.unit = columnText(material, 3);
        row.marketPrice = row.differs ? QVariant(*price) : row.quotaPrice;
        rows.append(std::move(row));
    }
    if (progress)
        progress(0, maximum);
    return rows;
}

QStringList unchangedPriceCodes(const QVector<PriceListRow> &rows)
{
    QStringList codes;
    for (const PriceListRow &row : rows) {
        // Only rows of a full list can match here; a differingOnly list holds only differing rows,
        // so it gives no codes.
        if (row.hasFilePrice && !row.differs)
            codes.append(row.code);
    }
    return codes;
}

int findPriceListRow(const QVector<PriceListRow> &rows, const QString &text, int from)
{
    if (text.isEmpty())
        return -1;
    // The first character decides the search: a digit searches codes, anything else names.
    const bool byCode = text.at(0).isDigit();
    // A negative start is clamped to 0; a start past the end finds nothing.
    for (int row = qMax(0, from); row < rows.size(); ++row) {
        const QString &cell = byCode ? rows.at(row).code : rows.at(row).name;
        if (cell.startsWith(text, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

QString priceListTable()
{
    return QStringLiteral("jgwj");
}

bool createPriceListTable(Database &list, QString *error)
{
    // 定额单价 and 市场单价 have no declared type, so each keeps the type of the value bound into it,
    // number or text.
    return list.exec(QStringLiteral("CREATE TABLE jgwj (材料编号 TEXT, 材料名称 TEXT, 规格程式 TEXT, 单位 TEXT,"
                                    " 定额单价, 市场单价, id INTEGER PRIMARY KEY)"),
                     {}, error);
}

bool writePriceListTable(Database &list, const QVector<PriceListRow> &rows, QString *error)
{
    Transaction transaction(list);
    if (!transaction.isActive()) {
        setError(error, list.errorString());
        return false;
    }
    // The old rows are deleted inside the same transaction, so a failed write leaves the previous
    // list.
    if (!list.exec(QStringLiteral("DELETE FROM jgwj"), {}, error))
        return false;
    Statement insert = list.prepare(QStringLiteral("INSERT INTO jgwj VALUES (?, ?, ?, ?, ?, ?, ?)"), error);
    if (!insert.isValid())
        return false;
    for (int row = 0; row < rows.size(); ++row) {
        const PriceListRow &material = rows.at(row);
        insert.reset();
        insert.bindAll({material.code, material.name, material.modelSize, material.unit, material.quotaPrice,
                        material.marketPrice, row + 1});
        if (!insert.exec(error))
            return false;
    }
    return transaction.commit(error);
}

bool showPriceListMarketPrice(Database &list, int row, double price, QString *error)
{
    // row is a position in the list, so it is shifted to match jgwj's id.
    return list.exec(QStringLiteral("UPDATE jgwj SET 市场单价=? WHERE id=?"), {price, row + 1}, error);
}

} // namespace Quadrel
