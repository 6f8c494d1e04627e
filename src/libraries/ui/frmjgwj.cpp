/*
 * Builds and runs the price-file editor window: a toolbar of commands, a grid of library materials
 * read from an in-memory table, a grid of linked rows read straight from the open price file, and
 * a basis text box. loadjgwj closes any earlier file and library and opens both, then fill builds
 * the material rows, copies them into the memory table and queries it. showLinkedRows then filters
 * the linked table by the current material's code. Edits flow back through cell writers: a market
 * price goes to the file, the cached row, the memory table and the bold set, and a linked cell
 * goes to its row in the file. Grid row n is read as m_rows[n] throughout.
 */
#include "libraries/ui/frmjgwj.h"

#include "common/askfilename.h"
#include "common/fileutil.h"
#include "common/formula.h"
#include "common/programfolder.h"
#include "libraries/ui/priceimportdialog.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"

#include <QAction>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// Columns of the material list; 市场单价 is the only one typed into.
enum MaterialColumn { CodeColumn, NameColumn, ModelColumn, UnitColumn, QuotaColumn, MarketColumn, IdColumn };
// Columns of the linked rows.
enum LinkedColumn { OwnerColumn, LinkedCodeColumn, LinkedPriceColumn, NoteColumn, RowIdColumn };

// Builds one grid column spec. A null caption leaves the caption empty. Width is in twips, and 0
// keeps the view's default because fill and showLinkedRows skip setColumnWidth for it. Hidden
// columns stay in the query so that values such as id and rowid can still be read.
GridColumn column(const char *field, const char *caption, bool editable, int width = 0, bool hidden = false)
{
    GridColumn spec;
    spec.field = QString::fromUtf8(field);
    spec.caption = caption ? QString::fromUtf8(caption) : QString();
    spec.editable = editable;
    spec.width = width;
    spec.hidden = hidden;
    return spec;
}

// Folder that both the open dialog and the save dialog start in: the 价格文件 folder under the program
// folder.
QString priceFolder()
{
    return programFile(QStringLiteral("价格文件"));
}

// Shared by openFile and saveCopy so that both dialogs offer only .qdpf files.
const QString priceFilter = QStringLiteral("价格文件|*.qdpf|");

} // namespace

QString libraryMissingMessage()
{
    return QStringLiteral("没有找到定额库,请先安装定额库");
}

