/*
 * Hosts the project browser: a toolbar of item commands, a tree of the project's items and a frame
 * showing the selected item's name and costs. showListing builds the tree from an ItemListing with
 * signals blocked, then refreshes commands and frame itself. Tool handlers call m_items to change
 * the project and reload the tree afterwards; currentItemChanged is held back while a tool runs
 * and emitted once it returns. Batch print and Excel export add tick boxes to the tree and hand
 * the ticked items and chosen reports to a callback.
 */
#include "projectfiles/ui/frmtree.h"

#include "platform/numbers/numberformat.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "projectfiles/ui/frmnewgc.h"

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace Quadrel {

namespace {

// The style builds a fresh icon on every request, which costs more than the
// rest of a whole tree; each kind's icon is fetched once per program run and
// shared by every tree. They go before the application does.
const QIcon &kindIcon(const QStyle &style, ItemKind kind)
{
    // One slot per ItemKind, indexed by int(kind), so the kinds must map to 0, 1 and 2 in the
    // order of pixmaps below.
    static QIcon icons[3];
    // The lambda runs once, on the first call, and registers a routine that empties the icons when
    // the application object is destroyed.
    static const bool released = [] {
        qAddPostRoutine([] {
            for (QIcon &icon : icons)
                icon = QIcon();
        });
        return true;
    }();
    Q_UNUSED(released)
    static const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_DirHomeIcon, QStyle::SP_DirIcon, QStyle::SP_FileIcon};
    QIcon &icon = icons[int(kind)];
    // A null icon means not yet fetched; the style passed on that first call decides the icon for
    // the rest of the run.
    if (icon.isNull())
        icon = style.standardIcon(pixmaps[int(kind)]);
    return icon;
}

} // namespace

Frmtree::Frmtree(AppState &state, Prompter &prompter, FileDialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_state(state), m_prompter(prompter), m_dialogs(dialogs), m_items(state, prompter)
{
    setObjectName(QStringLiteral("Frmtree"));
    // Makes NewUnitItemPreset known to Qt's meta-type system, which the argument of
    // newUnitItemRequested needs for queued connections and QVariant use.
    qRegisterMetaType<Quadrel::NewUnitItemPreset>();
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("abFiles"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addTool(QStringLiteral("minew0"), QStringLiteral("新建项目"), QString(), &Frmtree::onNewSingleItem);
    addTool(QStringLiteral("minew1"), QStringLiteral("新建工程"), QString(), &Frmtree::onNewUnitItem);
    addTool(QStringLiteral("miopen"), QStringLiteral("打开工程"), QString(), &Frmtree::onOpenItem);
    m_toolBar->addSeparator();
    addTool(QStringLiteral("miedit"), QStringLiteral("工程属性"), QStringLiteral("工程取费设置"),
            &Frmtree::onItemProperties);
    addTool(QStringLiteral("miecopy"), QStringLiteral("复制工程"), QString(), &Frmtree::onCopyItem);
    addTool(QStringLiteral("miepaste"), QStringLiteral("粘贴工程"), QString(), &Frmtree::onPasteItem);
    addTool(QStringLiteral("midele"), QStringLiteral("删除工程"), QString(), &Frmtree::onDeleteItem);
    m_toolBar->addSeparator();
    addTool(QStringLiteral("midprint"), QStringLiteral("批量打印"), QStringLiteral("批量打印各工程报表"),
            &Frmtree::onBatchPrint);
    addTool(QStringLiteral("midexcel"), QStringLiteral("批量导出"), QStringLiteral("批量导出Excel"),
            &Frmtree::onBatchExcel);
    // m_tools is filled by addTool, so these lookups must follow the two addTool calls; the
    // checked state marks which batch is under way.
    m_tools.value(QStringLiteral("midprint"))->setCheckable(true);
    m_tools.value(QStringLiteral("midexcel"))->setCheckable(true);
    addTool(QStringLiteral("miline"), QStringLiteral("局域网"), QStringLiteral("局域网协助工作"),
            &Frmtree::onOpenShared);
    addTool(QStringLiteral("miesort"), QStringLiteral("排序"), QStringLiteral("按项目编号自动排序"),
            &Frmtree::onSortItems);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("Tree1"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);

    m_frame = new QGroupBox(QStringLiteral("项目属性"), this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    auto *form = new QFormLayout(m_frame);
    const QString labels[3] = {QStringLiteral("项目名称:"), QStringLiteral("工程造价:"), QStringLiteral("工程费:")};
    for (int i = 0; i < 3; ++i) {
        m_text[i] = new QLineEdit(m_frame);
        m_text[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        m_text[i]->setReadOnly(i > 0);
        form->addRow(labels[i], m_text[i]);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_frame);

    ItemTreeHooks hooks;
    // Forwards to the callback set by setPendingRecomputation and does nothing while none is set.
    hooks.pendingRecomputation = [this] {
        if (m_zjs)
            m_zjs();
    };
    hooks.currentItemChanged = [this] {
        // Inside a tool's action the tree is rebuilt first, so the window
        // refreshes against the tree as it now is.
        if (m_actionDepth > 0)
            m_notifyPending = true;
        else
            emit currentItemChanged(m_state.currentItemCode, m_state.currentItemName);
    };
    m_items.setHooks(hooks);

    // itemChanged fires for any data change on a node, not only ticks; onTickChanged ignores the
    // ones it does not need.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { onSelectionChanged(); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { onNodeClicked(node); });
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *node) { switchToNode(node); });
    connect(m_text[0], &QLineEdit::returnPressed, this, &Frmtree::onRename);
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *node) { onTickChanged(node); });
    // Sets the tool states for the still empty tree, where nothing is selected.
    updateCommands();
}

