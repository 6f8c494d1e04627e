/*
 * Maintains a quota library in one window: a chapter tree, that chapter's items in an SQL-backed
 * grid, and tabs holding the current item's materials and machines, the chapter's work content and
 * the item's notes. Choosing a chapter fills the item grid, and moving to another item row
 * rebuilds the detail grid. Edits in any pane are written through library functions, and the
 * affected rows are then read again. m_filling is set while the window fills its own widgets, so
 * the change signals raised by that filling are not saved as edits. Each action first checks, by
 * connection serial, that the library read by loadLibrary is still the open one; otherwise the
 * window reloads.
 */
#include "libraries/ui/frmdek.h"

#include "common/appstate.h"
#include "common/askfilename.h"
#include "common/programfolder.h"
#include "libraries/libraryschema.h"
#include "libraries/ui/categorydelegate.h"
#include "libraries/ui/frmjgk.h"
#include "platform/db/database.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "platform/ui/widgets/dialogfont.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

constexpr int NodeRole = Qt::UserRole + 1;   // the desyb row id of a chapter node
constexpr int DetailGridRows = 19;           // rows below the header a detail shows at least

const QString materialKind()
{
    return QStringLiteral("主材");
}

const QString machineKind()
{
    return QStringLiteral("机械");
}

// The code column of the detail grid: typed in place, or picked from the
// library with the "..." button beside the text.
class CodeDelegate : public QStyledItemDelegate
{
public:
    // pick is called with the row of the detail line whose button was clicked.
    CodeDelegate(std::function<void(int row)> pick, QObject *parent)
        : QStyledItemDelegate(parent), m_pick(std::move(pick))
    {
    }

    // Puts a line edit and a "..." button in one widget. The text is the focus proxy, so typing in
    // the cell edits the code directly.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *editor = new QWidget(parent);
        auto *layout = new QHBoxLayout(editor);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *text = new QLineEdit(editor);
        text->setObjectName(QStringLiteral("code"));
        auto *button = new QToolButton(editor);
        button->setObjectName(QStringLiteral("pick"));
        button->setText(QStringLiteral("..."));
        layout->addWidget(text, 1);
        layout->addWidget(button);
        editor->setFocusProxy(text);
        // The row is captured when the editor is built, because each editor serves only one cell.
        const int row = index.row();
        connect(button, &QToolButton::clicked, editor, [this, editor, row] {
            // The picker writes what is picked; the typed text is dropped.
            auto *self = const_cast<CodeDelegate *>(this);
            // The editor is closed without committing its text before the picker opens for the
            // captured row.
            emit self->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            m_pick(row);
        });
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // findChild returns the first QLineEdit under the editor, which is the only one built in
        // createEditor.
        editor->findChild<QLineEdit *>()->setText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, editor->findChild<QLineEdit *>()->text(), Qt::EditRole);
    }

private:
    std::function<void(int row)> m_pick;
};

