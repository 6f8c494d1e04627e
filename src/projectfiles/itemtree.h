#pragma once

#include "common/appstate.h"
#include "platform/db/database.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "projectfiles/settingcodes.h"

#include <QDate>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace Quadrel {

// The three kinds of gcxx rows, told apart by the length of 索引 (two
// characters a level): the project itself, its single items (单项工程) and
// their unit items (单位工程), which alone carry estimate tables.
enum class ItemKind { Project, SingleItem, UnitItem };

ItemKind itemKindOfIndex(const QString &index);

// One node of the item tree, as loadlist builds it from gcxx.
struct ItemNode
{
    qint64 id = 0;      // gcxx row id
    QString index;      // 索引
    QString code;       // 项目编号: what every action keys on
    QString name;       // 项目名称: what the node shows
    double cost = 0;    // 造价
    ItemKind kind = ItemKind::UnitItem;
    int parent = -1;    // position of the parent node, -1 for a top-level node
    int childCount = 0;
};

// The nodes in tree order (索引 order, so a single item's unit items follow
// it directly) and the node to select.
struct ItemListing
{
    QVector<ItemNode> nodes;
    int selected = -1;

    // Position of the first node with this 项目编号; an empty code finds the
    // project node, whose code may be empty. -1 when there is none.
    int findCode(const QString &code) const;
};

// Reads the tree from gcxx without touching the application state; rows
// without a name get no node. selected stays -1.
ItemListing readItemListing(const Database &db, QString *error = nullptr);

// Adds a node to the tree: a gcxx row at index (its place and level) with
// its 项目编号 and 项目名称; 造价 stays empty until the item is computed.
bool insertItemNode(Database &db, const QString &index, const QString &code, const QString &name,
                    QString *error = nullptr);

// loadlist: reads the tree and makes the item named gcmc current; when no
// item has that name, the first unit item; without unit items the first node
// is selected and the current item stays as it was. Sets RootItemName,
// CurrentItemCode and CurrentItemName. The caller refreshes the window.
ItemListing loadlist(AppState &state, const QString &gcmc, QString *error = nullptr);

// ---- 索引 allocation

// The child number in the last two characters of an 索引; -1 when they are
// not two digits.
int indexNumber(const QString &index);

// The 索引 of child number n of parentIndex; empty outside 1 to 99.
QString childIndex(const QString &parentIndex, int number);

// The 索引 a new child of parentIndex takes among the existing indexes: the
// highest child number in use + 1, so a deleted child's number is never
// handed out twice while a later child holds the next one. Empty when that
// number would pass 99.
QString nextChildIndex(const QStringList &indexes, const QString &parentIndex);

// Placing a new item right after the sibling selectedIndex: the new 索引 and
// the renumbering (old 索引 -> new 索引, highest first, so applying them in
// order never merges two siblings) of the siblings that must move up to make
// room. Only the run of numbers directly after the selected one moves.
struct IndexPlan
{
    QString newIndex;
    QVector<QPair<QString, QString>> renumbered;
};
// False when the new item or a moved sibling would pass 99.
bool planInsertAfter(const QStringList &indexes, const QString &selectedIndex, IndexPlan *plan);

// ---- Commands and the frame

// Which tools of the tree's toolbar are live for the selected node, by tool
// id: minew0, minew1, miopen, miedit, miecopy, miepaste, midele, miline,
// miesort. canPaste: an item was copied (SourceItemCode is set).
QHash<QString, bool> itemCommandStates(ItemKind kind, bool hasChildren, bool canPaste);

// What the frame "项目属性" under the tree shows for one item: 工程造价 is the
// 表一 total (总价值_人民币 of the first RecType 4 row; 总价值_含税价 in the VAT
// layout), 工程费 the 表二 building cost (合计 of the row 建安工程费(含税价)
// when the item has one, else of the OPTION 0 root). A unit item shows its
// own tables; a single item and the project the sums over the unit items
// below them.
struct ItemFrame
{
    bool found = false;
    QString caption;     // "项目属性(" + 项目编号 + ")"; the project's name for the root
    QString name;
    ItemKind kind = ItemKind::UnitItem;
    double totalCost = 0;
    double worksCost = 0;
};
ItemFrame itemFrame(const Database &db, const QString &itemCode, bool vatLayout = false);

// Every table whose rows belong to one item through 项目编号, gcxx included
// (the catalog's Item tables).
QStringList perItemTables();

