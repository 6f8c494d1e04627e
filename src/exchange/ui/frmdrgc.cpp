/*
 * Dialog that copies rows from another project file into the current project. openReference opens
 * the file read-only into m_reference, which the grid's model reads. It then builds the item tree
 * and shows the rows of the first level-2 item. Clicking a tree node reloads the grid for that
 * node's code. OK (take) hands the selected rows, together with the two check boxes and the
 * optional currentRow callback, to takeReferenceRows and calls taken when it succeeds. take
 * depends on an open reference and a shown item, so it does nothing until a file has been opened.
 */
#include "exchange/ui/frmdrgc.h"

#include "common/appstate.h"
#include "common/askfilename.h"
#include "engine/feetotals.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogbuttons.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/projectsession.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace Quadrel {

namespace {

// Rows below the last row taken from a library are the table's summary rows.
const QColor summaryColour(0xE1, 0xFF, 0xFF);
// Painted on columns 6 and 7 of every row.
const QColor labourColour(0xFF, 0xFF, 0xC8);

} // namespace

Frmdrgc::Frmdrgc(AppState &state, FeeTotals &totals, Prompter &prompter, QWidget *parent)
    : QDialog(parent),
      m_state(state),
      m_totals(totals),
      m_prompter(prompter),
      m_model(std::make_unique<SqlTableModel>(m_reference))
{
    setObjectName(QStringLiteral("Frmdrgc"));
    setWindowTitle(QStringLiteral("引用其他工程文件数据"));
    auto *layout = new QVBoxLayout(this);
    auto *split = new QSplitter(this);
    m_tree = new QTreeWidget(split);
    m_tree->setObjectName(QStringLiteral("Tree1"));
    m_tree->setHeaderHidden(true);
    m_grid = new QTableView(split);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setModel(m_model.get());
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);
    layout->addWidget(split, 1);
    auto *row = new QHBoxLayout;
    m_join = new QCheckBox(QStringLiteral("合并相同定额"), this);
    m_join->setObjectName(QStringLiteral("Check1"));
    m_join->setChecked(true);
    m_materials = new QCheckBox(QStringLiteral("同步表四主材表"), this);
    m_materials->setObjectName(QStringLiteral("Check2"));
    m_materials->setChecked(true);
    row->addWidget(m_join);
    row->addWidget(m_materials);
    row->addStretch(1);
    const DialogButtons buttons = okCancelButtons(this);
    buttons.ok->setObjectName(QStringLiteral("cmdex1"));
    buttons.cancel->setObjectName(QStringLiteral("cmdex2"));
    row->addLayout(buttons.row);
    layout->addLayout(row);
    connect(buttons.ok, &QPushButton::clicked, this, [this] { take(); });
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { showReferenceRows(item->data(0, Qt::UserRole).toString()); });
    // lastQuota is the last row whose field 11 is not empty. For example, with 10 rows and field
    // 11 filled up to row 7, rows 8 and 9 get summaryColour over columns 0 to 12. With field 11
    // empty in every row, lastQuota stays -1 and every row is painted as a summary row.
    m_model->setStyler([](const QVector<QVariantList> &rows, GridStyle &style) {
        int lastQuota = -1;
        for (int r = 0; r < rows.size(); ++r) {
            if (!fieldText(rows.at(r), 11).isEmpty())
                lastQuota = r;
        }
        if (rows.isEmpty())
            return;
        style.paintBackground(0, rows.size() - 1, 6, 7, labourColour);
        if (lastQuota + 1 < rows.size())
            style.paintBackground(lastQuota + 1, rows.size() - 1, 0, 12, summaryColour);
    });
    resize(1000, 600);
}

Frmdrgc::~Frmdrgc()
{
    // This runs while m_reference is still a live member, so the model drops its rows before the
    // reference goes.
    m_model->clear();
}

bool Frmdrgc::chooseReference(FileDialogs &dialogs)
{
    const QString path = AskFileName(dialogs, m_prompter, QString(), 1, QDir::currentPath(),
                                     QStringLiteral("引用通信工程文件数据"),
                                     QStringLiteral("通信工程|*.") + m_state.projectExtension, m_state.projectExtension,
                                     m_state.projectExtension);
    // A cancelled or empty choice returns false without touching the current reference.
    return !path.isEmpty() && openReference(path);
}

bool Frmdrgc::openReference(const QString &path)
{
    // The old state is cleared first, so a failed open leaves an empty tree and grid with no item
    // code, and take then returns false.
    m_model->clear();
    m_tree->clear();
    m_itemCode.clear();
    m_reference.close();
    if (!isProjectFile(path) || !m_reference.open(path, nullptr, Database::Access::ReadOnly)) {
        m_prompter.exclamation(wrongFormatMessage());
        return false;
    }
    QTreeWidgetItem *root = nullptr;
    QTreeWidgetItem *single = nullptr;
    QTreeWidgetItem *firstUnit = nullptr;
    // Level 0 becomes the root. Level 1, or any deeper item that comes before a level-1 node
    // exists, becomes a group under the root (top-level when there is no root). Other items go
    // under the latest group. For example, levels 0,1,2,2,1,2 give a root with two groups holding
    // two items and one item.
    for (const ReferenceItem &item : readReferenceTree(m_reference)) {
        QTreeWidgetItem *node = nullptr;
        if (item.level == 0)
            node = root = new QTreeWidgetItem(m_tree);
        else if (item.level == 1 || !single)
            node = single = root ? new QTreeWidgetItem(root) : new QTreeWidgetItem(m_tree);
        else
            node = new QTreeWidgetItem(single);
        node->setText(0, item.name);
        node->setData(0, Qt::UserRole, item.code);
        if (item.level == 2 && !firstUnit)
            firstUnit = node;
    }
    m_tree->expandAll();
    // Rows are loaded only for a level-2 item. A tree without one just selects its first top-level
    // node and leaves the grid and m_itemCode empty.
    QTreeWidgetItem *chosen = firstUnit ? firstUnit : m_tree->topLevelItem(0);
    if (chosen) {
        m_tree->setCurrentItem(chosen);
        if (firstUnit)
            showReferenceRows(firstUnit->data(0, Qt::UserRole).toString());
    }
    return true;
}

void Frmdrgc::showReferenceRows(const QString &itemCode)
{
    // Any clicked node sets m_itemCode, the root and groups included, and take uses whatever code
    // was set last.
    m_itemCode = itemCode;
    m_model->setQuery(referenceRowsQuery(itemCode));
    // The view's hidden columns are copied from the model after each new query, because the query
    // can change the column set.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_grid->setColumnHidden(c, m_model->isColumnHidden(c));
    m_grid->resizeColumnsToContents();
}

bool Frmdrgc::take()
{
    if (!m_reference.isOpen() || m_itemCode.isEmpty())
        return false;
    QVector<PickedRow> rows;
    const QModelIndexList selected = m_grid->selectionModel()->selectedRows();
    for (const QModelIndex &index : selected)
        rows.append({m_model->rowId(index.row()).toLongLong(), index.row() + 1});
    if (rows.isEmpty())
        return false;
    TakeRowsOptions options;
    options.join = m_join->isChecked();
    options.syncMaterials = m_materials->isChecked();
    // Without a currentRow callback, 0 is passed.
    options.currentRow = currentRow ? currentRow() : 0;
    QString error;
    if (!takeReferenceRows(m_state, m_totals, m_reference, m_itemCode, rows, options, &error)) {
        m_prompter.exclamation(QStringLiteral("引用数据失败！\n") + error);
        return false;
    }
    if (taken)
        taken();
    return true;
}

} // namespace Quadrel