// Stores value in the edit role. Doubles and 64-bit integers are right-aligned, and every other
// type keeps the default alignment.
QStandardItem *cell(const QVariant &value, bool editable = true)
{
    auto *item = new QStandardItem;
    item->setData(value, Qt::EditRole);
    item->setEditable(editable);
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Units are centred, as in every library grid.
QStandardItem *unitCell(const QString &unit)
{
    QStandardItem *item = cell(unit);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

// Builds the toolbar band, then a horizontal splitter holding the tree and a vertical splitter
// with the item grid above the tabs. After wiring the signals it calls loadLibrary, so the window
// opens on the first chapter.
Frmdek::Frmdek(AppState &state, Prompter &prompter, FileDialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_state(state), m_prompter(prompter), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("Frmdek"));
    setWindowTitle(QStringLiteral("定额库维护"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_band = makeLibraryBand(this, QStringLiteral("导入补充定额"), QStringLiteral("显示全部子目"));
    layout->addWidget(m_band.bar);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Label1"));
    m_tree = new QTreeWidget(split);
    m_tree->setObjectName(QStringLiteral("Tree1"));
    m_tree->setHeaderHidden(true);
    auto *right = new QSplitter(Qt::Vertical, split);
    right->setObjectName(QStringLiteral("Label2"));
    m_items = new QTableView(right);
    m_items->setObjectName(QStringLiteral("Grid1"));
    m_items->verticalHeader()->setDefaultSectionSize(22);
    m_itemModel = new SqlTableModel(state.libraryConnection, this);
    // Every cell edit in the item grid goes through writeItem, which can change value before the
    // grid shows it.
    m_itemModel->setCellWriter([this](int row, int column, QVariant &value, QString *error) {
        return writeItem(row, column, value, error);
    });
    // A shipped item keeps its code.
    m_itemModel->setCellRule([this](int row, int column) {
        // Column 1 holds the item code and column 7 the shipped flag. Only the code cell of a
        // flagged row is locked.
        return column != 1 || !isYesValue(m_itemModel->value(row, 7));
    });
    m_items->setModel(m_itemModel);
    connect(m_items->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // Moving to another column of the same row keeps the detail grid as it is.
                if (current.row() != previous.row())
                    loadDetail();
            });

    m_tabs = new QTabWidget(right);
    m_detail = new QTableView(m_tabs);
    m_detail->setObjectName(QStringLiteral("Grid2"));
    m_detail->verticalHeader()->setDefaultSectionSize(22);
    m_detailModel = new QStandardItemModel(0, 7, this);
    // Both ends read 类别: the first column holds the material or machine kind, and the last holds
    // the line's type.
    m_detailModel->setHorizontalHeaderLabels({QStringLiteral("类别"), QStringLiteral("编号"), QStringLiteral("名称"),
                                              QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("数量"),
                                              QStringLiteral("类别")});
    m_detail->setModel(m_detailModel);
    m_detail->setItemDelegateForColumn(Code, new CodeDelegate([this](int row) { openPicker(row); }, m_detail));
    m_detail->setItemDelegateForColumn(Category, new CategoryDelegate(m_detail));
    // The widths are given in twips and converted with the window's logical DPI, so they scale
    // with the screen.
    const qreal dpi = logicalDpiX();
    m_detail->setColumnWidth(Kind, SqlTableModel::twipsToPixels(500, dpi));
    m_detail->setColumnWidth(Name, SqlTableModel::twipsToPixels(4000, dpi));
    m_workContent = new QTextEdit(m_tabs);
    m_workContent->setObjectName(QStringLiteral("Rich1"));
    m_notes = new QPlainTextEdit(m_tabs);
    m_notes->setObjectName(QStringLiteral("Text1"));
    QFont song = songTiFont();
    song.setPointSize(9);
    m_workContent->setFont(song);
    m_notes->setFont(song);
    m_tabs->addTab(m_detail, QStringLiteral("子目工料机"));
    m_tabs->addTab(m_workContent, QStringLiteral("章节说明"));
    m_tabs->addTab(m_notes, QStringLiteral("子目说明"));
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 900});
    layout->addWidget(split, 1);

    connect(m_tree, &QTreeWidget::itemClicked, this, &Frmdek::chooseChapter);
    connect(m_tree, &QTreeWidget::itemActivated, this, &Frmdek::chooseChapter);
    connect(m_band.butcr, &QAction::triggered, this, &Frmdek::newCommand);
    connect(m_band.butsc, &QAction::triggered, this, &Frmdek::deleteCommand);
    connect(m_band.butdr, &QAction::triggered, this, &Frmdek::importItems);
    connect(m_band.find, &QAction::triggered, this, &Frmdek::search);
    // Choosing an entry in the search list runs the search, just as the find action does.
    connect(m_band.findjg, qOverload<int>(&QComboBox::activated), this, [this] { search(); });
    // Only changes that do not come from loadDetail filling the model count as edits.
    connect(m_detailModel, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        if (!m_filling)
            detailEdited(item->row(), item->column());
    });
    connect(m_workContent, &QTextEdit::textChanged, this, &Frmdek::workContentEdited);
    connect(m_notes, &QPlainTextEdit::textChanged, this, &Frmdek::notesEdited);
    // The filters record which grid last had focus, so new and delete act either on items or on
    // detail lines. They also record real key presses in the work content.
    m_workContent->installEventFilter(this);
    m_items->installEventFilter(this);
    m_detail->installEventFilter(this);
    loadLibrary();
}

