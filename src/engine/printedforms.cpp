/*
 * Rewrites rows read from the cost tables into what the printed forms show, without writing
 * anything back. Each entry point finds its columns by header and returns unchanged when one is
 * missing. describeQuotaNames and printMaterialRowNames apply the single-name functions row by
 * row. printTable2Rows reorders 表二, and appendMaterialTotal closes 表四.
 */
#include "engine/printedforms.h"

#include "common/rowkinds.h"
#include "platform/base/utf8.h"
#include "platform/numbers/rounding.h"

#include <QRegularExpression>

namespace Quadrel {

QString printedQuotaName(const QString &name)
{
    // Matches only a brace group ending the name. Group 2 is the conversion name, which holds no
    // brace or '['. Group 3 is the bracketed content, which is dropped. For example, "立杆 {用吊车[X]}"
    // prints "立杆（换：用吊车）".
    static const QRegularExpression conversion(QStringLiteral("^(.*?)\\s*\\{([^{}\\[]*)(\\[[^\\]]*\\])?\\}\\s*$"),
                                               QRegularExpression::UseUnicodePropertiesOption
                                                   | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = conversion.match(name);
    if (!match.hasMatch())
        return name;
    const QString what = match.captured(2).trimmed();
    // A group with a blank name, such as "立杆 {[X]}", is dropped with nothing in its place.
    if (what.isEmpty())
        return match.captured(1);
    return match.captured(1) + utf8("（换：") + what + utf8("）");
}

void describeQuotaNames(const QStringList &columns, QVector<QVariantList> &rows)
{
    const int column = int(columns.indexOf(utf8("项目名称")));
    if (column < 0)
        return;
    for (QVariantList &row : rows) {
        if (column < row.size() && !row.at(column).isNull())
            row[column] = printedQuotaName(row.at(column).toString());
    }
}

void printTable2Rows(const QStringList &columns, QVector<QVariantList> &rows)
{
    const int serial = int(columns.indexOf(utf8("序号")));
    const int name = int(columns.indexOf(utf8("费用名称")));
    if (serial < 0 || name < 0 || rows.isEmpty())
        return;
    const auto nameOf = [name](const QVariantList &row) { return row.value(name).toString().trimmed(); };
    // Tested before anything moves, because the plain root row is changed only when it heads the
    // table.
    const bool rootFirst = nameOf(rows.first()) == utf8("建筑安装工程费");
    // The names the fee variables 建安费_含税价 and 建安费_除税价 read.
    const struct
    {
        const char *kept;
        const char *printed;
    } layouts[] = {{"建安工程费(含税价)", "建筑安装工程费(含税价)"}, {"建安工程费(除税价)", "建筑安装工程费(除税价)"}};
    QVector<QVariantList> top;
    for (const auto &layout : layouts) {
        for (int r = 0; r < rows.size(); ++r) {
            if (nameOf(rows.at(r)) != utf8(layout.kept))
                continue;
            // Only the first row of each name moves, 含税价 ahead of 除税价, and it is not printed again
            // below.
            QVariantList row = rows.takeAt(r);
            row[serial] = QString();
            row[name] = utf8(layout.printed);
            top.append(row);
            break;
        }
    }
    // The root is still rows.first(), since neither taken name equals it. For example, [建筑安装工程费,
    // 一, 建安工程费(含税价), 建安工程费(除税价)] prints as [建筑安装工程费(含税价), 建筑安装工程费(除税价), 一].
    if (rootFirst && !top.isEmpty())
        rows.removeFirst();
    else if (rootFirst)
        rows.first()[serial] = QString();
    rows = top + rows;
}

QString printedMaterialRowName(int subsort, const QString &stored)
{
    const QString issued = utf8("(局领)");
    // The prefix is ignored only for the match: "(局领)分类小计" also prints 原价合计, but an unmatched name
    // keeps it.
    const QString name = stored.startsWith(issued) ? stored.mid(issued.size()) : stored;
    if (subsort == PrintSubsort::Subtotal && name == utf8("分类小计"))
        return utf8("原价合计");
    if (subsort == PrintSubsort::FeeTotal && name == utf8("合计"))
        return utf8("运杂费等费用合计");
    return stored;
}

void printMaterialRowNames(const QStringList &columns, QVector<QVariantList> &rows, const QString &subsortColumn)
{
    const int name = int(columns.indexOf(utf8("名称")));
    const int subsort = int(columns.indexOf(subsortColumn));
    if (name < 0 || subsort < 0)
        return;
    for (QVariantList &row : rows) {
        if (name < row.size() && subsort < row.size())
            row[name] = printedMaterialRowName(row.at(subsort).toInt(), row.at(name).toString());
    }
}

void appendMaterialTotal(const QStringList &columns, QVector<QVariantList> &rows)
{
    const int name = int(columns.indexOf(utf8("名称")));
    if (name < 0)
        return;
    // Columns that are not summed stay null.
    QVariantList total;
    for (int c = 0; c < columns.size(); ++c)
        total.append(QVariant());
    total[name] = utf8("总计");
    for (const char *amount : {"合计", "合计_增值税", "合计_含税价"}) {
        const int column = int(columns.indexOf(utf8(amount)));
        if (column < 0)
            continue;
        double sum = 0;
        for (const QVariantList &row : qAsConst(rows))
            sum += roundHalfAway(row.value(column).toDouble(), 2);
        total[column] = roundHalfAway(sum, 2);
    }
    rows.append(total);
}

} // namespace Quadrel
