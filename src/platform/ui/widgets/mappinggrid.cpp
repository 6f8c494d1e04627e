/*
 * Shows a file's table under a yellow "设置" row in which the user picks, for each column, a field
 * to map it to. MappingModel holds the column names, the file's rows and one mapping string per
 * column. View row 0 is the mapping and view row n is file row n−1. MappingDelegate opens a combo
 * box of the fields supplied by the callback, but only on row 0, and writes the chosen text back
 * through setData. MappingGrid forwards its calls to the model and turns changes to row 0 into
 * mappingChanged; setTable resets the model, which clears the mapping without emitting that
 * signal.
 */
#include "platform/ui/widgets/mappinggrid.h"

#include <QAbstractTableModel>
#include <QBrush>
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
        // Data rows get no editor; flags() also leaves them non-editable.
        if (index.row() != 0)
            return nullptr;
        auto *combo = new QComboBox(parent);
        // The field list is fetched anew each time an editor opens, so it reflects the fields
        // available at that moment.
        combo->addItems(m_fields());
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        const int at = combo->findText(index.data().toString());
        // A cell whose text is not among the fields, such as an unset one, starts on the first
        // field; committing the editor would then store that field.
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

// The "设置" row (row 0) above the file's rows, which it shares rather than
// copies.
class MappingModel : public QAbstractTableModel
{
public:
    explicit MappingModel(QObject *parent) : QAbstractTableModel(parent) {}

    void setTable(const QStringList &columns, const std::vector<QStringList> &rows)
    {
        // A reset rather than row and column inserts, because the columns, the rows and the
        // mapping all change together.
        beginResetModel();
        m_loaded = true;
        m_columns = columns;
        m_rows = rows;
        m_mapping = QStringList();
        // One empty mapping entry per column, so setData can index any valid column directly.
        m_mapping.resize(columns.size());
        endResetModel();
    }
    const QStringList &mapping() const { return m_mapping; }
    QStringList rowCells(int row) const
    {
        QStringList cells;
        const QStringList empty;
        // row counts file rows from 0 and skips the 设置 row, so rowCells(0) is view row 1. An
        // out-of-range row yields empty cells.
        const QStringList &held = row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)] : empty;
        // Rows are padded or cut to the column count: with 3 columns and a row of ["a"], the
        // result is ["a", "", ""].
        for (int c = 0; c < m_columns.size(); ++c)
            cells.append(held.value(c));
        return cells;
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // Before the first setTable the view is empty; afterwards there is always the 设置 row, even
        // when the file has no rows.
        return parent.isValid() || !m_loaded ? 0 : int(m_rows.size()) + 1;
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        if (index.row() == 0) {
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return m_mapping.value(index.column());
            if (role == Qt::BackgroundRole)
                return QBrush(mappingColour);
            return QVariant();
        }
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_rows[size_t(index.row() - 1)].value(index.column());
        return QVariant();
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.row() != 0 || role != Qt::EditRole)
            return false;
        // The column is in range because m_mapping was sized to the columns in setTable and the
        // index comes from this model.
        m_mapping[index.column()] = value.toString();
        // This dataChanged reaches the grid's lambda, which emits mappingChanged for row 0.
        emit dataChanged(index, index);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const Qt::ItemFlags shown = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        return index.row() == 0 ? shown | Qt::ItemIsEditable : shown;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        if (orientation == Qt::Horizontal)
            return m_columns.value(section);
        // File rows are numbered from 1 in the side header: section 2 shows "2" and is file row 1.
        return section == 0 ? QStringLiteral("设置") : QString::number(section);
    }

private:
    bool m_loaded = false;
    QStringList m_columns;
    std::vector<QStringList> m_rows;
    QStringList m_mapping;
};

MappingGrid::MappingGrid(std::function<QStringList()> fields, QWidget *parent)
    : QTableView(parent),
      m_model(new MappingModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // CurrentChanged opens the combo as soon as the cursor moves onto a 设置 cell, without needing a
    // click.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::DoubleClicked);
    setItemDelegate(new MappingDelegate(std::move(fields), this));
    verticalHeader()->setDefaultSectionSize(22);
    // Only the first index of the changed range is checked; this model emits single-cell changes,
    // and only for row 0.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from) {
        if (from.row() == 0)
            emit mappingChanged();
    });
}

MappingGrid::~MappingGrid() = default;

void MappingGrid::setTable(const QStringList &columns, const std::vector<QStringList> &rows)
{
    m_model->setTable(columns, rows);
}

int MappingGrid::rowCount() const
{
    return m_model->rowCount();
}

int MappingGrid::columnCount() const
{
    return m_model->columnCount();
}

QStringList MappingGrid::mapping() const
{
    return m_model->mapping();
}

void MappingGrid::setMapping(int column, const QString &field)
{
    // Out-of-range columns are ignored. The change goes through setData, so it emits
    // mappingChanged just like a choice made by the user.
    if (column >= 0 && column < m_model->columnCount())
        m_model->setData(m_model->index(0, column), field, Qt::EditRole);
}

QStringList MappingGrid::rowCells(int row) const
{
    return m_model->rowCells(row);
}

} // namespace Quadrel