Frmdek::~Frmdek() = default;

// Returns the band action whose object name is id, or null when no action matches.
QAction *Frmdek::tool(const QString &id) const
{
    for (QAction *action : m_band.bar->actions()) {
        if (action->objectName() == id)
            return action;
    }
    return nullptr;
}

// Records the connection serial and file path it reads, so later calls can tell when another
// library was opened. Tree items are created in the order loadChapterTree returns them. A node's
// parent index must point to an item that is already created, so each parent has to come before
// its children.
void Frmdek::loadLibrary()
{
    m_librarySerial = m_state.libraryConnection.connectionSerial();
    m_libraryPath = m_state.libraryConnection.path();
    m_tree->clear();
    // Key "0" stands for no chapter. The item grid is shown for this key until a chapter is
    // chosen.
    m_chapterKey = QStringLiteral("0");
    m_chapterRowId = 0;
    QVector<QTreeWidgetItem *> items;
    for (const ChapterNode &node : loadChapterTree(m_state.libraryConnection)) {
        auto *item = node.parent >= 0 ? new QTreeWidgetItem(items.at(node.parent)) : new QTreeWidgetItem(m_tree);
        item->setText(0, node.caption);
        item->setData(0, NodeRole, node.rowId);
        items.append(item);
    }
    // The texts are cleared with m_filling set, so their textChanged handlers do not store empty
    // text.
    m_filling = true;
    m_workContent->clear();
    m_notes->clear();
    m_filling = false;
    showItems(chapterItemsQuery(m_chapterKey));
    // With an empty tree, the item grid keeps the result for key "0".
    if (!items.isEmpty()) {
        m_tree->setCurrentItem(items.first());
        chooseChapter(items.first());
    }
}

// Returns the connection an edit must go to. That is the open library if it is unchanged. If
// another library replaced it, it is scratch, opened on the remembered path. It is null, after a
// reload, when that path cannot be opened as a quota library. When callers get scratch, they
// reload afterwards.
Database *Frmdek::editTarget(Database &scratch)
{
    if (m_librarySerial == m_state.libraryConnection.connectionSerial())
        return &m_state.libraryConnection;
    // Another library was opened since the window read its rows: the edit
    // was made on the old one's rows and is stored there. A library that
    // can no longer be opened takes nothing, and the window shows the open
    // one again.
    if (!m_libraryPath.isEmpty() && scratch.open(m_libraryPath) && isQuotaLibrary(scratch))
        return &scratch;
    loadLibrary();
    return nullptr;
}

// Returns false, after reloading the window, when the open library is no longer the one
// loadLibrary read; callers then drop their action.
bool Frmdek::libraryStillShown()
{
    if (m_librarySerial == m_state.libraryConnection.connectionSerial())
        return true;
    // Another library was opened meanwhile: what the window shows belongs
    // to the old one, so nothing of it may be written into the new one.
    loadLibrary();
    return false;
}

void Frmdek::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing the window after another library was opened refreshes it.
    libraryStillShown();
}

bool Frmdek::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // On a stale library the window reloads, and the focus change is not used to set the
        // active grid. The event still reaches the widget.
        if (!libraryStillShown())
            return false;
        if (watched == m_items)
            m_detailActive = false;
        else if (watched == m_detail)
            m_detailActive = true;
    }
    // Only a key press marks the work content as typed. Text set by chooseChapter also raises
    // textChanged, but without a key press, so workContentEdited ignores it.
    if (watched == m_workContent && event->type() == QEvent::KeyPress)
        m_workContentTyped = true;
    return QWidget::eventFilter(watched, event);
}

