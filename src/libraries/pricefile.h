#pragma once

#include "platform/db/database.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <vector>

namespace Quadrel {

// Market prices by material code, held compactly: a price file may price
// hundreds of thousands of materials, and a hash of strings held several
// times the file's size in memory. The codes are kept as their bytes in one
// buffer, ordered for a binary search.
class MarketPrices
{
public:
    // Adds code's price, unless the code has one already: the first counts.
    // Call finish() once every price is added, before any lookup.
    void add(const QString &code, double price);
    void finish();

    // The position of code's price, or -1 when code is not priced; codes
    // are compared as they are written.
    int indexOf(const QString &code) const;
    double price(int index) const { return m_entries.at(size_t(index)).price; }
    int size() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        quint32 offset = 0;
        quint32 length = 0;
        quint32 order = 0; // the order of adding, so that the first counts
        double price = 0;
    };
    QByteArrayView keyOf(const Entry &entry) const;

    QByteArray m_bytes;
    std::vector<Entry> m_entries;
};

// A price file (.qdpf): market prices (信息价) of library materials. xt holds
// the basis text (yj of its first row), jgk one market price (scdj) per
// material code (cjid), jgsy the materials (cjid1) that take the price of a
// material (cjid) when it changes.
class PriceFile
{
public:
    PriceFile() = default;
    PriceFile(const PriceFile &) = delete;
    PriceFile &operator=(const PriceFile &) = delete;

    // Opens an existing price file; a file that is no SQLite database or
    // lacks the three tables is refused with notPriceFileMessage. A price
    // file open before is closed first.
    bool open(const QString &path, QString *error = nullptr);
    void close() { m_db.close(); }
    bool isOpen() const { return m_db.isOpen(); }
    QString path() const { return m_db.path(); }
    Database &database() { return m_db; }
    const Database &database() const { return m_db; }

    // yj of the first xt row; empty without one.
    QString basis() const;
    // Writes yj of the first xt row; nothing to write when xt is empty.
    bool setBasis(const QString &text, QString *error = nullptr);

    // Every market price by code, read at once: the first jgk row of a code
    // counts, and a row whose scdj is no number sets no price.
    QHash<QString, double> marketPrices(QString *error = nullptr) const;
    // The same prices read into prices, which take a fraction of the
    // memory; false with the reason when the file cannot be read.
    bool readMarketPrices(MarketPrices *prices, QString *error = nullptr) const;
    // The market price of one code; false when the file sets none.
    bool marketPrice(const QString &code, double *price) const;

    // A market price typed in the editor, as one transaction: the code's
    // first jgk row (a new one when it has none) and every jgsy row linked
    // to it (cjid1) take the price. Text that is not wholly a number is
    // refused with marketPriceNotNumberMessage and nothing is written.
    bool setMarketPrice(const QString &code, const QString &text, QString *error = nullptr);

    // A linked row for material code; false for an empty code.
    bool addLinkedRow(const QString &code, QString *error = nullptr);
    bool deleteLinkedRow(qint64 id, QString *error = nullptr);
    // A column of a linked row (cjid1, scdj or note) as typed in the grid.
    bool setLinkedField(qint64 id, const QString &field, const QVariant &value, QString *error = nullptr);

    // Writes a copy of the open file to target without the jgk rows of
    // codes (the prices equal to the quota price). The copy is made and
    // trimmed in a temporary file beside target and renamed over it only
    // when complete; the open file itself is never the target.
    bool saveTrimmedCopy(const QString &target, const QStringList &codes, QString *error = nullptr) const;

private:
    Database m_db;
};

// True when path opens as a price file.
bool isPriceFile(const QString &path);

// "[" + file title + "]不是价格文件！"
QString notPriceFileMessage(const QString &path);
// "市场单价必须是数字！"
QString marketPriceNotNumberMessage();
// "不能另存为正在编辑的价格文件！"
QString saveOntoOpenFileMessage();

// One line of the price editor's material list: a library material (clk)
// with its quota price and the market price the file sets.
struct PriceListRow
{
    QString code;          // 材料编号
    QString name;          // 材料名称
    QString modelSize;     // 规格程式
    QString unit;          // 单位
    QVariant quotaPrice;   // 定额单价 as the library holds it
    QVariant marketPrice;  // 市场单价: the file's price when it differs, else the quota price
    bool hasFilePrice = false;  // the file has a price for the code
    bool differs = false;       // shown bold: the file's price differs from the quota price
};

// The editor's material list: every clk material of the library in table
// order, each with the file's market price where it differs from the quota
// price (an empty quota price always differs). differingOnly keeps only
// those. progress(value, maximum) is stepped once a material.
QVector<PriceListRow> fillPriceList(const Database &library, const PriceFile &file, bool differingOnly,
                                    QString *error = nullptr,
                                    const std::function<void(int, int)> &progress = {});

// The editor shows its material list through a grid over the table jgwj
// of a scratch database: one row a PriceListRow, id its position + 1.
QString priceListTable();
// Creates jgwj in the scratch database list.
bool createPriceListTable(Database &list, QString *error = nullptr);
// jgwj := rows, in their order; all or nothing.
bool writePriceListTable(Database &list, const QVector<PriceListRow> &rows, QString *error = nullptr);
// The 市场单价 the grid shows for the row at position row.
bool showPriceListMarketPrice(Database &list, int row, double price, QString *error = nullptr);

// The codes of a full list whose file price equals the quota price: the
// rows a copy of the file leaves out.
QStringList unchangedPriceCodes(const QVector<PriceListRow> &rows);

// The first row from `from` on whose code (text beginning with a digit) or
// name (any other text) begins with text, case aside; -1 when none.
int findPriceListRow(const QVector<PriceListRow> &rows, const QString &text, int from);

} // namespace Quadrel
