/*
 * Holds the main window's command table: captions for each tool id, the menu layouts that list
 * those ids, the toolbar and status bar orders, and the ids that belong to the estimate window.
 * Each table is built on its first call into a function-local static, so the returned references,
 * and the pointers findTool hands out, stay valid for the whole run. Menus and bars name tools by
 * id only: "|" is a separator and "@" plus a menu id is a sub-menu. findTool is the bridge from a
 * layout entry to its captions.
 */
#include "shell/tooltable.h"

#include "platform/base/utf8.h"

#include <QStringList>

namespace Quadrel {

namespace {

// Converts a brace list of UTF-8 literals to a QStringList in the same order; separators and
// duplicates pass through unchanged.
QStringList ids(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *id : list)
        out.append(QString::fromUtf8(id));
    return out;
}

QVector<ToolSpec> buildTools()
{
    // Plain literal pointers let the table below stay a static array; each field becomes a QString
    // only once, in the loop at the end.
    struct Row
    {
        const char *id;
        const char *caption;
        const char *barCaption;
        const char *tooltip;
    };
    // A tool's place on a menu or bar comes from the id lists, not from this order. file1 to file4
    // carry no caption here, and an empty barCaption falls back to the caption by ToolSpec's rule.
    static const Row rows[] = {
        // 工程
        {"miFnew", "新建项目", "新建工程", "新建工程"},
        {"miFopen", "打开文件", "打开文件", "打开文件"},
        {"miFopenfile", "打开项目", "", ""},
        {"miFhbwj", "合并多个项目", "", ""},
        {"miFgc", "打开共享工程...", "", ""},
        {"miFSave", "保存", "保存", "Save current document"},
        {"miFSaveAs", "另存为...", "", "另存文件"},
        {"miFyy", "导入mdb、Excel数据文件", "", "引用文件"},
        {"miFex", "导入黄叶通信概预算...", "", ""},
        {"miFsf", "导入盛发通信概预算...", "", ""},
        {"miFyygc", "引用其他工程数据到本工程", "", ""},
        {"miFexcel", "导出EXCEL电子表格...", "", ""},
        {"miFpdf", "导出PDF文档", "", ""},
        {"file1", "", "", ""},
        {"file2", "", "", ""},
        {"file3", "", "", ""},
        {"file4", "", "", ""},
        {"miFExit", "退出系统(&E)", "", ""},
        // 编辑
        {"miEopen", "打开(&O)", "", ""},
        {"miEbc", "保存为(&B)", "", ""},
        {"miECut", "剪切(&T)", "剪切", "Cut selection to the clipboard"},
        {"miECopy", "复制(&C)", "复制", ""},
        {"miEPaste", "粘贴(&P)", "粘贴", ""},
        {"miEmove1", "向上移动", "向上移动", "向上移动"},
        {"miEmove2", "向下移动", "向下移动", "向下移动"},
        {"miEsetbq", "设置定位书签", "", ""},
        {"miEsetbq1", "上一个书签", "", ""},
        {"miEsetbq2", "下一个书签", "", ""},
        {"miEinsert", "插入子目", "插入子目", "Insert row into current table"},
        {"miEDelete", "删除(&D)", "删除", ""},
        {"miEzjs", "造价计算", "造价计算", "汇总计算"},
        {"miEsort", "按章节排序", "对子目按章节排序", ""},
        {"miEex", "标准Excel", "标准Excel", "导出标准Excel格式"},
        {"miEgcbl", "工程变量说明", "", ""},
        {"miEbcjg", "保存价格信息到库", "", ""},
        {"miEtycl", "统一设置材料来源", "", ""},
        {"miEdjjs", "材料计算费率设置", "", ""},
        {"miExj", "在线网上询价", "", ""},
        {"miEdrjg", "选择价格表生成材料", "", ""},
        {"miEygzxs", "批量设置营改增税率", "", ""},
        {"miFname", "工程属性设置", "工程设置", "工程信息及取费设置"},
        {"miEjg", "采用信息价", "采用信息价", "材料单价采用材料信息价"},
        {"miEfw", "在线咨询", "在线咨询", "在线进行软件咨询及服务"},
        {"miEqq", "加入通信群", "加入通信群", "加入通信群"},
        {"miEvcd", "学习教程", "学习教程", "请在使用前先学习软件教程"},
        {"miEshop", "Morvel商城", "Morvel商城", "网上购买更优惠还送现金积分!"},
        // 窗口
        {"miWss", "窗口（上下）排列", "", ""},
        {"miWzy", "窗口（左右）排列", "", ""},
        {"miWcd", "窗口（层叠）排列", "", ""},
        {"miWzc", "窗口（最小化）排列", "", ""},
        {"miEysc", "显示预算表", "", "显示\\关闭预算表"},
        {"miEgcc", "显示管理窗", "", "显示\\关闭项目管理窗"},
        // 辅助功能
        {"mifjsq", "表达式计算器", "", ""},
        {"mifgs", "图形工程量", "", ""},
        {"miffh", "工程特殊符号", "", ""},
        {"mifys", "预算手册速查", "", ""},
        {"mifsjf", "生成勘察及设计费", "", ""},
        {"mifycl", "设置菜单样式", "", ""},
        {"Tcd1", "Office2000", "", ""},
        {"Tcd2", "OfficeXP", "", ""},
        {"Tcd3", "office2003", "", ""},
        {"Tcd4", "VisualStudio2005", "", ""},
        {"mifcolor", "设置菜单背景", "", ""},
        // 帮助
        {"miHbz", "软件使用帮助", "", ""},
        {"miHdoc", "工程概算、预算编制办法", "", ""},
        {"miHdoc1", "工程费用定额说明", "", ""},
        {"miHday", "每日一贴", "", ""},
        {"miHjc", "版本升级内容", "", ""},
        {"miHwz", "访问网站", "", ""},
        {"miHlive", "在线软件升级", "", ""},
        {"miHabout", "关于Quadrel", "", ""},
        // 数据维护
        {"middek", "定额库维护", "", ""},
        {"midjgk", "材料库维护", "", ""},
        {"midjxk", "机械库维护", "", ""},
        {"midflk", "系统费率维护", "", ""},
        {"midxxk", "常用信息维护", "", ""},
        {"midjgwj", "管理价格文件", "", ""},
        {"middown", "下载价格文件", "", ""},
        // popup of the quantity take-off sheet
        {"popcopy", "复制公式", "", ""},
        {"poppase", "粘贴公式", "", ""},
        {"popadd", "插入行(&I)", "", ""},
        {"popdelete", "删除行", "", ""},
        {"popgcl", "图形工程量", "", ""},
        // popup of the consumption list
        {"popaddcl", "增加材料", "", ""},
        {"popdel", "删除材料", "", ""},
        {"popjg", "价格库选择->添加", "", ""},
    };
    // Row order is kept. findTool returns the first match, so a repeated id would hide every later
    // row with that id.
    QVector<ToolSpec> tools;
    for (const Row &row : rows)
        tools.append({utf8(row.id), utf8(row.caption), utf8(row.barCaption), utf8(row.tooltip)});
    return tools;
}

// Each tools list names ids of buildTools. "@popcd" refers to the popcd menu further down, which
// works because menus are found by id, not by position. popgcl and pophl have no caption because
// they are popups, not menu bar entries. popgcl is both a menu id here and a tool id in
// buildTools; the two tables are separate.
QVector<MenuSpec> buildMenus()
{
    return {
        {utf8("popFile"), utf8("工程(&F)"),
         ids({"miFnew", "miFopenfile", "miFgc", "miFhbwj", "|", "miFSave", "miFSaveAs", "|", "miFyy",
              "miFex", "miFsf", "miFyygc", "|", "miFexcel", "miFpdf", "|", "file1", "file2", "file3", "file4",
              "|", "miFExit"})},
        {utf8("popEdit"), utf8("编辑(&E)"),
         ids({"miEopen", "miEbc", "|", "miECut", "miECopy", "miEPaste", "|", "miEsetbq", "miEsetbq1",
              "miEsetbq2", "|", "miEinsert", "miEDelete", "|", "miEzjs", "miEsort", "miEgcbl", "|", "miEbcjg",
              "miEtycl", "miEdjjs", "miExj", "miEdrjg", "miEygzxs", "|", "miFname"})},
        {utf8("popdegl"), utf8("数据维护(&X)"),
         ids({"middek", "midjgk", "midjxk", "midflk", "midxxk", "|", "midjgwj", "middown"})},
        {utf8("popfzgl"), utf8("辅助功能(&G)"),
         ids({"mifjsq", "mifgs", "miffh", "mifys", "mifsjf", "|", "mifycl", "@popcd"})},
        {utf8("popWindows"), utf8("窗口(&W)"),
         ids({"miWss", "miWzy", "miWcd", "miWzc", "|", "miEysc", "miEgcc"})},
        {utf8("popHelp"), utf8("帮助(&H)"),
         ids({"miHbz", "miHdoc", "miHdoc1", "|", "miHday", "miHjc", "|", "miHwz", "miHlive", "|",
              "miHabout"})},
        {utf8("popcd"), utf8("菜单样式"), ids({"Tcd1", "Tcd2", "Tcd3", "Tcd4"})},
        {utf8("popgcl"), QString(), ids({"popcopy", "poppase", "popadd", "popdelete", "popgcl"})},
        {utf8("pophl"), QString(), ids({"popaddcl", "popdel", "popjg"})},
    };
}

} // namespace

