#include "platform/ui/widgets/mappinggrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>

namespace Quadrel {

namespace {

const QColor mappingColour(0xFF, 0xFF, 0x00);

// The "设置" row offers the field list; the data are only shown.
class MappingDelegate : public QStyledItemDelegate
{
public:
    MappingDelegate(std::function<QStringList()> fields, QObject *parent)
        : QStyledItemDelegate(parent),
          m_fields(std::move(fields))
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        if (index.row() != 0)
            return nullptr;
        auto *combo = new QComboBox(parent);
        combo->addItems(m_fields());
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        const int at = combo->findText(index.data().toString());
        combo->setCurrentIndex(at < 0 ? 0 : at);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }

private:
    std::function<QStringList()> m_fields;
};

} // namespace

MappingGrid::MappingGrid(std::function<QStringList()> fields, QWidget *parent) : QTableWidget(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::DoubleClicked);
    setItemDelegate(new MappingDelegate(std::move(fields), this));
    verticalHeader()->setDefaultSectionSize(22);
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->row() == 0)
            emit mappingChanged();
    });
}

void MappingGrid::setTable(const QStringList &columns, const std::vector<QStringList> &rows)
{
    const QSignalBlocker quiet(this);
    clear();
    setColumnCount(columns.size());
    setRowCount(int(rows.size()) + 1);
    setHorizontalHeaderLabels(columns);
    QStringList numbers {QStringLiteral("设置")};
    for (size_t r = 0; r < rows.size(); ++r)
        numbers.append(QString::number(r + 1));
    setVerticalHeaderLabels(numbers);
    for (int c = 0; c < columns.size(); ++c) {
        auto *mapping = new QTableWidgetItem(QString());
        mapping->setBackground(mappingColour);
        setItem(0, c, mapping);
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns.size() && c < rows[r].size(); ++c) {
            auto *cell = new QTableWidgetItem(rows[r].at(c));
            cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
            setItem(int(r) + 1, c, cell);
        }
    }
}

QStringList MappingGrid::mapping() const
{
    QStringList fields;
    for (int c = 0; c < columnCount(); ++c)
        fields.append(item(0, c) ? item(0, c)->text() : QString());
    return fields;
}

void MappingGrid::setMapping(int column, const QString &field)
{
    if (QTableWidgetItem *cell = item(0, column))
        cell->setText(field);
}

QStringList MappingGrid::rowCells(int row) const
{
    QStringList cells;
    for (int c = 0; c < columnCount(); ++c)
        cells.append(item(row + 1, c) ? item(row + 1, c)->text() : QString());
    return cells;
}

} // namespace Quadrel
