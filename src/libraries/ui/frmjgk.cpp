/*
 * Implements the material and machine library window. dkdek() must run first: it sets m_tag ("0"
 * for materials, "1" for machines), rebuilds the tree and the list query, and attaches the
 * category delegate to column 6 only for materials. setPickTarget() switches between two modes. In
 * maintenance, cells are editable and each edit goes through writeCell into the library. In
 * picking, the list is read-only, and insert, delete and double click are routed through
 * pickerStep either to list editing or to the target's addjg. The list model reads the library
 * connection from AppState, and done() clears the picker mode that AppState shares.
 */
#include "libraries/ui/frmjgk.h"

#include "common/appstate.h"
#include "common/askfilename.h"
#include "common/programfolder.h"
#include "libraries/librarymaintenance.h"
#include "libraries/ui/categorydelegate.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/prompter.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// Each tree node stores its position in m_categories under this role, so the node maps back to its
// CategoryNode without depending on where it sits in the tree.
constexpr int NodeRole = Qt::UserRole + 1;   // index into the category list

} // namespace

Frmjgk::Frmjgk(AppState &state, Prompter &prompter, FileDialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_state(state), m_prompter(prompter), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("Frmjgk"));
    setWindowTitle(QStringLiteral("价格库"));
    resize(1280, 700);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_band = makeLibraryBand(this, QStringLiteral("导入补充材料"), showAllEntry());
    layout->addWidget(m_band.bar);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    m_tree = new QTreeWidget(splitter);
    m_tree->setObjectName(QStringLiteral("Tree1"));
    m_tree->setHeaderHidden(true);
    m_list = new QTableView(splitter);
    m_list->setObjectName(QStringLiteral("Grid1"));
    m_list->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_list->verticalHeader()->setDefaultSectionSize(22);
    // Every grid edit is routed through writeCell, which writes the library field addressed by row
    // id and column field.
    m_model = new SqlTableModel(state.libraryConnection, this);
    m_model->setCellWriter([this](int row, int column, QVariant &value, QString *error) {
        return writeCell(row, column, value, error);
    });
    m_list->setModel(m_model);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 1060});
    layout->addWidget(splitter, 1);

    connect(m_tree, &QTreeWidget::itemClicked, this, &Frmjgk::showCategory);
    connect(m_band.butcr, &QAction::triggered, this, [this] { run(PickerCommand::Insert); });
    connect(m_band.butsc, &QAction::triggered, this, [this] { run(PickerCommand::Delete); });
    connect(m_band.butdr, &QAction::triggered, this, &Frmjgk::importMaterials);
    connect(m_band.find, &QAction::triggered, this, &Frmjgk::search);
    // Choosing an entry in the search combo runs the same search as the find tool.
    connect(m_band.findjg, qOverload<int>(&QComboBox::activated), this, [this] { search(); });
    connect(m_list, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { rowActivated(index.row()); });
}

Frmjgk::~Frmjgk() = default;

QAction *Frmjgk::tool(const QString &id) const
{
    for (QAction *action : m_band.bar->actions()) {
        if (action->objectName() == id)
            return action;
    }
    return nullptr;
}

void Frmjgk::dkdek(ResourceKind kind)
{
    m_tree->clear();
    m_categories.clear();
    m_tag = kind == ResourceKind::Material ? QStringLiteral("0") : QStringLiteral("1");
    // The delegate from an earlier dkdek call is dropped first, so column 6 shows plain values for
    // machines; materials get a fresh CategoryDelegate below.
    m_list->setItemDelegateForColumn(6, nullptr);
    if (kind == ResourceKind::Material) {
        m_categories = loadCategoryTree(m_state.libraryConnection);
        QVector<QTreeWidgetItem *> items;
        for (int n = 0; n < m_categories.size(); ++n) {
            const CategoryNode &node = m_categories.at(n);
            // Nodes are built in list order. Each parent index must point to an earlier node,
            // because items.at(node.parent) reads an item that already exists; a negative parent
            // makes a top-level node.
            auto *item = node.parent >= 0 ? new QTreeWidgetItem(items.at(node.parent)) : new QTreeWidgetItem(m_tree);
            item->setText(0, node.caption);
            item->setData(0, NodeRole, n);
            items.append(item);
        }
        m_tree->expandToDepth(0);
        setWindowTitle(QStringLiteral("材料库维护"));
        m_list->setItemDelegateForColumn(6, new CategoryDelegate(m_list));
        // The first node is the shipped branch's top; its first category
        // holds the first materials.
        QTreeWidgetItem *start = items.size() > 1 ? items.at(1) : items.value(0);
        if (start) {
            m_tree->setCurrentItem(start);
            showCategory(start);
        } else {
            // A library without categories lists no material.
            GridQuery none = materialMaintenanceQuery(QStringLiteral("clk"), QString(), m_state.isVatEraLibrary());
            none.filters = {{QStringLiteral("id"), GridFilter::Op::Nothing, QVariant()}};
            showListOf(none);
        }
    } else {
        auto *root = new QTreeWidgetItem(m_tree);
        root->setText(0, QStringLiteral("机械库"));
        m_tree->setCurrentItem(root);
        setWindowTitle(QStringLiteral("机械库维护"));
        showListOf(machineMaintenanceQuery());
    }
}