const QVector<ToolSpec> &mainWindowTools()
{
    // A function-local static is initialised once, even across threads, and the vector is const,
    // so element addresses never change.
    static const QVector<ToolSpec> tools = buildTools();
    return tools;
}

const QVector<MenuSpec> &mainWindowMenus()
{
    static const QVector<MenuSpec> menus = buildMenus();
    return menus;
}

// miFopen, miEmove1, miEmove2, miEex, miEjg, miEfw, miEqq, miEvcd and miEshop appear on this bar
// but on no menu, so removing them here removes them from the main window's menus and bars.
const QStringList &mainToolbarTools()
{
    static const QStringList tools = ids({"miFnew", "miFopen", "miFSave", "|", "miECut", "miECopy",
                                          "miEPaste", "miEmove1", "miEmove2", "|", "miEinsert", "miEDelete",
                                          "miEsort", "miEex", "miEzjs", "|", "miFname", "|", "miEjg", "|",
                                          "miEfw", "miEqq", "miEvcd", "miEshop"});
    return tools;
}

const QStringList &statusBarTools()
{
    // None of these ids has a ToolSpec, so findTool returns nullptr for each.
    static const QStringList tools = ids({"text1", "text2", "text3", "text4", "text5", "text6", "PrgBar1"});
    return tools;
}

