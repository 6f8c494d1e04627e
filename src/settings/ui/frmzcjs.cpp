/*
 * A grid dialog for the material fee rates, with one row per category, a read-only name column, an
 * editable distance column, and fee columns whose editability comes from each category's editable
 * flags. setRates keeps a copy of the rates and builds every cell. rates() starts from that copy
 * and reads back only the distance and the editable fees, so read-only values come back exactly as
 * given. editMaterialFeeRates loads the stored rates, runs the dialog, and applies the grid's
 * values only after OK.
 */
#include "settings/ui/frmzcjs.h"

#include "platform/ui/widgets/dialogrunner.h"
#include "platform/ui/widgets/dialogfont.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

QString t(const char *text)
{
    return QString::fromUtf8(text);
}

// Distances and rates are plain decimals: a letter typed here would only
// be refused by the OK.
class DecimalDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Only a line-edit editor gets the validator; any other editor type is returned unchanged.
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            // The pattern accepts digits with at most one dot, such as "12", "12.", ".5" or an
            // empty cell. A keystroke that breaks the pattern, such as a letter, a minus sign or a
            // second dot, is refused.
            static const QRegularExpression decimal(QStringLiteral("\\d*(\\.\\d*)?"));
            line->setValidator(new QRegularExpressionValidator(decimal, line));
        }
        return editor;
    }
};

QTableWidgetItem *cell(const QString &text, bool editable)
{
    auto *item = new QTableWidgetItem(text);
    // Without ItemIsEditable a cell can still be selected, but none of the edit triggers opens an
    // editor on it.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}

} // namespace

QString Frmzcjs::caption()
{
    return t("材料价格计算费率设置");
}

Frmzcjs::Frmzcjs(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(caption());
    setModal(true);
    setFont(songTiFont());

    // There are two leading columns (name and distance), then one column per fee, so fee f sits in
    // column FirstFeeColumn + f.
    m_grid = new QTableWidget(MaterialFeeRates::CategoryCount, FirstFeeColumn + MaterialFeeRates::FeeCount, this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHorizontalHeaderLabels(materialFeeRateColumns());
    // The blank row header in front of the categories.
    QStringList blank;
    // Empty labels stop the row header from showing row numbers.
    for (int r = 0; r < MaterialFeeRates::CategoryCount; ++r)
        blank << QString();
    m_grid->setVerticalHeaderLabels(blank);
    m_grid->verticalHeader()->setMinimumWidth(16);
    m_grid->setItemDelegate(new DecimalDelegate(m_grid));
    // AnyKeyPressed lets typing start editing a cell directly, replacing its text.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_ok = new QPushButton(t("确定"), this);
    m_cancel = new QPushButton(t("取消"), this);
    m_ok->setObjectName(QStringLiteral("Cmdsd0"));
    m_cancel->setObjectName(QStringLiteral("Cmdsd1"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // A cell still being edited counts as typed.
        const QModelIndex current = m_grid->currentIndex();
        // Without committing an open editor first, a value still being typed would be missing from
        // the items that rates() reads after accept.
        if (QWidget *editor = m_grid->indexWidget(current))
            m_grid->itemDelegate()->setModelData(editor, m_grid->model(), current);
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);

    // Filling the grid here means every cell item exists before any setRates call, and rates()
    // relies on that when it reads item texts.
    setRates(MaterialFeeRates());
}

void Frmzcjs::setRates(const MaterialFeeRates &rates)
{
    m_rates = rates;
    // Read-only cells take the window colour so they stand apart from editable ones.
    const QBrush readOnly = palette().brush(QPalette::Window);
    for (int r = 0; r < MaterialFeeRates::CategoryCount; ++r) {
        const MaterialFeeRates::Category &category = rates.categories[size_t(r)];
        QTableWidgetItem *name = cell(category.name, false);
        name->setBackground(readOnly);
        m_grid->setItem(r, NameColumn, name);
        m_grid->setItem(r, DistanceColumn, cell(category.distance, true));
        for (int f = 0; f < MaterialFeeRates::FeeCount; ++f) {
            const bool editable = category.editable[size_t(f)];
            QTableWidgetItem *item = cell(category.rates[size_t(f)], editable);
            if (!editable)
                item->setBackground(readOnly);
            m_grid->setItem(r, FirstFeeColumn + f, item);
        }
    }
    // Focus starts on the first distance cell, the first editable cell of the grid.
    m_grid->setCurrentCell(0, DistanceColumn);
    fitToGrid();
}

MaterialFeeRates Frmzcjs::rates() const
{
    // Starting from the stored copy keeps the names and the read-only fees exactly as they were
    // given.
    MaterialFeeRates rates = m_rates;
    for (int r = 0; r < MaterialFeeRates::CategoryCount; ++r) {
        MaterialFeeRates::Category &category = rates.categories[size_t(r)];
        category.distance = m_grid->item(r, DistanceColumn)->text();
        for (int f = 0; f < MaterialFeeRates::FeeCount; ++f) {
            if (category.editable[size_t(f)])
                category.rates[size_t(f)] = m_grid->item(r, FirstFeeColumn + f)->text();
        }
    }
    return rates;
}

void Frmzcjs::fitToGrid()
{
    // The grid shows every row and column whole; the dialog takes its size.
    m_grid->resizeColumnsToContents();
    // Each column gets about two average characters of padding and at least 70 px, except the name
    // column, which only fits its text.
    const int padding = m_grid->fontMetrics().averageCharWidth() * 2;
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnWidth(c, std::max(m_grid->columnWidth(c) + padding, c == NameColumn ? 0 : 70));
    m_grid->resizeRowsToContents();
    // The fixed size is the header, frame, columns and rows added up. With scroll bars off, the
    // whole grid is visible, and adjustSize fits the dialog around it.
    int width = m_grid->verticalHeader()->width() + 2 * m_grid->frameWidth();
    for (int c = 0; c < m_grid->columnCount(); ++c)
        width += m_grid->columnWidth(c);
    int height = m_grid->horizontalHeader()->height() + 2 * m_grid->frameWidth();
    for (int r = 0; r < m_grid->rowCount(); ++r)
        height += m_grid->rowHeight(r);
    m_grid->setFixedSize(width, height);
    adjustSize();
}

// accepted is cleared first, so it is false on every path that does not reach OK.
bool editMaterialFeeRates(QWidget *parent, AppState &state, FeeTotals &totals, bool *accepted, QString *error)
{
    if (accepted)
        *accepted = false;
    MaterialFeeRates rates;
    // A read failure returns before the dialog is shown.
    if (!loadMaterialFeeRates(state, rates, error))
        return false;
    Frmzcjs dialog(parent);
    dialog.setRates(rates);
    const bool ok = dialogAccepted(dialog);
    // Cancel saves nothing and still counts as success, with accepted left false.
    if (!ok)
        return true;
    if (accepted)
        *accepted = true;
    return applyMaterialFeeRates(state, totals, dialog.rates(), error);
}

} // namespace Quadrel
