#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

namespace Quadrel {

// Grid cells are typed as text: a quantity may be a formula ("2*4"), which a
// number spin box would not let through, and the cell store decides what a
// column takes.
class CellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Enter in an open cell: the handler gets the cell and the typed text
    // before anything is stored and answers whether the text is stored; the
    // editor closes either way. Without a handler Enter stores the text.
    using EnterHandler = std::function<bool(const QModelIndex &index, const QString &text)>;
    void setEnterHandler(EnterHandler handler) { m_enter = std::move(handler); }
    // The drop-down list of a cell (units, categories, sources); a cell
    // without one is typed. The list's entries may be typed over.
    using ChoiceList = std::function<QStringList(const QModelIndex &index)>;
    void setChoiceList(ChoiceList choices) { m_choices = std::move(choices); }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The text a cell's editor starts from.
    static QString editText(const QVariant &value);

    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // Rows of an outline (表二, 表五甲) are indented by their level.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    EnterHandler m_enter;
    ChoiceList m_choices;
};

} // namespace Quadrel
