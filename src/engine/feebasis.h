#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace Quadrel {

// The 计算依据 of a 表五甲 row as a cost engineer writes it: the stored
// formula stays what the computation evaluates; only what the grid, the
// reports and the exports show reads in the engineer's words.
QString feeBasisText(const QString &formula);

// Rows read from 表五甲 with the column basisColumn: the basis shown in place
// of the stored formula. Rows without the column stay as read.
void describeFeeBases(const QStringList &columns, QVector<QVariantList> &rows,
                      const QString &basisColumn = QStringLiteral("备注"));

} // namespace Quadrel
