// What a reviewer checks before an estimate is signed: every amount of the
// forms handed in recomputed from the figures printed beside it. An
// equipment item made through the program's windows (settings OK, library
// panel, 表四 with the source dialog, 造价计算) is exported to 标准Excel and
// PDF; a checker reads the workbook's sheets back and recomputes each row
// and each total of 表一, 表四, 表五甲 and 表三甲 from what the sheets print,
// to the cent.
#include "common/appstate.h"
#include "common/programfolder.h"
#include "estimate/ui/frmhs.h"
#include "estimate/ui/frmtycl.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "exchange/ui/frmdcwj.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/numbers/rounding.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "platform/xlsx/workbookreader.h"
#include "projectfiles/projectsession.h"
#include "reports/reportexport.h"
#include "reports/ui/frmview.h"
#include "settings/settingsmodel.h"
#include "shell/tips.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"
#include "support/itementries.h"
#include "support/newunititem.h"
#include "support/pdftext.h"
#include "support/runningprogram.h"
#include "support/testhome.h"
#include "support/text.h"

#include <QAction>
#include <QDir>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Quadrel;
using QuadrelTest::RunningProgram;
using QuadrelTest::TestHome;
using QuadrelTest::enterEquipment;
using QuadrelTest::enterQuotas;

namespace {

// One data row of a form as its sheet prints it: texts and amounts by column
// letter ("A" …), an empty cell neither.
struct PrintedRow
{
    std::map<QString, QString> texts;
    std::map<QString, double> amounts;

