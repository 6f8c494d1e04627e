#include "estimate/ui/celldelegate.h"

#include "common/numberformat.h"
#include "platform/grid/sqltablemodel.h"

#include <QLineEdit>

namespace Quadrel {

QWidget *CellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    return editor;
}

void CellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    QString text;
    if (value.metaType().id() == QMetaType::Double)
        text = plainDecimal(value.toDouble());
    else
        text = value.toString();
    static_cast<QLineEdit *>(editor)->setText(text);
}

void CellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
}

void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant level = index.data(SqlTableModel::OutlineLevelRole);
    if (index.column() != 1 || !level.isValid() || level.toInt() <= 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem indented = option;
    indented.rect.adjust(level.toInt() * 12, 0, 0, 0);
    QStyledItemDelegate::paint(painter, indented, index);
}

} // namespace Quadrel
