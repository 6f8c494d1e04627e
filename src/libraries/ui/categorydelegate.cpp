/*
 * Edits a category cell through a combo box that lists each entry of materialCategories() as its
 * code and name, with the code as item data; the combo is matched to the cell by that code, and
 * the chosen code is written back.
 */
#include "libraries/ui/categorydelegate.h"

#include "common/rowkinds.h"

#include <QComboBox>

namespace Quadrel {

QWidget *CategoryDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    for (const MaterialCategory &category : materialCategories())
        combo->addItem(QString::number(category.code) + QLatin1Char(' ') + category.name, category.code);
    return combo;
}

void CategoryDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    // findData returns -1 for a code that is not in the list, which leaves the combo with nothing
    // selected.
    combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toInt()));
}

void CategoryDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    // With nothing selected, the cell keeps its old value instead of getting an empty variant.
    if (combo->currentIndex() >= 0)
        model->setData(index, combo->currentData(), Qt::EditRole);
}

} // namespace Quadrel
