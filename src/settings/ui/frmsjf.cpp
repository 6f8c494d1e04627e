/*
 * Calculates survey and design fees over a SurveyDesignFee object, m_fees, with a
 * professional-type box and two tabs. Every edit goes to m_fees, and the dialog redraws from it:
 * box text, grade, stage, a factor row, or a sheet formula or amount. fillTables rebuilds the
 * lists and the design table that depend on the type, and showAll rewrites selections, factors,
 * boxes and the sheet. m_filling is raised while the code writes widgets, so the change signals
 * this causes are ignored. runSurveyDesignFee opens the survey fee database read-only, runs the
 * dialog, and, if the user says yes, writes the result to the open project.
 */
#include "settings/ui/frmsjf.h"

#include "platform/numbers/numberformat.h"
#include "engine/feeformulas.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "settings/feerows/surveyfeeproject.h"
#include "platform/ui/widgets/dialogfont.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// Every cell is enabled and selectable; only cells built with editable true accept typed edits.
QTableWidgetItem *cell(const QString &text, bool editable)
{
    auto *item = new QTableWidgetItem(text);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}

// A tick box the user can toggle, which has no editable text.
QTableWidgetItem *checkCell(bool ticked)
{
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

QTableWidget *newGrid(const QStringList &captions, QWidget *parent)
{
    // The grid starts with no rows and one column per caption. Its rows are the font height plus 8
    // px.
    auto *grid = new QTableWidget(0, int(captions.size()), parent);
    grid->setHorizontalHeaderLabels(captions);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    return grid;
}

// This text stands in for a value that could not be computed: as the placeholder of a faulty box
// and as the amount of a faulty sheet row.
const QString faultShown = QStringLiteral("公式错误");

} // namespace

QString Frmsjf::caption()
{
    return QStringLiteral("勘察及设计费计算");
}

Frmsjf::Frmsjf(const Database &sjk, bool projectOpen, const QMap<QString, QString> &saved,
               SurveyDesignFee::BaseEvaluator baseEvaluator, QWidget *parent)
    : QDialog(parent),
      m_sjk(sjk)
{
    setWindowTitle(caption());
    setModal(true);
    setFont(songTiFont());
    // The evaluator is given to m_fees before openSurveyDesignFee runs on it.
    m_fees.setBaseEvaluator(std::move(baseEvaluator));

    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("Combo1"));
    m_type->addItems(surveyProfessionalTypes());
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("专业类型:"), this));
    typeRow->addWidget(m_type, 1);

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("SSTab2"));
    // The tabs are built before the open and the first showAll, because newBox fills the m_boxes
    // array that showBoxes walks.
    tabs->addTab(buildSurveyTab(), QStringLiteral("勘察费"));
    tabs->addTab(buildDesignTab(), QStringLiteral("设计费"));

    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(typeRow);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);

    // The open returns the type text to show; it is selected when it is one of the listed types.
    const QString typeText = openSurveyDesignFee(m_fees, m_sjk, projectOpen, saved);
    m_filling = true;
    const int index = m_type->findText(typeText);
    if (index >= 0)
        m_type->setCurrentIndex(index);
    else
        m_type->setEditText(typeText);
    m_filling = false;
    // fillTables comes before showAll, so the grade and stage lists hold the entries that showAll
    // selects by text.
    fillTables();
    showAll();

    // These signals are connected only after the first fill, so setting the initial type, grade
    // and stage doesn't call back into m_fees.
    connect(m_type, &QComboBox::currentTextChanged, this, [this] { typeChosen(); });
    connect(m_grade, &QComboBox::currentTextChanged, this, [this](const QString &grade) {
        if (m_filling)
            return;
        m_fees.chooseGrade(grade);
        showAll();
    });
    connect(m_stage, &QComboBox::currentTextChanged, this, [this](const QString &stage) {
        if (m_filling)
            return;
        m_fees.chooseStage(stage);
        showAll();
    });
    // Both grids emit cellChanged when the code writes items too; their handlers return early
    // while m_filling is set.
    connect(m_factors, &QTableWidget::cellChanged, this, &Frmsjf::factorEdited);
    connect(m_sheet, &QTableWidget::cellChanged, this, &Frmsjf::sheetEdited);
    resize(780, 760);
}