void Frmjgk::setPickTarget(PickerMode mode, LibraryPickTarget *target)
{
    m_mode = mode;
    m_target = target;
    // The mode is also published in AppState as an int, and done() resets it to 0.
    m_state.libraryPickerMode = int(mode);
    const bool picking = mode != PickerMode::Maintenance;
    m_band.butsc->setText(picking ? QStringLiteral("替换") : QStringLiteral("删除"));
    // Picking turns off every in-grid edit trigger, so a double click only picks. Maintenance lets
    // a double click, the edit key or any key start the editor.
    m_list->setEditTriggers(picking ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                          | QAbstractItemView::AnyKeyPressed);
}

void Frmjgk::done(int result)
{
    // QDialog's accept() and reject() both end in done(), so the shared mode is reset whichever
    // way the window closes.
    m_state.libraryPickerMode = 0;
    QDialog::done(result);
}

int Frmjgk::currentNode() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    // Machines have no category tree, so they always give -1; so does a missing current item.
    return item && m_tag == QLatin1String("0") ? item->data(0, NodeRole).toInt() : -1;
}

void Frmjgk::selectCategory(int index)
{
    // The recursive wildcard search returns every node at any depth. An index that no node carries
    // leaves the tree and the list unchanged.
    const QList<QTreeWidgetItem *> items = m_tree->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
    for (QTreeWidgetItem *item : items) {
        if (item->data(0, NodeRole).toInt() == index) {
            m_tree->setCurrentItem(item);
            showCategory(item);
            return;
        }
    }
}

void Frmjgk::showCategory(QTreeWidgetItem *item)
{
    // Ignored while machines are shown, and for a node whose index lies outside m_categories.
    if (!item || m_tag != QLatin1String("0"))
        return;
    const int index = item->data(0, NodeRole).toInt();
    if (index < 0 || index >= m_categories.size())
        return;
    // The node carries its own category code: what it lists never depends
    // on where it stands in the tree.
    m_syid = m_categories.at(index).syid;
    // The category code decides which material table is listed. m_table keeps it for later inserts
    // and deletes.
    m_table = materialTableForCategory(m_syid);
    showListOf(materialMaintenanceQuery(m_table, m_syid, m_state.isVatEraLibrary()));
}

void Frmjgk::showListOf(const GridQuery &query)
{
    showQuery(m_list, m_model, query);
}

void Frmjgk::search()
{
    const QString term = searchTerm(m_band.findjg, showAllEntry());
    bool found = false;
    const bool materials = m_tag == QLatin1String("0");
    // For materials, the table searched follows the current tree node, and -1 is passed when no
    // node is current.
    if (materials)
        m_table = materialTableForSearch(m_categories, currentNode());
    showListOf(resourceSearchQuery(m_state.libraryConnection,
                                   materials ? ResourceKind::Material : ResourceKind::Machine, m_table,
                                   m_state.isVatEraLibrary(), term, &found));
    rememberSearch(m_band.findjg, term, found);
}

QString Frmjgk::currentCode() const
{
    const QModelIndex current = m_list->currentIndex();
    // Column 1 holds the code in both lists; selectCode and rowActivated rely on the same column.
    return current.isValid() ? m_model->value(current.row(), 1).toString() : QString();
}

void Frmjgk::rowActivated(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Moving the current index to column 1 of the row makes currentCode() read this row before a
    // pick.
    m_list->setCurrentIndex(m_model->index(row, 1));
    if (m_mode != PickerMode::Maintenance)
        run(PickerCommand::DoubleClick);
}

