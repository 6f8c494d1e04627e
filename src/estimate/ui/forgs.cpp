/*
 * Runs the picture-formula dialog: the tree lists formula names by group from the library
 * connection, and choosing one loads its formula text, its three-row grid and its picture. Grid
 * row 0 holds captions, row 1 the symbols and row 2 the values typed in. Double-clicking the grid
 * toggles design mode, in which every cell opens, and moving to another formula then saves the
 * shown one first. calculate pairs symbols with values, hands them to the calculator, shows the
 * working and the result, and offers them to resultTarget. showLine fills the dialog back from a
 * stored record.
 */
#include "estimate/ui/forgs.h"

#include "common/appstate.h"
#include "common/formula.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"

#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// Marks group nodes, so a formula whose name equals a group's is still found as a formula.
constexpr int GroupRole = Qt::UserRole + 1;

QLineEdit *box(const QString &name, const QString &tip, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setToolTip(tip);
    return edit;
}

} // namespace

Forgs::Forgs(AppState &state, Prompter &prompter, FileDialogs &dialogs, QWidget *parent)
    : QDialog(parent),
      m_state(state),
      m_prompter(prompter),
      m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("Forgs"));
    setWindowTitle(QStringLiteral("图形公式计算"));

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Image1"));
    m_picture->setToolTip(QStringLiteral("双击打开公式图象"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(260, 180);
    m_picture->setFrameShape(QFrame::StyledPanel);
    // Watched for a double click, which opens a picture file.
    m_picture->installEventFilter(this);

    m_name = box(QStringLiteral("Text1"), QStringLiteral("公式名称"), this);
    m_grid = new QTableWidget(FormulaGridRows, FormulaGridColumns, this);
    m_grid->setObjectName(QStringLiteral("MSFlexGrid1"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    // Tall enough for every grid row and a horizontal scroll bar, so no vertical scrolling is
    // needed.
    m_grid->setFixedHeight(m_grid->verticalHeader()->defaultSectionSize() * FormulaGridRows + 4
                           + m_grid->horizontalScrollBar()->sizeHint().height());
    // Mouse events of a table arrive at its viewport, not the table itself.
    m_grid->viewport()->installEventFilter(this);
    m_formula = box(QStringLiteral("Text2"), QStringLiteral("计算公式"), this);
    m_calculation = box(QStringLiteral("Text3"), QStringLiteral("计算公式过程"), this);
    m_count = box(QStringLiteral("Text4"), QString(), this);
    m_count->setText(QStringLiteral("1"));
    m_result = box(QStringLiteral("Text5"), QString(), this);
    m_calculate = new QPushButton(QStringLiteral("计算"), this);
    m_calculate->setObjectName(QStringLiteral("Command1"));
    // Without this, Enter in the text boxes would press 计算 as the dialog's default button.
    m_calculate->setAutoDefault(false);

    auto *top = new QSplitter(Qt::Horizontal, this);
    top->addWidget(m_tree);
    top->addWidget(m_picture);
    top->setStretchFactor(0, 1);
    top->setStretchFactor(1, 2);

    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("计算公式："), this), 0, 0);
    form->addWidget(m_formula, 0, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("计算过程："), this), 1, 0);
    form->addWidget(m_calculation, 1, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("数量："), this), 2, 0);
    form->addWidget(m_count, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("结果："), this), 2, 2);
    form->addWidget(m_result, 2, 3);
    form->addWidget(m_calculate, 3, 3);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(top, 1);
    layout->addWidget(m_name);
    layout->addWidget(m_grid);
    layout->addLayout(form);

    // Only a click loads a formula; moving the current item with the keyboard does not.
    connect(m_tree, &QTreeWidget::itemClicked, this, &Forgs::chooseNode);
    connect(m_calculate, &QPushButton::clicked, this, &Forgs::calculate);
    // Builds the grid items before any formula is chosen, so cell() and setCell() have items to
    // work on.
    showGrid(QString());
    resize(720, 560);
}

void Forgs::followLibrary()
{
    // Reloads when the library path changed since the last load, or when nothing is loaded yet.
    if (m_library != m_state.libraryConnection.path() || m_tree->topLevelItemCount() == 0)
        DBOpen();
}