void Frmdek::activateItemGrid()
{
    m_detailActive = false;
}

void Frmdek::activateDetailGrid()
{
    m_detailActive = true;
}

void Frmdek::chooseChapter(QTreeWidgetItem *item)
{
    if (!item || !libraryStillShown())
        return;
    ChapterContent content;
    const qint64 rowId = item->data(0, NodeRole).toLongLong();
    // On failure only the key is reset. The row id, the item grid and the texts keep their
    // previous values.
    if (!chapterContent(m_state.libraryConnection, rowId, &content)) {
        m_chapterKey = QStringLiteral("0");
        return;
    }
    m_chapterRowId = rowId;
    m_chapterKey = content.chapterKey;
    showItems(chapterItemsQuery(m_chapterKey));
    m_filling = true;
    // workContent decides whether the stored text is shown as HTML or as plain text.
    const WorkContent shown = workContent(content.workContent);
    if (shown.richText)
        m_workContent->setHtml(shown.text);
    else
        m_workContent->setPlainText(shown.text);
    // The flag is cleared after the text is set, so the change signals raised by filling cannot
    // save anything.
    m_workContentTyped = false;
    m_filling = false;
}

// Makes column 1 (the code) of the first row current, so the detail grid shows that item. With no
// rows, the detail grid holds only the blank lines.
void Frmdek::showItems(const GridQuery &query)
{
    showQuery(m_items, m_itemModel, query);
    if (m_itemModel->rowCount() > 0)
        m_items->setCurrentIndex(m_itemModel->index(0, 1));
    loadDetail();
}

QString Frmdek::currentItemCode() const
{
    const QModelIndex current = m_items->currentIndex();
    // Column 1 of the item grid is the item code. The result is empty when no row is current.
    return current.isValid() ? m_itemModel->value(current.row(), 1).toString() : QString();
}

// Makes current the first row whose code equals code and scrolls to it. If no row matches it
// returns false and the selection stays unchanged.
bool Frmdek::selectItem(const QString &code)
{
    for (int row = 0; row < m_itemModel->rowCount(); ++row) {
        if (m_itemModel->value(row, 1).toString() == code) {
            m_items->setCurrentIndex(m_itemModel->index(row, 1));
            m_items->scrollTo(m_itemModel->index(row, 1));
            loadDetail();
            return true;
        }
    }
    return false;
}

// Rebuilds the detail grid from the current item's stored lines. It then adds one empty material
// row, one empty machine row, and blank rows up to DetailGridRows. For example, 4 lines plus 2
// empty rows give 6, and 13 blank rows bring that to 19. The kind cell is never editable, and the
// type cell is editable for materials but not for the empty machine row.
void Frmdek::loadDetail()
{
    m_filling = true;
    const QModelIndex current = m_items->currentIndex();
    // The notes come from column 6 of the current item row.
    m_notes->setPlainText(current.isValid() ? m_itemModel->value(current.row(), 6).toString() : QString());
    m_detailModel->removeRows(0, m_detailModel->rowCount());
    const QString code = currentItemCode();
    if (!code.isEmpty()) {
        for (const ConsumptionLine &line : consumptionLines(m_state.libraryConnection, code)) {
            const bool material = line.kind == ResourceKind::Material;
            m_detailModel->appendRow({cell(material ? materialKind() : machineKind(), false), cell(line.code),
                                      cell(line.name), unitCell(line.unit), cell(line.price), cell(line.quantity),
                                      cell(line.type, material)});
        }
    }
    // Room for a new material and a new machine.
    m_detailModel->appendRow({cell(materialKind(), false), cell(QString()), cell(QString()), cell(QString()),
                              cell(QVariant()), cell(QVariant()), cell(QVariant())});
    m_detailModel->appendRow({cell(machineKind(), false), cell(QString()), cell(QString()), cell(QString()),
                              cell(QVariant()), cell(QVariant()), cell(QVariant(), false)});
    while (m_detailModel->rowCount() < DetailGridRows)
        m_detailModel->appendRow({cell(QString(), false), cell(QString()), cell(QString()), cell(QString()),
                                  cell(QVariant()), cell(QVariant()), cell(QVariant())});
    m_filling = false;
}

