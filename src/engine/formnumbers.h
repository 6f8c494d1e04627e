#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace Quadrel {

// The number of the standard form a 表一 row's 表编号 names, as the printed
// 表一 cites it: B2 is 表二, B4J_XY 表四甲（需安装设备）, B5Y 表五乙 and so on,
// in any case and with or without a "*m" multiplier. The discount row cites
// no form and gives nothing; a text that is no code of ours (a number the
// user typed) stays as it is.
QString table1FormNumber(const QString &code);

// Rows read from 表一 with the column 表编号: the form number in place of the
// code. Rows without the column stay as read.
void describeFormNumbers(const QStringList &columns, QVector<QVariantList> &rows);

} // namespace Quadrel