void Forgs::DBOpen()
{
    m_library = m_state.libraryConnection.path();
    m_tree->clear();
    for (const FormulaGroup &group : formulaGroups(m_state.libraryConnection)) {
        auto *node = new QTreeWidgetItem(m_tree, {group.group});
        node->setData(0, GroupRole, true);
        for (const QString &name : group.names)
            new QTreeWidgetItem(node, {name});
    }
    m_tree->expandAll();
}

void Forgs::chooseNode(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString text = item->text(0);
    // A node without text loads nothing and empties m_shownName, so a later saveDesign does
    // nothing.
    if (text.isEmpty()) {
        m_shownName = text;
        return;
    }
    // m_shownName still names the formula on screen, so its design edits are saved before the new
    // one replaces them.
    if (m_design)
        saveDesign();
    xsgs(text);
    m_shownName = text;
}

void Forgs::saveDesign()
{
    if (m_shownName.isEmpty())
        return;
    FormulaEntry entry;
    entry.name = m_shownName;
    entry.formula = m_formula->text();
    entry.grid = formulaGridClipText(gridCells());
    entry.picture = m_pictureBytes;
    // A formula that cannot be saved keeps its old text; the window goes on.
    saveFormulaDesign(m_state.libraryConnection, entry);
}

void Forgs::xsgs(const QString &gstxt)
{
    FormulaEntry entry;
    const bool found = readFormula(m_state.libraryConnection, gstxt, &entry);
    if (found) {
        QTreeWidgetItem *current = m_tree->currentItem();
        // When called from showLine the tree may point elsewhere, so the first node with this
        // exact text that is not a group becomes current.
        if (!current || current->text(0) != gstxt) {
            const QList<QTreeWidgetItem *> found = m_tree->findItems(gstxt, Qt::MatchExactly | Qt::MatchRecursive);
            for (QTreeWidgetItem *item : found) {
                if (!item->data(0, GroupRole).toBool()) {
                    m_tree->setCurrentItem(item);
                    break;
                }
            }
        }
        m_name->setText(entry.name);
        m_formula->setText(entry.formula);
        showGrid(entry.grid);
        m_pictureBytes = entry.picture;
        m_shownName = entry.name;
    } else {
        m_name->clear();
        m_formula->clear();
        m_pictureBytes.clear();
    }
    // A found formula without a picture gets the no-picture text; an unknown name leaves the pane
    // empty.
    showPicture(found);
    m_calculation->clear();
    m_result->clear();
}

void Forgs::showGrid(const QString &clipText)
{
    const QVector<QStringList> cells = formulaGridFromClipText(clipText);
    for (int row = 0; row < FormulaGridRows; ++row) {
        for (int column = 0; column < FormulaGridColumns; ++column) {
            auto *item = new QTableWidgetItem(cells.at(row).at(column));
            item->setTextAlignment(Qt::AlignCenter);
            m_grid->setItem(row, column, item);
        }
    }
    // Column 0 of the value row always reads 数值, whatever the stored grid held there.
    m_grid->item(2, 0)->setText(QStringLiteral("数值"));
    applyGridMode();
}

// Normally the captions and symbols stand fixed and only the values are
// typed; design mode opens every cell and every column.
void Forgs::applyGridMode()
{
    // 1000 twips is 1000/1440 inch, about 67 pixels at 96 dpi.
    const int width = SqlTableModel::twipsToPixels(1000, m_grid->logicalDpiX());
    for (int column = 0; column < FormulaGridColumns; ++column) {
        // Outside design mode a column with a blank caption in row 0 is hidden; column 0 always
        // shows.
        const bool hidden = !m_design && column > 0 && cell(0, column).trimmed().isEmpty();
        m_grid->setColumnHidden(column, hidden);
        m_grid->setColumnWidth(column, width);
        for (int row = 0; row < FormulaGridRows; ++row) {
            QTableWidgetItem *item = m_grid->item(row, column);
            if (!item)
                continue;
            // Outside design mode only the values in row 2, from column 1 on, can be typed.
            const bool typed = m_design || (row == 2 && column > 0);
            item->setFlags(typed ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable)
                                 : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            // The caption row takes the button colour so it reads as fixed.
            item->setBackground(!m_design && row == 0 ? palette().button() : palette().base());
        }
    }
}

void Forgs::setDesignMode(bool design)
{
    m_design = design;
    applyGridMode();
}