// Registers the box under its SurveyDesignFee index. On a user edit, m_fees takes the text, then
// every other box and the sheet are redrawn. The edited box is left alone so its cursor stays put;
// textEdited fires only for user typing, so the redraw does not loop.
QLineEdit *Frmsjf::newBox(int index)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("Text1_%1").arg(index));
    m_boxes[size_t(index)] = edit;
    connect(edit, &QLineEdit::textEdited, this, [this, index, edit](const QString &text) {
        m_fees.editBox(index, text);
        showBoxes(edit);
        showSheet();
    });
    return edit;
}

QWidget *Frmsjf::buildSurveyTab()
{
    auto *page = new QWidget(this);
    m_grade = new QComboBox(page);
    m_grade->setObjectName(QStringLiteral("Combo3"));
    m_unit = new QLabel(page);
    auto *quantityRow = new QHBoxLayout;
    quantityRow->addWidget(newBox(SurveyDesignFee::Quantity), 1);
    quantityRow->addWidget(m_unit);

    auto *base = new QFormLayout;
    base->addRow(QStringLiteral("工程类型:"), m_grade);
    base->addRow(QStringLiteral("勘察工程量:"), quantityRow);
    base->addRow(QStringLiteral("收费基价计算式:"), newBox(SurveyDesignFee::BaseFormula));
    base->addRow(QStringLiteral("收费基价(元):"), newBox(SurveyDesignFee::BasePrice));

    auto *factorFrame = new QGroupBox(QStringLiteral("附加调整系数"), page);
    m_factors = newGrid({QStringLiteral("选用"), QStringLiteral("工作内容"), QStringLiteral("系数"),
                         QStringLiteral("单独计算"), QStringLiteral("备注")},
                        factorFrame);
    m_factors->setObjectName(QStringLiteral("Grid1_2"));
    m_factors->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto *factorForm = new QFormLayout;
    factorForm->addRow(QStringLiteral("收费基价计算式:"), newBox(SurveyDesignFee::AdjustedFormula));
    factorForm->addRow(QStringLiteral("收费基价(元):"), newBox(SurveyDesignFee::AdjustedPrice));
    auto *factorLayout = new QVBoxLayout(factorFrame);
    factorLayout->addWidget(m_factors, 1);
    factorLayout->addLayout(factorForm);

    auto *stageFrame = new QGroupBox(QStringLiteral("工程勘察准备比例"), page);
    m_stage = new QComboBox(stageFrame);
    m_stage->setObjectName(QStringLiteral("Combo2"));
    m_percent = new QLabel(stageFrame);
    auto *stageRow = new QHBoxLayout;
    stageRow->addWidget(m_stage, 1);
    stageRow->addWidget(m_percent);
    auto *formulaRow = new QHBoxLayout;
    formulaRow->addWidget(newBox(SurveyDesignFee::StageFormula), 1);
    formulaRow->addWidget(new QLabel(QStringLiteral("×"), stageFrame));
    // The multiplier box is narrow and sits after the "×" label on the stage formula row.
    QLineEdit *times = newBox(SurveyDesignFee::Multiplier);
    times->setMaximumWidth(60);
    formulaRow->addWidget(times);
    auto *stageForm = new QFormLayout(stageFrame);
    stageForm->addRow(QStringLiteral("勘察阶段:"), stageRow);
    stageForm->addRow(QStringLiteral("收费基价计算式:"), formulaRow);
    stageForm->addRow(QStringLiteral("勘察费合计(元):"), newBox(SurveyDesignFee::SurveyFee));

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(base);
    layout->addWidget(factorFrame, 1);
    layout->addWidget(stageFrame);
    return page;
}

QWidget *Frmsjf::buildDesignTab()
{
    auto *page = new QWidget(this);
    auto *top = new QFormLayout;
    top->addRow(QStringLiteral("工程设计额(元):"), newBox(SurveyDesignFee::DesignBaseFormula));
    top->addRow(QString(), newBox(SurveyDesignFee::DesignBase));
    m_design = newGrid({QStringLiteral("计费额(元)"), QStringLiteral("收费基数(元)")}, page);
    m_design->setObjectName(QStringLiteral("Grid1_3"));
    // The design table is read-only and allows several selected rows, so showBoxes can mark every
    // row listed in usedDesignRows at once.
    m_design->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_design->setSelectionMode(QAbstractItemView::MultiSelection);
    m_design->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto *price = new QFormLayout;
    price->addRow(QStringLiteral("工程设计收费基数(元):"), newBox(SurveyDesignFee::DesignPriceFormula));
    price->addRow(QStringLiteral("收费基数(元):"), newBox(SurveyDesignFee::DesignPrice));
    m_sheet = newGrid({QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("计算基数"),
                       QStringLiteral("金额(元)")},
                      page);
    m_sheet->setObjectName(QStringLiteral("Grid1_4"));
    m_sheet->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_sheet->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    auto *fee = new QFormLayout;
    fee->addRow(QStringLiteral("设计费(元):"), newBox(SurveyDesignFee::DesignFee));

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(m_design, 1);
    layout->addLayout(price);
    layout->addWidget(m_sheet, 2);
    layout->addLayout(fee);
    return page;
}