Frmtree::~Frmtree() = default;

void Frmtree::setPendingRecomputation(std::function<void()> zjs)
{
    m_zjs = std::move(zjs);
}

void Frmtree::addTool(const QString &id, const QString &caption, const QString &toolTip,
                      void (Frmtree::*handler)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(id);
    if (!toolTip.isEmpty())
        action->setToolTip(toolTip);
    // m_actionDepth counts nested tool runs, so a notification raised inside any of them is sent
    // once, after the outermost returns, with the current code and name as they are then.
    connect(action, &QAction::triggered, this, [this, handler] {
        ++m_actionDepth;
        (this->*handler)();
        --m_actionDepth;
        if (m_actionDepth == 0 && m_notifyPending) {
            m_notifyPending = false;
            emit currentItemChanged(m_state.currentItemCode, m_state.currentItemName);
        }
    });
    m_toolBar->addAction(action);
    m_tools.insert(id, action);
}

// ---------------------------------------------------------------- the tree

void Frmtree::loadlist(const QString &gcmc)
{
    // The namespace-level loadlist supplies both the nodes and the index to select.
    const ItemListing listing = Quadrel::loadlist(m_state, gcmc);
    showListing(listing, listing.selected);
}

void Frmtree::reload(const QString &selectCode)
{
    reload(readItemListing(m_state.projectConnection), selectCode);
}

void Frmtree::reload(const ItemListing &listing, const QString &selectCode)
{
    // Selection falls back from selectCode to the current item, then to node 0: a selectCode no
    // longer in the listing selects the current item if still present, else the first node.
    int selected = selectCode.isEmpty() ? -1 : listing.findCode(selectCode);
    if (selected < 0)
        selected = listing.findCode(m_state.currentItemCode);
    showListing(listing, selected < 0 ? 0 : selected);
}

void Frmtree::showListing(const ItemListing &listing, int selected)
{
    {
        // While nodes are built and selected, the tree's signals reach none of the handlers; the
        // single refresh comes after the blocker ends.
        const QSignalBlocker blocker(m_tree);
        m_tree->clear();
        QVector<QTreeWidgetItem *> made;
        made.reserve(listing.nodes.size());
        for (const ItemNode &node : listing.nodes) {
            // A parent index points at a node already made, so listing.nodes must list every
            // parent before its children; a negative parent makes a top-level node.
            auto *item = node.parent >= 0 ? new QTreeWidgetItem(made.at(node.parent))
                                          : new QTreeWidgetItem(m_tree);
            item->setText(0, node.name);
            item->setData(0, CodeRole, node.code);
            item->setData(0, KindRole, int(node.kind));
            item->setIcon(0, kindIcon(*style(), node.kind));
            made.append(item);
        }
        m_tree->expandAll();
        // A rebuild during batch mode restores the tick boxes, with every unit item ticked again.
        if (m_batchMode)
            showTickBoxes(true);
        // An out-of-range index, such as 0 on an empty listing, leaves no current item.
        if (selected >= 0 && selected < made.size())
            m_tree->setCurrentItem(made.at(selected));
    }
    // Called directly because the blocker swallowed the tree's own selection signal.
    onSelectionChanged();
}

