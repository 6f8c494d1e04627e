#include "reports/compilationnotes.h"

#include "common/capitals.h"
#include "platform/base/utf8.h"
#include "platform/db/database.h"
#include "platform/report/reportlayout.h"

#include <QStringList>
#include <QVariant>

#include <iterator>

namespace Quadrel {

namespace {

QString money(double value)
{
    return formatReportValue(value, 2);
}

// "label + value + unit" for each value that is not empty, joined by sep.
QString facts(const QHash<QString, QString> &p, std::initializer_list<std::pair<const char *, const char *>> items,
              const QString &separator)
{
    QStringList kept;
    for (const auto &item : items) {
        const QString value = p.value(utf8(item.second)).trimmed();
        if (!value.isEmpty())
            kept << utf8(item.first) + value;
    }
    return kept.join(separator);
}

// The project and the parties: "本工程为…中的单项工程“…”，建设单位为…，编制单位为…。"
QString projectSentence(const QHash<QString, QString> &p)
{
    const QString project = p.value(utf8("建设项目名称")).trimmed();
    const QString single = p.value(utf8("单项工程名称")).trimmed();
    QStringList clauses;
    if (!single.isEmpty() && !project.isEmpty())
        clauses << utf8("本工程为") + project + utf8("中的单项工程“") + single + utf8("”");
    else if (!single.isEmpty())
        clauses << utf8("本工程为单项工程“") + single + utf8("”");
    else if (!project.isEmpty())
        clauses << utf8("本工程属") + project;
    const QString parties = facts(p, {{"建设单位为", "建设单位"}, {"编制单位为", "编制单位"}}, utf8("，"));
    if (!parties.isEmpty())
        clauses << parties;
    return clauses.isEmpty() ? QString() : clauses.join(utf8("，")) + utf8("。");
}

// The item's total and its parts from the 表一 total row.
QString costSentences(const AppState &state, const QHash<QString, QString> &p)
{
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
    const QVariant total = vat ? row.value(netAt + 2) : row.value(netAt);
    if (total.isNull())
        return QString();

    const QString kind = p.value(utf8("文件类型")).trimmed();
    QString text = (kind.isEmpty() ? utf8("本工程") : utf8("本") + kind) + utf8("总造价")
                   + (vat ? utf8("（含税价）") : QString()) + utf8("为") + money(total.toDouble()) + utf8("元，人民币大写：")
                   + AmountInCapitals(total.toDouble()) + utf8("。");
    QStringList named;
    for (int i = 0; i < netAt; ++i) {
        const double value = row.value(i).toDouble();
        if (value != 0)
            named << utf8(parts[i].words) + money(value) + utf8("元");
    }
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
    const QString split = facts(p, {{"技工", "结算技工"}, {"普工", "结算普工"}}, utf8("工日，"));
    if (!split.isEmpty())
        text += utf8("，其中") + split + utf8("工日");
    return text + utf8("。");
}

} // namespace

void putCompilationNotes(const AppState &state, QHash<QString, QString> &p)
{
    const QString indent = utf8("　　");
    const QString overview = projectSentence(p) + costSentences(state, p) + labourSentence(p);
    p.insert(utf8("编制说明概况"), overview.isEmpty() ? QString() : indent + overview);

    const QString lines[] = {
        facts(p, {{"项目承包方式：", "项目承包方式"}, {"施工企业资质：", "施工企业资质"}, {"工程类别：", "工程类别"}},
              utf8("；")),
        facts(p, {{"施工地区调整：", "施工地区调整"}, {"海拔高度：", "海拔高度"}}, utf8("；")),
        facts(p, {{"施工调遣里程：", "施工调遣里程"}, {"成建制普工：", "成建制普工"}}, utf8("；")),
    };
    QStringList numbered;
    for (const QString &line : lines) {
        if (!line.isEmpty())
            numbered << indent + QString::number(numbered.size() + 1) + utf8(". ") + line;
    }
    p.insert(utf8("编制说明取费"), numbered.isEmpty() ? QString() : numbered.join(utf8("；\n")) + utf8("。"));
}

} // namespace Quadrel
