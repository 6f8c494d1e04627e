#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace Quadrel {

// The prefix of an item's form numbers: its 专业代号 (setting T29), or, for
// an item whose settings were kept as they came without a 工程类型 being
// picked, the code the library's fee-rate tree gives its 工程类型. Empty
// when neither names one.
QString itemSpecialityCode(const Database &project, const Database &library, const QString &itemCode);

// A form number as the item prints it: the 专业代号 in front, joined by "-"
// (TXL-表二); the number alone without one.
QString itemFormNumber(const QString &specialityCode, const QString &number);

// The number a form of the item prints in its header: its 表格编号 in the
// project's table settings (bgset, by 数据表, any case) with the item's
// 专业代号 in front. Empty when the settings have no row for the table.
QString itemFormNumber(const Database &project, const Database &library, const QString &itemCode,
                       const QString &table);

// The table whose form a 表一 row's 表编号 cites, in upper case: B2, B4J_XY,
// B5Y …, with or without a "*m" multiplier; 引进 equipment to install
// (B4Y_XY) is printed by the form of B4Y. Empty for the discount row, which
// cites no form; a text that is no code of ours gives nothing either (found
// false).
QString table1FormTable(const QString &code, bool *found = nullptr);

// Rows read from the item's 表一 with the column 表编号: in place of the
// code, the number the cited form prints (itemFormNumber); a text that is no
// code of ours (a number the user typed) stays as it is. Rows without the
// column stay as read.
void describeFormNumbers(const Database &project, const Database &library, const QString &itemCode,
                         const QStringList &columns, QVector<QVariantList> &rows);

} // namespace Quadrel
