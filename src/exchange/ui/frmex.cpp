/*
 * Loads a table from an external data file (xlsx, xls, db, mdb, dbf) into a mapping grid and
 * imports chosen rows into 表三甲 or 表四 of the current item. openFile opens a TableSource and fills
 * the combo with its tables, or with the .db files of the folder for a Paradox file, and then
 * shows the first table. showTable switches tables either by reading another index of the same
 * source or by opening the chosen Paradox file. Grid row 0 is the field-mapping row, so each data
 * row sits one row lower in the grid than in the table. importNow checks the mapping, asks whether
 * to clear, and passes rowsToImport to importRows; the estimate window's callbacks supply the
 * totals, the start position and the reload.
 */
#include "exchange/ui/frmex.h"

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "platform/tables/tablesource.h"
#include "platform/ui/widgets/dialogbuttons.h"
#include "platform/ui/widgets/mappinggrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <set>

namespace Quadrel {

Frmex::Frmex(AppState &state, Prompter &prompter, QWidget *parent)
    : QDialog(parent),
      m_state(state),
      m_prompter(prompter)
{
    setObjectName(QStringLiteral("Frmex"));
    setWindowTitle(QStringLiteral("导入Excel、dbf、mdb数据->表格"));
    QFont song(QStringLiteral("宋体"), 9);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    auto *open = new QPushButton(QStringLiteral("打开"), this);
    open->setObjectName(QStringLiteral("cmdex3"));
    open->setToolTip(QStringLiteral("打开数据文件"));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("Text1"));
    m_path->setReadOnly(true);
    m_path->setFont(song);
    auto *source = new QLabel(QStringLiteral("数据源"), this);
    source->setFont(song);
    m_tables = new QComboBox(this);
    m_tables->setObjectName(QStringLiteral("Combo1"));
    m_tables->setMinimumWidth(160);
    top->addWidget(open, 0, 0);
    top->addWidget(m_path, 0, 1, 1, 3);
    top->addWidget(source, 1, 0);
    top->addWidget(m_tables, 1, 1);
    m_table3 = new QRadioButton(QStringLiteral("导入到表三甲"), this);
    m_table3->setObjectName(QStringLiteral("Option1_0"));
    m_table4 = new QRadioButton(QStringLiteral("导入到表四主材表"), this);
    m_table4->setObjectName(QStringLiteral("Option1_1"));
    m_table3->setChecked(true);
    top->addWidget(m_table3, 1, 2);
    top->addWidget(m_table4, 1, 3);
    m_onlyCoded = new QCheckBox(QStringLiteral("只导入有编号的项目"), this);
    m_onlyCoded->setObjectName(QStringLiteral("Check1_0"));
    m_onlyCoded->setChecked(true);
    m_onlySelected = new QCheckBox(QStringLiteral("只导入选中行"), this);
    m_onlySelected->setObjectName(QStringLiteral("Check1_1"));
    top->addWidget(m_onlyCoded, 2, 2);
    top->addWidget(m_onlySelected, 2, 3);
    top->setColumnStretch(1, 1);
    layout->addLayout(top);
    // The grid asks for its field list through this lambda, so the choices it offers follow
    // whichever target radio button is checked at the moment it asks, not the one checked at
    // construction.
    m_grid = new MappingGrid([this] { return importFields(target()); }, this);
    m_grid->setObjectName(QStringLiteral("msex"));
    layout->addWidget(m_grid, 1);
    const DialogButtons buttons = okCancelButtons(this);
    buttons.ok->setObjectName(QStringLiteral("cmdex1"));
    buttons.cancel->setObjectName(QStringLiteral("cmdex2"));
    layout->addLayout(buttons.row);
    connect(buttons.ok, &QPushButton::clicked, this, [this] { importNow(); });
    // Cancel only hides the dialog, so the open source, the combo contents and the mapping are
    // still there when it is shown again.
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::hide);
    // activated is emitted only on a user choice, not on the setCurrentIndex in openFile, so
    // opening a file does not read its table a second time.
    connect(m_tables, qOverload<int>(&QComboBox::activated), this, [this](int index) { showTable(index); });
    connect(open, &QPushButton::clicked, this, [this] {
        if (dialogs)
            chooseFile(*dialogs);
    });
    resize(900, 600);
}

Frmex::~Frmex() = default;

ImportTarget Frmex::target() const
{
    return m_table4->isChecked() ? ImportTarget::Table4 : ImportTarget::Table3;
}

void Frmex::setTarget(ImportTarget target)
{
    (target == ImportTarget::Table4 ? m_table4 : m_table3)->setChecked(true);
}

void Frmex::setTable(const QStringList &columns, const std::vector<QStringList> &rows)
{
    m_grid->setTable(columns, rows);
}

QStringList Frmex::mapping() const
{
    return m_grid->mapping();
}

void Frmex::setMapping(int column, const QString &field)
{
    m_grid->setMapping(column, field);
}

