#include "common/shippedfeerates.h"

namespace Quadrel {

namespace {

// One row as an earlier version shipped it and what it holds now. Only the
// named column changes; the rest of the row is matched so that a row moved or
// reused by the user is not taken for ours.
struct ShippedRowFix
{
    const char *edition; // the library's Variants name
    qint64 id;
    qint64 parent;
    const char *syid;
    const char *column;
    const char *shipped;
    const char *corrected;
};

const char *const kBandColumn = "依据和算法";
const char *const kNameColumn = "费率名称";
const char *const kWrongBand11 = "9400000+(工程费-1000000000)×0.5%";
const char *const kWrongBand12 = "14400000+(工程费-2000000000)×0.2%";
const char *const kPublishedBand = "9400000+(工程费-1000000000)×0.4%";

const ShippedRowFix kFixes[] = {
    {"通信定额2017", 528, 332, "040111", kBandColumn, kWrongBand11, kPublishedBand},
    {"通信定额2017", 529, 332, "040112", kBandColumn, kWrongBand12, kPublishedBand},
    {"通信定额2017", 125, 123, "010202", kNameColumn, "建设单位管理费", "项目建设管理费"},
    {"广电定额2016", 335, 228, "040111", kBandColumn, kWrongBand11, kPublishedBand},
    {"广电定额2016", 336, 228, "040112", kBandColumn, kWrongBand12, kPublishedBand},
};

// The VAT row of 项目建设管理费 that the telecom tree gained with the name: added
// only beside the shipped 增值税率 node when neither its id nor its outline
// code is taken.
const char *const kVatRowEdition = "通信定额2017";
const char *const kVatRowMissing =
    "SELECT 1 FROM feilv p WHERE p.id=? AND p.PARENT=? AND p.syid=? AND p.费率名称=? "
    "AND NOT EXISTS (SELECT 1 FROM feilv WHERE id=?) "
    "AND NOT EXISTS (SELECT 1 FROM feilv WHERE PARENT=? AND syid=?)";
const char *const kVatRowInsert =
    "INSERT INTO feilv (id, PARENT, syid, 编号, 费率名称, 费率, 依据和算法, MainIndex, sc, sc1, sc2, 单位) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?)";
constexpr qint64 kVatNode = 466;
constexpr qint64 kVatRow = 1061;
const char *const kVatRowSyid = "070215";

QVariantList vatRowMissingParameters()
{
    return {kVatNode, 464, QStringLiteral("0702"), QStringLiteral("增值税率"), kVatRow, kVatNode,
            QString::fromUtf8(kVatRowSyid)};
}

QVariantList vatRowParameters()
{
    return {kVatRow, kVatNode, QString::fromUtf8(kVatRowSyid), kVatRow, QStringLiteral("项目建设管理费"), 0.0,
            QStringLiteral("B5j"), QStringLiteral("增值税率"), QStringLiteral("")};
}

QString fixUpdate(const ShippedRowFix &fix)
{
    const QString column = QString::fromUtf8(fix.column);
    return QStringLiteral("UPDATE feilv SET ") + column + QStringLiteral("=? WHERE id=? AND PARENT=? AND syid=? AND ")
           + column + QStringLiteral("=?");
}

QVariantList fixParameters(const ShippedRowFix &fix)
{
    return {QString::fromUtf8(fix.corrected), fix.id, fix.parent, QString::fromUtf8(fix.syid),
            QString::fromUtf8(fix.shipped)};
}

bool fixIsDue(const Database &library, const ShippedRowFix &fix)
{
    const QString column = QString::fromUtf8(fix.column);
    bool found = false;
    library.queryValue(QStringLiteral("SELECT 1 FROM feilv WHERE id=? AND PARENT=? AND syid=? AND ") + column
                           + QStringLiteral("=?"),
                       {fix.id, fix.parent, QString::fromUtf8(fix.syid), QString::fromUtf8(fix.shipped)}, &found);
    return found;
}

} // namespace

bool correctShippedFeeRates(Database &library, QString *error)
{
    bool hasVariantRow = false;
    const QString edition =
        library.queryValue(QStringLiteral("SELECT name FROM Variants ORDER BY rowid LIMIT 1"), {}, &hasVariantRow)
            .toString();
    if (!hasVariantRow || !library.hasTable(QStringLiteral("feilv")))
        return true;

    // Reads first: a corrected tree, and a file the user keeps read-only, are
    // never written to.
    QVector<const ShippedRowFix *> due;
    for (const ShippedRowFix &fix : kFixes) {
        if (edition == QString::fromUtf8(fix.edition) && fixIsDue(library, fix))
            due.append(&fix);
    }
    bool vatRowDue = false;
    if (edition == QString::fromUtf8(kVatRowEdition))
        library.queryValue(QString::fromUtf8(kVatRowMissing), vatRowMissingParameters(), &vatRowDue);
    if (due.isEmpty() && !vatRowDue)
        return true;

    Transaction transaction(library);
    for (const ShippedRowFix *fix : due) {
        if (!library.exec(fixUpdate(*fix), fixParameters(*fix), error))
            return false;
    }
    if (vatRowDue && !library.exec(QString::fromUtf8(kVatRowInsert), vatRowParameters(), error))
        return false;
    return transaction.commit(error);
}

} // namespace Quadrel