// What the settings dialog starts from when the tree asks for a new unit item
// (caption "新建工程"): empty 项目编号 and 单项工程名称, the project's name as
// 建设项目名称, today as 编制日期, the first page.
struct NewUnitItemPreset
{
    SettingsMode mode = SettingsMode::NewItem;
    QString itemCode;      // T0
    QString projectName;   // T1
    QString itemName;      // T2
    QString compileDate;   // T3
    int tab = 0;
};
NewUnitItemPreset newUnitItemPreset(const AppState &state, const QDate &today);

// The page of the settings dialog that 工程属性 opens for the table on screen.
int settingsTabForTable(const QString &tableKey);

// ---- Actions

// What the actions need from the estimate window.
struct ItemTreeHooks
{
    // zjs: the pending recomputation of the item that is current now.
    std::function<void()> pendingRecomputation;
    // The current item has changed (CurrentItemCode and CurrentItemName are
    // set); the estimate window refreshes itself with loadfile("").
    std::function<void()> currentItemChanged;
};

// The item tree's actions on the open project (AppState::projectConnection).
// Each action is one transaction: a failure rolls it back and is reported.
// Messages go through the prompter; every action keys on 项目编号.
class ItemTree
{
public:
    ItemTree(AppState &state, Prompter &prompter);

    void setHooks(ItemTreeHooks hooks) { m_hooks = std::move(hooks); }
    AppState &state() const { return m_state; }
    Prompter &prompter() const { return m_prompter; }

    void runPendingRecomputation();

    // Makes the item current (the pending recomputation of the item that was
    // current runs first). False when there is no such item.
    bool SwitchItem(const QString &itemCode);

    // The checks of the item dialog's 确定 for a new single item
    // (SingleItem) or unit item (UnitItem, stored as "[" + code + "]" + name);
    // false after the message, and the dialog stays open.
    bool checkNewItem(const QString &code, const QString &name, ItemKind kind);
    // The same for 项目属性 of an existing item.
    bool checkItemProperties(const QString &itemCode, const QString &code, const QString &name);

    // 新建项目: a new single item at the end of the project; it becomes current.
    bool newSingleItem(const QString &code, const QString &name);
    // The settings dialog's new unit item (caption "新建工程"): added at the
    // end of the single item of the selected node (the first single item when
    // the project is selected) and made current. The settings dialog then
    // writes its rows and refreshes the window itself, so currentItemChanged
    // is not called.
    bool newUnitItem(const QString &selectedCode, const QString &code, const QString &name);
    // 粘贴工程: a new unit item right after the selected unit item (at the end
    // of a selected single item, of the first single item for the project),
    // with a copy of SourceItemCode's rows; it becomes current.
    bool pasteItem(const QString &selectedCode, const QString &code, const QString &name);
    // 项目属性: code and name of an existing item.
    bool setItemProperties(const QString &itemCode, const QString &code, const QString &name);
    // The frame's name box: a new 项目名称.
    bool renameItem(const QString &itemCode, const QString &name);
    // 删除工程 after the question; the node before it in tree order becomes
    // current. Returns true when deleted.
    bool deleteItem(const QString &itemCode);
    // 排序 after the question: each single item's unit items numbered 01, 02, …
    // in name order.
    bool sortItems();
    // 复制工程: remembers the unit item as SourceItemCode.
    bool copyItem(const QString &itemCode);
    // 局域网协助工作: the project file to open in place, or empty.
    QString askSharedFile(FileDialogs &dialogs);

private:
    struct Row
    {
        qint64 id = 0;
        QString index;
        QString code;
        QString name;
    };
    bool findRow(const QString &code, Row *row, QString *error = nullptr) const;
    bool findRootRow(Row *row, QString *error = nullptr) const;
    bool codeTaken(const QString &code, qint64 exceptId) const;
    bool nameTaken(const QString &name, qint64 exceptId) const;
    QStringList allIndexes(QString *error) const;
    bool unitParentIndex(const Row &selected, QString *parent);
    // A new last child of parentIndex, made current.
    bool appendChild(const QString &parentIndex, const QString &code, const QString &name, bool notify);
    bool report(const QString &error);
    void makeCurrent(const QString &code, const QString &name, bool notify);

    AppState &m_state;
    Prompter &m_prompter;
    ItemTreeHooks m_hooks;
};

} // namespace Quadrel
