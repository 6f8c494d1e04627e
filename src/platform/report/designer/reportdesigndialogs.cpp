/*
 * Modal dialogs of the report designer, each built from an input value and giving back an edited
 * one. Every run shows the dialog through dialogAccepted and writes input back only when it is
 * accepted, so a cancel leaves the caller's value untouched. Most result methods start from the
 * stored input, so fields the dialog does not show pass through. ReportTitleDialog edits a
 * ReportDocument of its own and redraws its grid from that document after every change, letting
 * the document enforce the header's rules.
 */
#include "platform/report/designer/reportdesigndialogs.h"

#include "platform/base/utf8.h"
#include "platform/ui/widgets/dialogbuttons.h"
#include "platform/ui/widgets/dialogrunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// OK is the default button, so Enter accepts the dialog.
void addButtons(QDialog *dialog, QBoxLayout *layout)
{
    const DialogButtons buttons = okCancelButtons(dialog);
    buttons.ok->setDefault(true);
    QObject::connect(buttons.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addLayout(buttons.row);
}

// Each entry carries its ReportAlignment as int data, so alignmentOf reads the value back
// regardless of the label text.
QComboBox *alignmentBox(QWidget *parent, ReportAlignment alignment)
{
    auto *box = new QComboBox(parent);
    box->addItem(utf8("左对齐"), int(ReportAlignment::Left));
    box->addItem(utf8("居中"), int(ReportAlignment::Center));
    box->addItem(utf8("右对齐"), int(ReportAlignment::Right));
    box->setCurrentIndex(box->findData(int(alignment)));
    return box;
}

ReportAlignment alignmentOf(const QComboBox *box)
{
    return ReportAlignment(box->currentData().toInt());
}

// One decimal in steps of 0.5 mm from 0 to maximum; the value is set after the range, so it is
// clamped: 250 with a maximum of 200 shows 200.0 mm.
QDoubleSpinBox *millimetres(QWidget *parent, double value, double maximum)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setRange(0, maximum);
    spin->setDecimals(1);
    spin->setSingleStep(0.5);
    spin->setSuffix(QStringLiteral(" mm"));
    spin->setValue(value);
    return spin;
}

} // namespace