void Frmjgk::run(PickerCommand command)
{
    // From the mode and the command, pickerStep decides between list editing, a pick (with its
    // PickAction and whether to close), and nothing.
    const PickerStep step = pickerStep(m_mode, command);
    switch (step.action) {
    case PickerStep::Action::EditList:
        if (command == PickerCommand::Insert)
            newRow();
        else
            deleteRow();
        return;
    case PickerStep::Action::Pick: {
        const QString code = currentCode();
        // Without a current row or a target, nothing is picked and the dialog stays open.
        if (code.isEmpty() || !m_target)
            return;
        m_target->addjg(resourceKindOf(m_tag), step.pick, code);
        // accept() ends in done(), so the shared picker mode is cleared when a pick closes the
        // window.
        if (step.close)
            accept();
        return;
    }
    case PickerStep::Action::Nothing:
        return;
    }
}

void Frmjgk::newRow()
{
    QString code;
    const EditOutcome outcome = m_tag == QLatin1String("0")
                                    ? newUserMaterial(m_state.libraryConnection, m_syid, &code)
                                    : newUserMachine(m_state.libraryConnection, &code);
    // A refused insert shows a message only when the outcome carries one.
    if (!outcome.done()) {
        if (!outcome.message.isEmpty())
            m_prompter.exclamation(outcome.message);
        return;
    }
    // A new user material lives in clk_yh whatever category is shown.
    if (m_tag == QLatin1String("0") && m_table != QLatin1String("clk_yh")) {
        m_table = QStringLiteral("clk_yh");
        showListOf(materialMaintenanceQuery(m_table, m_syid, m_state.isVatEraLibrary()));
    } else {
        m_model->reload();
    }
    // The new row is found by its code after the reload; if the listed rows do not hold it, the
    // selection is left as it is.
    selectCode(code);
}

void Frmjgk::selectCode(const QString &code)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->value(row, 1).toString() == code) {
            m_list->setCurrentIndex(m_model->index(row, 1));
            m_list->scrollTo(m_model->index(row, 1));
            return;
        }
    }
}

void Frmjgk::deleteRow()
{
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return;
    const QString code = currentCode();
    const bool materials = m_tag == QLatin1String("0");
    // The system-record flag sits in column 7 for materials and in column 6 for machines. A yes
    // value there blocks the delete before the user is asked.
    const int flag = materials ? 7 : 6;
    if (isYesValue(m_model->value(current.row(), flag))) {
        m_prompter.exclamation(QStringLiteral("警告！该记录为系统记录,不能删除"));
        return;
    }
    const QString question = QStringLiteral("是否删除编号为[") + code
                             + (materials ? QStringLiteral("]的材料?") : QStringLiteral("]的机械?"));
    if (m_prompter.yesNo(question) != Prompter::Answer::Yes)
        return;
    const EditOutcome outcome = deleteResource(m_state.libraryConnection,
                                               materials ? ResourceKind::Material : ResourceKind::Machine,
                                               m_table, code);
    if (!outcome.message.isEmpty())
        m_prompter.exclamation(outcome.message);
    // The list reloads whether or not the delete succeeded, after any message has been shown.
    m_model->reload();
}

bool Frmjgk::writeCell(int row, int column, QVariant &value, QString *error)
{
    Q_UNUSED(error)
    const GridQuery &query = m_model->query();
    // A column outside the query's columns writes nothing and returns false.
    if (column < 0 || column >= query.columnCount())
        return false;
    const bool materials = m_tag == QLatin1String("0");
    const EditOutcome outcome =
        writeResourceCell(m_state.libraryConnection, materials ? ResourceKind::Material : ResourceKind::Machine,
                          query.table, m_model->rowId(row).toLongLong(), query.columns.at(column).field, value);
    if (!outcome.done()) {
        // The old value stays in the cell.
        if (!outcome.message.isEmpty())
            m_prompter.exclamation(outcome.message);
        return false;
    }
    const QModelIndex current = m_list->currentIndex();
    // The current cell is saved before refresh() and restored after it, so the cursor stays at the
    // same row and column.
    m_model->refresh();
    if (current.isValid())
        m_list->setCurrentIndex(m_model->index(current.row(), current.column()));
    return true;
}

void Frmjgk::importMaterials()
{
    const QString path = AskFileName(m_dialogs, m_prompter, QString(), FileDialogMode::Open,
                                     programFile(QStringLiteral("定额文件")), QStringLiteral("导入补充材料"),
                                     QStringLiteral("定额库|*.qdlb|"), QStringLiteral("qdlb"), QString());
    if (path.isEmpty())
        return;
    int count = 0;
    const EditOutcome outcome = importUserMaterials(m_state.libraryConnection, path, &count);
    // Success reports the imported count, and failure shows the outcome's message. The list
    // reloads only when at least one material was counted.
    m_prompter.exclamation(outcome.done() ? materialImportMessage(count) : outcome.message);
    if (count > 0)
        m_model->reload();
}

} // namespace Quadrel
