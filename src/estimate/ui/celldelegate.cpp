/*
 * Edits grid cells as text. createEditor makes a combo box when the choice-list callback returns
 * entries, and otherwise a frameless line edit that carries its cell's persistent index. That
 * index lets the event filter hand Enter to the handler and commit only when the handler agrees.
 * paint and sizeHint shift outline rows in column 1 right by their level.
 */
#include "estimate/ui/celldelegate.h"

#include "platform/numbers/numberformat.h"
#include "platform/grid/sqltablemodel.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>

namespace Quadrel {

QWidget *CellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The list is asked for each time an editor opens, so it can differ per cell; an empty list
    // gives a line edit.
    const QStringList choices = m_choices ? m_choices(index) : QStringList();
    if (!choices.isEmpty()) {
        auto *list = new QComboBox(parent);
        list->setObjectName(QStringLiteral("cellList"));
        list->setEditable(true);
        // Typed text is not added to the list, but currentText still returns it, so setModelData
        // stores what was typed.
        list->setInsertPolicy(QComboBox::NoInsert);
        list->addItems(choices);
        return list;
    }
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    // Kept as a persistent index so it still names the same cell if rows move while the editor is
    // open.
    editor->setProperty("cellIndex", QVariant::fromValue(QPersistentModelIndex(index)));
    return editor;
}

QString CellDelegate::editText(const QVariant &value)
{
    // Doubles are shown through plainDecimal rather than QVariant's own conversion to text.
    if (value.metaType().id() == QMetaType::Double)
        return plainDecimal(value.toDouble());
    return value.toString();
}

void CellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = editText(index.data(Qt::EditRole));
    if (auto *list = qobject_cast<QComboBox *>(editor))
        list->setEditText(text);
    else
        static_cast<QLineEdit *>(editor)->setText(text);
}

void CellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *list = qobject_cast<QComboBox *>(editor))
        model->setData(index, list->currentText(), Qt::EditRole);
    else
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
}

bool CellDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QLineEdit *>(object);
    // Only key presses in a line edit are taken over, and only while a handler is set; combo boxes
    // and every other key go the usual way.
    if (!m_enter || !editor || event->type() != QEvent::KeyPress)
        return QStyledItemDelegate::eventFilter(object, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QStyledItemDelegate::eventFilter(object, event);
    const QModelIndex index = editor->property("cellIndex").value<QPersistentModelIndex>();
    // The handler's answer decides only whether the text is committed; the editor closes either
    // way, and returning true keeps the base filter from committing again.
    if (m_enter(index, editor->text()))
        emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

namespace {

// Pixels an outline row's text is moved right by: a step per level, in the
// column the outline is drawn in.
int outlineIndent(const QModelIndex &index)
{
    if (index.column() != 1)
        return 0;
    const QVariant level = index.data(SqlTableModel::OutlineLevelRole);
    // Twelve pixels per level: a level-2 row in column 1 moves 24 pixels, and negative levels
    // count as 0.
    return level.isValid() ? qMax(level.toInt(), 0) * 12 : 0;
}

} // namespace

void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int indent = outlineIndent(index);
    if (indent == 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem indented = option;
    // Only the left edge moves, so the text starts further right and keeps the cell's right end.
    indented.rect.adjust(indent, 0, 0, 0);
    QStyledItemDelegate::paint(painter, indented, index);
}

// A column sized to its content makes room for the indent too, or the
// deepest fee names of 表二 lose their ends.
QSize CellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += outlineIndent(index);
    return size;
}

} // namespace Quadrel