QString Forgs::cell(int row, int column) const
{
    const QTableWidgetItem *item = m_grid->item(row, column);
    // A cell without an item reads as empty.
    return item ? item->text() : QString();
}

void Forgs::setCell(int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = m_grid->item(row, column))
        item->setText(text);
}

QVector<QStringList> Forgs::gridCells() const
{
    QVector<QStringList> cells;
    for (int row = 0; row < FormulaGridRows; ++row) {
        QStringList line;
        for (int column = 0; column < FormulaGridColumns; ++column)
            line.append(cell(row, column));
        cells.append(line);
    }
    return cells;
}

// A formula without a picture says so; a blank pane looked like a picture
// that failed to load.
void Forgs::showPicture(bool formulaShown)
{
    QPixmap pixmap;
    // Bytes that do not decode fall through to the text or the empty pane.
    if (!m_pictureBytes.isEmpty() && pixmap.loadFromData(m_pictureBytes))
        m_picture->setPixmap(pixmap.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else if (formulaShown)
        m_picture->setText(noPictureText());
    else
        m_picture->clear();
}

QString Forgs::noPictureText()
{
    return QStringLiteral("该公式没有图形");
}

void Forgs::choosePicture()
{
    // Only the kinds an image reader here can read are offered.
    const QString path = m_dialogs.openFileName(QString(), QDir::currentPath(), QStringLiteral("打开公式图象"),
                                                QStringLiteral("图象|*.BMP;*.ICO;*.PNG;*.JPG;*.JPEG|"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!QFileInfo::exists(path) || !file.open(QIODevice::ReadOnly)) {
        m_prompter.exclamation(QStringLiteral("当前图象文件不存在!"));
        return;
    }
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A file an image reader cannot read leaves the current picture as it was, with no message.
    if (!reader.canRead())
        return;
    // The file's bytes are kept as read, not re-encoded; saveDesign stores them with the formula.
    m_pictureBytes = bytes;
    showPicture();
}

bool Forgs::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_picture) {
            choosePicture();
            // The double click is consumed here.
            return true;
        }
        if (watched == m_grid->viewport()) {
            // The double click never reaches the view, so it toggles design mode rather than
            // opening a cell editor.
            setDesignMode(!m_design);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Forgs::showLine(const QString &record, const QString &calculation, const QString &quantity)
{
    // The formula name is the text before the first colon; a record without one is ignored.
    if (!record.contains(QLatin1Char(':')))
        return;
    xsgs(record.left(record.indexOf(QLatin1Char(':'))));
    QStringList symbols;
    // The symbols of row 1, columns 1 on, let readFormulaRecord place values: value n goes to
    // column n + 1.
    for (int column = 1; column < FormulaGridColumns; ++column)
        symbols.append(cell(1, column));
    const FormulaRecordValues values = readFormulaRecord(record, symbols);
    for (int n = 0; n < values.values.size(); ++n) {
        // An empty value keeps the text the loaded formula put in that cell.
        if (!values.values.at(n).isEmpty())
            setCell(2, n + 1, values.values.at(n));
    }
    double count = 0;
    // A count that is not a finite number leaves the count box as it was.
    if (values.hasCount && toFiniteNumber(values.count, &count))
        m_count->setText(values.count);
    m_calculation->setText(calculation);
    m_result->setText(quantity);
}

void Forgs::calculate()
{
    QVector<FormulaVariable> variables;
    // Each column from 1 on gives one variable: its row-1 symbol and its row-2 value.
    for (int column = 1; column < FormulaGridColumns; ++column)
        variables.append({cell(1, column), cell(2, column)});
    const QTreeWidgetItem *node = m_tree->currentItem();
    // The selected tree node names the formula; without one the name box does.
    const QString name = node ? node->text(0) : m_name->text();
    const FormulaCalculation calculation =
        m_calculator.calculate(name, m_formula->text(), variables, m_count->text());
    // The calculator runs first, but with no formula text nothing is shown or offered to
    // resultTarget.
    if (m_formula->text().isEmpty())
        return;
    m_calculation->setText(calculation.calculation);
    m_result->setText(calculation.result);
    // resultTarget gets working, result, name and record; when it accepts, the dialog hides and
    // keeps its state for the next showing.
    if (resultTarget && resultTarget({calculation.calculation, calculation.result, name, calculation.record}))
        hide();
}

} // namespace Quadrel