QTreeWidgetItem *Frmtree::selectedNode() const
{
    return m_tree->currentItem();
}

bool Frmtree::hasSelection() const
{
    return selectedNode() != nullptr;
}

QString Frmtree::selectedCode() const
{
    const QTreeWidgetItem *node = selectedNode();
    return node ? node->data(0, CodeRole).toString() : QString();
}

QString Frmtree::selectedName() const
{
    const QTreeWidgetItem *node = selectedNode();
    return node ? node->text(0) : QString();
}

ItemKind Frmtree::selectedKind() const
{
    const QTreeWidgetItem *node = selectedNode();
    // With nothing selected the kind reads as Project.
    return node ? ItemKind(node->data(0, KindRole).toInt()) : ItemKind::Project;
}

bool Frmtree::selectCode(const QString &code)
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QString nodeCode = (*it)->data(0, CodeRole).toString();
        // An empty code matches only a Project node without a code; other codes match ignoring
        // case, the first in tree order winning.
        const bool match = code.isEmpty()
                               ? nodeCode.isEmpty() && ItemKind((*it)->data(0, KindRole).toInt()) == ItemKind::Project
                               : nodeCode.compare(code, Qt::CaseInsensitive) == 0;
        if (match) {
            m_tree->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

void Frmtree::onSelectionChanged()
{
    updateCommands();
    refreshFrame();
}

void Frmtree::onNodeClicked(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // A tree of the project alone may be stale: it is read again.
    if (m_tree->topLevelItemCount() == 1 && node == m_tree->topLevelItem(0) && node->childCount() == 0) {
        loadlist(QString());
        return;
    }
    switchToNode(node);
}

void Frmtree::switchToNode(QTreeWidgetItem *node)
{
    // Only a childless UnitItem node switches, and only when it is not already the current item,
    // compared ignoring case.
    if (!node || node->childCount() > 0 || ItemKind(node->data(0, KindRole).toInt()) != ItemKind::UnitItem)
        return;
    const QString code = node->data(0, CodeRole).toString();
    if (code.compare(m_state.currentItemCode, Qt::CaseInsensitive) == 0)
        return;
    m_items.SwitchItem(code);
}

void Frmtree::updateCommands()
{
    const QTreeWidgetItem *node = selectedNode();
    QHash<QString, bool> states;
    if (node) {
        // The third argument tells itemCommandStates whether a copied item is waiting to be
        // pasted.
        states = itemCommandStates(ItemKind(node->data(0, KindRole).toInt()), node->childCount() > 0,
                                   !m_state.sourceItemCode.isEmpty());
    } else {
        // Nothing selected: only what needs no node.
        states = itemCommandStates(ItemKind::Project, true, false);
        // Every command ends disabled here except miline, whatever itemCommandStates returned.
        for (auto it = states.begin(); it != states.end(); ++it)
            it.value() = it.key() == QLatin1String("miline");
    }
    // Only keys naming an added tool are applied; tools absent from the hash keep their state.
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        if (QAction *action = m_tools.value(it.key()))
            action->setEnabled(it.value());
    }
}

void Frmtree::refreshFrame()
{
    const QTreeWidgetItem *node = selectedNode();
    if (!node) {
        m_frameCode.clear();
        m_frame->setTitle(QStringLiteral("项目属性"));
        for (QLineEdit *box : m_text)
            box->clear();
        return;
    }
    m_frameCode = node->data(0, CodeRole).toString();
    // m_frameCode remembers the node shown, so onRename renames that item.
    const ItemFrame frame = itemFrame(m_state.projectConnection, m_frameCode, m_state.isVatLayout());
    m_frame->setTitle(frame.caption);
    m_text[0]->setText(node->text(0));
    m_text[1]->setText(plainDecimal(frame.totalCost));
    m_text[2]->setText(plainDecimal(frame.worksCost));
}

void Frmtree::onRename()
{
    if (!selectedNode())
        return;
    // The code comes from the frame, which refreshFrame keeps in step with the selection; after a
    // rename the tree is reloaded with that code selected.
    const QString code = m_frameCode;
    if (m_items.renameItem(code, m_text[0]->text()))
        reload(code);
}

