/*
 * Gives read access to the feilv table of a quota library, plus helpers that map a work kind or
 * material code to the parent id of its table. The constructor checks that the table exists and
 * builds one select list in which each expected column is either its quoted name or NULL. Every
 * look-up goes through select(), which adds WHERE, ORDER BY and an optional LIMIT 1, then turns
 * each result row into a FeeRateRow by position. first() orders by id, so single-row look-ups are
 * repeatable. bandValue builds on childByBand, and the static mark functions write sc2 through a
 * separate, writable Database.
 */
#include "feerules/feeratetree.h"

namespace Quadrel {

namespace {

// The columns of a fee-rate row, in the order FeeRateRow is read from. A
// library made by another program may lack one of them; it then reads as
// empty rather than failing every look-up.
const char *const rowColumns[] = {"id",     "PARENT",    "syid",      "编号",      "费率名称",   "费率",
                                  "依据和算法", "MainIndex", "SubIndex", "SubIndex1", "SubIndex2", "ImageIndex",
                                  "sc",     "sc1",       "sc2",       "单位"};

// The switch covers every enumerator, so the trailing return is reached only by a value outside
// the enum. The returned name is spliced into SQL text rather than bound, so only these three
// fixed names reach a query.
QString selectorColumn(FeeRateTree::Selector selector)
{
    switch (selector) {
    case FeeRateTree::Selector::SubIndex:
        return QStringLiteral("SubIndex");
    case FeeRateTree::Selector::SubIndex1:
        return QStringLiteral("SubIndex1");
    case FeeRateTree::Selector::SubIndex2:
        return QStringLiteral("SubIndex2");
    }
    return QStringLiteral("SubIndex");
}

std::optional<double> optionalNumber(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

// Yes/no columns of libraries converted from elsewhere hold -1 for true;
// anything that is not zero counts.
bool flagValue(const QVariant &value)
{
    // For example, -1 gives true, while 0 and NULL give false.
    const std::optional<double> number = optionalNumber(value);
    return number && *number != 0;
}

// Reads by position in rowColumns order. A column the constructor replaced with NULL comes back as
// a null variant: ids read 0, strings read empty, optionals stay empty and flags read false.
// values.value(i) on a shorter list gives the same defaults.
FeeRateRow rowFrom(const QVariantList &values)
{
    FeeRateRow row;
    row.id = values.value(0).toLongLong();
    row.parent = values.value(1).toLongLong();
    row.syid = values.value(2).toString();
    row.number = values.value(3).toLongLong();
    row.name = values.value(4).toString();
    row.rate = optionalNumber(values.value(5));
    row.formula = values.value(6).toString();
    row.mainIndex = values.value(7).toString();
    row.subIndex = optionalNumber(values.value(8));
    row.subIndex1 = optionalNumber(values.value(9));
    row.subIndex2 = optionalNumber(values.value(10));
    row.imageIndex = optionalNumber(values.value(11));
    row.shown = flagValue(values.value(12));
    row.childrenShown = flagValue(values.value(13));
    row.marked = flagValue(values.value(14));
    row.unit = values.value(15).toString();
    return row;
}

} // namespace

// Only 设备安装工程 takes the equipment type in front; an empty equipmentType leaves "设备安装工程" itself.
QString workTypeRowName(const QString &projectType, const QString &equipmentType)
{
    if (projectType == QStringLiteral("设备安装工程"))
        return equipmentType + projectType;
    return projectType;
}

QString outdoorPartSuffix()
{
    return QStringLiteral("(室外部分)");
}

// WorkKind::Other maps to 0, which crewDispatch treats as "no table" and skips the query.
qint64 dispatchPeopleParent(WorkKind kind)
{
    switch (kind) {
    case WorkKind::Line:
        return FeeRateId::DispatchPeopleLine;
    case WorkKind::Equipment:
        return FeeRateId::DispatchPeopleEquipment;
    case WorkKind::Pipeline:
        return FeeRateId::DispatchPeoplePipeline;
    case WorkKind::Other:
        break;
    }
    return 0;
}

// The same three-way mapping onto the small-labour parents; Other gives 0.
qint64 smallLabourParent(WorkKind kind)
{
    switch (kind) {
    case WorkKind::Line:
        return FeeRateId::SmallLabourLine;
    case WorkKind::Equipment:
        return FeeRateId::SmallLabourEquipment;
    case WorkKind::Pipeline:
        return FeeRateId::SmallLabourPipeline;
    case WorkKind::Other:
        break;
    }
    return 0;
}

// The same mapping onto the construction-stage supervision parents.
qint64 constructionSupervisionParent(WorkKind kind)
{
    switch (kind) {
    case WorkKind::Line:
        return FeeRateId::SupervisionLine;
    case WorkKind::Equipment:
        return FeeRateId::SupervisionEquipment;
    case WorkKind::Pipeline:
        return FeeRateId::SupervisionPipeline;
    case WorkKind::Other:
        break;
    }
    return 0;
}

// The same mapping onto the oldest-rules management-fee parents.
qint64 oldManagementFeeParent(WorkKind kind)
{
    switch (kind) {
    case WorkKind::Line:
        return FeeRateId::OldManagementFeeLine;
    case WorkKind::Equipment:
        return FeeRateId::OldManagementFeeEquipment;
    case WorkKind::Pipeline:
        return FeeRateId::OldManagementFeePipeline;
    case WorkKind::Other:
        break;
    }
    return 0;
}

// Only the seven even codes 2 to 14 map to a parent; every other code, odd ones included, gives 0.
qint64 freightParent(int materialType)
{
    switch (materialType) {
    case 2:
        return FeeRateId::FreightOpticalCable;
    case 4:
        return FeeRateId::FreightElectricCable;
    case 6:
        return FeeRateId::FreightSteel;
    case 8:
        return FeeRateId::FreightPlastics;
    case 10:
        return FeeRateId::FreightTimber;
    case 12:
        return FeeRateId::FreightCement;
    case 14:
        return FeeRateId::FreightEquipment;
    default:
        return 0;
    }
}

// The Database is held by reference and must outlive the tree. If the library is not open or lacks
// feilv, m_available stays false and every look-up returns nothing without setting an error.
FeeRateTree::FeeRateTree(const Database &library)
    : m_library(library)
{
    const QString table = QStringLiteral("feilv");
    if (!m_library.isOpen() || !m_library.hasTable(table))
        return;
    m_available = true;
    const QStringList present = m_library.tableColumns(table);
    QStringList columns;
    for (const char *column : rowColumns) {
        const QString name = QString::fromUtf8(column);
        // Columns are matched case-insensitively. A missing column is selected as NULL so the
        // positions still line up with rowColumns, which rowFrom depends on.
        columns.append(present.contains(name, Qt::CaseInsensitive) ? quoteIdentifier(name)
                                                                   : QStringLiteral("NULL"));
    }
    m_selectList = columns.join(QStringLiteral(", "));
}

QVector<FeeRateRow> FeeRateTree::select(const QString &where, const QVariantList &params, const QString &orderBy,
                                        bool firstOnly, QString *error) const
{
    QVector<FeeRateRow> rows;
    if (!m_available)
        return rows;
    // where and orderBy become SQL text as given; in this file they are fixed strings, and all
    // caller values travel as bound params.
    QString sql = QStringLiteral("SELECT ") + m_selectList + QStringLiteral(" FROM feilv");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    // ORDER BY is always present, so callers must pass a non-empty orderBy; first() passes "id".
    sql += QStringLiteral(" ORDER BY ") + orderBy;
    if (firstOnly)
        sql += QStringLiteral(" LIMIT 1");
    // error is passed straight to queryRows; rows holds whatever that call returns.
    const QVector<QVariantList> values = m_library.queryRows(sql, params, error);
    rows.reserve(values.size());
    for (const QVariantList &value : values)
        rows.append(rowFrom(value));
    return rows;
}

std::optional<FeeRateRow> FeeRateTree::first(const QString &where, const QVariantList &params,
                                             QString *error) const
{
    // LIMIT 1 after ORDER BY id gives the lowest id among the matching rows.
    const QVector<FeeRateRow> rows = select(where, params, QStringLiteral("id"), true, error);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

std::optional<FeeRateRow> FeeRateTree::row(qint64 id, QString *error) const
{
    return first(QStringLiteral("id = ?"), {id}, error);
}

QVector<FeeRateRow> FeeRateTree::children(qint64 parent, QString *error) const
{
    return select(QStringLiteral("PARENT = ?"), {parent}, QStringLiteral("id"), false, error);
}

std::optional<FeeRateRow> FeeRateTree::childByName(qint64 parent, const QString &name, QString *error) const
{
    return first(QStringLiteral("PARENT = ? AND 费率名称 = ?"), {parent, name}, error);
}

std::optional<FeeRateRow> FeeRateTree::childByBand(qint64 parent, Selector selector, int band,
                                                   QString *error) const
{
    return first(QStringLiteral("PARENT = ? AND ") + selectorColumn(selector) + QStringLiteral(" = ?"),
                 {parent, band}, error);
}

std::optional<double> FeeRateTree::bandValue(qint64 parent, Selector selector, int band, double quantity,
                                             QString *error) const
{
    // With no band row the result is empty. An ordinary band returns the row's 费率 as stored, which
    // may itself be empty.
    const std::optional<FeeRateRow> found = childByBand(parent, selector, band, error);
    if (!found)
        return std::nullopt;
    if (band != OpenEndedBand)
        return found->rate;
    bool ok = false;
    // Only the open-ended band uses the quantity: the row's formula is evaluated with it, and a
    // failed evaluation gives no value.
    const QString value = evaluateBandFormula(found->formula, quantity, &ok);
    if (!ok)
        return std::nullopt;
    return value.toDouble();
}

std::optional<FeeRateRow> FeeRateTree::rowByName(const QString &name, QString *error) const
{
    return first(QStringLiteral("费率名称 = ?"), {name}, error);
}

std::optional<FeeRateRow> FeeRateTree::rowByNameAndSelector(const QString &name, Selector selector, int value,
                                                            QString *error) const
{
    return first(QStringLiteral("费率名称 = ? AND ") + selectorColumn(selector) + QStringLiteral(" = ?"),
                 {name, value}, error);
}

std::optional<FeeRateRow> FeeRateTree::firstRowOfCategory(const QString &mainIndex, QString *error) const
{
    return first(QStringLiteral("MainIndex = ?"), {mainIndex}, error);
}

std::optional<FeeRateRow> FeeRateTree::rowByCategoryAndName(const QString &mainIndex, const QString &name,
                                                            QString *error) const
{
    return first(QStringLiteral("MainIndex = ? AND 费率名称 = ?"), {mainIndex, name}, error);
}

QString FeeRateTree::specialityCode(const QString &projectType, const QString &equipmentType) const
{
    const std::optional<FeeRateRow> found
        = rowByCategoryAndName(QStringLiteral("专业代号"), workTypeRowName(projectType, equipmentType));
    return found ? found->formula : QString();
}

std::optional<FeeRateRow> FeeRateTree::rowByCategoryAndSelector(const QString &mainIndex, Selector selector,
                                                                int value, QString *error) const
{
    return first(QStringLiteral("MainIndex = ? AND ") + selectorColumn(selector) + QStringLiteral(" = ?"),
                 {mainIndex, value}, error);
}

std::optional<FeeRateRow> FeeRateTree::rowByCategoryNameAndSelector(const QString &mainIndex, const QString &name,
                                                                    Selector selector, int value,
                                                                    QString *error) const
{
    return first(QStringLiteral("MainIndex = ? AND 费率名称 = ? AND ") + selectorColumn(selector)
                     + QStringLiteral(" = ?"),
                 {mainIndex, name, value}, error);
}

std::optional<FeeRateRow> FeeRateTree::workTypeRateRow(const QString &fee, const QString &projectType,
                                                       const QString &equipmentType, bool outdoorPart,
                                                       QString *error) const
{
    const QString name = workTypeRowName(projectType, equipmentType);
    std::optional<FeeRateRow> found;
    // Scans the whole 表二 subtree and skips fee rows and rows of another MainIndex. A later match
    // overwrites found, so the last in syid order wins. For example, with outdoorPart set,
    // "无线通信设备安装工程" followed by "无线通信设备安装工程(室外部分)" yields the second; without outdoorPart only the
    // exact name can match.
    for (const FeeRateRow &row : table2Rows(error)) {
        if (row.isFeeRow() || row.mainIndex != fee)
            continue;
        if (row.name == name || (outdoorPart && row.name == name + outdoorPartSuffix()))
            found = row;
    }
    return found;
}

QVector<FeeRateRow> FeeRateTree::rowsOfCategory(const QString &mainIndex, QString *error) const
{
    // Ordered by syid, with id breaking ties between equal outline codes.
    return select(QStringLiteral("MainIndex = ?"), {mainIndex}, QStringLiteral("syid, id"), false, error);
}

std::optional<FeeRateRow> FeeRateTree::largeMachineryRate(double distance, double tonnage, QString *error) const
{
    // Both ranges are half-open: a lower bound matches, an upper bound does not. A distance of 100
    // fits a 100–200 row, not a 0–100 row. Each of distance and tonnage is bound twice, once per
    // comparison.
    return first(QStringLiteral("MainIndex = ? AND SubIndex1 <= ? AND ? < SubIndex2 "
                                "AND SubIndex <= ? AND ? < ImageIndex"),
                 {QStringLiteral("大型施工机械调遣费"), distance, distance, tonnage, tonnage}, error);
}

QVector<FeeRateRow> FeeRateTree::table2Rows(QString *error) const
{
    // escapeLike keeps characters of the prefix from acting as wildcards, while the '%' added
    // after it stays a wildcard. The root "010100" is added by equality because it does not share
    // the prefix.
    return select(QStringLiteral("syid LIKE ? ESCAPE '\\' OR syid = ?"),
                  {QString(escapeLike(QStringLiteral("010101")) + QLatin1Char('%')), QStringLiteral("010100")},
                  QStringLiteral("syid, id"), false, error);
}

QVector<FeeRateRow> FeeRateTree::table5Rows(QString *error) const
{
    // sc <> 0 keeps only shown rows; a NULL sc compares as unknown in SQL, so such rows are left
    // out too.
    return select(QStringLiteral("syid LIKE ? ESCAPE '\\' AND sc <> 0"),
                  {QString(escapeLike(QStringLiteral("0102")) + QLatin1Char('%'))}, QStringLiteral("syid, id"), false,
                  error);
}

QVector<FeeRateRow> FeeRateTree::allRows(QString *error) const
{
    return select(QString(), {}, QStringLiteral("syid, id"), false, error);
}

// Resets sc2 on every row of the library file. This needs the non-const Database, since the tree
// itself only holds a const reference.
bool FeeRateTree::clearWorkingMarks(Database &library, QString *error)
{
    return library.exec(QStringLiteral("UPDATE feilv SET sc2 = 0"), {}, error);
}

// Sets the working mark of a single row by id.
bool FeeRateTree::markRow(Database &library, qint64 id, QString *error)
{
    return library.exec(QStringLiteral("UPDATE feilv SET sc2 = 1 WHERE id = ?"), {id}, error);
}

// Marks every direct child of parent; deeper descendants are left unchanged.
bool FeeRateTree::markChildren(Database &library, qint64 parent, QString *error)
{
    return library.exec(QStringLiteral("UPDATE feilv SET sc2 = 1 WHERE PARENT = ?"), {parent}, error);
}

// Clears the working mark only on rows with exactly this 费率名称.
bool FeeRateTree::clearWorkingMarksNamed(Database &library, const QString &name, QString *error)
{
    return library.exec(QStringLiteral("UPDATE feilv SET sc2 = 0 WHERE 费率名称 = ?"), {name}, error);
}

} // namespace Quadrel
