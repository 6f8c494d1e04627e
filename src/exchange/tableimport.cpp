#include "exchange/tableimport.h"

#include "common/staleness.h"
#include "common/appstate.h"
#include "engine/consumption.h"
#include "engine/feetotals.h"
#include "engine/materialtables.h"
#include "engine/rowedits.h"
#include "common/rowkinds.h"
#include "engine/table3computation.h"
#include "libraries/codeseries.h"
#include "platform/base/errortext.h"
#include "projectfiles/itemsettings.h"
#include "projectfiles/settingcodes.h"
#include "projectfiles/projectschema.h"

#include <QVariant>

namespace Quadrel {

namespace {

// A number as the file writes it; ok false for text that is none.
double numberOf(const QString &text, bool *ok)
{
    return text.trimmed().toDouble(ok);
}

class RowReader
{
public:
    RowReader(const QHash<QString, int> &columns, const QStringList &row) : m_columns(columns), m_row(row) {}
    QString operator()(const char *field) const
    {
        const int column = m_columns.value(QString::fromUtf8(field), -1);
        return column < 0 ? QString() : m_row.value(column).trimmed();
    }

private:
    const QHash<QString, int> &m_columns;
    const QStringList &m_row;
};

// Runs the renumbering of 表三甲 whatever table is on screen.
bool renumberTable3(AppState &state, QString *error)
{
    return newbh(state.projectConnection, state.currentItemCode, QString(Tables::b3j), Renumbering::Whole, 0, {}, 0,
                 error);
}

int importTable3(AppState &state, FeeTotals &totals, const QHash<QString, int> &columns,
                 const std::vector<QStringList> &rows, const ImportOptions &options, QString *error)
{
    Database &db = state.projectConnection;
    const QString item = state.currentItemCode;
    if (options.clear) {
        if (db.hasTable(QStringLiteral("hlb"))
            && !db.exec(QStringLiteral("DELETE FROM hlb WHERE bh IN (SELECT id FROM b3j WHERE 项目编号=? AND MainSORT<=0)"),
                        {item}, error))
            return -1;
        if (!db.exec(QStringLiteral("DELETE FROM b3j WHERE 项目编号=? AND MainSORT<=0"), {item}, error))
            return -1;
    }
    Statement quota = state.libraryConnection.prepare(
        QStringLiteral("SELECT 名称, 单位, 技工工日, 普工工日 FROM dek WHERE 编号=? ORDER BY id LIMIT 1"), error);
    Statement insert = db.prepare(QStringLiteral(
        "INSERT INTO b3j (项目编号, 定额编号, 定额编号1, 项目名称, 单位, 数量, 单位技工, 单位普工, 备注, sort, "
        "结算技工, 结算普工, 章号, MainSORT, SUBSORT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), error);
    if (!quota.isValid() || !insert.isValid())
        return -1;
    ConsumptionBuilder builder(db, state.libraryConnection, ConsumptionContext::of(state.edition()));
    const bool hasList = db.hasTable(QStringLiteral("hlb"));
    int sort = options.startSort;
    int written = 0;
    for (const QStringList &row : rows) {
        const RowReader cell(columns, row);
        const QString code = cell("编码");
        const QString libraryCode = importLibraryCode(code);
        if (libraryCode.isEmpty())
            continue;
        quota.reset();
        quota.bind(1, libraryCode);
        const bool inLibrary = quota.next();
        if (options.onlyCoded && !inLibrary)
            continue;
        QString name = cell("工程名称");
        QString unit = cell("单位");
        QString skilled = cell("单位技工");
        QString unskilled = cell("单位普工");
        if (inLibrary) {
            if (name.isEmpty())
                name = quota.value(0).toString();
            if (unit.isEmpty())
                unit = quota.value(1).toString();
            if (skilled.isEmpty())
                skilled = quota.value(2).toString();
            if (unskilled.isEmpty())
                unskilled = quota.value(3).toString();
        }
        bool ok = false;
        double quantity = numberOf(cell("数量"), &ok);
        if (!ok)
            quantity = 0;
        double skilledUnit = numberOf(skilled, &ok);
        if (!ok)
            skilledUnit = 0;
        double unskilledUnit = numberOf(unskilled, &ok);
        if (!ok)
            unskilledUnit = 0;
        // A total the file gives wins over quantity × unit labour.
        const double skilledTotalGiven = numberOf(cell("合计技工"), &ok);
        const QVariant skilledTotal = ok ? QVariant(skilledTotalGiven) : QVariant(quantity * skilledUnit);
        const double unskilledTotalGiven = numberOf(cell("合计普工"), &ok);
        const QVariant unskilledTotal = ok ? QVariant(unskilledTotalGiven) : QVariant(quantity * unskilledUnit);
        const int dash = libraryCode.indexOf(QLatin1Char('-'));
        insert.reset();
        insert.bindAll({item, code, libraryCode, name, unit, quantity, skilledUnit, unskilledUnit, cell("备注"), sort++,
                        skilledTotal, unskilledTotal,
                        dash >= 0 ? QVariant(libraryCode.left(dash)) : QVariant(QMetaType(QMetaType::QString)),
                        B3jMainSort::Quota, B3jSubSort::Quota});
        if (!insert.exec(error))
            return -1;
        const qint64 id = db.lastInsertId();
        if (hasList && !code.contains(QStringLiteral("拆"))
            && !builder.addrcj(ConsumptionLines::KeepExisting, item, id, libraryCode, 1, 1, error))
            return -1;
        ++written;
    }
    if (!jsb3(state.projectContext(), state.currentItemCode, totals, error) || !renumberTable3(state, error))
        return -1;
    return written;
}

int importTable4(AppState &state, FeeTotals &totals, const QHash<QString, int> &columns,
                 const std::vector<QStringList> &rows, const ImportOptions &options, QString *error)
{
    Database &db = state.projectConnection;
    const QString item = state.currentItemCode;
    if (options.clear) {
        for (const QString &table : itemTables(ItemTableRole::DomesticMaterials)) {
            if (db.hasTable(table) && !deleteItemRows(db, table, item, error))
                return -1;
        }
    }
    QStringList codes;
    for (const QVariantList &row : db.queryRows(QStringLiteral("SELECT 材料编号 FROM b4 WHERE 项目编号=?"), {item}, error))
        codes.append(row.value(0).toString());
    const int base = db.queryValue(QStringLiteral("SELECT ifnull(max(sort),0) FROM b4 WHERE 项目编号=?"), {item}).toInt();
    const QString source = Sources::selfPurchased();
    int n = 0;
    for (const QStringList &row : rows) {
        const RowReader cell(columns, row);
        const QString name = cell("材料名称");
        const QString unit = cell("单位");
        if (name.isEmpty() || unit.isEmpty() || name == QStringLiteral("名称") || unit == QStringLiteral("单位"))
            continue;
        QString code = cell("编码");
        if (code.isEmpty())
            code = nextCodeInSeries(codes, QStringLiteral("BC"), SeriesWidth::AtLeastThreeDigits);
        codes.append(code);
        QString type = cell("材料类型");
        if (type.isEmpty())
            type = QStringLiteral("钢材及其它");
        bool ok = false;
        double quantity = numberOf(cell("数量"), &ok);
        if (!ok)
            quantity = 0;
        const double price = numberOf(cell("单价"), &ok);
        const QVariant priceValue = ok ? QVariant(price) : QVariant(QMetaType(QMetaType::Double));
        const QVariant total = ok ? QVariant(quantity * price) : QVariant(QMetaType(QMetaType::Double));
        ++n;
        if (!db.exec(QStringLiteral("INSERT INTO b4 (SORT, 项目编号, 材料编号, 名称, 单位, 单价, 数量, 备注, 规格程式, 合计, "
                                    "TYPE, SOURCE, auto, subsort) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 1)"),
                     {base + n, item, code, name, unit, priceValue, quantity, cell("备注"), cell("规格程式"), total, type,
                      source},
                     error)
            || !rercj(state.projectContext(), state.currentItemCode, totals, code, source, source, error))
            return -1;
    }
    // The imported list is the item's own: no materials made from the quotas.
    return storeItemSetting(db, item, Check::MainMaterialsByHand, QStringLiteral("1"), error) ? n : -1;
}

} // namespace

QStringList importFields(ImportTarget target)
{
    if (target == ImportTarget::Table3)
        return QString::fromUtf8("无|编码|工程名称|单位|数量|单位技工|单位普工|合计技工|合计普工|备注").split(QLatin1Char('|'));
    return QString::fromUtf8("无|编码|材料名称|规格程式|单位|数量|单价|材料类型|备注").split(QLatin1Char('|'));
}

QString importLibraryCode(const QString &code)
{
    QString result = code;
    for (const QString &marker : {QStringLiteral("拆"), QStringLiteral("换"), QStringLiteral("*"), QStringLiteral("扩")}) {
        const int at = result.indexOf(marker);
        if (at >= 0)
            result = result.left(at);
    }
    return result.trimmed();
}

QString importMappingMessage(ImportTarget target, const QStringList &mapping)
{
    const QHash<QString, int> columns = mappedColumns(mapping);
    if (target == ImportTarget::Table3)
        return columns.contains(QStringLiteral("编码")) ? QString() : QStringLiteral("请选择相关编码!");
    if (!columns.contains(QStringLiteral("材料名称")))
        return QStringLiteral("请选择相关名称列!");
    if (!columns.contains(QStringLiteral("单位")))
        return QStringLiteral("请选择相关单位列!");
    return QString();
}

QString importClearQuestion()
{
    return QStringLiteral("导入前将清除原有数据是否继续？");
}

int importRows(AppState &state, FeeTotals &totals, ImportTarget target, const QStringList &mapping,
               const std::vector<QStringList> &rows, const ImportOptions &options, QString *error)
{
    const QString refused = importMappingMessage(target, mapping);
    if (!refused.isEmpty()) {
        setError(error, refused);
        return -1;
    }
    Database &db = state.projectConnection;
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.errorString());
        return -1;
    }
    const FeeTotals before = totals;
    const QHash<QString, int> columns = mappedColumns(mapping);
    const int written = target == ImportTarget::Table3 ? importTable3(state, totals, columns, rows, options, error)
                                                       : importTable4(state, totals, columns, rows, options, error);
    if (written < 0
        || (target == ImportTarget::Table3
            && !Staleness(db).mark({StaleKind::Materials, StaleKind::Machines}, error))
        || !transaction.commit(error)) {
        totals = before;
        return -1;
    }
    return written;
}

} // namespace Quadrel
