/*
 * Supports the supplementary-material form. It supplies the choice lists and fills an opening
 * material, either with a fresh code or copied from a b4 row named by a marker. It can look up a
 * code among the item's hlb rows, check the form's input, save the material to the library table
 * clk_yh, and insert it as a b4 row of the item. Price and quantity travel as text and are read
 * through toFiniteNumber. confirm rejects them unless they are numbers, so numberOf later reads a
 * real value. Every message goes through the Prompter the form holds.
 */
#include "engine/supplementarymaterial.h"

#include "common/formula.h"
#include "platform/numbers/numberformat.h"
#include "engine/rowedits.h"
#include "common/rowkinds.h"
#include "libraries/codeseries.h"
#include "platform/ui/prompter.h"

namespace Quadrel {

namespace {

// The fallback code, used only when nextSupplementaryMaterialCode returns an empty code.
QString defaultCode()
{
    return QStringLiteral("BCZC001");
}

// A blank or whitespace-only text never counts as a number, whatever toFiniteNumber does with it.
bool isNumber(const QString &text)
{
    double value = 0;
    return !text.trimmed().isEmpty() && toFiniteNumber(text, &value);
}

// value starts at 0 and is returned as toFiniteNumber leaves it; callers check the text with
// isNumber first where it matters.
double numberOf(const QString &text)
{
    double value = 0;
    toFiniteNumber(text, &value);
    return value;
}

} // namespace

QStringList supplementaryCategories()
{
    QStringList names;
    for (const MaterialCategory &category : materialCategories())
        names.append(category.name);
    return names;
}

QStringList supplementaryUnits()
{
    return {QStringLiteral("台"), QStringLiteral("套"), QStringLiteral("吨"), QStringLiteral("米"), QStringLiteral("t"),
            QStringLiteral("m"), QStringLiteral("个"), QStringLiteral("件"), QStringLiteral("只")};
}

QStringList supplementarySources()
{
    return selectableSources();
}

QString copiedMaterialMarkerPrefix()
{
    return QStringLiteral("but41:");
}

// For example, row id 57 gives "but41:57"; opening parses the id back from such a text.
QString copiedMaterialMarker(qint64 rowId)
{
    return copiedMaterialMarkerPrefix() + QString::number(rowId);
}

QString supplementaryListedMessage()
{
    return QStringLiteral("对不起!当前材料已存在,不能添加!");
}

SupplementaryMaterialForm::SupplementaryMaterialForm(const ProjectContext &ctx, const QString &itemCode,
                                                     Prompter &prompter)
    : m_ctx(ctx), m_itemCode(itemCode), m_prompter(prompter)
{
}

// The marker is consumed (cleared) whether or not it parses, so a copy is offered once. The prefix
// may stand anywhere in the text, and what follows it is trimmed and read as an integer, so "x
// but41: 57" gives 57. A bad id, or a row that is not in this item's b4, leaves the defaults. A
// copy keeps the fresh code and takes only unit, name, price, category and source.
SupplementaryMaterial SupplementaryMaterialForm::opening(QString &copiedRowMarker)
{
    SupplementaryMaterial material;
    material.code = nextCode(defaultCode());
    material.category = QStringLiteral("钢材及其它");
    material.unit = supplementaryUnits().first();
    material.source = Sources::selfPurchased();

    const QString marker = copiedRowMarker;
    copiedRowMarker.clear();
    const int at = marker.indexOf(copiedMaterialMarkerPrefix());
    if (at < 0)
        return material;
    bool ok = false;
    const qint64 id = marker.mid(at + copiedMaterialMarkerPrefix().size()).trimmed().toLongLong(&ok);
    if (!ok)
        return material;
    const QVector<QVariantList> rows = m_ctx.project.queryRows(
        QStringLiteral("SELECT 单位, 名称, 单价, TYPE, SOURCE FROM b4 WHERE id=? AND 项目编号=?"), {id, m_itemCode});
    if (rows.isEmpty())
        return material;
    const QVariantList &row = rows.first();
    material.unit = row.value(0).toString();
    material.name = row.value(1).toString();
    material.price = plainDecimal(row.value(2).toDouble());
    material.category = row.value(3).toString();
    material.source = row.value(4).toString();
    return material;
}

// The lookup's error is discarded; an empty result keeps current.
QString SupplementaryMaterialForm::nextCode(const QString &current) const
{
    QString error;
    const QString code = nextSupplementaryMaterialCode(m_ctx.project, m_itemCode, &error);
    return code.isEmpty() ? current : code;
}

// Reads the item's first hlb row (lowest id) with the trimmed code. On a match, material's code
// takes the stored spelling. When nothing matches, material is left untouched.
bool SupplementaryMaterialForm::lookUp(const QString &code, SupplementaryMaterial *material) const
{
    const QVector<QVariantList> rows = m_ctx.project.queryRows(
        QStringLiteral("SELECT 材料编号, 单位, 材料名称, 单价, 类别, 来源 FROM hlb WHERE 项目编号=? AND 材料编号=? "
                       "ORDER BY id LIMIT 1"),
        {m_itemCode, code.trimmed()});
    if (rows.isEmpty())
        return false;
    const QVariantList &row = rows.first();
    material->code = row.value(0).toString();
    material->unit = row.value(1).toString();
    material->name = row.value(2).toString();
    material->price = plainDecimal(row.value(3).toDouble());
    material->category = row.value(4).toString();
    material->source = row.value(5).toString();
    return true;
}

// Checks run in order: name, code, price, quantity. The first failure shows its own message and
// stops the rest; a bad quantity gets the cell-not-saved message.
bool SupplementaryMaterialForm::confirm(const SupplementaryMaterial &material)
{
    if (material.name.trimmed().isEmpty()) {
        m_prompter.info(QStringLiteral("请录入名称！"));
        return false;
    }
    if (material.code.trimmed().isEmpty()) {
        m_prompter.info(QStringLiteral("请录入材料编号！"));
        return false;
    }
    // A price or quantity that is no number would reach the amounts as 0.
    if (!isNumber(material.price)) {
        m_prompter.info(QStringLiteral("请录入市场单价！"));
        return false;
    }
    if (!isNumber(material.quantity)) {
        m_prompter.info(cellNotSavedMessage());
        return false;
    }
    return true;
}

// Unlike confirm, no quantity is checked, because the library entry holds none. A code missing
// from clk_yh first gets a bare row (code, 序号 "05"). The UPDATE then writes every field by code,
// so an existing library entry is overwritten. Category code 0 is stored as NULL. Any error is
// shown through exclamation, and the transaction is not committed.
bool SupplementaryMaterialForm::saveToLibrary(const SupplementaryMaterial &material)
{
    if (material.name.trimmed().isEmpty()) {
        m_prompter.info(QStringLiteral("请录入名称！"));
        return false;
    }
    const QString code = material.code.trimmed();
    if (code.isEmpty()) {
        m_prompter.info(QStringLiteral("请录入材料编号！"));
        return false;
    }
    if (!isNumber(material.price)) {
        m_prompter.info(QStringLiteral("请录入市场单价！"));
        return false;
    }
    Database &library = m_ctx.library;
    Transaction transaction(library);
    QString error;
    bool found = false;
    library.queryValue(QStringLiteral("SELECT id FROM clk_yh WHERE 材料编号=?"), {code}, &found, &error);
    const int type = categoryCode(material.category);
    const bool saved = error.isEmpty()
        && (found
            || library.exec(QStringLiteral("INSERT INTO clk_yh (材料编号, 序号) VALUES (?, ?)"),
                            {code, QStringLiteral("05")}, &error))
        && library.exec(QStringLiteral("UPDATE clk_yh SET 材料名称=?, 规格程式=?, 单位=?, 单价=?, type=? "
                                       "WHERE 材料编号=?"),
                        {material.name, material.modelSize, material.unit, numberOf(material.price),
                         type == 0 ? QVariant() : QVariant(type), code},
                        &error)
        && transaction.commit(&error);
    if (!saved) {
        m_prompter.exclamation(error);
        return false;
    }
    m_prompter.info(QStringLiteral("已成功补充[") + code + QStringLiteral("] [") + material.name
                    + QStringLiteral("]材料到库中"));
    return true;
}

// sort fills both 序号, as text, and sort, as a number; sort 3 gives "3" and 3. The VAT figures come
// from vatAmounts with a rate of 0, and the 税率 column is written as 0.0. The five VAT columns are
// added only when b4 has 税率, giving 18 values instead of 13. The placeholders are built from the
// value count, so they always match. rowId is written unconditionally on success.
bool insertSupplementaryMaterial(Database &db, const QString &itemCode, const SupplementaryMaterial &material,
                                 int sort, qint64 *rowId, QString *error)
{
    const double price = numberOf(material.price);
    const VatAmounts amounts = vatAmounts(price, 0, numberOf(material.quantity));
    QString columns = QStringLiteral("序号, sort, 项目编号, 材料编号, 名称, 规格程式, 单位, 数量, 单价, 合计, TYPE, "
                                     "SOURCE, auto");
    QVariantList values {QString::number(sort), sort, itemCode, material.code.trimmed(), material.name,
                         material.modelSize, material.unit, numberOf(material.quantity), price, amounts.total,
                         material.category, material.source, false};
    if (db.hasColumn(QString(Tables::b4), QStringLiteral("税率"))) {
        columns += QStringLiteral(", 税率, 增值税, 含税价, 合计_增值税, 合计_含税价");
        values += QVariantList {0.0, amounts.vat, amounts.withTax, amounts.totalVat, amounts.totalWithTax};
    }
    QString marks;
    for (int i = 0; i < values.size(); ++i)
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    if (!db.exec(QStringLiteral("INSERT INTO b4 (") + columns + QStringLiteral(") VALUES (") + marks
                     + QStringLiteral(")"),
                 values, error))
        return false;
    *rowId = db.lastInsertId();
    return true;
}

} // namespace Quadrel
