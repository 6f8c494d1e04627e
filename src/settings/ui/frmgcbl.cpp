/*
 * Lists the open library's macro variables in a read-only table, indents each name by its outline
 * level, and records the chosen name when the user presses OK or double-clicks. The constructor
 * builds the grid on a SqlTableModel whose styler passes the current amount function to
 * styleMacroVariables, then fills it with loadbl. setAmounts swaps that function and restyles the
 * rows already loaded. loadbl remembers the library's connection serial, and showEvent reads the
 * list again only when that serial has changed.
 */
#include "settings/ui/frmgcbl.h"

#include "platform/grid/sqltablemodel.h"
#include "platform/ui/widgets/dialogbuttons.h"
#include "settings/macrovariables.h"
#include "platform/ui/widgets/dialogfont.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// Draws the outline: a variable one level down stands further in.
class OutlineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only the name column moves, 16 px for each level past the first: level 3 starts 32 px in,
    // while levels 0 and 1 paint at the cell's own edge.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int level = index.data(SqlTableModel::OutlineLevelRole).toInt();
        QStyleOptionViewItem indented = option;
        if (index.column() == MacroVariableNameColumn && level > 1)
            indented.rect.adjust((level - 1) * 16, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
};

} // namespace

QString Frmgcbl::caption()
{
    return QStringLiteral("系统宏变量");
}

Frmgcbl::Frmgcbl(const Database &library, QWidget *parent)
    : QDialog(parent),
      m_library(library)
{
    setWindowTitle(caption());
    setModal(true);
    setFont(songTiFont());

    auto *header = new QLabel(QStringLiteral("系统宏变量让你运用更灵活"), this);
    m_model = new SqlTableModel(library, this);
    // The lambda reads m_amountOf each time it styles, so a later setAmounts takes effect at the
    // next restyle without a new styler.
    m_model->setStyler(
        [this](const QVector<QVariantList> &rows, GridStyle &style) { styleMacroVariables(rows, style, m_amountOf); });
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("VSbl"));
    m_grid->setModel(m_model);
    m_grid->setToolTip(QStringLiteral("双击选择插入变量"));
    m_grid->setItemDelegate(new OutlineDelegate(m_grid));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // A double click runs the same path as OK: it takes the current row and accepts.
    connect(m_grid, &QTableView::doubleClicked, this, [this] { choose(); });

    const DialogButtons buttons = okCancelButtons(this);
    buttons.ok->setObjectName(QStringLiteral("cmdqd_0"));
    buttons.cancel->setObjectName(QStringLiteral("cmdqd_1"));
    connect(buttons.ok, &QPushButton::clicked, this, &Frmgcbl::choose);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons.row);
    resize(620, 480);
    loadbl();
}

Frmgcbl::~Frmgcbl() = default;

void Frmgcbl::loadbl()
{
    // The serial is stored before the query so that showEvent compares it with the library this
    // list was read from.
    m_loadedFrom = m_library.connectionSerial();
    const GridQuery query = macroVariableQuery();
    m_model->setQuery(query);
    // Visibility and widths come from the query's column list. Widths are in twips and are
    // converted to pixels; a width of 0 or less keeps the view's default.
    for (int c = 0; c < query.columnCount(); ++c) {
        m_grid->setColumnHidden(c, query.columns.at(c).hidden);
        if (query.columns.at(c).width > 0)
            m_grid->setColumnWidth(c, SqlTableModel::twipsToPixels(query.columns.at(c).width));
    }
}

void Frmgcbl::setAmounts(MacroVariableAmount amountOf)
{
    m_amountOf = std::move(amountOf);
    // This re-runs the styler over the rows already loaded and does not query the library again.
    m_model->restyle();
}

void Frmgcbl::choose()
{
    const QModelIndex current = m_grid->currentIndex();
    // With no current row, m_tag keeps the previous choice, and the dialog still accepts.
    if (current.isValid())
        m_tag = m_model->value(current.row(), MacroVariableNameColumn).toString();
    accept();
}

void Frmgcbl::showEvent(QShowEvent *event)
{
    // Kept hidden between showings; another library since the last load
    // has other variables.
    if (m_library.connectionSerial() != m_loadedFrom)
        loadbl();
    QDialog::showEvent(event);
}

} // namespace Quadrel
