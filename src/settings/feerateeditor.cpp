/*
 * Feeds the fee-rate editor from the library's feilv rows, with no widgets involved.
 * feeRateEditorTree turns the syid-ordered rows into a flat node list that links each node to its
 * parent by index. feeRateFields reads one fee's three boxes. writeFeeRateBox stores one box back
 * inside its own transaction. All three identify a row by its 编号.
 */
#include "settings/feerateeditor.h"

#include "platform/numbers/numberformat.h"
#include "feerules/feeratetree.h"

namespace Quadrel {

namespace {

// Each level takes two syid characters, so the longest syid accepted is 24 characters.
constexpr int MaxLevels = 12;

} // namespace

QVector<FeeRateNode> feeRateEditorTree(const Database &library, QString *error)
{
    QVector<FeeRateNode> nodes;
    const FeeRateTree tree(library);
    // lastAt[level] holds the index of the latest node at that level, or -1 when there is none.
    // Index 0 is never used.
    int lastAt[MaxLevels + 1];
    std::fill(std::begin(lastAt), std::end(lastAt), -1);
    for (const FeeRateRow &row : tree.allRows(error)) {
        const int length = int(row.syid.size());
        if (length < 2 || length % 2 != 0 || length > 2 * MaxLevels)
            continue;
        FeeRateNode node;
        node.number = row.number;
        node.name = row.name;
        // For example, syid "0102" has length 4 and so level 2. Its parent is the latest level-1
        // node.
        node.level = length / 2;
        if (node.level > 1) {
            node.parent = lastAt[node.level - 1];
            if (node.parent < 0)
                continue;
        }
        lastAt[node.level] = int(nodes.size());
        // The deeper levels are cleared so that a later row cannot hang under a node from an
        // earlier branch. After "01", "0101" and "02", a row "020101" finds lastAt[2] at -1 and is
        // dropped.
        for (int level = node.level + 1; level <= MaxLevels; ++level)
            lastAt[level] = -1;
        nodes.append(node);
    }
    return nodes;
}

bool feeRateFields(const Database &library, qint64 number, FeeRateFields *fields, QString *error)
{
    const auto rows = library.queryRows(
        QStringLiteral("SELECT 费率名称, 费率, 依据和算法 FROM feilv WHERE 编号 = ? ORDER BY id LIMIT 1"), {number}, error);
    if (rows.isEmpty())
        return false;
    const QVariantList &row = rows.first();
    fields->name = row.value(0).toString();
    // A null 费率 gives an empty box rather than "0".
    fields->rate = row.value(1).isNull() ? QString() : plainDecimal(row.value(1).toDouble());
    fields->basis = row.value(2).toString();
    return true;
}

FeeRateWrite writeFeeRateBox(Database &library, qint64 number, FeeRateBox box, const QString &text)
{
    FeeRateWrite result;
    QString sql;
    QVariant value;
    switch (box) {
    case FeeRateBox::Name:
        if (text.isEmpty()) {
            result.message = QStringLiteral("对不起！费率名称不能为空！");
            return result;
        }
        sql = QStringLiteral("UPDATE feilv SET 费率名称 = ? WHERE 编号 = ?");
        value = text;
        break;
    case FeeRateBox::Rate: {
        sql = QStringLiteral("UPDATE feilv SET 费率 = ? WHERE 编号 = ?");
        if (!text.trimmed().isEmpty()) {
            bool ok = false;
            const double rate = text.trimmed().toDouble(&ok);
            // A rate that does not parse returns with written false, no message and no error, and
            // no statement runs.
            if (!ok)
                return result;
            value = rate;
        } else {
            // A null double clears the stored rate.
            value = QVariant(QMetaType::fromType<double>());
        }
        break;
    }
    case FeeRateBox::Basis:
        sql = QStringLiteral("UPDATE feilv SET 依据和算法 = ? WHERE 编号 = ?");
        value = text;
        break;
    }
    Transaction transaction(library);
    if (!library.exec(sql, {value, number}, &result.error) || !transaction.commit(&result.error))
        return result;
    // written is true only when a row changed. A 编号 that has no row gives false without an error.
    result.written = library.changes() > 0;
    return result;
}

} // namespace Quadrel