const QStringList &estimateWindowTools()
{
    // Holds 31 ids with no separators, since the list is only searched, never laid out.
    static const QStringList tools = ids({"miEopen", "miEbc", "miECut", "miECopy", "miEPaste", "miEmove1",
                                          "miEmove2", "miEsetbq", "miEsetbq1", "miEsetbq2", "miEinsert",
                                          "miEDelete", "miEsort", "miEbcjg", "miEtycl", "miEdjjs", "miEdrjg",
                                          "miEygzxs", "miEjg", "miEysc", "miEgcc", "miFyy", "miFyygc",
                                          // the popups of its take-off sheet and consumption list
                                          "popcopy", "poppase", "popadd", "popdelete", "popgcl", "popaddcl",
                                          "popdel", "popjg"});
    return tools;
}

bool isEstimateWindowTool(const QString &id)
{
    // A linear, case-sensitive search; an unknown id, "|" or an empty string gives false.
    return estimateWindowTools().contains(id);
}

const ToolSpec *findTool(const QString &id)
{
    // Returns a pointer into the static vector that stays valid for the program's life. The
    // comparison is exact, so "|", "@popcd", status bar ids and ids differing only in case all
    // give nullptr.
    for (const ToolSpec &tool : mainWindowTools()) {
        if (tool.id == id)
            return &tool;
    }
    return nullptr;
}

} // namespace Quadrel
