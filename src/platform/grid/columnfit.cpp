#include "platform/grid/columnfit.h"

#include "platform/grid/sqltablemodel.h"

#include <QFontMetrics>

namespace Quadrel {

int widestShownText(const SqlTableModel &model, int column, const QFont &font)
{
    QFont bold = font;
    const QFontMetrics plainMetrics(font);
    int widest = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, column);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        const int weight = index.data(SqlTableModel::FontWeightRole).toInt();
        int width = 0;
        if (weight != 0) {
            bold.setWeight(QFont::Weight(weight));
            width = QFontMetrics(bold).horizontalAdvance(text);
        } else {
            width = plainMetrics.horizontalAdvance(text);
        }
        widest = qMax(widest, width);
    }
    return widest;
}

} // namespace Quadrel