ConsumptionKey Frmdek::detailKey(int row) const
{
    ConsumptionKey key;
    // Any kind text other than the machine label counts as material, including the empty kind of
    // the blank rows.
    key.kind = m_detailModel->data(m_detailModel->index(row, Kind)).toString() == machineKind() ? ResourceKind::Machine
                                                                                                 : ResourceKind::Material;
    key.code = m_detailModel->data(m_detailModel->index(row, Code)).toString();
    return key;
}

void Frmdek::show(const EditOutcome &outcome)
{
    // Only refused or failed outcomes are shown to the user; other outcomes pass silently.
    if (outcome.result == EditOutcome::Result::Refused || outcome.result == EditOutcome::Result::Failed)
        m_prompter.exclamation(outcome.message);
}

// Saves one edited detail cell. Grid rows are matched to the stored lines by index, in the order
// loadDetail lists them. A code typed into a non-machine row goes to addjg as a material, and that
// code is selected afterwards. Other columns of an existing line are written under its old key.
// Empty text or no current item stores nothing, but the grid is still rebuilt.
void Frmdek::detailEdited(int row, int column)
{
    Database scratch;
    Database *library = editTarget(scratch);
    if (!library)
        return;
    const QString itemCode = currentItemCode();
    const QString text = m_detailModel->data(m_detailModel->index(row, column)).toString();
    const QString kind = m_detailModel->data(m_detailModel->index(row, Kind)).toString();
    // The code the row had before the edit: the grid cell holds the typed one.
    const QVector<ConsumptionLine> lines = consumptionLines(*library, itemCode);
    // Rows past the stored lines are the empty or blank rows added by loadDetail, so they have no
    // old code.
    const QString oldCode = row < lines.size() ? lines.at(row).code : QString();
    QString selectCode = oldCode;
    if (!itemCode.isEmpty() && !text.isEmpty()) {
        if (column == Code) {
            // Machines come through the picker only.
            if (kind != machineKind()) {
                const EditOutcome outcome =
                    Quadrel::addjg(*library, itemCode, ResourceKind::Material, text, text);
                show(outcome);
                selectCode = text;
            }
        } else if (!oldCode.isEmpty()) {
            show(writeConsumptionCell(*library, itemCode, {lines.at(row).kind, oldCode}, column,
                                      m_detailModel->data(m_detailModel->index(row, column), Qt::EditRole)));
        }
    }
    // The edit went to the old file, so the rows shown here no longer match the open library,
    // which is shown instead.
    if (library == &scratch) {
        loadLibrary();
        return;
    }
    loadDetail();
    // Reselects the row that now holds selectCode, because a new material can change the order.
    // Otherwise the same row and column stay current.
    for (int n = 0; n < m_detailModel->rowCount(); ++n) {
        if (!selectCode.isEmpty() && m_detailModel->data(m_detailModel->index(n, Code)).toString() == selectCode) {
            m_detail->setCurrentIndex(m_detailModel->index(n, column));
            return;
        }
    }
    m_detail->setCurrentIndex(m_detailModel->index(row, column));
}

// Writes one item-grid cell under its column's field name. Returning false keeps the edit out of
// the grid. error is never filled.
bool Frmdek::writeItem(int row, int column, QVariant &value, QString *error)
{
    Q_UNUSED(error)
    const GridQuery &query = m_itemModel->query();
    if (column < 0 || column >= query.columnCount())
        return false;
    Database scratch;
    Database *library = editTarget(scratch);
    if (!library)
        return false;
    const EditOutcome outcome =
        writeItemCell(*library, m_itemModel->rowId(row).toLongLong(), query.columns.at(column).field, value);
    if (library == &scratch)
        loadLibrary();
    if (!outcome.done()) {
        show(outcome);
        return false;
    }
    // The labour columns show the number that was stored.
    double number = 0;
    // Columns 4 and 5 hold labour numbers, and the number cellNumber reads replaces the typed
    // value.
    if ((column == 4 || column == 5) && cellNumber(value, &number))
        value = number;
    // A new code changes which lines belong to the item. The reload is queued, so it runs after
    // the model has taken the new value.
    if (column == 1)
        QMetaObject::invokeMethod(this, &Frmdek::loadDetail, Qt::QueuedConnection);
    return true;
}