QString Frmsjf::professionalTypeText() const
{
    return m_type->currentText();
}

void Frmsjf::typeChosen()
{
    if (m_filling)
        return;
    // A new type reloads the fee tables from m_sjk; the lists are then refilled and every value is
    // shown again.
    chooseSurveyProfessionalType(m_fees, m_sjk, m_type->currentText());
    fillTables();
    showAll();
}

// The lists and grids that follow the professional type.
void Frmsjf::fillTables()
{
    // Clearing and refilling the grade and stage boxes emits currentTextChanged, which m_filling
    // makes the handlers ignore.
    m_filling = true;
    const SurveyFeeTables &tables = m_fees.tables();
    m_grade->clear();
    for (const SurveyFeeTables::Grade &grade : tables.grades)
        m_grade->addItem(grade.name);
    m_stage->clear();
    for (const SurveyFeeTables::Stage &stage : tables.stages)
        m_stage->addItem(stage.name);
    m_design->setRowCount(int(tables.design.size()));
    for (int r = 0; r < tables.design.size(); ++r) {
        m_design->setItem(r, 0, cell(plainDecimal(tables.design.at(r).bound), false));
        m_design->setItem(r, 1, cell(plainDecimal(tables.design.at(r).price), false));
    }
    m_filling = false;
}

void Frmsjf::showAll()
{
    m_filling = true;
    // The current grade and stage are selected by text from the lists fillTables built.
    m_grade->setCurrentText(m_fees.grade());
    m_stage->setCurrentText(m_fees.stage());
    m_unit->setText(m_fees.gradeUnit());
    m_percent->setText(plainDecimal(m_fees.stagePercent()) + QStringLiteral("%"));
    const SurveyFeeTables &tables = m_fees.tables();
    // All factor items are replaced on each call; the cellChanged signals this causes are ignored
    // while m_filling is set.
    m_factors->setRowCount(int(tables.factors.size()));
    for (int r = 0; r < tables.factors.size(); ++r) {
        const SurveyFeeTables::Factor &f = tables.factors.at(r);
        m_factors->setItem(r, 0, checkCell(f.chosen));
        m_factors->setItem(r, 1, cell(f.content, true));
        m_factors->setItem(r, 2, cell(f.factor, true));
        m_factors->setItem(r, 3, checkCell(f.separate));
        m_factors->setItem(r, 4, cell(f.note, false));
    }
    m_filling = false;
    showBoxes();
    showSheet();
}

void Frmsjf::showBoxes(QLineEdit *except)
{
    // A faulty box shows faultShown as its placeholder (visible only while the box is empty), the
    // fault text as its tooltip and a red background. The box in except keeps the text the user is
    // typing.
    for (int index = 0; index < SurveyDesignFee::BoxCount; ++index) {
        QLineEdit *edit = m_boxes.at(size_t(index));
        const bool faulty = m_fees.isFaulty(index);
        if (edit != except)
            edit->setText(m_fees.text(index));
        edit->setPlaceholderText(faulty ? faultShown : QString());
        edit->setToolTip(faulty ? m_fees.fault(index) : QString());
        edit->setStyleSheet(faulty ? QStringLiteral("QLineEdit { background: #ffd0d0; }") : QString());
    }
    // The selection is reset and then rebuilt from the rows m_fees reports as used.
    m_design->clearSelection();
    for (int row : m_fees.usedDesignRows())
        m_design->selectRow(row);
}