    QString text(const char *column) const
    {
        const auto found = texts.find(u(column));
        return found == texts.end() ? QString() : found->second;
    }
    double amount(const char *column) const
    {
        const auto found = amounts.find(u(column));
        return found == amounts.end() ? 0.0 : found->second;
    }
    bool has(const char *column) const { return amounts.count(u(column)) != 0; }
};

QString columnLetter(int column)
{
    return QString(QChar(QLatin1Char('A').unicode() + column));
}

// The rows of a sheet from its first data row up to the signature line
// (a cell starting 设计负责人).
QVector<PrintedRow> printedRows(const ReadSheet &sheet, int firstRow)
{
    QVector<PrintedRow> rows;
    std::map<int, PrintedRow> byRow;
    int signature = 1 << 30;
    for (const ReadCell &cell : sheet.cells) {
        if (cell.type == ReadCell::Type::Text && cell.text.startsWith(u("设计负责人")))
            signature = std::min(signature, cell.row);
    }
    for (const ReadCell &cell : sheet.cells) {
        if (cell.row < firstRow || cell.row >= signature)
            continue;
        PrintedRow &row = byRow[cell.row];
        if (cell.type == ReadCell::Type::Number)
            row.amounts[columnLetter(cell.column)] = cell.number;
        else if (cell.type == ReadCell::Type::Text && !cell.text.isEmpty())
            row.texts[columnLetter(cell.column)] = cell.text;
    }
    for (auto &entry : byRow)
        rows.append(entry.second);
    return rows;
}

const ReadSheet *sheetNamed(const WorkbookContents &book, const QString &prefix)
{
    for (const ReadSheet &sheet : book.sheets) {
        if (sheet.name.startsWith(prefix))
            return &sheet;
    }
    return nullptr;
}

// The row whose column holds name (or starts with it).
const PrintedRow *rowNamed(const QVector<PrintedRow> &rows, const char *column, const QString &name)
{
    for (const PrintedRow &row : rows) {
        if (row.text(column).startsWith(name))
            return &row;
    }
    return nullptr;
}

double cent(double value)
{
    return roundHalfAway(value, 2);
}

#define EXPECT_CENT(actual, expected, what) EXPECT_NEAR((actual), (expected), 0.0001) << qPrintable(what)

// The rate a fee row prints in its name ("运杂费(类小计×3.6%)"), as a
// fraction; false without one.
bool printedRate(const QString &name, double *rate)
{
    const int times = name.lastIndexOf(QChar(0x00D7));
    const int percent = name.lastIndexOf(QLatin1Char('%'));
    if (times < 0 || percent < times)
        return false;
    bool ok = false;
    *rate = name.mid(times + 1, percent - times - 1).toDouble(&ok) / 100;
    return ok;
}

// 表四甲 and 表四乙: each material row is its quantity times its price and its
// tax 13 % of that (every material here pays 13 %), each row foots, each
// category's (小计) is the sum of its rows, each fee its printed rate of the
// category's subtotal (类小计) or of all of them (材料原价, 原价合计) in
// 除税价 and 增值税, 运杂费等费用合计 the fees and 总计 the subtotals with their
// fees.
// The columns of a material form: its price and its amounts 除税价, 增值税,
// 含税价 (表四乙: those in RMB, each foreign amount standing before them).
struct MaterialColumns
{
    const char *price;
    const char *net;
    const char *tax;
    const char *gross;
    const char *foreignPrice = nullptr;
    const char *foreign = nullptr;
};
const MaterialColumns domesticColumns {"F", "G", "H", "I"};
const MaterialColumns importedColumns {"G", "K", "L", "M", "F", "J"};
// The item's 汇率: 6.5 yuan to the foreign unit.
constexpr double exchangeRate = 6.5;

void checkMaterialForm(const ReadSheet &sheet, bool withTax, const MaterialColumns &form = domesticColumns)
{
    const QVector<PrintedRow> rows = printedRows(sheet, 5);
    ASSERT_FALSE(rows.isEmpty()) << qPrintable(sheet.name);
    const char *total = form.net;
    double categorySum[3] = {0, 0, 0};
    double subtotals[3] = {0, 0, 0};
    double lastSubtotal[3] = {0, 0, 0};
    double fees[3] = {0, 0, 0};
    bool grand = false;
    const char *amountColumns[3] = {form.net, form.tax, form.gross};
    const int columns = withTax ? 3 : 1;
    for (const PrintedRow &row : rows) {
        const QString name = row.text("B");
        const QString what = sheet.name + u(": ") + name;
        if (withTax && row.has(total))
            EXPECT_CENT(row.amount(form.gross), cent(row.amount(form.net) + row.amount(form.tax)), what + u(" foots"));
        if (row.has("E") && row.has(form.price)) {
            EXPECT_CENT(row.amount(form.net), cent(row.amount("E") * row.amount(form.price)), what + u(" = 数量 × 单价"));
            // 表四乙's foreign amounts are its RMB ones at the item's rate.
            if (form.foreign) {
                EXPECT_CENT(row.amount(form.foreignPrice), cent(row.amount(form.price) / exchangeRate),
                            what + u(" 外币单价"));
                EXPECT_CENT(row.amount(form.foreign), cent(row.amount(form.net) / exchangeRate), what + u(" 外币合价"));
            }
            if (withTax)
                EXPECT_CENT(row.amount(form.tax), cent(row.amount(form.net) * 0.13),
                            what + u(" 增值税 = 13 % of 除税价"));
            for (int c = 0; c < columns; ++c)
                categorySum[c] += row.amount(amountColumns[c]);
        } else if (name.endsWith(u("(小计)"))) {
            for (int c = 0; c < columns; ++c) {
                EXPECT_CENT(row.amount(amountColumns[c]), cent(categorySum[c]), what + u(" is the sum of its rows"));
                subtotals[c] += row.amount(amountColumns[c]);
                lastSubtotal[c] = row.amount(amountColumns[c]);
                categorySum[c] = 0;
            }
        } else if (name == u("原价合计")) {
            for (int c = 0; c < columns; ++c)
                EXPECT_CENT(row.amount(amountColumns[c]), cent(subtotals[c]), what + u(" adds the categories"));
        } else if (name == u("运杂费等费用合计")) {
            for (int c = 0; c < columns; ++c)
                EXPECT_CENT(row.amount(amountColumns[c]), cent(fees[c]), what + u(" adds the fees"));
        } else if (name == u("总计")) {
            grand = true;
            for (int c = 0; c < columns; ++c)
                EXPECT_CENT(row.amount(amountColumns[c]), cent(subtotals[c] + fees[c]),
                            what + u(" = the subtotals and their fees"));
        } else if (name.contains(u("费")) && row.has(total)) {
            double rate = 0;
            EXPECT_TRUE(printedRate(name, &rate)) << qPrintable(what);
            const double *base = name.contains(u("类小计")) ? lastSubtotal : subtotals;
            // 除税价 and 增值税 at the rate; 含税价 is their sum (the row foots),
            // which may be a cent from the rate of the subtotal's 含税价.
            for (int c = 0; c < columns; ++c) {
                if (c < 2)
                    EXPECT_CENT(row.amount(amountColumns[c]), cent(base[c] * rate), what + u(" at its printed rate"));
                fees[c] += row.amount(amountColumns[c]);
            }
        }
    }
    EXPECT_TRUE(grand) << qPrintable(sheet.name);
}

// 标准Excel of every template of the current item, read back.
bool exportStandardExcel(RunningProgram &program, WorkbookContents *book)
{
    ScriptedDialogs scripts;
    QString workbook;
    scripts.answer<Frmdcwj>([&workbook](Frmdcwj &dialog) {
        dialog.tickAll(true);
        dialog.open = [](const QString &) { return true; };
        workbook = dialog.output();
        return true;
    });
    program.main->tool(QStringLiteral("miEex"))->trigger();
    QString error;
    if (workbook.isEmpty() || !readWorkbook(workbook, book, &error)) {
        ADD_FAILURE() << "no workbook: " << qPrintable(error + program.answers->texts().join(u(" | ")));
        return false;
    }
    return true;
}

// Each printed row of a form as one line of text, to compare two days.
QStringList printedLines(const QVector<PrintedRow> &rows)
{
    QStringList lines;
    for (const PrintedRow &row : rows) {
        QStringList cells;
        for (const auto &text : row.texts)
            cells << text.first + u("=") + text.second;
        for (const auto &amount : row.amounts)
            cells << amount.first + u("=") + QString::number(amount.second, 'f', 2);
        lines << cells.join(u(" "));
    }
    return lines;
}

// 表三乙 and 表三丙: each line's settled shifts are its quantity times the
// shifts of one unit and its amount those shifts at the unit price; 小计 adds
// the lines and 总计 the structure rows below it.
void checkShiftForm(const ReadSheet &sheet)
{
    double lines = 0;
    for (const PrintedRow &row : printedRows(sheet, 5)) {
        const QString what = sheet.name + u(" ") + row.text("B") + row.text("F");
        if (!row.text("F").isEmpty() && row.has("E")) {
            EXPECT_NEAR(row.amount("I"), row.amount("E") * row.amount("G"), 0.0005) << qPrintable(what);
            EXPECT_CENT(row.amount("J"), cent(row.amount("I") * row.amount("H")), what);
            lines += row.amount("J");
        } else if (row.text("C") == u("小计") || row.text("C") == u("总计")) {
            EXPECT_CENT(row.amount("J"), cent(lines), what);
        }
    }
}

} // namespace

