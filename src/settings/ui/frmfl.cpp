/*
 * A dialog that lists the fee rates of the library database as a tree and edits the selected fee's
 * name, rate and basis in three line edits. The tree is built once in the constructor from
 * feeRateEditorTree, and each item holds the fee's number under NumberRole. Selecting an item
 * fills the boxes through feeRateFields. Each user edit is written at once through writeFeeRateBox
 * for the current item, and closing only hides the dialog.
 */
#include "settings/ui/frmfl.h"

#include "platform/db/database.h"
#include "platform/ui/prompter.h"
#include "settings/feerateeditor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// Stored on column 0 of each tree item; showFee and boxEdited read it to address the fee in the
// library.
constexpr int NumberRole = Qt::UserRole + 1;   // the fee's 编号

} // namespace

Frmfl::Frmfl(Database &library, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_library(library), m_prompter(prompter)
{
    setObjectName(QStringLiteral("Frmfl"));
    setWindowTitle(QStringLiteral("系统费率设置"));
    resize(760, 560);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("根据工程要求,设置系统费率...."), this));
    auto *body = new QHBoxLayout;
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("Tree1"));
    m_tree->setHeaderHidden(true);
    body->addWidget(m_tree, 3);
    auto *form = new QFormLayout;
    const char *labels[] = {"费用名称:", "费率(%):", "依据和算法:"};
    for (int n = 0; n < 3; ++n) {
        m_boxes[n] = new QLineEdit(this);
        m_boxes[n]->setObjectName(QStringLiteral("Text1_%1").arg(n));
        form->addRow(QString::fromUtf8(labels[n]), m_boxes[n]);
        // textEdited comes from the user's typing only: filling the boxes
        // from the library never writes back.
        connect(m_boxes[n], &QLineEdit::textEdited, this, [this, n](const QString &text) { boxEdited(n, text); });
    }
    m_search = new QComboBox(this);
    m_search->setObjectName(QStringLiteral("Combo1"));
    m_search->setEditable(true);
    form->addRow(QStringLiteral("费用查询:"), m_search);
    auto *side = new QVBoxLayout;
    side->addLayout(form);
    side->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("关闭(&E)"), this);
    close->setObjectName(QStringLiteral("cmdex_2"));
    close->setAutoDefault(false);
    side->addWidget(close, 0, Qt::AlignRight);
    body->addLayout(side, 2);
    layout->addLayout(body, 1);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    // Both a click and keyboard navigation refill the boxes, and clicking the already current item
    // reloads it.
    connect(m_tree, &QTreeWidget::itemClicked, this, &Frmfl::showFee);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { showFee(item); });

    QVector<QTreeWidgetItem *> items;
    for (const FeeRateNode &node : feeRateEditorTree(m_library)) {
        // Each node gives the index of its parent in the same list, so a parent must come before
        // its children for items.at to find it.
        auto *item = node.parent >= 0 ? new QTreeWidgetItem(items.at(node.parent)) : new QTreeWidgetItem(m_tree);
        item->setText(0, node.name);
        item->setData(0, NumberRole, node.number);
        items.append(item);
    }
}

void Frmfl::showFee(QTreeWidgetItem *item)
{
    FeeRateFields fields;
    // With no item, or a fee that cannot be read, the boxes keep what they last showed.
    if (!item || !feeRateFields(m_library, item->data(0, NumberRole).toLongLong(), &fields))
        return;
    m_boxes[0]->setText(fields.name);
    m_boxes[1]->setText(fields.rate);
    m_boxes[2]->setText(fields.basis);
}

void Frmfl::boxEdited(int index, const QString &text)
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    // Every keystroke is written straight to the library, for the fee of the current tree item.
    const FeeRateWrite result =
        writeFeeRateBox(m_library, item->data(0, NumberRole).toLongLong(), FeeRateBox(index), text);
    // A message from the write is shown in place of an error; only a written name (box 0) renames
    // the tree item.
    if (!result.message.isEmpty())
        m_prompter.exclamation(result.message);
    else if (!result.error.isEmpty())
        m_prompter.exclamation(result.error);
    else if (result.written && index == 0)
        item->setText(0, text);
}

} // namespace Quadrel
