#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace Quadrel {

// What the forms print in place of what the tables keep for the
// computations. The stored rows stay as they are; only the printed form
// (report, workbook, 标准Excel) reads these.

// A quota row's name as a cost engineer writes it on 表三: the conversion
// the quantity dialog appends (" {换算名称[换算内容]}") is said in words,
// "立9m以下水泥电杆（换：使用8t汽车式起重机立杆）"; the conversion's content
// (TXJ008->TXJ009;) is the program's own and never printed. A name without
// a conversion stays as it is.
QString printedQuotaName(const QString &name);

// Rows read from 表三甲, 表三乙 or 表三丙 with the column 项目名称: each name
// as printedQuotaName prints it.
void describeQuotaNames(const QStringList &columns, QVector<QVariantList> &rows);

// Rows read from 表二 (columns 序号 and 费用名称, in the table's order) as the
// standard form lists them: the building and installation cost heads the
// form without a number of its own (its " (1)" would read as a sibling of
// 技工费's), and in the VAT layout it stands there twice, 含税价 and 除税价,
// taken from the rows the computation keeps at the end of the table, which
// are then not repeated below 四. Rows without those columns stay as read.
void printTable2Rows(const QStringList &columns, QVector<QVariantList> &rows);

// The name a closing row of a 表四 print table prints (subsort as
// PrintSubsort): the settings' 分类小计 holds the materials' price before
// their fees, 原价合计; their 合计 holds the fees, 运杂费等费用合计. Any other
// name (a row the user named) stays.
QString printedMaterialRowName(int subsort, const QString &stored);

// Rows read from a 表四 print table with the columns 名称 and subsortColumn:
// each closing row named as printedMaterialRowName names it.
void printMaterialRowNames(const QStringList &columns, QVector<QVariantList> &rows, const QString &subsortColumn);

// Rows read from 表四's master list (every row a material), with the total
// the form ends with appended: 名称 总计 and, in each of the columns 合计,
// 合计_增值税 and 合计_含税价 that the rows have, the sum of the amounts as
// they print, to the cent. Without the column 名称 nothing is appended.
void appendMaterialTotal(const QStringList &columns, QVector<QVariantList> &rows);

} // namespace Quadrel