void Frmdek::workContentEdited()
{
    // Skips text set by the window, changes without a key press, and edits made while no chapter
    // is chosen (m_chapterRowId is 0 until one loads).
    if (m_filling || !m_workContentTyped || m_chapterRowId == 0)
        return;
    // Cleared before saving, so each later save needs a new key press.
    m_workContentTyped = false;
    Database scratch;
    Database *library = editTarget(scratch);
    if (!library)
        return;
    // What is stored is the editor's plain text.
    show(writeWorkContent(*library, m_chapterRowId, m_workContent->toPlainText()));
    if (library == &scratch)
        loadLibrary();
}

void Frmdek::notesEdited()
{
    const QModelIndex current = m_items->currentIndex();
    if (m_filling || !current.isValid())
        return;
    Database scratch;
    Database *library = editTarget(scratch);
    if (!library)
        return;
    const QVariant rowId = m_itemModel->rowId(current.row());
    const EditOutcome outcome =
        writeItemCell(*library, rowId.toLongLong(), QStringLiteral("说明"), m_notes->toPlainText());
    show(outcome);
    if (library == &scratch) {
        loadLibrary();
        return;
    }
    if (outcome.done()) {
        m_filling = true;
        // Only the row with this id is read again, so its notes column matches the saved text.
        // m_filling is set so that signals raised by the refresh are not taken as edits.
        m_itemModel->refreshRows({{{QStringLiteral("id"), GridFilter::Op::Equals, rowId}}});
        m_filling = false;
    }
}

// Adds resource cjid of the given kind to the current item. In Replace mode the detail line under
// the cursor is the one replaced; otherwise replaced stays empty. After a successful write the
// grid is rebuilt and the line with cjid is made current.
void Frmdek::addjg(ResourceKind kind, PickAction action, const QString &cjid)
{
    if (!libraryStillShown())
        return;
    const QString itemCode = currentItemCode();
    QString replaced;
    const QModelIndex current = m_detail->currentIndex();
    if (action == PickAction::Replace && current.isValid())
        replaced = detailKey(current.row()).code;
    const EditOutcome outcome = Quadrel::addjg(m_state.libraryConnection, itemCode, kind, replaced, cjid);
    show(outcome);
    if (!outcome.done())
        return;
    loadDetail();
    for (int row = 0; row < m_detailModel->rowCount(); ++row) {
        if (m_detailModel->data(m_detailModel->index(row, Code)).toString() == cjid) {
            m_detail->setCurrentIndex(m_detailModel->index(row, Code));
            return;
        }
    }
}

// Opens the resource library dialog modally for one detail row, on machines or materials according
// to the row's kind. The row is made current first, so a Replace pick acts on it.
void Frmdek::openPicker(int detailRow)
{
    if (currentItemCode().isEmpty() || !libraryStillShown())
        return;
    m_detailActive = true;
    m_detail->setCurrentIndex(m_detailModel->index(detailRow, Code));
    const bool machine = detailKey(detailRow).kind == ResourceKind::Machine;
    Frmjgk picker(m_state, m_prompter, m_dialogs, window());
    picker.dkdek(machine ? ResourceKind::Machine : ResourceKind::Material);
    picker.setPickTarget(PickerMode::QuotaLibrary, this);
    runDialog(picker);
    // The picker mode in the shared state is reset once the dialog closes.
    m_state.libraryPickerMode = 0;
}

void Frmdek::search()
{
    if (!libraryStillShown())
        return;
    const QString term = searchTerm(m_band.findjg, QStringLiteral("显示全部子目"));
    bool found = false;
    showItems(itemSearchQuery(m_state.libraryConnection, term, &found));
    rememberSearch(m_band.findjg, term, found);
}