// Sets up an empty in-memory price-list table first, so the material model has a table to bind to
// before any file is loaded. The actions' object names are what tool() looks up later, so renaming
// an id breaks showsAllMaterials.
Frmjgwj::Frmjgwj(FileDialogs &dialogs, Prompter &prompter, std::function<void(int, int)> progress, QWidget *parent)
    : QWidget(parent), m_dialogs(dialogs), m_prompter(prompter), m_progress(std::move(progress))
{
    // Closing the window destroys the widget, and with it the price-file, library and list
    // members.
    setAttribute(Qt::WA_DeleteOnClose);
    m_list.openMemory();
    createPriceListTable(m_list);

    m_toolbar = new QToolBar(QStringLiteral("定额库"), this);
    m_toolbar->setObjectName(QStringLiteral("dek"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The id becomes the action's object name, which tool() finds it by; the caption is the button
    // text and the tip its tooltip.
    const auto addTool = [this](const char *id, const char *caption, const char *tip) {
        QAction *action = m_toolbar->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromUtf8(id));
        action->setToolTip(QString::fromUtf8(tip));
        return action;
    };
    connect(addTool("butopen", "打开价格", "打开价格文件"), &QAction::triggered, this, &Frmjgwj::openFile);
    connect(addTool("butdc", "导出价格", "导出价格文件"), &QAction::triggered, this, &Frmjgwj::saveCopy);
    connect(addTool("butdr", "导入价格", "导入Excel价格文件"), &QAction::triggered, this, &Frmjgwj::importPrices);
    m_toolbar->addSeparator();
    connect(addTool("butcr", "插入", "插入"), &QAction::triggered, this, &Frmjgwj::addLinkedRow);
    connect(addTool("butsc", "删除", "删除"), &QAction::triggered, this, &Frmjgwj::deleteLinkedRow);
    m_toolbar->addSeparator();
    m_toolbar->addWidget(new QLabel(QStringLiteral("查询"), this));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("findjg"));
    m_search->setFixedWidth(140);
    m_toolbar->addWidget(m_search);
    connect(addTool("find", "查找", "查找记录或字符"), &QAction::triggered, this, &Frmjgwj::find);
    connect(m_search, &QLineEdit::returnPressed, this, &Frmjgwj::find);
    // Its checked state is the list mode read by showsAllMaterials, and loadjgwj sets it to match
    // the requested PriceRows.
    QAction *all = addTool("butxs", "显示所有价格", "显示所有价格");
    all->setCheckable(true);
    connect(all, &QAction::triggered, this, &Frmjgwj::toggleListMode);

    m_materialModel = std::make_unique<SqlTableModel>(m_list);
    // Bolds the 市场单价 cell of each row whose hidden id value is in m_bold. fill and
    // storeMarketPrice store the row index plus one there, and the styler compares that with the
    // id column.
    m_materialModel->setStyler([this](const QVector<QVariantList> &rows, GridStyle &style) {
        for (int row = 0; row < rows.size(); ++row) {
            if (m_bold.contains(rows.at(row).value(IdColumn).toInt()))
                style.paint(row, row, MarketColumn, MarketColumn, CellPaint {{}, {}, QFont::Bold});
        }
    });
    // Only the 市场单价 column accepts writes. Any other column, or a price the file rejects, reports
    // failure and the edit is refused.
    m_materialModel->setCellWriter([this](int row, int column, QVariant &value, QString *error) {
        return column == MarketColumn && storeMarketPrice(row, value, error);
    });
    m_materials = new QTableView(this);
    m_materials->setModel(m_materialModel.get());
    m_materials->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any key press starts editing, so typing over the selected price replaces it without a double
    // click.
    m_materials->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);

    // Unlike the material grid, the linked grid reads the price file's own database. It stays
    // empty until showLinkedRows gives it a query.
    m_linkedModel = std::make_unique<SqlTableModel>(m_file.database());
    m_linkedModel->setCellWriter(
        [this](int row, int column, QVariant &value, QString *error) { return storeLinkedCell(row, column, value, error); });
    m_linked = new QTableView(this);
    m_linked->setModel(m_linkedModel.get());
    m_linked->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    m_basis = new QPlainTextEdit(this);
    m_basis->setFixedHeight(70);
    // Every change writes the basis into the open file. m_loading stops the setPlainText call in
    // loadjgwj from writing back the text it has just read.
    connect(m_basis, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading && m_file.isOpen())
            m_file.setBasis(m_basis->toPlainText());
    });

    auto *grids = new QSplitter(Qt::Horizontal, this);
    grids->addWidget(m_materials);
    grids->addWidget(m_linked);
    grids->setStretchFactor(0, 3);
    grids->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_toolbar);
    layout->addWidget(grids, 1);
    layout->addWidget(new QLabel(QStringLiteral("编制依据:"), this));
    layout->addWidget(m_basis);
}

Frmjgwj::~Frmjgwj()
{
    // The grids let go of the connections before they close.
    m_linked->setModel(nullptr);
    m_materials->setModel(nullptr);
}

// Finds a toolbar action by the object name given in the constructor, such as butxs; an unknown id
// gives null.
QAction *Frmjgwj::tool(const QString &id) const
{
    return m_toolbar->findChild<QAction *>(id);
}

// Read from the butxs check mark rather than a separate flag, so the toolbar and the list mode
// cannot disagree.
bool Frmjgwj::showsAllMaterials() const
{
    return tool(QStringLiteral("butxs"))->isChecked();
}

bool Frmjgwj::loadjgwj(const QString &filename, PriceRows rows)
{
    // The linked model reads the file's database, so it is cleared before that file closes.
    m_linkedModel->clear();
    m_file.close();
    m_library.close();
    // The library sits at a fixed path under the program folder. If it is missing, the function
    // returns with the earlier file already closed.
    const QString library = programFile(QStringLiteral("定额文件/db.qdlb"));
    if (!FileExists(library)) {
        m_prompter.info(libraryMissingMessage());
        return false;
    }
    QString error;
    // The library opens read-only. If an open fails without error text, the prompt says the file
    // is not a price file.
    if (!m_library.open(library, &error, Database::Access::ReadOnly) || !m_file.open(filename, &error)) {
        m_prompter.exclamation(error.isEmpty() ? notPriceFileMessage(filename) : error);
        return false;
    }
    m_loading = true;
    m_basis->setPlainText(m_file.basis());
    m_loading = false;
    // setChecked does not emit triggered, so toggleListMode does not run a second fill here.
    tool(QStringLiteral("butxs"))->setChecked(rows == PriceRows::All);
    if (!fill(rows == PriceRows::All))
        return false;
    // The title changes only once the file has loaded and the list has filled.
    setWindowTitle(QStringLiteral("价格文件-") + filename);
    return true;
}