// ---------------------------------------------------------------- the tools

bool Frmtree::runItemDialog(const QString &caption, const QString &code, const QString &name,
                            const std::function<bool(const QString &, const QString &)> &check, QString *typedCode,
                            QString *typedName)
{
    Frmnewgc dialog(this);
    dialog.setWindowTitle(caption);
    dialog.setValues(code, name);
    dialog.setCheck(check);
    // On rejection the out-parameters are left untouched.
    if (!dialogAccepted(dialog))
        return false;
    *typedCode = dialog.code();
    *typedName = dialog.name();
    return true;
}

void Frmtree::onNewSingleItem()
{
    QString code;
    QString name;
    if (!runItemDialog(QStringLiteral("新建项目"), QString(), QString(),
                       [this](const QString &c, const QString &n) {
                           return m_items.checkNewItem(c, n, ItemKind::SingleItem);
                       },
                       &code, &name))
        return;
    // The reload selects whichever item is current in the state after newSingleItem.
    if (m_items.newSingleItem(code, name))
        reload(m_state.currentItemCode);
}

void Frmtree::onNewUnitItem()
{
    // No item is made here; creation under the selected node happens in createUnitItem.
    emit newUnitItemRequested(newUnitItemPreset(m_state, QDate::currentDate()));
}

bool Frmtree::createUnitItem(const QString &code, const QString &name)
{
    // The new unit item goes under the node selected at call time; on failure the tree is left as
    // it is.
    if (!m_items.newUnitItem(selectedCode(), code, name))
        return false;
    reload(m_state.currentItemCode);
    return true;
}

void Frmtree::onOpenItem()
{
    switchToNode(selectedNode());
}

void Frmtree::onItemProperties()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node)
        return;
    const QString itemCode = node->data(0, CodeRole).toString();
    if (ItemKind(node->data(0, KindRole).toInt()) == ItemKind::UnitItem) {
        // The settings dialog works on the current item: it must be this one.
        switchToNode(node);
        // switchToNode can return without switching, so settings are requested only if this node
        // is now the current item.
        if (itemCode.compare(m_state.currentItemCode, Qt::CaseInsensitive) == 0)
            emit itemSettingsRequested(settingsTabForTable(m_state.currentTableKey));
        return;
    }
    QString code;
    QString name;
    // A node without a code starts the dialog with 01 as its code.
    if (!runItemDialog(QStringLiteral("项目属性"), itemCode.isEmpty() ? QStringLiteral("01") : itemCode,
                       node->text(0),
                       [this, itemCode](const QString &c, const QString &n) {
                           return m_items.checkItemProperties(itemCode, c, n);
                       },
                       &code, &name))
        return;
    if (m_items.setItemProperties(itemCode, code, name))
        reload(code.trimmed());
}

void Frmtree::onCopyItem()
{
    m_items.copyItem(selectedCode());
    // updateCommands reads sourceItemCode, which copyItem may have set, so paste is re-evaluated
    // at once.
    updateCommands();
}

void Frmtree::onPasteItem()
{
    if (!hasSelection())
        return;
    // Paste stays disabled while the dialog runs, and the copied code is cleared afterwards
    // whatever the outcome, so each copy can be pasted once.
    m_tools.value(QStringLiteral("miepaste"))->setEnabled(false);
    const QString selected = selectedCode();
    QString code;
    QString name;
    const bool accepted = runItemDialog(QStringLiteral("新建工程"), QString(), QString(),
                                        [this](const QString &c, const QString &n) {
                                            return m_items.checkNewItem(c, n, ItemKind::UnitItem);
                                        },
                                        &code, &name);
    // The paste target is the node selected before the dialog opened.
    if (accepted && m_items.pasteItem(selected, code, name))
        reload(m_state.currentItemCode);
    m_state.sourceItemCode.clear();
    updateCommands();
}

void Frmtree::onDeleteItem()
{
    if (!hasSelection())
        return;
    if (m_items.deleteItem(selectedCode()))
        reload(m_state.currentItemCode);
}

void Frmtree::onOpenShared()
{
    const QString path = m_items.askSharedFile(m_dialogs);
    if (!path.isEmpty())
        emit openSharedFileRequested(path);
}

void Frmtree::onSortItems()
{
    // Reloading by the selected code keeps the same item selected after the order changes.
    if (m_items.sortItems())
        reload(selectedCode());
}

} // namespace Quadrel

