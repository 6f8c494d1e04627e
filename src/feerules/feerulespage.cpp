/*
 * Renders a library's whole fee-rate tree as one standalone HTML page: each fee, its rate or
 * bands, its method and the regulation it rests on. feeRulesPage reads every row in syid order,
 * indexes the rows by syid and counts children per parent. It then writes a contents bar, a fixed
 * method section, a table of the bases that some formula names, and one table per level-1 section.
 * Per-row cells come from rateText, methodText and feeRuleOf, and every text taken from the
 * library passes through esc before it enters the markup.
 */
#include "feerules/feerulespage.h"

#include "platform/base/errortext.h"
#include "platform/numbers/numberformat.h"

#include <QHash>
#include <QRegularExpression>

namespace Quadrel {

namespace {

// The two regulations cited in the page's introduction and returned by feeRuleOf.
const QString Rule451 = QStringLiteral("工信部通信〔2016〕451号");
const QString Rule504 = QStringLiteral("财建〔2016〕504号");

// The bases the formulas of the tree are written on, as the computations
// take them. Only those a formula of the tree names are explained.
struct Base
{
    const char *name;
    const char *meaning;
};
// An entry is listed only when its name occurs as a substring of some formula, and entries appear
// in this array's order. Because the check is a plain substring match, a formula naming 技工总工日 also
// lists 总工日.
const Base bases[] = {
    {"技工费", "技工总工日×114元（技工工日单价114元）"},
    {"普工费", "普工总工日×61元（普工工日单价61元）"},
    {"人工费", "技工费＋普工费"},
    {"技工总工日", "表三甲计算所得的技工工日合计"},
    {"普工总工日", "表三甲计算所得的普工工日合计"},
    {"总工日", "技工总工日＋普工总工日"},
    {"国内主材", "表四甲国内主要材料表的合计（除税价，含运杂费、运输保险费、采购及保管费、采购代理服务费）"},
    {"主要材料费", "同国内主材"},
    {"机械费合计", "表三乙的机械使用费合计"},
    {"仪表费合计", "表三丙的仪表使用费合计"},
    {"一+二+三", "表二的直接费＋间接费＋利润"},
    {"建安费_除税价", "建筑安装工程费(除税价)：表二的直接费＋间接费＋利润"},
    {"建筑安装工程费", "表二的建筑安装工程费"},
    {"工程费", "表一的工程费(除税价)：建筑安装工程费(除税价)＋需要安装的设备费＋不需安装的设备费＋引进部分的器材费，"
               "均取除税价。项目建设管理费、建设工程监理费和预备费都以它为计算基础"},
    {"其他费", "表一的工程建设其他费（表五甲）"},
    {"类小计", "表四中同一类别（光缆、电缆、钢材及其它、塑料及塑料制品、木材及木制品、水泥及水泥制品、设备）材料原价的小计"},
    {"材料原价", "表四中材料的原价（除税价）"},
    {"设备原价", "表四中设备的原价（除税价）"},
    {"单位调遣费定额", "按调遣里程分档的每人调遣费（见“施工队伍及机械调遣”）"},
    {"调遣人数", "按技工总工日分档的调遣人数（见“施工队伍及机械调遣”）"},
    {"新增定员人数", "工程设置中填写的生产准备人数"},
};

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// A row counts as a percentage when its formula contains '%' or it belongs to the 增值税率 or 税金
// category.
bool isPercentRow(const FeeRateRow &row)
{
    return row.formula.contains(QLatin1Char('%')) || row.mainIndex == QStringLiteral("增值税率")
           || row.mainIndex == QStringLiteral("税金");
}

// The 费率 column as it is meant: an amount per unit, a percentage, or a
// number of people or a factor.
QString rateText(const FeeRateRow &row)
{
    // An empty 费率 gives an empty cell. The unit "元" is checked before the percentage test, so an
    // amount per unit never gets '%'.
    if (!row.rate)
        return QString();
    const QString number = plainDecimal(*row.rate);
    if (row.isAmountPerUnit())
        return number + QStringLiteral("元");
    return isPercentRow(row) ? number + QLatin1Char('%') : number;
}

// The 依据和算法 column as the user reads it: the VAT rows name the table
// they serve; an open-ended band says how it counts.
QString methodText(const FeeRateRow &row)
{
    // VAT rows with any other formula fall through, and describeBandFormula returns them unchanged
    // unless they have the stepped form.
    if (row.mainIndex == QStringLiteral("增值税率")) {
        if (row.formula == QStringLiteral("B5j"))
            return QStringLiteral("用于表五甲");
        if (row.formula == QStringLiteral("B1"))
            return QStringLiteral("用于表一");
    }
    return describeBandFormula(row.formula);
}

QString headingNumber(int n)
{
    static const char *const numbers[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    // Gives Chinese numerals for 1 to 10 and plain digits for anything else, including 0 and 11.
    return n >= 1 && n <= 10 ? QString::fromUtf8(numbers[n - 1]) : QString::number(n);
}

const char *const style = R"(
body { font-family: "WenQuanYi Micro Hei", "Noto Sans CJK SC", "SimSun", sans-serif; margin: 2em; line-height: 1.6; color: #222; }
h1 { font-size: 1.6em; } h2 { font-size: 1.25em; margin-top: 2em; border-bottom: 1px solid #999; }
table { border-collapse: collapse; margin: 0.6em 0 1.2em; width: 100%; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.6em; vertical-align: top; text-align: left; }
th { background: #eef2f7; } td.rate { text-align: right; white-space: nowrap; }
tr.group td { background: #f6f6f6; font-weight: bold; } tr.charged td.name { font-weight: bold; }
p.note { color: #555; } nav a { margin-right: 1em; }
)";

} // namespace

QString describeBandFormula(const QString &formula)
{
    // Matches only "a+(n-b)/c*d", with optional spaces and operands made of digits and dots. For
    // example, "500+(n-100)/50*20" becomes that formula, then "（超过100后，每增加50加20，不足50按50计）", then
    // "：500＋⌈(n−100)÷50⌉×20".
    static const QRegularExpression stepped(QStringLiteral(
        R"(^\s*([0-9.]+)\s*\+\s*\(\s*n\s*-\s*([0-9.]+)\s*\)\s*/\s*([0-9.]+)\s*\*\s*([0-9.]+)\s*$)"));
    const QRegularExpressionMatch match = stepped.match(formula);
    if (!match.hasMatch())
        return formula;
    const QString start = match.captured(1);
    const QString bound = match.captured(2);
    const QString step = match.captured(3);
    const QString add = match.captured(4);
    return QStringLiteral("%1（超过%2后，每增加%3加%4，不足%3按%3计）").arg(formula, bound, step, add)
           + QStringLiteral("：%1＋⌈(n−%2)÷%3⌉×%4").arg(start, bound, step, add);
}

QString feeRuleOf(const FeeRateRow &row, const QStringList &branches)
{
    // The list holds the ancestor names followed by the row's own name. The checks run in order
    // and the first hit wins, so a row under a "停用" branch reads as stopped even if its own name
    // contains 监理费.
    const QStringList names = QStringList(branches) << row.name;
    const auto anyName = [&names](const QString &word) {
        for (const QString &name : names) {
            if (name.contains(word))
                return true;
        }
        return false;
    };
    if (anyName(QStringLiteral("停用")) || anyName(QStringLiteral("停止计取")))
        return QStringLiteral("已停止计取，程序不再计取");
    if (anyName(QStringLiteral("原标准")))
        return QStringLiteral("原标准，仅供按原标准编制的工程");
    if (anyName(QStringLiteral("项目建设管理费")) || anyName(QStringLiteral("建设单位管理费")))
        return Rule504;
    // Only rows whose top-level branch is named 税率 get the VAT notice; a row named 税率 at level 1
    // has no branches and does not get it.
    if (!branches.isEmpty() && branches.first() == QStringLiteral("税率"))
        return QStringLiteral("2019年4月1日起执行的增值税税率（财政部 税务总局 海关总署公告2019年第39号）");
    if (anyName(QStringLiteral("监理费")))
        return Rule451 + QStringLiteral("（按国家有关规定计取，分档为本程序所附）");
    return Rule451;
}

QString feeRulesPage(const FeeRateTree &tree, const QString &libraryName, QString *error)
{
    QString failure;
    const QVector<FeeRateRow> rows = tree.allRows(&failure);
    // A read failure or an empty tree sets error, with a fixed message for the empty case, and
    // returns an empty page.
    if (!failure.isEmpty() || rows.isEmpty()) {
        setError(error, failure.isEmpty() ? QStringLiteral("费率库中没有费率") : failure);
        return QString();
    }
    // The pointers point into rows, which is const and outlives every use below. With duplicate
    // syids, insert keeps the later row. A child is counted under its syid minus the last two
    // characters; level-1 rows are not counted.
    QHash<QString, const FeeRateRow *> bySyid;
    QHash<QString, int> childCount;
    for (const FeeRateRow &row : rows) {
        bySyid.insert(row.syid, &row);
        if (row.level() > 1)
            ++childCount[row.syid.left(row.syid.size() - 2)];
    }
    // Collects the ancestors' names from level 1 down to the row's parent; an ancestor missing
    // from the tree is skipped.
    const auto branchesOf = [&bySyid](const FeeRateRow &row) {
        QStringList names;
        for (int level = 1; level < row.level(); ++level) {
            if (const FeeRateRow *above = bySyid.value(row.syid.left(2 * level)))
                names << above->name;
        }
        return names;
    };

    QString page;
    page += QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
                           "<title>通信建设工程概算、预算编制办法及费用定额说明</title>\n<style>");
    page += QString::fromUtf8(style);
    page += QStringLiteral("</style>\n</head>\n<body>\n<h1>通信建设工程概算、预算编制办法及费用定额说明</h1>\n");
    page += QStringLiteral("<p class=\"note\">本页在编译程序时由随程序提供的定额库“%1”的费率库生成，"
                           "所列即本程序取费时所用的每一项费用、它的费率或分档、计算基础和所依据的规定。"
                           "费用的构成和费率依据%2《信息通信建设工程费用定额》《信息通信建设工程概预算编制规程》；"
                           "项目建设管理费依据%3《基本建设项目建设成本管理规定》。</p>\n")
                .arg(esc(libraryName), Rule451, Rule504);

    // Contents.
    QStringList sections;
    for (const FeeRateRow &row : rows) {
        // Sections and the part anchors below both count level-1 rows in the same order, so part N
        // in the contents bar always finds heading N.
        if (row.level() == 1)
            sections << row.name;
    }
    // Plain ids: some browsers do not find an anchor spelt in Chinese.
    page += QStringLiteral("<nav><a href=\"#method\">编制办法</a><a href=\"#bases\">计算基础</a>");
    for (int n = 0; n < sections.size(); ++n)
        page += QStringLiteral("<a href=\"#part%1\">%2</a>").arg(n + 1).arg(esc(sections.at(n)));
    page += QStringLiteral("</nav>\n");

    page += QStringLiteral(
        "<h2 id=\"method\">编制办法：费用的构成与程序的取费</h2>\n"
        "<p>单项工程总费用由工程费、工程建设其他费、预备费和建设期利息构成，列于表一。工程费由建筑安装工程费（表二）"
        "和需要安装、不需安装的设备费（表四）构成，引进工程另计引进部分的费用（表四乙、表五乙）。"
        "建筑安装工程费由直接费、间接费、利润和销项税额构成：直接费是直接工程费（人工费、材料费、机械使用费、"
        "仪表使用费，出自表三甲、表三乙、表三丙和表四）与措施项目费之和；间接费是规费与企业管理费之和。"
        "工程建设其他费列于表五甲。</p>\n"
        "<p>程序按工程设置（工程类型、设备安装类型、运距、地区、工程规模等）从费率库中为每项费用选取适用的一行，"
        "把它的“依据和算法”写入表二、表五甲和表一的计算依据，计算时按其中的公式取值。"
        "同一费用有几行适用时，取下表中排在后面（更具体）的一行。分档的费用（运杂费、调遣、项目建设管理费、监理费等）"
        "按数量所在的档取值，每档含其上限；最后一档以外的部分按该档公式计算，其中 n 为取档的数量。</p>\n");

    // The bases the formulas name.
    QString allFormulas;
    // All formulas are joined into one string so each base can be found with a single substring
    // test.
    for (const FeeRateRow &row : rows)
        allFormulas += row.formula + QLatin1Char('\n');
    page += QStringLiteral("<h2 id=\"bases\">计算基础</h2>\n<table>\n<tr><th>名称</th><th>含义</th></tr>\n");
    for (const Base &base : bases) {
        const QString name = QString::fromUtf8(base.name);
        if (allFormulas.contains(name))
            page += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n").arg(esc(name), esc(QString::fromUtf8(base.meaning)));
    }
    page += QStringLiteral("</table>\n");

    // Every row of the tree, section by section, in outline order.
    int section = 0;
    bool open = false;
    for (const FeeRateRow &row : rows) {
        // A level-1 row closes the previous section's table and opens a new heading and table; it
        // gets no table row of its own.
        if (row.level() == 1) {
            if (open)
                page += QStringLiteral("</table>\n");
            ++section;
            page += QStringLiteral("<h2 id=\"part%1\">%2、%3</h2>\n").arg(section).arg(headingNumber(section), esc(row.name));
            page += QStringLiteral("<table>\n<tr><th>费用及费率名称</th><th>费率</th><th>计算方法（依据和算法）</th>"
                                   "<th>说明</th><th>依据</th></tr>\n");
            open = true;
            continue;
        }
        // A row is a group heading when it has children but neither a rate nor a formula;
        // otherwise a shown row gets a bold name.
        const bool group = childCount.value(row.syid) > 0 && !row.rate && row.formula.isEmpty();
        QStringList notes;
        if (row.shown)
            notes << QStringLiteral("计入表中的费用");
        // A row that is not shown but serves a category is marked as the choice for that category.
        if (!row.mainIndex.isEmpty() && !row.shown)
            notes << QStringLiteral("供“%1”选取").arg(row.mainIndex);
        QString rowClass;
        if (group)
            rowClass = QStringLiteral(" class=\"group\"");
        else if (row.shown)
            rowClass = QStringLiteral(" class=\"charged\"");
        // Indentation grows by 1.2em a level from 0.6em at level 2, so a level-3 row is indented
        // 1.8em.
        page += QStringLiteral("<tr%1><td class=\"name\" style=\"padding-left:%2em\">%3</td><td class=\"rate\">%4</td>"
                               "<td>%5</td><td>%6</td><td>%7</td></tr>\n")
                    .arg(rowClass, QString::number(0.6 + 1.2 * (row.level() - 2)), esc(row.name), esc(rateText(row)),
                         esc(methodText(row)), esc(notes.join(QStringLiteral("；"))),
                         esc(feeRuleOf(row, branchesOf(row))));
    }
    // Closes the last section's table, which no later level-1 row closes.
    if (open)
        page += QStringLiteral("</table>\n");
    page += QStringLiteral("</body>\n</html>\n");
    return page;
}

} // namespace Quadrel