// m_input is kept so that result returns every field of the input, parameters included, with only
// text and alignment replaced.
ReportTextDialog::ReportTextDialog(const ReportTextInput &input, QWidget *parent) : QDialog(parent), m_input(input)
{
    setWindowTitle(utf8("编辑文本"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_text = new QLineEdit(input.text, this);
    m_text->setMinimumWidth(360);
    form->addRow(utf8("文本"), m_text);
    m_alignment = alignmentBox(this, input.alignment);
    form->addRow(utf8("对齐"), m_alignment);
    layout->addLayout(form);
    layout->addWidget(new QLabel(utf8("双击参数插入到文本中："), this));
    m_parameters = new QListWidget(this);
    m_parameters->addItems(input.parameters);
    layout->addWidget(m_parameters, 1);
    // A double click on a parameter inserts its placeholder into the text.
    connect(m_parameters, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { insertParameter(item->text()); });
    addButtons(this, layout);
    resize(420, 420);
}

// QLineEdit::insert puts the placeholder at the cursor, replacing any selection: Total becomes
// [#Total#]. Focus returns to the text so typing continues there.
void ReportTextDialog::insertParameter(const QString &name)
{
    m_text->insert(QStringLiteral("[#") + name + QStringLiteral("#]"));
    m_text->setFocus();
}

ReportTextInput ReportTextDialog::result() const
{
    ReportTextInput out = m_input;
    out.text = m_text->text();
    out.alignment = alignmentOf(m_alignment);
    return out;
}

bool ReportTextDialog::run(QWidget *parent, ReportTextInput &input)
{
    ReportTextDialog dialog(input, parent);
    if (!dialogAccepted(dialog))
        return false;
    input = dialog.result();
    return true;
}

ReportColumnDialog::ReportColumnDialog(const ReportColumnInput &input, QWidget *parent)
    : QDialog(parent), m_input(input)
{
    setWindowTitle(utf8("列属性"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_field = new QComboBox(this);
    // The box is editable, so a field not offered in the list can still be typed in.
    m_field->setEditable(true);
    m_field->addItems(input.fields);
    // Set after the items are added, so a listed field is selected and any other shows as typed
    // text.
    m_field->setCurrentText(input.field);
    form->addRow(utf8("字段"), m_field);
    m_caption = new QLineEdit(input.caption, this);
    form->addRow(utf8("标题"), m_caption);
    m_width = millimetres(this, input.width, 1000);
    // Overrides the 0 of millimetres: a column is at least 1 mm wide, and at most 1000 mm.
    m_width->setMinimum(1);
    form->addRow(utf8("列宽"), m_width);
    layout->addLayout(form);
    addButtons(this, layout);
}

ReportColumnInput ReportColumnDialog::result() const
{
    ReportColumnInput out = m_input;
    // Blanks around a typed field name are dropped.
    out.field = m_field->currentText().trimmed();
    out.caption = m_caption->text();
    out.width = m_width->value();
    return out;
}

bool ReportColumnDialog::run(QWidget *parent, ReportColumnInput &input)
{
    ReportColumnDialog dialog(input, parent);
    if (!dialogAccepted(dialog))
        return false;
    input = dialog.result();
    return true;
}

ReportQueryDialog::ReportQueryDialog(const QString &query, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(utf8("数据查询"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(utf8("select 列… from 表 [order by …]（程序按当前单项工程筛选）"), this));
    m_query = new QPlainTextEdit(query, this);
    layout->addWidget(m_query, 1);
    addButtons(this, layout);
    resize(520, 260);
}

QString ReportQueryDialog::result() const
{
    // Blanks and newlines around the query are dropped.
    return m_query->toPlainText().trimmed();
}

bool ReportQueryDialog::run(QWidget *parent, QString &query)
{
    ReportQueryDialog dialog(query, parent);
    if (!dialogAccepted(dialog))
        return false;
    query = dialog.result();
    return true;
}

ReportPageDialog::ReportPageDialog(const ReportPageInput &input, QWidget *parent) : QDialog(parent), m_input(input)
{
    setWindowTitle(utf8("页面设置"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_size = new QComboBox(this);
    for (const char *name : {"A3", "A4", "A5", "B4", "B5", "Letter", "Legal"})
        m_size->addItem(QString::fromLatin1(name));
    // MatchFixedString compares case-insensitively, so "a4" finds "A4"; a size not in the list
    // falls back to index 1, A4.
    const int size = m_size->findText(input.page.size, Qt::MatchFixedString);
    m_size->setCurrentIndex(size >= 0 ? size : 1);
    form->addRow(utf8("纸张"), m_size);
    auto *orientation = new QHBoxLayout;
    m_portrait = new QRadioButton(utf8("纵向"), this);
    m_landscape = new QRadioButton(utf8("横向"), this);
    (input.page.landscape ? m_landscape : m_portrait)->setChecked(true);
    orientation->addWidget(m_portrait);
    orientation->addWidget(m_landscape);
    orientation->addStretch();
    form->addRow(utf8("方向"), orientation);
    // The order left, top, right, bottom is the index order result reads m_margins in.
    const double margins[4] = {input.page.marginLeft, input.page.marginTop, input.page.marginRight,
                               input.page.marginBottom};
    const char *names[4] = {"左边距", "上边距", "右边距", "下边距"};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = millimetres(this, margins[i], 200);
        form->addRow(utf8(names[i]), m_margins[i]);
    }
    m_border = new QDoubleSpinBox(this);
    // Line width from 0.1 to 10 points; a stored width outside that range is clamped by the spin
    // box.
    m_border->setRange(0.1, 10);
    m_border->setDecimals(1);
    m_border->setSingleStep(0.5);
    m_border->setSuffix(utf8(" 磅"));
    m_border->setValue(input.borderWidth);
    form->addRow(utf8("表格线宽"), m_border);
    m_blankRows = new QCheckBox(utf8("自动加空行填满每页"), this);
    m_blankRows->setChecked(input.fillBlankRows);
    // An empty label puts the check box in the field column, under the spin boxes.
    form->addRow(QString(), m_blankRows);
    layout->addLayout(form);
    addButtons(this, layout);
}

ReportPageInput ReportPageDialog::result() const
{
    ReportPageInput out = m_input;
    out.page.size = m_size->currentText();
    out.page.landscape = m_landscape->isChecked();
    out.page.marginLeft = m_margins[0]->value();
    out.page.marginTop = m_margins[1]->value();
    out.page.marginRight = m_margins[2]->value();
    out.page.marginBottom = m_margins[3]->value();
    out.borderWidth = m_border->value();
    out.fillBlankRows = m_blankRows->isChecked();
    return out;
}

bool ReportPageDialog::run(QWidget *parent, ReportPageInput &input)
{
    ReportPageDialog dialog(input, parent);
    if (!dialogAccepted(dialog))
        return false;
    input = dialog.result();
    return true;
}

ReportTitleDialog::ReportTitleDialog(const ReportTitleInput &input, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(utf8("表格标题"));
    // The dialog edits this document, not input.report, until result copies the document back out.
    m_document.setReport(input.report, false);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_title = new QLineEdit(input.title, this);
    form->addRow(utf8("标题"), m_title);
    m_rows = new QSpinBox(this);
    m_rows->setRange(0, ReportMaxHeaderRows);
    // The value is set before valueChanged is connected below, so opening the dialog does not call
    // setRowCount.
    m_rows->setValue(int(input.report.columnHeader.rows.size()));
    form->addRow(utf8("表头行数"), m_rows);
    layout->addLayout(form);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("headerGrid"));
    m_grid->verticalHeader()->setVisible(true);
    layout->addWidget(m_grid, 1);
    auto *status = new QLabel(this);
    status->setObjectName(QStringLiteral("status"));
    status->setStyleSheet(QStringLiteral("color: #b00000"));
    auto *tools = new QHBoxLayout;
    auto *merge = new QPushButton(utf8("合并单元格"), this);
    auto *split = new QPushButton(utf8("拆分单元格"), this);
    tools->addWidget(merge);
    tools->addWidget(split);
    tools->addWidget(status, 1);
    layout->addLayout(tools);
    addButtons(this, layout);
    connect(merge, &QPushButton::clicked, this, &ReportTitleDialog::merge);
    connect(split, &QPushButton::clicked, this, &ReportTitleDialog::split);
    connect(m_rows, qOverload<int>(&QSpinBox::valueChanged), this, &ReportTitleDialog::setRowCount);
    // fill's setItem calls also emit itemChanged; m_filling keeps those from being written back
    // into the document as edits.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling)
            m_document.setHeaderCellText(item->row(), item->column(), item->text());
    });
    // Every refusal of the header's rules shows in the dialog itself.
    connect(&m_document, &ReportDocument::changed, status, &QLabel::clear);
    // A refused merge, split or row count shows the document's reason here until its next changed
    // signal clears it.
    m_refused = [status](const QString &why) { status->setText(why); };
    fill();
    resize(720, 360);
}

// Rebuilds the whole grid from the document: one row per header row, one column per detail column,
// each headed by its field name. A column is its width in mm times 2.2 pixels, at least 40: 30 mm
// gives 66 pixels, 10 mm gives 40.
void ReportTitleDialog::fill()
{
    m_filling = true;
    const ReportTemplate &report = m_document.report();
    const int columns = int(report.detail.columns.size());
    m_grid->clear();
    m_grid->clearSpans();
    m_grid->setRowCount(int(report.columnHeader.rows.size()));
    m_grid->setColumnCount(columns);
    QStringList labels;
    for (const ReportColumn &column : report.detail.columns)
        labels.append(column.field);
    m_grid->setHorizontalHeaderLabels(labels);
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnWidth(c, std::max(40, int(report.detail.columns.at(c).width * 2.2)));
    QVector<PlacedHeaderCell> cells;
    // When the header cells cannot be placed, the grid keeps its rows and columns but shows no
    // cells.
    if (placeHeaderCells(report.columnHeader, columns, &cells)) {
        for (const PlacedHeaderCell &cell : cells) {
            m_grid->setItem(cell.row, cell.column, new QTableWidgetItem(cell.text));
            if (cell.rowSpan > 1 || cell.colSpan > 1)
                m_grid->setSpan(cell.row, cell.column, cell.rowSpan, cell.colSpan);
        }
    }
    m_filling = false;
}

// Merges within the row of the first selected item only: the range runs from the leftmost selected
// column to the end of the rightmost one's span. Selecting columns 2 and 4, where 4 spans two
// columns, asks to merge 2 to 5.
void ReportTitleDialog::merge()
{
    const QList<QTableWidgetItem *> chosen = m_grid->selectedItems();
    if (chosen.isEmpty())
        return;
    const int row = chosen.first()->row();
    int first = chosen.first()->column();
    int last = first;
    for (const QTableWidgetItem *item : chosen) {
        if (item->row() == row) {
            first = std::min(first, item->column());
            last = std::max(last, item->column() + m_grid->columnSpan(row, item->column()) - 1);
        }
    }
    if (!m_document.mergeHeaderCells(row, first, last))
        m_refused(m_document.errorString());
    // Redrawn whether or not the document accepted the merge, so the grid always shows the
    // document's header.
    fill();
}

void ReportTitleDialog::split()
{
    // Splits the current cell only, whatever else is selected.
    QTableWidgetItem *item = m_grid->currentItem();
    if (!item)
        return;
    if (!m_document.splitHeaderCell(item->row(), item->column()))
        m_refused(m_document.errorString());
    fill();
}

void ReportTitleDialog::setRowCount(int rows)
{
    if (!m_document.setHeaderRowCount(rows))
        m_refused(m_document.errorString());
    // The grid is redrawn from the document's own row count, accepted or not.
    fill();
}

ReportTitleInput ReportTitleDialog::result() const
{
    ReportTitleInput out;
    out.report = m_document.report();
    out.title = m_title->text();
    // The header rows are given out twice: inside report and on their own.
    out.rows = m_document.report().columnHeader.rows;
    return out;
}

bool ReportTitleDialog::run(QWidget *parent, ReportTitleInput &input)
{
    ReportTitleDialog dialog(input, parent);
    if (!dialogAccepted(dialog))
        return false;
    input = dialog.result();
    return true;
}

ReportFormatDialog::ReportFormatDialog(const ReportColumnFormat &input, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(utf8("数据格式"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_format = new QComboBox(this);
    // The first entry carries empty data, and that is what result gives for text kept as it is.
    m_format->addItem(utf8("文本（原样）"), QString());
    for (const char *format : {"0", "0.0", "0.00", "0.000", "0.0000"})
        m_format->addItem(QString::fromLatin1(format), QString::fromLatin1(format));
    const int at = m_format->findData(input.format);
    if (at >= 0) {
        m_format->setCurrentIndex(at);
    } else {
        // A format not among the fixed ones is added as its own entry and selected, so an accepted
        // dialog keeps it unchanged: "#,##0.00" becomes the last entry.
        m_format->addItem(input.format, input.format);
        m_format->setCurrentIndex(m_format->count() - 1);
    }
    form->addRow(utf8("格式"), m_format);
    m_alignment = alignmentBox(this, input.alignment);
    form->addRow(utf8("对齐"), m_alignment);
    m_wrap = new QCheckBox(utf8("自动换行"), this);
    m_wrap->setChecked(input.wrap);
    form->addRow(QString(), m_wrap);
    layout->addLayout(form);
    addButtons(this, layout);
}

ReportColumnFormat ReportFormatDialog::result() const
{
    ReportColumnFormat out;
    // The entry's data, not its label, is the format, so the text entry gives no format string.
    out.format = m_format->currentData().toString();
    out.alignment = alignmentOf(m_alignment);
    out.wrap = m_wrap->isChecked();
    return out;
}

bool ReportFormatDialog::run(QWidget *parent, ReportColumnFormat &input)
{
    ReportFormatDialog dialog(input, parent);
    if (!dialogAccepted(dialog))
        return false;
    input = dialog.result();
    return true;
}

} // namespace Quadrel
