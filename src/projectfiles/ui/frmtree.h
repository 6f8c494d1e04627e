#pragma once

#include "common/appstate.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "projectfiles/itemtree.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QAction;
class QGroupBox;
class QLineEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace Quadrel {

class Frmnewgc;

// Frmtree: the item tree pane of the estimate window (band view2): the
// toolbar abFiles with one action per tool id, the tree Tree1 whose nodes keep
// their 项目编号, and the frame "项目属性" with the selected item's name,
// 工程造价 and 工程费. The pane makes an item current through ItemTree and
// says so with currentItemChanged; the estimate window then refreshes itself.
class Frmtree : public QWidget
{
    Q_OBJECT

public:
    Frmtree(AppState &state, Prompter &prompter, FileDialogs &dialogs, QWidget *parent = nullptr);
    ~Frmtree() override;

    ItemTree &items() { return m_items; }
    // zjs of the estimate window, run before the current item changes.
    void setPendingRecomputation(std::function<void()> zjs);

    // Batch printing and export (midprint, midexcel) of the reports ticked
    // in the report list for the items ticked in the tree. The report pane
    // tells which reports are ticked (names, in list order, folders left
    // out); the estimate window runs the batch: item codes in tree order,
    // the reports, export (true) or print, and whether page numbers run on
    // through all items.
    using ReportBatchRunner = std::function<void(const QStringList &itemCodes, const QStringList &reports,
                                                 bool excel, bool continuousPages)>;
    void setTickedReports(std::function<QStringList()> tickedReports) { m_tickedReports = std::move(tickedReports); }
    void setReportBatch(ReportBatchRunner run) { m_runReportBatch = std::move(run); }
    // Tick boxes are shown from a click of midprint or midexcel until a
    // batch has run.
    bool batchMode() const { return m_batchMode; }
    // Drops the tick boxes of a batch that never ran (the next project's
    // tree starts without them).
    void leaveBatchMode();
    // The ticked items' codes in tree order.
    QStringList tickedItemCodes() const;

    // loadlist: rebuilds the tree from gcxx and makes the item named gcmc
    // current (or the first unit item). Sets CurrentItemCode, CurrentItemName
    // and RootItemName; does not emit currentItemChanged (loadfile calls it).
    void loadlist(const QString &gcmc);
    // Rebuilds the tree without changing the current item; the node of
    // selectCode is selected (the current item's when empty or gone).
    void reload(const QString &selectCode = QString());
    // As reload, from a listing of gcxx read just now (the opening's).
    void reload(const ItemListing &listing, const QString &selectCode);
    // The settings dialog's new unit item ("新建工程" OK): added under the
    // selected node's single item, made current and selected. The settings
    // dialog refreshes the window afterwards, so no signal is emitted.
    bool createUnitItem(const QString &code, const QString &name);
    // Reads the frame's totals again (after a computation).
    void refreshFrame();

    bool hasSelection() const;
    QString selectedCode() const;
    QString selectedName() const;
    ItemKind selectedKind() const;
    // Selects the node of the item (no switching); false when there is none.
    bool selectCode(const QString &code);

    QTreeWidget *tree() const { return m_tree; }
    QToolBar *toolBar() const { return m_toolBar; }
    QAction *tool(const QString &id) const { return m_tools.value(id); }
    QGroupBox *frame() const { return m_frame; }
    QLineEdit *nameBox() const { return m_text[0]; }
    QLineEdit *totalCostBox() const { return m_text[1]; }
    QLineEdit *worksCostBox() const { return m_text[2]; }

    // Node data roles: the 项目编号 and the ItemKind of a node.
    static constexpr int CodeRole = Qt::UserRole;
    static constexpr int KindRole = Qt::UserRole + 1;

signals:
    // The current item changed (CurrentItemCode/CurrentItemName are set):
    // the estimate window runs loadfile("").
    void currentItemChanged(const QString &code, const QString &name);
    // 新建工程: show the settings dialog with this caption and these values;
    // its OK calls createUnitItem.
    void newUnitItemRequested(const Quadrel::NewUnitItemPreset &preset);
    // 工程属性 of the current unit item: show the settings dialog on this page.
    void itemSettingsRequested(int tab);
    // 局域网协助工作: open this project file in place.
    void openSharedFileRequested(const QString &path);

private:
    void addTool(const QString &id, const QString &caption, const QString &toolTip, void (Frmtree::*handler)());
    void showListing(const ItemListing &listing, int selected);
    QTreeWidgetItem *selectedNode() const;
    void onSelectionChanged();
    void onNodeClicked(QTreeWidgetItem *node);
    void switchToNode(QTreeWidgetItem *node);
    void updateCommands();
    void onRename();
    bool runItemDialog(const QString &caption, const QString &code, const QString &name,
                       const std::function<bool(const QString &, const QString &)> &check, QString *typedCode,
                       QString *typedName);

    void onNewSingleItem();    // minew0
    void onNewUnitItem();      // minew1
    void onOpenItem();         // miopen
    void onItemProperties();   // miedit
    void onCopyItem();         // miecopy
    void onPasteItem();        // miepaste
    void onDeleteItem();       // midele
    void onOpenShared();       // miline
    void onSortItems();        // miesort
    void onBatchPrint();       // midprint
    void onBatchExcel();       // midexcel
    void runBatch(bool excel);
    void showTickBoxes(bool shown);
    void onTickChanged(QTreeWidgetItem *node);

    AppState &m_state;
    Prompter &m_prompter;
    FileDialogs &m_dialogs;
    ItemTree m_items;
    std::function<void()> m_zjs;
    QToolBar *m_toolBar = nullptr;
    QHash<QString, QAction *> m_tools;
    QTreeWidget *m_tree = nullptr;
    QGroupBox *m_frame = nullptr;
    QLineEdit *m_text[3] = {nullptr, nullptr, nullptr};
    QString m_frameCode;   // the item the frame shows, which a rename changes
    int m_actionDepth = 0;
    bool m_notifyPending = false;
    std::function<QStringList()> m_tickedReports;
    ReportBatchRunner m_runReportBatch;
    bool m_batchMode = false;
    bool m_propagatingTicks = false;
};

} // namespace Quadrel

Q_DECLARE_METATYPE(Quadrel::NewUnitItemPreset)