// Rebuilds the material rows from the library and the file; when all is false, only materials
// whose price differs are kept. It bolds the differing rows, writes them into the memory table and
// requeries the grid with its seven columns. Widths are converted from twips, and finally the
// linked grid follows the current row.
bool Frmjgwj::fill(bool all)
{
    QString error;
    m_rows = fillPriceList(m_library, m_file, !all, &error, m_progress);
    m_bold.clear();
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).differs)
            m_bold.insert(row + 1);
    }
    writePriceListTable(m_list, m_rows, &error);
    GridQuery query;
    query.table = priceListTable();
    query.columns = {column("材料编号", nullptr, false, 1300), column("材料名称", nullptr, false, 1800),
                     column("规格程式", nullptr, false, 2200), column("单位", nullptr, false, 600),
                     column("定额单价", nullptr, false, 1000), column("市场单价", nullptr, true, 1000),
                     column("id", nullptr, false, 0, true)};
    // currentCode, storeMarketPrice and find all treat grid row n as m_rows[n], so rows are read
    // back in id order.
    query.orderBy = {QStringLiteral("id")};
    // Checking the error text as well catches failures from fillPriceList or writePriceListTable
    // even when the query itself succeeded.
    if (!m_materialModel->setQuery(query, &error) || !error.isEmpty()) {
        m_prompter.exclamation(error);
        return false;
    }
    for (int c = 0; c < query.columnCount(); ++c) {
        m_materials->setColumnHidden(c, query.columns.at(c).hidden);
        if (query.columns.at(c).width > 0)
            m_materials->setColumnWidth(c, SqlTableModel::twipsToPixels(query.columns.at(c).width));
    }
    showLinkedRows();
    return true;
}

// Returns the code on the current grid row, or an empty string when no row is current or the index
// lies past m_rows. The linked query then filters on that empty code.
QString Frmjgwj::currentCode() const
{
    const int row = m_materials->currentIndex().row();
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).code : QString();
}

// Requeries the jgsy table for the rows whose cjid equals the current material's code, keeping the
// cjid and rowid columns hidden, and orders them by rowid.
void Frmjgwj::showLinkedRows()
{
    if (!m_file.isOpen())
        return;
    GridQuery query;
    query.table = QStringLiteral("jgsy");
    query.columns = {column("cjid", nullptr, false, 0, true), column("cjid1", "材料编号", true, 1200),
                     column("scdj", "市场单价", true, 1200), column("note", "备注", true, 2000),
                     column("rowid", nullptr, false, 0, true)};
    query.filters = {{QStringLiteral("cjid"), GridFilter::Op::Equals, currentCode()}};
    query.orderBy = {QStringLiteral("rowid")};
    m_linkedModel->setQuery(query);
    for (int c = 0; c < query.columnCount(); ++c) {
        m_linked->setColumnHidden(c, query.columns.at(c).hidden);
        if (query.columns.at(c).width > 0)
            m_linked->setColumnWidth(c, SqlTableModel::twipsToPixels(query.columns.at(c).width));
    }
    // The selection model exists only after setModel. UniqueConnection lets every refill pass
    // through here without stacking duplicate connections, and each later row change calls back
    // into this method.
    if (m_materials->selectionModel())
        connect(m_materials->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &Frmjgwj::showLinkedRows, Qt::UniqueConnection);
}

// Writes a price typed into a row to the price file, then mirrors it in m_rows, the memory table
// and the bold set, and reloads the linked grid because the file changed. The file decides whether
// the text is accepted; the stored double comes from toFiniteNumber, starting at 0.
bool Frmjgwj::storeMarketPrice(int row, QVariant &value, QString *error)
{
    Q_UNUSED(error);
    if (row < 0 || row >= m_rows.size())
        return false;
    PriceListRow &material = m_rows[row];
    const QString text = value.toString().trimmed();
    // Compares the trimmed text with the stored price as text. For example, typing " 12.5 " over
    // 12.5 writes nothing and still succeeds.
    if (text == material.marketPrice.toString())
        return true;
    QString failure;
    if (!m_file.setMarketPrice(material.code, text, &failure)) {
        m_prompter.info(failure);
        return false;
    }
    double price = 0;
    toFiniteNumber(text, &price);
    value = price;
    material.marketPrice = price;
    material.hasFilePrice = true;
    showPriceListMarketPrice(m_list, row, price);
    // An edited row stays bold, even if set back to the library price, until the next fill
    // recomputes differs.
    m_bold.insert(row + 1);
    m_linkedModel->reload();
    return true;
}