// The equipment item 传输设备 (设备安装工程, 有线通信), 预备费, 监理费, 10
// new staff at 500 yuan each and the fees of the main materials at 100 km
// ticked in its settings:
//  表三甲 TSY1-005 ×1, TSY2-001 ×1, TSY3-001 ×2 and TXL4-003 ×0.8, whose
//   塑料子管 is 4080 × 0.8 = 3264 m at 2.50 = 8160.00: 13 % of it is 1060.80
//   (a unit tax 0.33 times 3264 would print 1077.12);
//  表四 SB010 SDH光传输设备 ×80 at 68000 needing installation = 5440000.00,
//   tax 707200.00; SB014 综合机柜 ×2 at 2200 without installation =
//   4400.00, tax 572.00; SB011 路由器 ×1 at 26000 imported (引进设备) =
//   26000.00 on 表四乙 with no 表一 row of its own until the computation
//   gives it one.
// 工程费 is then over 500万, so 监理费 of the construction stage takes band 5:
//  165000 + (工程费 - 5000000) × 2.72 %, and the design stage 16500 +
//  (工程费 - 5000000) × 0.272 %; 项目建设管理费 2 % of 工程费 (≤ 1000万);
//  预备费 3 % of every column of (工程费+其他费); 生产准备费 10 × 500 =
//  5000.00 with 6 % tax 300.00 below 总计 on 表五甲 and 表一 alike.
TEST(AmountsOnPaper, EveryPrintedAmountIsRecomputedFromTheFiguresBesideIt)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    RunningProgram program;
    program.answers->setDefaultAnswer(Prompter::Answer::Yes);
    const QString target = home.file(u("我的工程/设备工程.qdrp"));
    Frmys *window = QuadrelTest::newProjectWithUnitItem(
        program, home, target, u("A1"), u("传输设备"), [](SettingsModel &m) {
            EXPECT_TRUE(m.selectCombo(Combo::ProjectType, u("设备安装工程")));
            EXPECT_TRUE(m.selectCombo(Combo::InstallationType, u("有线通信")));
            m.setChecked(Check::ReserveFee, true);
            m.setChecked(Check::SupervisionFee, true);
            m.setText(Text::ExchangeRate, QString::number(exchangeRate));
            m.setText(Text::NewStaff, u("10"));
            m.setText(Text::PreparationPerPerson, u("500"));
            // Freight, insurance and storage on the main materials, 100 km.
            for (const MaterialFee fee : {MaterialFee::Freight, MaterialFee::Insurance, MaterialFee::PurchaseStorage})
                m.setChecked(materialFeeCheck(MaterialFeeFrame::MainMaterials, fee), true);
            for (int category = 0; category < MaterialDistanceCount; ++category)
                m.setText(materialDistance(category), u("100"));
        });
    ASSERT_NE(window, nullptr);
    enterQuotas(window, {{"TSY1-005", "1"}, {"TSY2-001", "1"}, {"TSY3-001", "2"}, {"TXL4-003", "0.8"}});
    window->openTableBand(QStringLiteral("but4"));
    enterEquipment(window, {"SB010", "80"}, 3);
    enterEquipment(window, {"SB014", "2"}, 4);
    enterEquipment(window, {"SB011", "1"}, 6);
    program.main->tool(QStringLiteral("miEzjs"))->trigger();
    WorkbookContents book;
    ASSERT_TRUE(exportStandardExcel(program, &book));

    // 表三甲: each quota row's days are its quantity times the days of one
    // unit, printed to two decimals; 小计 adds what the rows print.
    const ReadSheet *labour = sheetNamed(book, u("表三甲"));
    ASSERT_NE(labour, nullptr);
    {
        double skilled = 0, ordinary = 0;
        for (const PrintedRow &row : printedRows(*labour, 5)) {
            const QString what = u("表三甲 ") + row.text("B") + row.text("C");
            if (!row.text("B").isEmpty() && row.has("E")) {
                EXPECT_CENT(row.amount("H"), cent(row.amount("E") * row.amount("F")), what + u(" 技工"));
                EXPECT_CENT(row.amount("I"), cent(row.amount("E") * row.amount("G")), what + u(" 普工"));
                skilled += row.amount("H");
                ordinary += row.amount("I");
            } else if (row.text("C") == u("小计")) {
                EXPECT_CENT(row.amount("H"), cent(skilled), what);
                EXPECT_CENT(row.amount("I"), cent(ordinary), what);
            }
        }
    }

    for (const char *form : {"表三乙", "表三丙"}) {
        const ReadSheet *sheet = sheetNamed(book, u(form));
        ASSERT_NE(sheet, nullptr) << form;
        checkShiftForm(*sheet);
    }

    // 表四: every table that has rows.
    const struct
    {
        const char *sheet;
        bool withTax;
        const char *material;
        double amounts[3];
    } materialForms[] = {
        {"表四甲（主要材料）", true, "塑料子管", {8160.00, 1060.80, 9220.80}},
        {"表四甲（需要安装的设备）", true, "SDH光传输设备", {5440000.00, 707200.00, 6147200.00}},
        {"表四甲（不需要安装的设备）", true, "综合机柜", {4400.00, 572.00, 4972.00}},
        {"表四乙（需要安装的设备）", false, "路由器", {26000.00, 0, 0}},
    };
    const auto columnsOf = [](const char *sheet) {
        return QString::fromUtf8(sheet).startsWith(u("表四乙")) ? importedColumns : domesticColumns;
    };
    std::map<QString, const PrintedRow *> grandTotals;
    std::map<QString, QVector<PrintedRow>> materialRows;
    for (const auto &form : materialForms) {
        const ReadSheet *sheet = sheetNamed(book, u(form.sheet));
        ASSERT_NE(sheet, nullptr) << form.sheet;
        const MaterialColumns columns = columnsOf(form.sheet);
        checkMaterialForm(*sheet, form.withTax, columns);
        materialRows[u(form.sheet)] = printedRows(*sheet, 5);
        const QVector<PrintedRow> &rows = materialRows[u(form.sheet)];
        const PrintedRow *material = rowNamed(rows, "B", u(form.material));
        ASSERT_NE(material, nullptr) << form.material;
        EXPECT_CENT(material->amount(columns.net), form.amounts[0], u(form.material));
        if (form.withTax) {
            EXPECT_CENT(material->amount(columns.tax), form.amounts[1], u(form.material));
            EXPECT_CENT(material->amount(columns.gross), form.amounts[2], u(form.material));
        }
        grandTotals[u(form.sheet)] = rowNamed(rows, "B", u("总计"));
        ASSERT_NE(grandTotals[u(form.sheet)], nullptr) << form.sheet;
    }

    // 表五甲 and 表一.
    const ReadSheet *others = sheetNamed(book, u("表五甲"));
    const ReadSheet *summary = sheetNamed(book, u("表一"));
    ASSERT_NE(others, nullptr);
    ASSERT_NE(summary, nullptr);
    const QVector<PrintedRow> table5 = printedRows(*others, 5);
    const QVector<PrintedRow> table1 = printedRows(*summary, 5);
    for (const PrintedRow &row : table5)
        EXPECT_CENT(row.amount("F"), cent(row.amount("D") + row.amount("E")), u("表五甲 ") + row.text("B") + u(" foots"));
    // 表一: D…I add up to 除税价 (J), and 除税价 + 增值税 = 含税价.
    for (const PrintedRow &row : table1) {
        const QString what = u("表一 ") + row.text("C");
        double parts = 0;
        for (const char *column : {"D", "E", "F", "G", "H", "I"})
            parts += row.amount(column);
        EXPECT_CENT(row.amount("J"), cent(parts), what + u(" 除税价 is its parts"));
        EXPECT_CENT(row.amount("L"), cent(row.amount("J") + row.amount("K")), what + u(" foots"));
        EXPECT_GE(row.amount("J"), 0) << qPrintable(what);
        EXPECT_GE(row.amount("L"), 0) << qPrintable(what);
    }
    const auto table1Row = [&](const char *name) {
        const PrintedRow *row = rowNamed(table1, "C", u(name));
        EXPECT_NE(row, nullptr) << name;
        return row ? *row : PrintedRow();
    };
    const auto table5Row = [&](const char *name) {
        const PrintedRow *row = rowNamed(table5, "B", u(name));
        EXPECT_NE(row, nullptr) << name;
        return row ? *row : PrintedRow();
    };
    const PrintedRow building = table1Row("建筑安装工程费");
    const PrintedRow installed = table1Row("(国内)需要安装的设备");
    const PrintedRow loose = table1Row("(国内)不需安装的设备");
    const PrintedRow imported = table1Row("(引进)需要安装的设备");
    const PrintedRow works = table1Row("小计(工程费)");
    const PrintedRow otherCosts = table1Row("工程建设其它费");
    const PrintedRow worksAndOther = table1Row("小计(工程费+其他费)");
    const PrintedRow reserve = table1Row("预备费");
    const PrintedRow total = table1Row("总计");
    const PrintedRow preparation = table1Row("生产准备费");

    // The cost tables reach 表一 in their columns, 表四乙 too.
    const PrintedRow *installedTotal = grandTotals[u("表四甲（需要安装的设备）")];
    const PrintedRow *looseTotal = grandTotals[u("表四甲（不需要安装的设备）")];
    const PrintedRow *importedTotal = grandTotals[u("表四乙（需要安装的设备）")];
    EXPECT_CENT(installed.amount("E"), installedTotal->amount("G"), u("需要安装的设备"));
    EXPECT_CENT(installed.amount("K"), installedTotal->amount("H"), u("需要安装的设备 增值税"));
    EXPECT_CENT(loose.amount("F"), looseTotal->amount("G"), u("不需安装的设备"));
    EXPECT_CENT(loose.amount("K"), looseTotal->amount("H"), u("不需安装的设备 增值税"));
    EXPECT_CENT(imported.amount("E"), importedTotal->amount(importedColumns.net), u("引进设备"));
    // 其中外币 of the imported equipment is what 表四乙 prints in foreign
    // currency: 26000.00 / 6.5 = 4000.00.
    EXPECT_CENT(imported.amount("M"), importedTotal->amount(importedColumns.foreign), u("引进设备 其中外币"));
    EXPECT_CENT(imported.amount("M"), 4000.00, u("引进设备 其中外币"));
    // 小计(工程费) adds the rows above it in every column.
    for (const char *column : {"D", "E", "F", "G", "J", "K", "L"}) {
        double sum = 0;
        for (const PrintedRow *row : {&building, &installed, &loose, &imported})
            sum += row->amount(column);
        EXPECT_CENT(works.amount(column), cent(sum), u("小计(工程费) ") + u(column));
        EXPECT_CENT(worksAndOther.amount(column), cent(works.amount(column) + otherCosts.amount(column)),
                    u("小计(工程费+其他费) ") + u(column));
    }
    const double worksCost = works.amount("J");

    // 表五甲 on 工程费 as 表一 prints it (除税价).
    const PrintedRow management = table5Row("项目建设管理费");
    EXPECT_EQ(management.text("C"), u("工程费(除税价)×2%"));
    EXPECT_CENT(management.amount("D"), cent(worksCost * 0.02), u("项目建设管理费"));
    const PrintedRow design = table5Row("(1)设计阶段");
    const PrintedRow construction = table5Row("(2)施工");
    ASSERT_GT(worksCost, 5000000.0);
    ASSERT_LE(worksCost, 8000000.0);
    EXPECT_EQ(construction.text("C"), u("165000+(工程费(除税价)-5000000)×2.72%"));
    EXPECT_CENT(construction.amount("D"), cent(165000 + (worksCost - 5000000) * 0.0272), u("监理费 施工阶段"));
    EXPECT_CENT(design.amount("D"), cent(16500 + (worksCost - 5000000) * 0.00272), u("监理费 设计阶段"));
    const PrintedRow supervision = table5Row("建设工程监理费");
    EXPECT_CENT(supervision.amount("D"), cent(design.amount("D") + construction.amount("D")), u("监理费"));
    const PrintedRow safety = table5Row("安全生产费");
    EXPECT_CENT(safety.amount("D"), cent(building.amount("G") * 0.015), u("安全生产费 1.5 % of 建安费(除税价)"));
    // 总计 adds the numbered fees above it; 生产准备费 stands below it, outside.
    const PrintedRow *otherTotal = rowNamed(table5, "B", u("总计"));
    ASSERT_NE(otherTotal, nullptr);
    double counted[3] = {0, 0, 0};
    bool belowTotal = false;
    for (const PrintedRow &row : table5) {
        if (row.text("B") == u("总计")) {
            belowTotal = true;
            continue;
        }
        if (belowTotal) {
            EXPECT_TRUE(row.text("B").startsWith(u("生产准备费"))) << qPrintable(row.text("B"));
            continue;
        }
        if (row.text("A").isEmpty())
            continue;   // a stage of the fee above it
        counted[0] += row.amount("D");
        counted[1] += row.amount("E");
        counted[2] += row.amount("F");
    }
    EXPECT_TRUE(belowTotal);
    EXPECT_CENT(otherTotal->amount("D"), cent(counted[0]), u("表五甲 总计"));
    EXPECT_CENT(otherTotal->amount("E"), cent(counted[1]), u("表五甲 总计 增值税"));
    EXPECT_CENT(otherTotal->amount("F"), cent(counted[2]), u("表五甲 总计 含税价"));
    EXPECT_CENT(otherCosts.amount("J"), otherTotal->amount("D"), u("工程建设其它费"));
    EXPECT_CENT(otherCosts.amount("K"), otherTotal->amount("E"), u("工程建设其它费 增值税"));

    // 预备费: 3 % of each column of the row above it.
    EXPECT_CENT(reserve.amount("I"), cent(worksAndOther.amount("J") * 0.03), u("预备费 除税价"));
    EXPECT_CENT(reserve.amount("K"), cent(worksAndOther.amount("K") * 0.03), u("预备费 增值税"));
    EXPECT_NEAR(reserve.amount("L"), worksAndOther.amount("L") * 0.03, 0.0101) << "预备费 含税价, within the cent";
    for (const char *column : {"D", "E", "F", "G", "H", "I", "J", "K", "L"})
        EXPECT_CENT(total.amount(column), cent(worksAndOther.amount(column) + reserve.amount(column)),
                    u("总计 ") + u(column));

    // 生产准备费 once, below 总计, as 表五甲 prints it.
    const PrintedRow preparationOther = table5Row("生产准备费");
    EXPECT_CENT(preparationOther.amount("D"), 5000.00, u("生产准备费"));
    EXPECT_CENT(preparationOther.amount("E"), 300.00, u("生产准备费 6 %"));
    EXPECT_CENT(preparation.amount("J"), 5000.00, u("表一 生产准备费"));
    EXPECT_CENT(preparation.amount("K"), 300.00, u("表一 生产准备费"));
    EXPECT_EQ(rowNamed(table1, "C", u("企业运营费")), nullptr);
    int preparationRows = 0;
    for (const PrintedRow &row : table1)
        preparationRows += row.text("C").startsWith(u("生产准备")) ? 1 : 0;
    EXPECT_EQ(preparationRows, 1);

    // The PDF of 表一 prints the same figures.
    Frmview *reports = window->reportView();
    reports->setOpener([](const QString &) { return true; });
    window->openTableBand(QStringLiteral("but6"));
    program.main->tool(QStringLiteral("miFpdf"))->trigger();
    const QDir exported(reportExportFolder());
    QString pdf;
    for (const QString &file : exported.entryList({u("*表一*.pdf")}, QDir::Files, QDir::Name))
        pdf += QuadrelTest::pdfText(exported.filePath(file));
    ASSERT_FALSE(pdf.isEmpty());
    const QString printed = QString(pdf).remove(QLatin1Char(','));
    for (const PrintedRow *row : {&works, &reserve, &total})
        for (const char *column : {"J", "K", "L"})
            EXPECT_TRUE(printed.contains(QString::number(row->amount(column), 'f', 2)))
                << qPrintable(row->text("C")) << " " << column << " " << row->amount(column);

    // The second day: saved, closed, opened again from the recent list and
    // computed, the forms print the same.
    const QStringList firstDay = printedLines(table1) + printedLines(table5);
    program.main->tool(QStringLiteral("miFSave"))->trigger();
    ASSERT_TRUE(program.main->close());
    RunningProgram nextDay;
    nextDay.main->refreshRecentTools();
    QAction *recent = nextDay.main->tool(u("file1"));
    ASSERT_EQ(recent->data().toString(), target);
    recent->trigger();
    ASSERT_TRUE(nextDay.state.projectConnection.isOpen());
    nextDay.main->tool(QStringLiteral("miEzjs"))->trigger();
    WorkbookContents again;
    ASSERT_TRUE(exportStandardExcel(nextDay, &again));
    const QStringList secondDay = printedLines(printedRows(*sheetNamed(again, u("表一")), 5))
        + printedLines(printedRows(*sheetNamed(again, u("表五甲")), 5));
    EXPECT_EQ(secondDay.join(u("\n")).toStdString(), firstDay.join(u("\n")).toStdString());
    ASSERT_TRUE(nextDay.main->close());
}
