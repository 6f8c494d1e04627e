/*
 * Drives the price-table matching dialog: a MaterialWalk steps through the given materials, and
 * for each material it shows, a PriceTableSearch fills an exact list and a fuzzy list of candidate
 * entries. The entries behind each list are kept in m_exactEntries and m_fuzzyEntries in the same
 * order as the rows, so a double-clicked row index maps straight to its entry. pick() hands the
 * current material's code and the chosen entry to the replacer, counts each success and, when the
 * step-on box is ticked, moves to the next material. The constructor ends with next(), so the
 * first material is already shown when the dialog opens.
 */
#include "libraries/ui/frmfindjg.h"

#include "platform/ui/prompter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// Both candidate lists use these six columns, in the same order fillList writes each entry:
// number, name, model/size, unit, price, note.
QTreeWidget *candidateList(QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("bh"), QStringLiteral("mc"), QStringLiteral("xhgg"), QStringLiteral("dw"),
                           QStringLiteral("dj"), QStringLiteral("note")});
    list->setColumnWidth(1, 160);
    list->setColumnWidth(2, 140);
    return list;
}

} // namespace

Frmfindjg::Frmfindjg(Prompter &prompter, const Database &priceTable, QVector<ShownMaterial> materials,
                     Replacer replacer, QWidget *parent)
    : QDialog(parent), m_prompter(prompter), m_search(priceTable), m_walk(std::move(materials)),
      m_replacer(std::move(replacer))
{
    setWindowTitle(caption());
    setModal(true);
    m_material = new QLineEdit(this);
    m_material->setReadOnly(true);
    m_stepOn = new QCheckBox(QStringLiteral("双击直接替换材料并自动到下一个"), this);
    m_stepOn->setChecked(true);
    m_exact = candidateList(this);
    m_fuzzy = candidateList(this);

    auto *queryBox = new QGroupBox(QStringLiteral("查询"), this);
    m_number = new QLineEdit(queryBox);
    m_name = new QLineEdit(queryBox);
    m_model = new QLineEdit(queryBox);
    auto *queryButton = new QPushButton(QStringLiteral("查询(&F)"), queryBox);
    auto *queryLayout = new QHBoxLayout(queryBox);
    queryLayout->addWidget(new QLabel(QStringLiteral("编码:"), queryBox));
    queryLayout->addWidget(m_number);
    queryLayout->addWidget(new QLabel(QStringLiteral("名称:"), queryBox));
    queryLayout->addWidget(m_name);
    queryLayout->addWidget(new QLabel(QStringLiteral("规格:"), queryBox));
    queryLayout->addWidget(m_model);
    queryLayout->addWidget(queryButton);

    auto *previousButton = new QPushButton(QStringLiteral("上一个"), this);
    auto *nextButton = new QPushButton(QStringLiteral("下一个"), this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("替换前材料:"), this));
    top->addWidget(m_material, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(queryBox, 1);
    bottom->addWidget(previousButton);
    bottom->addWidget(nextButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_stepOn);
    layout->addWidget(new QLabel(QStringLiteral("(完全匹配材料):"), this));
    layout->addWidget(m_exact, 1);
    layout->addWidget(new QLabel(QStringLiteral("(模糊匹配材料):"), this));
    layout->addWidget(m_fuzzy, 2);
    layout->addLayout(bottom);
    resize(820, 560);

    connect(nextButton, &QPushButton::clicked, this, &Frmfindjg::next);
    connect(previousButton, &QPushButton::clicked, this, &Frmfindjg::previous);
    connect(queryButton, &QPushButton::clicked, this, &Frmfindjg::runQuery);
    for (QLineEdit *box : {m_number, m_name, m_model})
        connect(box, &QLineEdit::returnPressed, this, &Frmfindjg::runQuery);
    connect(m_exact, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { pick(true, m_exact->indexOfTopLevelItem(item)); });
    connect(m_fuzzy, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { pick(false, m_fuzzy->indexOfTopLevelItem(item)); });
    next();
}

void Frmfindjg::fillList(QTreeWidget *list, const QVector<PriceTableEntry> &entries)
{
    list->clear();
    for (const PriceTableEntry &entry : entries)
        list->addTopLevelItem(new QTreeWidgetItem(
            QStringList {entry.number, entry.name, entry.modelSize, entry.unit, entry.price, entry.note}));
}

void Frmfindjg::next()
{
    step(m_walk.next());
}

void Frmfindjg::previous()
{
    step(m_walk.previous());
}

// Only a Shown outcome changes the screen. NoPrevious and Finished report through the prompter,
// and EmptyCode returns silently; in each of these three cases the previous material and both
// lists stay as they were.
void Frmfindjg::step(MaterialWalk::Step outcome)
{
    switch (outcome) {
    case MaterialWalk::Step::NoPrevious:
        m_prompter.info(noPreviousMaterialMessage());
        return;
    case MaterialWalk::Step::Finished:
        m_prompter.info(walkFinishedMessage());
        return;
    case MaterialWalk::Step::EmptyCode:
        return;
    case MaterialWalk::Step::Shown:
        break;
    }
    const ShownMaterial &material = m_walk.current();
    m_material->setText(MaterialWalk::describe(material));
    // The exact matches are computed first because fuzzyMatches takes them as input.
    m_exactEntries = m_search.exactMatches(material.code, material.name);
    fillList(m_exact, m_exactEntries);
    m_fuzzyEntries = m_search.fuzzyMatches(material.name, m_exactEntries);
    fillList(m_fuzzy, m_fuzzyEntries);
}

void Frmfindjg::runQuery()
{
    // A manual query replaces only the fuzzy list. The exact list stays that of the current
    // material and is passed to the query.
    m_fuzzyEntries = m_search.query(m_number->text(), m_name->text(), m_model->text(), m_exactEntries);
    fillList(m_fuzzy, m_fuzzyEntries);
}

void Frmfindjg::pick(bool exact, int line)
{
    const QVector<PriceTableEntry> &entries = exact ? m_exactEntries : m_fuzzyEntries;
    // A line outside the list, or a material with an empty code, makes no replacement but still
    // steps on when the box is ticked. indexOfTopLevelItem gives -1 for an item it does not hold.
    if (line >= 0 && line < entries.size() && !m_walk.current().code.isEmpty()) {
        QString error;
        // A failed write shows the replacer's error and returns before counting or stepping on, so
        // the user stays on the same material.
        if (!m_replacer(m_walk.current().code, entries.at(line), &error)) {
            m_prompter.info(error);
            return;
        }
        ++m_replacements;
    }
    if (m_stepOn->isChecked())
        next();
}

} // namespace Quadrel
