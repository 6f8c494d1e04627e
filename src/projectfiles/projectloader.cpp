/*
 * Loads a project database into the shared AppState. loadProjectFile checks that the file exists
 * and opens as a project, or takes a database that is already open, and then hands it to
 * loadOpenedProject. That function moves the connection into the state and reads the wanted item
 * name and library from xtxx. It then either opens that library and upgrades the file, or only
 * inspects what an upgrade would change. Last it picks the current item, the hidden band tools,
 * the status view and the materials with unlisted values. Notices go through the prompter, and
 * everything the window needs is also copied into ProjectLoadResult.
 */
#include "projectfiles/projectloader.h"

#include "common/rowkinds.h"

#include "common/staleness.h"
#include "common/fileutil.h"
#include "common/quotalibrary.h"
#include "projectfiles/itemsettings.h"
#include "projectfiles/itemtree.h"
#include "projectfiles/projectschema.h"
#include "projectfiles/settingcodes.h"

#include <QHash>

namespace Quadrel {

namespace {

// bgset.数据表 → the tool of the estimate window's band view.
const QHash<QString, QString> &tableTools()
{
    // Keys are upper case without blanks because hiddenTableTools trims and upper-cases each 数据表
    // before the lookup, so "b4j_jl " finds "but43"; a key added in lower case would never match.
    static const QHash<QString, QString> tools {
        {QStringLiteral("B1"), QStringLiteral("but11")},     {QStringLiteral("B2"), QStringLiteral("but21")},
        {QStringLiteral("B3J"), QStringLiteral("but31")},    {QStringLiteral("B3Y"), QStringLiteral("but32")},
        {QStringLiteral("B3B"), QStringLiteral("but33")},    {QStringLiteral("B4"), QStringLiteral("but41")},
        {QStringLiteral("B4J"), QStringLiteral("but42")},    {QStringLiteral("B4J_JL"), QStringLiteral("but43")},
        {QStringLiteral("B4J_XY"), QStringLiteral("but44")}, {QStringLiteral("B4J_BX"), QStringLiteral("but45")},
        {QStringLiteral("B4Y_ZC"), QStringLiteral("but46")}, {QStringLiteral("B4Y"), QStringLiteral("but47")},
        {QStringLiteral("B4Y_BX"), QStringLiteral("but48")}, {QStringLiteral("B5J"), QStringLiteral("but51")},
        {QStringLiteral("B5Y"), QStringLiteral("but52")},
    };
    return tools;
}

// text is the key in ItemViewState::statusTexts, setting the item setting shown there, and suffix
// is appended as UTF-8 after the value, e.g. "公里" after the dispatch distance.
struct StatusSource
{
    int text;
    SettingKey setting;
    const char *suffix;
};

// Which settings the status texts 3 to 6 show, by edition family.
const StatusSource kOldestFamilyStatus[] = {{3, Combo::ContractorGrade, ""},
                                            {4, Combo::ProjectType, ""},
                                            {5, Combo::ProjectClass, ""},
                                            {6, Combo::RegionAdjustment, ""}};
// Used for every editionFamily other than "1".
const StatusSource kStatus[] = {{3, Combo::RegionAdjustment, ""},
                                {4, Text::DispatchDistance, "公里"},
                                {5, Combo::ProjectType, ""},
                                {6, Combo::InstallationType, ""}};

} // namespace

QString wrongFormatMessage()
{
    return QStringLiteral("提示!文件格式不对!请用Tolvan版软件打开!");
}

QString cannotOpenProjectMessage()
{
    return QStringLiteral("无法正常打开工程文件!");
}

QString upgradeNeedsLibraryMessage(const QString &libraryName)
{
    return QStringLiteral("对不起！定额库[") + libraryName
           + QStringLiteral("]无法打开，本工程文件保持原来的格式，没有升级！请安装该定额库后重新打开本工程。");
}

CurrentItemChoice chooseCurrentItem(const Database &project, const QString &wantedName)
{
    // The item tree's own reading of gcxx, so the opening and the tree agree
    // on which rows are items.
    return chooseCurrentItem(readItemListing(project), wantedName);
}

// The first node named wantedName wins at once and sets found. Until then the first UnitItem seen
// is kept, and the first node is the last fallback. With nodes [root, A(unit), B(unit)], "B" gives
// B with found true, "X" gives A, and a listing without units gives root. An empty listing returns
// the default choice with any false.
CurrentItemChoice chooseCurrentItem(const ItemListing &listing, const QString &wantedName)
{
    CurrentItemChoice choice;
    if (listing.nodes.isEmpty())
        return choice;
    choice.rootName = listing.nodes.first().name;
    const ItemNode *chosen = nullptr;
    for (const ItemNode &node : listing.nodes) {
        if (!wantedName.isEmpty() && node.name == wantedName) {
            chosen = &node;
            choice.found = true;
            break;
        }
        if (!chosen && node.kind == ItemKind::UnitItem)
            chosen = &node;
    }
    if (!chosen)
        chosen = &listing.nodes.first();
    choice.any = true;
    choice.code = chosen->code;
    choice.name = chosen->name;
    return choice;
}

// Status text 2 is always filled. Texts 3 to 6 are inserted only when their setting is found, so a
// missing setting leaves that key out rather than clearing it. The item's exchange rate is written
// into state as a side effect.
ItemViewState readItemViewState(AppState &state)
{
    ItemViewState view;
    // Nothing fails here that a window could act on: a mark that stays only
    // costs the next band change a computation.
    Staleness(state.projectConnection).clear({StaleKind::Table2, StaleKind::Table1});
    const Database &project = state.projectConnection;
    const QString &item = state.currentItemCode;

    view.statusTexts.insert(2, QStringLiteral("工程名称:") + state.currentItemName);
    const bool oldestFamily = state.editionFamily == QLatin1String("1");
    for (const StatusSource &source : oldestFamily ? kOldestFamilyStatus : kStatus) {
        bool found = false;
        const QString value = itemSetting(project, item, source.setting, &found);
        if (found)
            view.statusTexts.insert(source.text, value + QString::fromUtf8(source.suffix));
    }

    state.exchangeRate = itemExchangeRate(project, item);

    view.feeTotal13 = project
                          .queryValue(QStringLiteral("SELECT 合计 FROM B5j WHERE 项目编号 = ? AND 费用名称 = ? "
                                                     "ORDER BY id LIMIT 1"),
                                      {item, QStringLiteral("总计")})
                          .toDouble();
    project.queryValue(QStringLiteral("SELECT 1 FROM b3j WHERE 项目编号 = ? LIMIT 1"), {item}, &view.hasQuotaRows);
    return view;
}

// The change count is saved before the xtxx write and restored after it, so this write alone never
// makes the close ask to save. readItemViewState runs after the restore and so reads the new item.
ItemViewState refreshCurrentItem(AppState &state)
{
    // Which item the next opening shows is remembered, but looking at
    // another item is no edit that makes the close ask.
    const quint64 changes = state.projectChangeCount;
    state.projectConnection.exec(QStringLiteral("UPDATE xtxx SET nr = ? WHERE mc = ?"),
                                 {state.currentItemName, QStringLiteral("工程名称")});
    state.projectChangeCount = changes;
    return readItemViewState(state);
}

// Only rows with 显示 = 0 count, in id order. Tables without a tool are skipped, and a tool named by
// two rows is listed once.
QStringList hiddenTableTools(const Database &project)
{
    QStringList tools;
    const auto rows = project.queryRows(QStringLiteral("SELECT 数据表 FROM bgset WHERE 显示 = 0 ORDER BY id"));
    for (const QVariantList &row : rows) {
        const QString tool = tableTools().value(row.value(0).toString().trimmed().toUpper());
        if (!tool.isEmpty() && !tools.contains(tool))
            tools.append(tool);
    }
    return tools;
}

// The LEFT JOIN keeps materials whose item is missing from gcxx, and they show their item code
// instead of a name. Rows with an empty 名称 are skipped. Each line is "item code name：" followed by
// every failing check, joined with "，".
QStringList materialsOutsideLists(const Database &project)
{
    QStringList found;
    const QVector<QVariantList> rows = project.queryRows(QStringLiteral(
        "SELECT ifnull(g.项目名称,m.项目编号), m.材料编号, m.名称, m.SOURCE, m.TYPE FROM b4 m "
        "LEFT JOIN gcxx g ON g.项目编号=m.项目编号 WHERE ifnull(m.名称,'')<>'' ORDER BY g.索引, m.sort, m.id"));
    for (const QVariantList &row : rows) {
        QStringList wrong;
        if (!isMaterialSource(row.value(3).toString()))
            wrong << QStringLiteral("材料来源“%1”").arg(row.value(3).toString());
        if (!isMaterialCategory(row.value(4).toString()))
            wrong << QStringLiteral("类别“%1”").arg(row.value(4).toString());
        if (!wrong.isEmpty())
            found << QStringLiteral("%1 %2 %3：%4")
                         .arg(row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                              wrong.join(QStringLiteral("，")));
    }
    return found;
}

// With 25 materials the message lists the first 20 and then "……另有5项".
QString materialsOutsideListsMessage(const QStringList &materials)
{
    // A long list is named in part; the rest is counted.
    constexpr int shown = 20;
    QStringList lines = materials.mid(0, shown);
    if (materials.size() > shown)
        lines << QStringLiteral("……另有%1项").arg(materials.size() - shown);
    return QStringLiteral("提示!以下材料的材料来源或类别不在列表中，计算时按自购主材（乙供）计列，"
                          "请在表四中从下拉列表重新选择：\n")
        + lines.join(QLatin1Char('\n'));
}

namespace {

// Declared ahead because both loadProjectFile overloads call it and it is defined after them.
bool loadOpenedProject(AppState &state, Prompter &prompter, Database &&project, const UpgradeHooks &hooks,
                       ProjectLoadResult &out);

} // namespace

// out is reset before any check, so a caller's result never keeps a previous load. Both early
// failures clear workingCopyPath and leave projectConnection as it was.
bool loadProjectFile(AppState &state, Prompter &prompter, const QString &filename, const UpgradeHooks &hooks,
                     ProjectLoadResult *result)
{
    ProjectLoadResult local;
    ProjectLoadResult &out = result ? *result : local;
    out = ProjectLoadResult();

    if (!FileExists(filename)) {
        prompter.exclamation(cannotOpenProjectMessage());
        state.workingCopyPath.clear();
        return false;
    }
    Database project;
    if (!openProjectDatabase(project, filename)) {
        prompter.exclamation(wrongFormatMessage());
        state.workingCopyPath.clear();
        return false;
    }
    return loadOpenedProject(state, prompter, std::move(project), hooks, out);
}

// For a database the caller already opened, so the existence and format checks are skipped.
bool loadProjectFile(AppState &state, Prompter &prompter, Database &&opened, const UpgradeHooks &hooks,
                     ProjectLoadResult *result)
{
    ProjectLoadResult local;
    ProjectLoadResult &out = result ? *result : local;
    out = ProjectLoadResult();
    return loadOpenedProject(state, prompter, std::move(opened), hooks, out);
}

namespace {

bool loadOpenedProject(AppState &state, Prompter &prompter, Database &&project, const UpgradeHooks &hooks,
                       ProjectLoadResult &out)
{
    // The path is read before the move, while project still holds the connection.
    const QString filename = project.path();
    state.projectConnection = std::move(project);
    state.workingCopyPath = filename;
    out.database = filename;

    // Rows are read in id order and the seen flags keep only the first 工程名称 and 定额库 row.
    const auto info = state.projectConnection.queryRows(QStringLiteral("SELECT mc, nr FROM xtxx ORDER BY id"));
    QString libraryName;
    bool seenItem = false;
    bool seenLibrary = false;
    for (const QVariantList &row : info) {
        const QString name = row.value(0).toString();
        if (name == QStringLiteral("工程名称") && !seenItem) {
            out.wantedItemName = row.value(1).toString();
            seenItem = true;
        } else if (name == QStringLiteral("定额库") && !seenLibrary) {
            libraryName = row.value(1).toString().trimmed();
            seenLibrary = true;
        }
    }
    // An empty or missing 定额库 falls back to the default library.
    state.projectLibraryName = libraryName.isEmpty() ? state.defaultLibraryName : libraryName;
    out.libraryName = state.projectLibraryName;

    // A name that is no plain file name never reaches the file system:
    // quotaLibraryPath refuses it and the library open before stays.
    QString error;
    out.libraryOpened = SelectQuotaLibraryKeepingOpen(state, state.projectLibraryName, &error);
    if (out.libraryOpened) {
        error.clear();
        // The count is saved before the upgrade so that an upgrade which only adds indexes can be
        // undone as an edit below.
        const quint64 changes = state.projectChangeCount;
        if (!upgradeProject(state, state.isVatEraLibrary(), hooks, &out.upgrade, &error)) {
            out.upgradeFailed = true;
            prompter.exclamation(error);
        }
        // Indexes alone leave every row and the version as they were: no
        // edit that makes the close ask.
        if (!out.upgrade.plan.changesFile() && !out.upgrade.plan.createConsumptionList)
            state.projectChangeCount = changes;
        // VAT settings are pending only when the upgrade succeeded and its plan includes the VAT
        // layout.
        out.vatSettingsPending = !out.upgradeFailed && out.upgrade.plan.vatLayout;
    } else {
        // The conversions read the project's own library: the library left
        // open from before would give consumption lines of another library,
        // and the new version would keep them from ever being rebuilt. The
        // file stays as it is, untouched, until its library is there.
        out.upgrade = inspectProjectUpgrade(state.projectConnection, false);
        // No upgrade ran here, so the VAT mode and consumption-list flag come from the inspection
        // of the file as it is.
        state.vatMode = out.upgrade.vatMode;
        state.hasConsumptionList = out.upgrade.hasConsumptionList;
        out.upgradeHeldBack = out.upgrade.plan.changesFile();
        if (out.upgradeHeldBack)
            prompter.exclamation(upgradeNeedsLibraryMessage(state.projectLibraryName));
        else
            prompter.exclamation(error.isEmpty() ? libraryOpenFailedMessage(state.projectLibraryName) : error);
    }

    // The flag and name are cleared here, so the rename of the root item (索引 01) happens on one
    // load only. Without a typed name it falls back to the file title of projectPath.
    if (state.newProjectPending) {
        state.newProjectPending = false;
        const QString name = state.newProjectName.isEmpty() ? FileTitle(state.projectPath) : state.newProjectName;
        state.newProjectName.clear();
        state.projectConnection.exec(QStringLiteral("UPDATE gcxx SET 项目名称 = ? WHERE 索引 = ?"),
                                     {name, QStringLiteral("01")});
    }

    // The item is chosen after the upgrade and the new-project rename, so the listing and rootName
    // see both.
    out.items = readItemListing(state.projectConnection);
    out.item = chooseCurrentItem(out.items, out.wantedItemName);
    state.rootItemName = out.item.rootName;
    state.currentItemCode = out.item.code;
    state.currentItemName = out.item.name;
    out.hiddenTableTools = hiddenTableTools(state.projectConnection);
    out.view = readItemViewState(state);
    const QStringList unlisted = materialsOutsideLists(state.projectConnection);
    if (!unlisted.isEmpty())
        prompter.info(materialsOutsideListsMessage(unlisted));
    // The result is true even when the library did not open or the upgrade failed; the caller
    // reads libraryOpened, upgradeFailed and upgradeHeldBack from out.
    return true;
}

} // namespace

} // namespace Quadrel
