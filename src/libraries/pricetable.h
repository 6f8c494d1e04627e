#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

namespace Quadrel {

class Database;

// One row of the table on screen as the price commands read it, by the
// field names of the 表四 views (材料编号, 名称, 规格程式, 单位, 单价); a
// table without such a field leaves it empty.
struct ShownMaterial
{
    QString code;        // 材料编号
    QString name;        // 名称
    QString modelSize;   // 规格程式
    QString unit;        // 单位
    QVariant price;      // 单价
};

// A candidate of an external price table (价格表), as its row holds it.
struct PriceTableEntry
{
    QString number;      // bh
    QString name;        // mc
    QString modelSize;   // xhgg
    QString unit;        // dw
    QString price;       // dj, as text
    QString note;        // note
};

// The candidates of an external price table for a material: the exact list
// (same code or same name), the fuzzy list (pieces of the name) and the
// free query. Rows come in table order; every text reaches SQL bound, LIKE
// patterns with % and _ escaped. A database without 价格表 gives no rows.
class PriceTableSearch
{
public:
    explicit PriceTableSearch(const Database &db) : m_db(db) {}

    // Rows whose cjid is code or whose mc is name.
    QVector<PriceTableEntry> exactMatches(const QString &code, const QString &name) const;
    // Rows whose mc holds a piece of name (namePieces), without those named
    // like an entry of exact.
    QVector<PriceTableEntry> fuzzyMatches(const QString &name, const QVector<PriceTableEntry> &exact) const;
    // Rows whose bh holds number, mc holds name or xhgg holds modelSize; an
    // empty box stands for "无". Names of exact are left out as above.
    QVector<PriceTableEntry> query(const QString &number, const QString &name, const QString &modelSize,
                                   const QVector<PriceTableEntry> &exact) const;

    // The pieces a name is looked for by: a name of up to three characters
    // whole, a longer one cut into consecutive two-character pieces from its
    // start, a last single character dropped.
    static QStringList namePieces(const QString &name);

private:
    QVector<PriceTableEntry> read(const QString &where, const QVariantList &params,
                                  const QVector<PriceTableEntry> &exact) const;

    const Database &m_db;
};

// The walk through the materials of the table on screen, one a step, as
// the rows stood when it began. Positions count the rows from 1; 0 is
// before the first.
class MaterialWalk
{
public:
    enum class Step {
        Shown,        // the material at the new position is current
        NoPrevious,   // "没有上一个材料!": back at 0
        Finished,     // "选择已结束!": past the last row, back at 0
        EmptyCode     // the row has no code: the position moved, nothing shown
    };

    explicit MaterialWalk(QVector<ShownMaterial> rows) : m_rows(std::move(rows)) {}

    Step next() { return moveTo(m_position + 1); }
    Step previous() { return moveTo(m_position - 1); }
    int position() const { return m_position; }
    // The material shown last; its code is the one replacements write.
    const ShownMaterial &current() const { return m_current; }

    // code + "|" + name + "|" + model and size + "|" + unit + "|" + price
    static QString describe(const ShownMaterial &material);

private:
    Step moveTo(int position);

    QVector<ShownMaterial> m_rows;
    ShownMaterial m_current;
    int m_position = 0;
};

// The external price table file at path for PriceTableSearch: an SQLite
// file read-only, an Access file as its table 价格表 copied into memory;
// none, with the reason in error, when neither opens (an Access file
// without 价格表 too).
std::unique_ptr<Database> openPriceTable(const QString &path, QString *error = nullptr);

QString noPreviousMaterialMessage();   // "没有上一个材料!"
QString walkFinishedMessage();         // "选择已结束!"

} // namespace Quadrel