// Maps an edit in the linked grid to one field of its jgsy row. The row is found by the id in the
// hidden rowid column.
bool Frmjgwj::storeLinkedCell(int row, int column, QVariant &value, QString *error)
{
    const qint64 id = m_linkedModel->rowId(row).toLongLong();
    if (column == LinkedPriceColumn) {
        double price = 0;
        // A price that is not a finite number is refused with a prompt; otherwise the converted
        // double replaces the typed text.
        if (!toFiniteNumber(value.toString(), &price)) {
            m_prompter.info(marketPriceNotNumberMessage());
            return false;
        }
        value = price;
        return m_file.setLinkedField(id, QStringLiteral("scdj"), price, error);
    }
    if (column == NoteColumn)
        return m_file.setLinkedField(id, QStringLiteral("note"), value, error);
    // Only the code, price and note columns are written, never the hidden cjid and rowid columns.
    if (column != LinkedCodeColumn)
        return false;
    const QString code = value.toString().trimmed();
    if (!m_file.setLinkedField(id, QStringLiteral("cjid1"), code, error))
        return false;
    // The linked material takes its price and name from the list.
    for (const PriceListRow &material : m_rows) {
        if (material.code == code) {
            m_file.setLinkedField(id, QStringLiteral("scdj"), material.marketPrice, error);
            m_file.setLinkedField(id, QStringLiteral("note"), material.name, error);
            m_linkedModel->reload();
            break;
        }
    }
    return true;
}

// Asks for a .qdpf file and loads it in the current list mode. A cancelled dialog gives an empty
// name, and nothing changes.
void Frmjgwj::openFile()
{
    const QString file = AskFileName(m_dialogs, m_prompter, QString(), FileDialogMode::Open, priceFolder(),
                                     QStringLiteral("打开价格文件"), priceFilter, QStringLiteral("qdpf"), QString());
    if (!file.isEmpty())
        loadjgwj(file, showsAllMaterials() ? PriceRows::All : PriceRows::Differing);
}

// Builds the full list (false asks for every material), picks out the codes whose price is
// unchanged and passes them to saveTrimmedCopy along with the chosen path. Nothing happens when no
// file is open or the dialog is cancelled.
void Frmjgwj::saveCopy()
{
    if (!m_file.isOpen())
        return;
    const QString target
        = AskFileName(m_dialogs, m_prompter, QString(), FileDialogMode::Save, priceFolder(),
                      QStringLiteral("另存为价格文件"), priceFilter, QStringLiteral("qdpf"), QString());
    if (target.isEmpty())
        return;
    QString error;
    const QStringList unchanged = unchangedPriceCodes(fillPriceList(m_library, m_file, false, &error, m_progress));
    // The save is skipped when building the list has already left an error, and that error is
    // shown instead.
    if (!error.isEmpty() || !m_file.saveTrimmedCopy(target, unchanged, &error))
        m_prompter.exclamation(error);
}

// The list is refilled only after a file was chosen and the dialog accepted, so imported prices
// and bold marks appear.
void Frmjgwj::importPrices()
{
    if (!m_file.isOpen())
        return;
    PriceImportDialog dialog(m_dialogs, m_prompter, m_file, this);
    if (dialog.chooseFile() && dialogAccepted(dialog))
        fill(showsAllMaterials());
}

// When no material row is current, the new row is tied to an empty code.
void Frmjgwj::addLinkedRow()
{
    if (m_file.addLinkedRow(currentCode()))
        m_linkedModel->reload();
}

// Deletes the linked row under the cursor, found by its rowid. The grid reloads even after a
// failed delete, so it shows what the file holds.
void Frmjgwj::deleteLinkedRow()
{
    const int row = m_linked->currentIndex().row();
    if (row < 0 || row >= m_linkedModel->rowCount())
        return;
    QString error;
    if (!m_file.deleteLinkedRow(m_linkedModel->rowId(row).toLongLong(), &error))
        m_prompter.exclamation(error);
    m_linkedModel->reload();
}

// Searches m_rows from the row after the current one; with no current row that is 0, since -1 plus
// one is 0. The hit's 市场单价 cell becomes current, ready for typing, and no hit leaves the selection
// as it was.
void Frmjgwj::find()
{
    const int row = findPriceListRow(m_rows, m_search->text(), m_materials->currentIndex().row() + 1);
    if (row < 0)
        return;
    const QModelIndex cell = m_materialModel->index(row, MarketColumn);
    m_materials->setCurrentIndex(cell);
    m_materials->scrollTo(cell);
}

// Runs after the check mark has already flipped, so showsAllMaterials gives the new mode. With no
// file open, only the mark changes.
void Frmjgwj::toggleListMode()
{
    // The tick shows what the list holds: ticked, every material.
    if (m_file.isOpen())
        fill(showsAllMaterials());
}

} // namespace Quadrel
