/*
 * Builds the three 编制说明 paragraphs and stores them in p under 编制说明概况, 编制说明依据 and 编制说明取费. The text
 * comes from values already in p and from queries on the project database: the gcxx item tree, the
 * item's b1 row and its B5j row. putCompilationNotes calls the helpers in a fixed order. Each
 * helper returns an empty string when it has nothing to say, and the caller drops empty pieces so
 * that no bare label or stray separator is left.
 */
#include "reports/compilationnotes.h"

#include "common/capitals.h"
#include "platform/base/utf8.h"
#include "platform/numbers/rounding.h"
#include "platform/db/database.h"
#include "platform/report/reportlayout.h"
#include "projectfiles/itemsettings.h"

#include <QStringList>
#include <QVariant>

#include <iterator>

namespace Quadrel {

namespace {

// Every amount in the notes is shown with two decimals.
QString money(double value)
{
    return formatReportValue(value, 2);
}

// "label + value + unit" for each value that is not empty, joined by sep.
QString facts(const QHash<QString, QString> &p, std::initializer_list<std::pair<const char *, const char *>> items,
              const QString &separator)
{
    // Each pair is (label, key), and the value is read by its key. With 建设单位 "甲" and 编制单位 blank,
    // {{"建设单位为","建设单位"},{"编制单位为","编制单位"}} gives "建设单位为甲". A blank value takes its label with it,
    // and all blanks give an empty string.
    QStringList kept;
    for (const auto &item : items) {
        const QString value = p.value(utf8(item.second)).trimmed();
        if (!value.isEmpty())
            kept << utf8(item.first) + value;
    }
    return kept.join(separator);
}

// The item as what it is: a 单位工程 (an item under a 单项工程 of the tree)
// named with its 单项工程, or a 单项工程. Empty for an item the tree does not
// hold.
struct ItemPlace
{
    QString kind;   // 单位工程 or 单项工程
    QString parent; // the 单项工程 of a 单位工程, as the tree names it
};

// Only a name that starts with '[' loses its code, up to the first ']': "[A1]架空光缆" gives "架空光缆". A
// name without a leading '[' is kept whole.
QString withoutCode(const QString &name)
{
    const int close = name.indexOf(QLatin1Char(']'));
    return name.startsWith(QLatin1Char('[')) && close > 0 ? name.mid(close + 1) : name;
}

// The length of the item's 索引 decides what it is. Exactly 4 characters is a top-level 单项工程. A
// shorter index, including an empty one when the item is not in gcxx, gives an empty place. A
// longer index is a 单位工程 whose parent is the row indexed by its first 4 characters: "ABCD01" looks
// up "ABCD".
ItemPlace itemPlace(const AppState &state)
{
    const Database &db = state.projectConnection;
    const QString index = db.queryValue(QStringLiteral("SELECT 索引 FROM gcxx WHERE 项目编号=? ORDER BY id LIMIT 1"),
                                        {state.currentItemCode})
                              .toString();
    if (index.size() == 4)
        return {utf8("单项工程"), QString()};
    if (index.size() < 4)
        return {};
    const QString parent = db.queryValue(QStringLiteral("SELECT 项目名称 FROM gcxx WHERE 索引=? ORDER BY id LIMIT 1"),
                                         {index.left(4)})
                               .toString();
    return {utf8("单位工程"), withoutCode(parent).trimmed()};
}

// The project and the parties: "本工程为建设项目“…”单项工程“…”中的单位工程“…”，
// 建设单位为…，编制单位为…。"
QString projectSentence(const AppState &state, const QHash<QString, QString> &p)
{
    const QString project = p.value(utf8("建设项目名称")).trimmed();
    const QString own = p.value(utf8("单项工程名称")).trimmed();
    const ItemPlace place = itemPlace(state);
    // When the tree does not place the item, it is called a 单项工程.
    const QString kind = place.kind.isEmpty() ? utf8("单项工程") : place.kind;
    QString within;
    if (!project.isEmpty())
        within += utf8("建设项目“") + project + utf8("”");
    if (!place.parent.isEmpty())
        within += utf8("单项工程“") + place.parent + utf8("”");
    QStringList clauses;
    // With its own name the item reads "本工程为…中的单位工程“…”". Without one, only a known project or
    // parent gives a "本工程属…" clause. The parties follow, the clauses are joined with "，", and "。"
    // closes the sentence; with nothing known the result is empty.
    if (!own.isEmpty())
        clauses << utf8("本工程为") + (within.isEmpty() ? QString() : within + utf8("中的")) + kind + utf8("“") + own
                       + utf8("”");
    else if (!within.isEmpty())
        clauses << utf8("本工程属") + within;
    const QString parties = facts(p, {{"建设单位为", "建设单位"}, {"编制单位为", "编制单位"}}, utf8("，"));
    if (!parties.isEmpty())
        clauses << parties;
    return clauses.isEmpty() ? QString() : clauses.join(utf8("，")) + utf8("。");
}

// The item's total and its parts from the 表一 total row.
QString costSentences(const AppState &state, const QHash<QString, QString> &p)
{
    // The row is read by position. Index i holds parts[i]. After the six parts comes 总价值_人民币 at
    // netAt (6), and in the VAT layout 总价值_增值税 at 7 and 总价值_含税价 at 8. The order of this table and
    // of the column list must stay in step.
    static const struct {
        const char *column;
        const char *words;
    } parts[] = {
        {"安装工程", "建筑安装工程费"},
        {"建筑工程", "小型建筑工程费"},
        {"需要安装的设备", "需要安装的设备费"},
        {"不需安装的设备", "不需安装的设备、工器具费"},
        {"其他费用", "工程建设其他费"},
        {"预备费", "预备费"},
    };
    QStringList columns;
    for (const auto &part : parts)
        columns << quoteIdentifier(utf8(part.column));
    columns << QStringLiteral("总价值_人民币");
    const bool vat = state.isVatLayout();
    if (vat)
        columns << QStringLiteral("总价值_增值税") << QStringLiteral("总价值_含税价");
    const QVector<QVariantList> rows = state.projectConnection.queryRows(
        QStringLiteral("SELECT ") + columns.join(QLatin1Char(','))
            + QStringLiteral(" FROM b1 WHERE 项目编号=? AND RecType=4 ORDER BY id LIMIT 1"),
        {state.currentItemCode});
    if (rows.isEmpty())
        return QString();
    const QVariantList &row = rows.first();
    const int netAt = int(std::size(parts));
    // The stated total is the price with tax in the VAT layout and the plain total otherwise. A
    // null total means no sentence at all.
    const QVariant total = vat ? row.value(netAt + 2) : row.value(netAt);
    if (total.isNull())
        return QString();

    const QString kind = p.value(utf8("文件类型")).trimmed();
    // With 文件类型 "预算" in the VAT layout this reads "本预算总造价（含税价）为…元，人民币大写：…。". Without a 文件类型 it
    // begins "本工程".
    QString text = (kind.isEmpty() ? utf8("本工程") : utf8("本") + kind) + utf8("总造价")
                   + (vat ? utf8("（含税价）") : QString()) + utf8("为") + money(total.toDouble()) + utf8("元，人民币大写：")
                   + AmountInCapitals(total.toDouble()) + utf8("。");
    QStringList named;
    for (int i = 0; i < netAt; ++i) {
        const double value = row.value(i).toDouble();
        // Parts that are 0, or that do not convert to a number, are left out.
        if (value != 0)
            named << utf8(parts[i].words) + money(value) + utf8("元");
    }
    // In the VAT layout the total is first split into 除税价 and 增值税, and the parts are then named as
    // parts of the 除税价, since they are without tax.
    if (vat) {
        text += utf8("其中除税价") + money(row.value(netAt).toDouble()) + utf8("元，增值税")
                + money(row.value(netAt + 1).toDouble()) + utf8("元。");
        if (!named.isEmpty())
            text += utf8("除税价中") + named.join(utf8("，")) + utf8("。");
    } else if (!named.isEmpty()) {
        text += utf8("其中") + named.join(utf8("，")) + utf8("。");
    }
    return text;
}

QString labourSentence(const QHash<QString, QString> &p)
{
    const QString days = p.value(utf8("总工日")).trimmed();
    if (days.isEmpty())
        return QString();
    QString text = utf8("本工程总工日") + days + utf8("工日");
    // The separator carries the unit, and the last 工日 is added after. With 总工日 120, 结算技工 40 and
    // 结算普工 80 the text is "本工程总工日120工日，其中技工40工日，普工80工日。". Without 总工日 nothing is written.
    const QString split = facts(p, {{"技工", "结算技工"}, {"普工", "结算普工"}}, utf8("工日，"));
    if (!split.isEmpty())
        text += utf8("，其中") + split + utf8("工日");
    return text + utf8("。");
}

// 编制日期 as the month prices are taken at: "2026年12月15日" gives
// "2026年12月"; a date of another form stands as it is.
QString priceMonth(const QString &date)
{
    const int month = date.indexOf(utf8("月"));
    // When "月" is missing or is the first character, the date is kept as it is. An empty date
    // leaves the price line without its bracket.
    return month > 0 ? date.left(month + 1) : date;
}

// The rules, the documents and the price basis, numbered.
QString basisLines(const AppState &state, const QHash<QString, QString> &p)
{
    // The 2016 rules are cited by name and number only when no edition family is set and the
    // library is of the VAT era. Otherwise a general wording is used.
    const bool standard2016 = state.editionFamily.isEmpty() && state.isVatEraLibrary();
    const QString rules = standard2016
        ? utf8("工业和信息化部《信息通信建设工程概预算编制规程》《信息通信建设工程费用定额》《信息通信建设工程预算定额》"
               "（工信部通信〔2016〕451号）")
        : utf8("工业和信息化部发布的信息通信建设工程概预算编制规程、费用定额及预算定额");
    const QString month = priceMonth(p.value(utf8("编制日期")).trimmed());
    const QString prices = utf8("主要材料、设备价格按编制期") + (month.isEmpty() ? QString() : utf8("（") + month + utf8("）"))
                           + utf8("市场价格计取");
    const QString lines[] = {rules, utf8("建设单位提供的设计任务书、工程委托及有关资料"),
                             utf8("本工程设计图纸及工程量统计"), prices};
    QStringList numbered;
    for (const QString &line : lines)
        numbered << utf8("　　") + QString::number(numbered.size() + 1) + utf8(". ") + line;
    return numbered.join(utf8("；\n")) + utf8("。");
}

// 预备费 as 表一 charges it: its row's basis in brackets, "预备费[(工程费+
// 其他费)×3%]", when the row has an amount.
QString reserveLine(const AppState &state)
{
    const QVector<QVariantList> rows = state.projectConnection.queryRows(
        QStringLiteral("SELECT 工程或费用名称, 预备费 FROM b1 WHERE 项目编号=? AND 工程或费用名称 LIKE ? ORDER BY sort, id "
                       "LIMIT 1"),
        {state.currentItemCode, utf8("预备费%")});
    // The first 预备费 row in sort order is used. No such row, or an amount that rounds to 0.00,
    // gives no line.
    if (rows.isEmpty() || roundHalfAway(rows.first().value(1).toDouble(), 2) == 0)
        return QString();
    const QString name = rows.first().value(0).toString();
    const int open = name.indexOf(QLatin1Char('['));
    const int close = name.lastIndexOf(QLatin1Char(']'));
    // The basis lies between the first '[' and the last ']'. "预备费[(工程费+其他费)×3%]" gives
    // "预备费按(工程费+其他费)×3%计列". A name without a usable bracket states the amount instead: "预备费：…元".
    const QString basis = open >= 0 && close > open ? name.mid(open + 1, close - open - 1).trimmed() : QString();
    return basis.isEmpty() ? utf8("预备费：") + money(rows.first().value(1).toDouble()) + utf8("元")
                           : utf8("预备费按") + basis + utf8("计列");
}

// 生产准备费 as 表五甲 charges it, with the staff and the amount a person it
// is worked out on, when it has an amount.
QString preparationLine(const AppState &state)
{
    const QVariant amount = state.projectConnection.queryValue(
        QStringLiteral("SELECT 合计 FROM B5j WHERE 项目编号=? AND 费用名称=? ORDER BY id LIMIT 1"),
        {state.currentItemCode, utf8("生产准备费")});
    // The amount is rounded to cents before the zero test, so a missing row or a tiny remainder
    // writes nothing.
    if (roundHalfAway(amount.toDouble(), 2) == 0)
        return QString();
    QString text = utf8("生产准备费") + money(amount.toDouble()) + utf8("元");
    const QString staff = itemSetting(state.projectConnection, state.currentItemCode, Text::NewStaff).trimmed();
    const QString each
        = itemSetting(state.projectConnection, state.currentItemCode, Text::PreparationPerPerson).trimmed();
    // The staff and per-person figures are added only as a pair.
    if (!staff.isEmpty() && !each.isEmpty())
        text += utf8("（新增定员") + staff + utf8("人，每人") + each + utf8("元）");
    return text;
}

} // namespace

void putCompilationNotes(const AppState &state, QHash<QString, QString> &p)
{
    // The indent is two ideographic spaces. The overview gets it only when it has text, so an
    // empty overview stays empty.
    const QString indent = utf8("　　");
    const QString overview = projectSentence(state, p) + costSentences(state, p) + labourSentence(p);
    p.insert(utf8("编制说明概况"), overview.isEmpty() ? QString() : indent + overview);

    p.insert(utf8("编制说明依据"), basisLines(state, p));

    const QString lines[] = {
        facts(p, {{"项目承包方式：", "项目承包方式"}, {"工程类型：", "工程类型"}}, utf8("；")),
        facts(p, {{"施工地区调整：", "施工地区调整"}, {"海拔高度：", "海拔高度"}}, utf8("；")),
        facts(p, {{"施工调遣里程：", "施工调遣里程"}, {"成建制普工：", "成建制普工"}}, utf8("；")),
        reserveLine(state),
        preparationLine(state),
    };
    QStringList numbered;
    for (const QString &line : lines) {
        if (!line.isEmpty())
            numbered << indent + QString::number(numbered.size() + 1) + utf8(". ") + line;
    }
    // With no fee line, the key is set to an empty string and is not left absent.
    p.insert(utf8("编制说明取费"), numbered.isEmpty() ? QString() : numbered.join(utf8("；\n")) + utf8("。"));
}

} // namespace Quadrel