void Frmsjf::showSheet()
{
    m_filling = true;
    const QVector<SurveyDesignFee::SheetRow> &sheet = m_fees.sheet();
    m_sheet->setRowCount(int(sheet.size()));
    for (int r = 0; r < sheet.size(); ++r) {
        const SurveyDesignFee::SheetRow &row = sheet.at(r);
        m_sheet->setItem(r, 0, cell(row.number, false));
        m_sheet->setItem(r, 1, cell(row.name, false));
        m_sheet->setItem(r, 2, cell(row.formula, true));
        // A faulty row shows faultShown in red instead of its amount. The cell stays editable, so
        // a new amount can still be typed.
        QTableWidgetItem *amount = cell(row.faulty ? faultShown : row.amount, true);
        if (row.faulty)
            amount->setBackground(QColor(0xff, 0xd0, 0xd0));
        m_sheet->setItem(r, 3, amount);
    }
    m_filling = false;
}

// Any change in a row rebuilds that row's whole Factor from its cells. It starts from the stored
// factor, so the read-only note keeps its value. Only the boxes are redrawn, and the factor grid
// keeps what the user typed.
void Frmsjf::factorEdited(int row, int column)
{
    if (m_filling)
        return;
    Q_UNUSED(column)
    SurveyFeeTables::Factor factor = m_fees.tables().factors.value(row);
    factor.chosen = m_factors->item(row, 0)->checkState() == Qt::Checked;
    factor.content = m_factors->item(row, 1)->text();
    factor.factor = m_factors->item(row, 2)->text();
    factor.separate = m_factors->item(row, 3)->checkState() == Qt::Checked;
    m_fees.setFactor(row, factor);
    showBoxes();
}

void Frmsjf::sheetEdited(int row, int column)
{
    // Only the formula column (2) and the amount column (3) are passed to m_fees; changes in other
    // columns are ignored.
    if (m_filling || (column != 2 && column != 3))
        return;
    m_fees.editSheet(row, column, m_sheet->item(row, column)->text());
    // The sheet is redrawn first, then the boxes, since a sheet edit can change the design fee
    // they show.
    showSheet();
    showBoxes();
}

bool runSurveyDesignFee(QWidget *parent, AppState &state, FeeTotals *totals, Prompter &prompter)
{
    const QString path = surveyFeeDatabasePath();
    Database sjk;
    // A missing file or a failed open shows a message and returns false before any dialog appears.
    if (!QFileInfo::exists(path) || !sjk.open(path, nullptr, Database::Access::ReadOnly)) {
        prompter.exclamation(surveyFeeDatabaseMissingMessage());
        return false;
    }
    // A project counts only when its connection is open and totals were given. Otherwise the
    // dialog runs with no saved state and no evaluator, and the call returns false after it
    // closes.
    const bool projectOpen = state.projectConnection.isOpen() && totals;
    const QMap<QString, QString> saved = projectOpen ? readSurveyFeeState(state.projectConnection)
                                                     : QMap<QString, QString>();
    SurveyDesignFee::BaseEvaluator base;
    // The evaluator holds state by reference and totals by pointer. Both outlive the dialog, which
    // lives only within this call. Each formula builds a fresh FeeFormulas for the current item
    // and evaluates it with jsgs.
    if (projectOpen)
        base = [&state, totals](const QString &formula) {
            return FeeFormulas(state.projectContext(), state.currentItemCode, *totals).jsgs(formula);
        };
    Frmsjf dialog(sjk, projectOpen, saved, base, parent);
    runDialog(dialog);
    // The fee database is closed once the dialog returns, whichever way it was closed.
    sjk.close();
    if (!projectOpen)
        return false;
    // Nothing is written unless the user answers yes.
    if (prompter.yesNo(QStringLiteral("是否生成勘察设计费!")) != Prompter::Answer::Yes)
        return false;
    SurveyFeeWrite outcome = SurveyFeeWrite::Written;
    QString error;
    // A failed save shows its error and returns false. Otherwise FaultyFee and NoFeeRow each get
    // their own message, and only Written returns true.
    if (!saveSurveyDesignFee(state, *totals, dialog.fees(), dialog.professionalTypeText(), &outcome, &error)) {
        prompter.exclamation(error);
        return false;
    }
    if (outcome == SurveyFeeWrite::FaultyFee)
        prompter.info(surveyFeeFaultyMessage());
    else if (outcome == SurveyFeeWrite::NoFeeRow)
        prompter.info(surveyFeeNoRowMessage());
    return outcome == SurveyFeeWrite::Written;
}

} // namespace Quadrel