std::vector<QStringList> Frmex::rowsToImport() const
{
    // The set removes duplicates, because every selected cell of a row reports the same row, and
    // it orders the rows top to bottom whatever order they were selected in.
    std::set<int> picked;
    if (m_onlySelected->isChecked()) {
        for (const QModelIndex &index : m_grid->selectionModel()->selectedIndexes()) {
            // Grid row 0 is the mapping row and is never imported; the loop below also starts at 1
            // for the same reason.
            if (index.row() > 0)
                picked.insert(index.row());
        }
    } else {
        for (int r = 1; r < m_grid->rowCount(); ++r)
            picked.insert(r);
    }
    std::vector<QStringList> rows;
    rows.reserve(picked.size());
    for (int r : picked)
        rows.push_back(m_grid->rowCells(r - 1));
    return rows;
}

bool Frmex::importNow()
{
    // Without a current item or an open project the method returns false and shows no message.
    if (m_state.currentItemCode.isEmpty() || !m_state.projectConnection.isOpen())
        return false;
    const QStringList fields = mapping();
    // A non-empty message names the fields the target needs but the mapping lacks; nothing is
    // imported in that case.
    const QString missing = importMappingMessage(target(), fields);
    if (!missing.isEmpty()) {
        m_prompter.info(missing);
        return false;
    }
    ImportOptions options;
    // The question is asked before every import, and any answer other than Yes leaves
    // options.clear false.
    options.clear = m_prompter.yesNo(importClearQuestion()) == Prompter::Answer::Yes;
    options.onlyCoded = m_onlyCoded->isChecked();
    // The start sort is one less than the estimate window's row count, for example 4 for 5 rows,
    // and it is 0 when no callback is set.
    options.startSort = gridRowCount ? gridRowCount() - 1 : 0;
    FeeTotals local;
    // When no provider is set, or it returns null, a local FeeTotals lets importRows run anyway;
    // the results held in it are discarded with it.
    FeeTotals *totals = feeTotals ? feeTotals() : nullptr;
    QString error;
    const int rows = importRows(m_state, totals ? *totals : local, target(), fields, rowsToImport(), options, &error);
    // importRows reports failure with a negative count, and error then carries the reason shown to
    // the user.
    if (rows < 0) {
        m_prompter.exclamation(QStringLiteral("导入数据失败！\n") + error);
        return false;
    }
    // A successful import of zero rows still calls imported(0).
    if (imported)
        imported(rows);
    return true;
}

bool Frmex::chooseFile(FileDialogs &dialogs)
{
    const QString path = dialogs.openFileName(QString(), QString(), QStringLiteral("导入外部数据"),
                                              QStringLiteral("算量文件或数据文件|*.xlsx;*.xls;*.db;*.mdb;*.dbf"));
    // An empty path means the dialog was cancelled, and the grid keeps its current table.
    if (path.isEmpty())
        return false;
    QString error;
    if (!openFile(path, &error)) {
        m_prompter.exclamation(QStringLiteral("无法读取数据文件！\n") + error);
        return false;
    }
    return true;
}

} // namespace Quadrel

namespace Quadrel {

bool Frmex::openFile(const QString &path, QString *error)
{
    std::unique_ptr<TableSource> source = openTableSource(path, error);
    if (!source)
        return false;
    QStringList names = source->tableNames();
    QStringList paradox;
    int chosen = 0;
    if (path.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive)) {
        // A Paradox table lives beside the others of its database: the
        // folder's tables are offered, the chosen one shown.
        const QFileInfo info(path);
        names.clear();
        // Both patterns are given so that upper-case extensions are found where file names are
        // case sensitive. Where they are not, one file can match both, and the contains check
        // keeps it only once.
        for (const QFileInfo &file : info.dir().entryInfoList({QStringLiteral("*.db"), QStringLiteral("*.DB")}, QDir::Files,
                                                              QDir::Name | QDir::IgnoreCase)) {
            if (paradox.contains(file.absoluteFilePath()))
                continue;
            paradox.append(file.absoluteFilePath());
            names.append(file.completeBaseName());
            // chosen records the opened file's position so the combo starts on it: opening b.db in
            // a folder holding a.db, b.db and c.db selects index 1, since the list is sorted by
            // name ignoring case.
            if (file.absoluteFilePath() == info.absoluteFilePath())
                chosen = paradox.size() - 1;
        }
    }
    // The chosen file's own table (the first of a workbook or database).
    TableData data;
    // For a Paradox file the source was opened on that file itself, so its table 0 is the file's
    // own table.
    if (!source->readTable(0, &data, error))
        return false;
    // State is replaced only here, after the read has succeeded, so any earlier failure leaves the
    // previous source, combo and grid as they were.
    m_source = std::move(source);
    // An empty list marks a non-Paradox source, which makes showTable read tables by index
    // instead.
    m_paradox = paradox;
    m_tables->clear();
    m_tables->addItems(names);
    m_tables->setCurrentIndex(chosen);
    m_path->setText(QDir::toNativeSeparators(path));
    setTable(data.columns, data.rows);
    return true;
}

bool Frmex::showTable(int index, QString *error)
{
    TableData data;
    if (!m_paradox.isEmpty()) {
        // Each Paradox table is its own file, so switching opens a source on the chosen path and
        // replaces m_source only when that table reads.
        std::unique_ptr<TableSource> source = openTableSource(m_paradox.value(index), error);
        if (!source || !source->readTable(0, &data, error))
            return false;
        m_source = std::move(source);
    } else if (!m_source || !m_source->readTable(index, &data, error)) {
        return false;
    }
    setTable(data.columns, data.rows);
    return true;
}

} // namespace Quadrel
