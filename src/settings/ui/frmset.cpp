/*
 * Builds the project settings dialog from SettingsModel's static tables of pages, frames and
 * controls, and keeps every widget as a view of that model. buildPages creates one tab per page
 * caption, one frame per SettingFrame and one widget per SettingControl. It keys the widgets,
 * labels and suffixes by code text. Each widget's user signal calls a model setter and then
 * refresh, which rewrites visibility, enabled state, captions, lists and values from the model.
 * The table-settings frame also holds a grid bound to the project's bgset table; its cell edits
 * are written to the database directly. load fills both, and OK accepts only when apply agrees.
 */
#include "settings/ui/frmset.h"

#include "platform/grid/sqltablemodel.h"
#include "platform/ui/widgets/dialogfont.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// Each control cell takes three grid columns: label, control, text behind.
constexpr int kCellColumns = 3;

} // namespace

Frmset::Frmset(AppState &state, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_model(state)
{
    setFont(songTiFont());
    setWindowTitle(settingsModeCaption(SettingsMode::Design));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *banner = new QLabel(QStringLiteral("智能化的工程设置,一键完成全部设置......"), this);
    QFont bannerFont = banner->font();
    bannerFont.setBold(true);
    banner->setFont(bannerFont);
    layout->addWidget(banner);

    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs);
    // The pages must exist before refresh, because refresh walks every control in
    // SettingsModel::controls() through m_widgets.
    buildPages();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setToolTip(QStringLiteral("确定"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setToolTip(QStringLiteral("取消"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &Frmset::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The widgets show the model's state right after construction, before any load.
    refresh();
}

Frmset::~Frmset() = default;

void Frmset::buildPages()
{
    QVector<QGridLayout *> pageLayouts;
    // Tabs are added in caption order, so a frame's page number is both its tab index and its
    // index in pageLayouts.
    for (const QString &caption : SettingsModel::pageCaptions()) {
        auto *page = new QWidget(m_tabs);
        auto *grid = new QGridLayout(page);
        grid->setContentsMargins(6, 6, 6, 6);
        m_tabs->addTab(page, caption);
        pageLayouts.append(grid);
    }

    const QVector<SettingFrame> &frames = SettingsModel::frames();
    QVector<QGridLayout *> frameLayouts;
    for (const SettingFrame &layout : frames) {
        QWidget *page = m_tabs->widget(layout.page);
        // A boxed frame gets a titled group box. An unboxed frame is a bare widget with zero
        // margins, so its controls line up with the page.
        QWidget *frame = layout.boxed ? new QGroupBox(layout.caption, page) : new QWidget(page);
        auto *grid = new QGridLayout(frame);
        if (!layout.boxed)
            grid->setContentsMargins(0, 0, 0, 0);
        grid->setVerticalSpacing(4);
        // Frames keep their height, but the table-settings grid takes what
        // its page has left.
        const bool fills = m_frames.size() == SettingsModel::tableSettingsFrame();
        // Frames that don't fill are top-aligned in their grid cell, so extra page height never
        // spreads their rows apart.
        pageLayouts[layout.page]->addWidget(frame, layout.gridRow, layout.gridColumn, 1, layout.gridSpan,
                                          fills ? Qt::Alignment() : Qt::AlignTop);
        if (fills)
            pageLayouts[layout.page]->setRowStretch(layout.gridRow, 1);
        m_frames.append(frame);
        frameLayouts.append(grid);
    }
    // A page whose last row has no stretch gets an empty stretching row below it, which pushes its
    // frames up. A page ending in the table frame already stretches and is left as it is.
    for (QGridLayout *grid : pageLayouts)
        if (grid->rowCount() > 0 && grid->rowStretch(grid->rowCount() - 1) == 0)
            grid->setRowStretch(grid->rowCount(), 1);

    for (const SettingControl &control : SettingsModel::controls()) {
        QGridLayout *grid = frameLayouts.at(control.frame);
        // For example, cell 1 with span 2 occupies grid columns 3 to 8.
        const int column = control.cell * kCellColumns;
        const int width = control.span * kCellColumns;
        QWidget *widget = buildControl(control);
        m_widgets.insert(control.code.text(), widget);
        // Check, option and unify widgets carry their own caption text, so they take the whole
        // column range with no separate label.
        const bool captioned = control.code.kind == SettingKind::Check || control.code.kind == SettingKind::Option
            || control.code.kind == SettingKind::Unify;
        if (captioned) {
            grid->addWidget(widget, control.row, column, 1, width);
            continue;
        }
        if (!control.label.isEmpty()) {
            auto *label = new QLabel(control.label, widget->parentWidget());
            label->setToolTip(control.tooltip);
            label->setBuddy(widget);
            grid->addWidget(label, control.row, column);
            m_labels.insert(control.code.text(), label);
        }
        // With width 3, the label sits at column, the control spans columns column+1 and column+2,
        // and a suffix, when present, takes column+2 and leaves the control one column.
        int span = width - 1;
        if (!control.suffix.isEmpty()) {
            auto *suffix = new QLabel(control.suffix, widget->parentWidget());
            grid->addWidget(suffix, control.row, column + width - 1);
            m_suffixes.insert(control.code.text(), suffix);
            --span;
        }
        grid->addWidget(widget, control.row, column + 1, 1, span);
    }
    // Only each cell's control column stretches, so labels and suffixes keep their natural width.
    for (int f = 0; f < frames.size(); ++f) {
        QGridLayout *grid = frameLayouts.at(f);
        for (int cell = 0; cell < frames.at(f).cells; ++cell)
            grid->setColumnStretch(cell * kCellColumns + 1, 1);
    }
    // The grid is built after the loops because m_frames must already hold the table-settings
    // frame.
    buildTableGrid(m_frames.at(SettingsModel::tableSettingsFrame()));
}

QWidget *Frmset::buildControl(const SettingControl &control)
{
    QWidget *parent = m_frames.at(control.frame);
    const SettingCode code = control.code;
    QWidget *widget = nullptr;
    switch (code.kind) {
    case SettingKind::Combo: {
        auto *box = new QComboBox(parent);
        box->setEditable(control.editable);
        box->setInsertPolicy(QComboBox::NoInsert);
        // Station types and company names are long: the box stays narrow,
        // its list shows them whole.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
        box->view()->setTextElideMode(Qt::ElideNone);
        // refresh sets m_refreshing while it writes the boxes, so an activation during that pass
        // is not sent to the model.
        connect(box, &QComboBox::textActivated, this, [this, code](const QString &text) {
            if (m_refreshing)
                return;
            m_model.selectCombo(code.number, text);
            refresh();
        });
        // Only editable boxes have a line edit. Typed text goes to typeCombo, kept apart from a
        // pick from the list, which goes to selectCombo.
        if (box->lineEdit())
            connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, code](const QString &text) {
                m_model.typeCombo(code.number, text);
                refresh();
            });
        widget = box;
        break;
    }
    case SettingKind::Text: {
        auto *edit = new QLineEdit(parent);
        connect(edit, &QLineEdit::textEdited, this, [this, code](const QString &text) {
            m_model.setText(code.number, text);
            refresh();
        });
        widget = edit;
        break;
    }
    case SettingKind::Check:
    case SettingKind::Unify: {
        auto *box = new QCheckBox(control.label, parent);
        connect(box, &QCheckBox::clicked, this, [this, code](bool checked) {
            // A unify box sets one model flag rather than a numbered check value.
            if (code.kind == SettingKind::Unify)
                m_model.setUnifyFileType(checked);
            else
                m_model.setChecked(code.number, checked);
            refresh();
        });
        widget = box;
        break;
    }
    case SettingKind::Option: {
        auto *button = new QRadioButton(control.label, parent);
        // The model keeps one button of a group on; the window only reports
        // the click.
        button->setAutoExclusive(false);
        connect(button, &QRadioButton::clicked, this, [this, code]() {
            m_model.setOption(code.group, code.number);
            refresh();
        });
        widget = button;
        break;
    }
    }
    widget->setToolTip(control.tooltip);
    return widget;
}

void Frmset::buildTableGrid(QWidget *frame)
{
    m_grid = new QTableView(frame);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    // Column span -1 makes the grid take every column of the frame's layout at row 0.
    static_cast<QGridLayout *>(frame->layout())->addWidget(m_grid, 0, 0, 1, -1);

    // With no project open the grid has no model, and loadTableGrid returns early because
    // m_tableModel is null.
    if (!m_state.projectConnection.isOpen())
        return;
    m_tableModel = new SqlTableModel(m_state.projectConnection, this);
    // The writer maps the row to its hidden id and the column to its field, then writes through
    // editTableSetting. Returning false passes the error back and ends the edit without notifying
    // anyone.
    m_tableModel->setCellWriter([this](int row, int column, QVariant &value, QString *error) {
        const int id = m_tableModel->rowId(row).toInt();
        const QString field = m_tableModel->query().columns.at(column).field;
        if (!editTableSetting(m_state.projectConnection, id, field, value, error))
            return false;
        // Column 0 is the check column set up in loadTableGrid. A write there reports the new
        // state to the table's tool, if the id has one, with any nonzero value meaning visible.
        if (column == 0 && tableToolVisibilityChanged) {
            const QString tool = tableToolForSettingId(id);
            if (!tool.isEmpty())
                tableToolVisibilityChanged(tool, value.toInt() != 0);
        }
        return true;
    });
    m_grid->setModel(m_tableModel);
}

void Frmset::loadTableGrid()
{
    // A project without a bgset table leaves the grid empty.
    if (!m_tableModel || !m_state.projectConnection.hasTable(QStringLiteral("bgset")))
        return;
    GridQuery query;
    query.table = QStringLiteral("bgset");
    const QStringList &fields = tableSettingColumns();
    // The widths are in twips, matched to tableSettingColumns by index and converted using the
    // window's logical horizontal DPI.
    const int widths[] = {450, 3000, 3000, 1200};
    for (int i = 0; i < fields.size(); ++i) {
        GridColumn column;
        column.field = fields.at(i);
        column.check = i == 0;
        column.width = widths[i];
        query.columns.append(column);
    }
    // The id column is appended last, hidden and read-only. The cell writer finds each row's id
    // through rowId, and rows are ordered by it.
    GridColumn id;
    id.field = QStringLiteral("id");
    id.editable = false;
    id.hidden = true;
    query.columns.append(id);
    query.orderBy = {QStringLiteral("id")};
    m_tableModel->setQuery(query);

    const qreal dpi = logicalDpiX();
    for (int column = 0; column < query.columnCount(); ++column) {
        m_grid->setColumnHidden(column, query.columns.at(column).hidden);
        if (query.columns.at(column).width > 0)
            m_grid->setColumnWidth(column, SqlTableModel::twipsToPixels(query.columns.at(column).width, dpi));
    }
    // The titles are the longest texts: their column takes the room left.
    m_grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
}

void Frmset::setMode(SettingsMode mode)
{
    m_model.setMode(mode);
    setWindowTitle(settingsModeCaption(mode));
}

bool Frmset::load(QString *error)
{
    // The table grid and refresh still run when the model load fails. The model's result is
    // returned afterwards.
    const bool loaded = m_model.load(error);
    loadTableGrid();
    refresh();
    return loaded;
}

void Frmset::refresh()
{
    m_refreshing = true;
    // Frames are hidden as a whole first; each control's own visibility is then set within its
    // frame.
    for (int f = 0; f < m_frames.size(); ++f)
        m_frames.at(f)->setHidden(!m_model.isFrameShown(f));
    for (const SettingControl &control : SettingsModel::controls()) {
        const SettingCode code = control.code;
        const QString key = code.text();
        QWidget *widget = m_widgets.value(key);
        // Signals are blocked so that the setText, setChecked and setCurrentIndex calls below
        // don't feed back into the model's setters.
        const QSignalBlocker block(widget);
        const bool shown = m_model.isShown(code);
        const bool enabled = m_model.isEnabled(code);
        // The control, its label and its suffix share visibility and enabled state. A control
        // without a label or suffix gets a null from the hash, which is skipped.
        for (QWidget *part : {widget, static_cast<QWidget *>(m_labels.value(key)),
                              static_cast<QWidget *>(m_suffixes.value(key))}) {
            if (!part)
                continue;
            part->setHidden(!shown);
            part->setEnabled(enabled);
        }
        if (QLabel *label = m_labels.value(key))
            label->setText(m_model.caption(code));

        if (auto *box = qobject_cast<QComboBox *>(widget)) {
            const QStringList items = m_model.comboItems(code.number);
            QStringList current;
            for (int i = 0; i < box->count(); ++i)
                current << box->itemText(i);
            // The list is replaced only when its items differ, so an unchanged box keeps its items
            // as they are.
            if (current != items) {
                box->clear();
                box->addItems(items);
            }
            const QString value = m_model.text(code);
            // A value not in the list gives index -1, which clears the selection. An editable box
            // then shows the value as typed text.
            const int index = box->findText(value, Qt::MatchExactly);
            box->setCurrentIndex(index);
            if (box->isEditable() && box->currentText() != value)
                box->setEditText(value);
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            // The text is rewritten only when it differs, which keeps the cursor where it is in
            // the box being typed into.
            if (edit->text() != m_model.text(code))
                edit->setText(m_model.text(code));
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            button->setText(m_model.caption(code));
            button->setChecked(m_model.isChecked(code));
        }
    }
    m_refreshing = false;
}

void Frmset::setCurrentPage(int page)
{
    // A page index outside the tab range is ignored.
    if (page >= 0 && page < m_tabs->count())
        m_tabs->setCurrentIndex(page);
}

int Frmset::currentPage() const
{
    return m_tabs->currentIndex();
}

void Frmset::confirm()
{
    // With no apply set, OK accepts at once. When apply returns false, the dialog stays open with
    // its edits.
    if (apply && !apply(m_model))
        return;
    accept();
}

} // namespace Quadrel