// ---------------------------------------------------------------- batch

namespace Quadrel {

void Frmtree::showTickBoxes(bool shown)
{
    // Flag and check-state changes each emit itemChanged; blocking keeps onTickChanged out of the
    // setup.
    const QSignalBlocker blocker(m_tree);
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        QTreeWidgetItem *node = *it;
        if (shown) {
            node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
            const bool unit = ItemKind(node->data(0, KindRole).toInt()) == ItemKind::UnitItem;
            // Showing the boxes ticks every unit item and leaves every other node unticked.
            node->setCheckState(0, unit ? Qt::Checked : Qt::Unchecked);
        } else {
            node->setFlags(node->flags() & ~Qt::ItemIsUserCheckable);
            // Clearing the check-state data removes the box itself, not just the tick.
            node->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
}

// A node with children stands for them: its tick goes to every item under
// it (a single item's unit items; for the project, all unit items), and its
// own tick is cleared, so only items are ever ticked.
void Frmtree::onTickChanged(QTreeWidgetItem *node)
{
    // m_propagatingTicks stops the setCheckState calls below from re-entering this handler; a
    // childless node keeps its own tick.
    if (!m_batchMode || m_propagatingTicks || !node || node->childCount() == 0)
        return;
    const Qt::CheckState state = node->checkState(0);
    if (state == Qt::Unchecked)
        return;
    m_propagatingTicks = true;
    // Every childless descendant is ticked and every descendant with children unticked, at any
    // depth: ticking the project ticks all leaves below it.
    const std::function<void(QTreeWidgetItem *)> tickBelow = [&tickBelow](QTreeWidgetItem *parent) {
        for (int i = 0; i < parent->childCount(); ++i) {
            QTreeWidgetItem *child = parent->child(i);
            child->setCheckState(0, child->childCount() == 0 ? Qt::Checked : Qt::Unchecked);
            tickBelow(child);
        }
    };
    tickBelow(node);
    // The parent's own tick is removed last, still under the guard.
    node->setCheckState(0, Qt::Unchecked);
    m_propagatingTicks = false;
}

QStringList Frmtree::tickedItemCodes() const
{
    QStringList codes;
    if (!m_batchMode)
        return codes;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QString code = (*it)->data(0, CodeRole).toString();
        // Nodes without a code never contribute, so ticking them has no effect on the batch.
        if ((*it)->checkState(0) == Qt::Checked && !code.isEmpty())
            codes << code;
    }
    return codes;
}

void Frmtree::onBatchPrint()
{
    runBatch(false);
}

void Frmtree::onBatchExcel()
{
    runBatch(true);
}

void Frmtree::leaveBatchMode()
{
    if (!m_batchMode)
        return;
    m_batchMode = false;
    showTickBoxes(false);
    // Both tools are unchecked, whichever batch was running.
    m_tools.value(QStringLiteral("midprint"))->setChecked(false);
    m_tools.value(QStringLiteral("midexcel"))->setChecked(false);
}

// One click, one batch. The tick boxes come with the click that needs them,
// every unit item ticked; when no report is ticked or the question is
// cancelled they stay, so the items can be chosen for the next click.
void Frmtree::runBatch(bool excel)
{
    // The clicked tool shows as checked; the other keeps its state.
    QAction *tool = m_tools.value(excel ? QStringLiteral("midexcel") : QStringLiteral("midprint"));
    if (!m_batchMode) {
        m_batchMode = true;
        showTickBoxes(true);
    }
    tool->setChecked(true);
    // With no report callback set the list is empty, and the batch stops at the message.
    const QStringList reports = m_tickedReports ? m_tickedReports() : QStringList();
    if (reports.isEmpty()) {
        m_prompter.exclamation(QStringLiteral("对不起！请你先选择要输出的报表!"));
        return;
    }
    const Prompter::Answer answer =
        m_prompter.yesNoCancel(QStringLiteral("批量输出报表,是否对所有报表进行连续编页号？"));
    if (answer == Prompter::Answer::Cancel)
        return;
    // Ticks must be read before leaveBatchMode, which ends batch mode; after it this call would
    // return an empty list.
    const QStringList items = tickedItemCodes();
    leaveBatchMode();
    if (m_runReportBatch)
        m_runReportBatch(items, reports, excel, answer == Prompter::Answer::Yes);
}

} // namespace Quadrel
