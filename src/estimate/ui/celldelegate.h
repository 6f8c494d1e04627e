#pragma once

#include <QStyledItemDelegate>

namespace Quadrel {

// Grid cells are typed as text: a quantity may be a formula ("2*4"), which a
// number spin box would not let through, and the cell store decides what a
// column takes.
class CellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // Rows of an outline (表二, 表五甲) are indented by their level.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace Quadrel