void Frmdek::newCommand()
{
    if (!libraryStillShown())
        return;
    // With the detail grid active, this only adds a blank row. Nothing is stored until a code is
    // typed into it.
    if (m_detailActive) {
        // An empty line for a new entry.
        m_detailModel->appendRow({cell(QString(), false), cell(QString()), cell(QString()), cell(QString()),
                                  cell(QVariant()), cell(QVariant()), cell(QVariant())});
        return;
    }
    QString code;
    // Creates an item under the current chapter key and returns its code, which is selected once
    // the grid has reloaded.
    const EditOutcome outcome = newUserItem(m_state.libraryConnection, m_chapterKey, &code);
    show(outcome);
    if (!outcome.done())
        return;
    m_itemModel->reload();
    selectItem(code);
}

void Frmdek::deleteCommand()
{
    if (!libraryStillShown())
        return;
    const QString itemCode = currentItemCode();
    // The question names only the current line. Deletion covers every row from the lowest to the
    // highest selected row, current row included, and rows with no code are skipped.
    if (m_detailActive) {
        const QModelIndex current = m_detail->currentIndex();
        if (!current.isValid() || detailKey(current.row()).code.isEmpty() || itemCode.isEmpty())
            return;
        if (m_prompter.yesNo(QStringLiteral("是否删除定额编号为[") + itemCode + QStringLiteral("]子目中材机编号为[")
                             + detailKey(current.row()).code + QStringLiteral("]的材料?"))
            != Prompter::Answer::Yes)
            return;
        QVector<ConsumptionKey> rows;
        int first = current.row();
        int last = current.row();
        for (const QModelIndex &index : m_detail->selectionModel()->selectedIndexes()) {
            first = qMin(first, index.row());
            last = qMax(last, index.row());
        }
        for (int row = first; row <= last; ++row) {
            const ConsumptionKey key = detailKey(row);
            if (!key.code.isEmpty())
                rows.append(key);
        }
        show(deleteConsumption(m_state.libraryConnection, itemCode, rows));
        loadDetail();
        return;
    }
    const QModelIndex current = m_items->currentIndex();
    if (!current.isValid())
        return;
    // Column 7 marks shipped items, which cannot be deleted.
    if (isYesValue(m_itemModel->value(current.row(), 7))) {
        m_prompter.exclamation(QStringLiteral("警告！该记录为系统记录,不能删除"));
        return;
    }
    if (m_prompter.yesNo(QStringLiteral("是否删除定额编号为[") + itemCode + QStringLiteral("]子目?"))
        != Prompter::Answer::Yes)
        return;
    const EditOutcome outcome = deleteItem(m_state.libraryConnection, itemCode);
    show(outcome);
    m_itemModel->reload();
    // Keeps the cursor at the same row index, or on the last row when the deleted row was the last
    // one.
    if (m_itemModel->rowCount() > 0)
        m_items->setCurrentIndex(m_itemModel->index(qMin(current.row(), m_itemModel->rowCount() - 1), 1));
    loadDetail();
}

void Frmdek::importItems()
{
    if (!libraryStillShown())
        return;
    const QString path = AskFileName(m_dialogs, m_prompter, QString(), FileDialogMode::Open,
                                     programFile(QStringLiteral("定额文件")), QStringLiteral("导入补充定额"),
                                     QStringLiteral("定额库|*.qdlb|"), QStringLiteral("qdlb"), QString());
    if (path.isEmpty())
        return;
    int count = 0;
    const EditOutcome outcome = importUserItems(m_state.libraryConnection, path, &count);
    // On success the message gives the number of imported items; otherwise it is the outcome's own
    // message.
    m_prompter.exclamation(outcome.done() ? itemImportMessage(count) : outcome.message);
    // The grid reloads whenever some items came in, even when the outcome does not report success.
    if (count > 0)
        m_itemModel->reload();
}

} // namespace Quadrel
