/*
 * Tests MergeExcelWorkbooks end to end. Each test writes one-sheet workbooks with writeWorkbook
 * into a folder under a TestHome, merges them into one workbook under 我的工程, and reads the result
 * back with readWorkbook to check sheet order, names, cells, styles, merges, sizes and page setup.
 * Other tests cover failure paths where every input must stay, an empty folder, how the
 * explanation sheet is split line by line, handing the merge to an external merger program through
 * a launcher callback, and cleanSheetName.
 */
#include "platform/xlsx/workbookmerge.h"
#include "platform/xlsx/workbookreader.h"
#include "platform/xlsx/workbookwriter.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

// The string has exactly 31 characters, Excel's limit for a sheet name, so two sheets of this name
// force the numbered suffix to fit inside that limit.
const QString thirtyOne = QStringLiteral("建筑安装工程量预算表（表三）甲国内器材预算表（表四）甲主要材"); // 31 characters

// ASSERT_TRUE in a void helper ends only this helper on failure; the calling test goes on, so
// later reads of the missing file fail as well.
void writeOneSheet(const QString &path, const SheetLayout &sheet)
{
    WorkbookLayout book;
    book.sheets = {sheet};
    QString error;
    ASSERT_TRUE(writeWorkbook(book, path, &error)) << error.toStdString();
}

// The text in A1 (row 0, column 0) tells which input file a merged sheet came from once names have
// been changed.
SheetLayout namedSheet(const QString &name, const QString &first)
{
    SheetLayout sheet;
    sheet.name = name;
    sheet.cells = {SheetCell::textCell(0, 0, first)};
    return sheet;
}

// Three exported tables in an export folder, written out of name order.
struct ExportFolder
{
    // The files are written 03, 02, 01, so creation order differs from name order and the merge
    // must sort by file name to pass.
    explicit ExportFolder(const TestHome &home)
        : path(home.file(QStringLiteral("导出报表/甲")))
    {
        QDir().mkpath(path);
        CellFormat amount;
        amount.border = CellBorder::Thin;
        amount.numberFormat = QStringLiteral("0.00");
        SheetLayout second = namedSheet(thirtyOne, QStringLiteral("表二"));
        second.cells.push_back(SheetCell::numberCell(2, 1, 1234.5, amount));
        // Ranges read firstRow, firstColumn, lastRow, lastColumn, so this merges A1:C1.
        second.merges = {{0, 0, 0, 2}};
        second.columnWidths = {{1, 14}};
        second.rowHeights = {{0, 28.5}};
        second.page.landscape = true;
        second.page.paper = PaperSize::A3;
        // Only row 1 is repeated on each page here, while 表三 repeats rows 0 to 2; both must
        // survive the move to new sheet positions.
        second.page.repeatFirstRow = 1;
        second.page.repeatLastRow = 1;
        second.page.footer = QStringLiteral("&C第 &P 页");
        writeOneSheet(path + QStringLiteral("/02表二.xlsx"), second);
        SheetLayout third = namedSheet(thirtyOne, QStringLiteral("表三"));
        third.page.repeatFirstRow = 0;
        third.page.repeatLastRow = 2;
        writeOneSheet(path + QStringLiteral("/03表三.xlsx"), third);
        // 表一 brings formats of its own first, so that 表二's come at other
        // numbers in the merged workbook.
        SheetLayout first = namedSheet(QStringLiteral("表一\r\n汇总"), QStringLiteral("表一"));
        CellFormat bold;
        bold.bold = true;
        CellFormat thousands;
        thousands.numberFormat = QStringLiteral("#,##0.000");
        first.cells.push_back(SheetCell::textCell(1, 0, QStringLiteral("总计"), bold));
        first.cells.push_back(SheetCell::numberCell(1, 1, 98765.4321, thousands));
        writeOneSheet(path + QStringLiteral("/01表一.xlsx"), first);
    }
    // Lists files only, so an export folder emptied by a successful merge gives an empty list.
    QStringList files() const { return QDir(path).entryList(QDir::Files); }

    QString path;
};

QString textAt(const ReadSheet &sheet, int row, int column)
{
    const ReadCell *cell = sheet.cell(row, column);
    return cell ? cell->text : QStringLiteral("(none)");
}

MergeFolders foldersOf(const TestHome &home)
{
    // The home root, under which 我的工程 receives the result, and home/bin as the install folder,
    // which stays without a merger program unless a test puts one there.
    return {home.path(), home.file(QStringLiteral("bin"))};
}

} // namespace

TEST(WorkbookMerge, SheetsFollowTheFileNamesWithTheirCellsAndPagesAndValidUniqueNames)
{
    TestHome home;
    ExportFolder exported(home);
    // An earlier merged workbook of the same name is replaced.
    QDir().mkpath(home.file(QStringLiteral("我的工程")));
    // The stale copy has a single sheet, so reading three sheets later shows that it was
    // overwritten rather than kept.
    QFile::copy(exported.path + QStringLiteral("/03表三.xlsx"), home.file(QStringLiteral("我的工程/工程_甲.xlsx")));
    QString error;
    // The title contains a CRLF that must be removed from the file name, giving 工程_甲.xlsx.
    const QString result = MergeExcelWorkbooks(exported.path, QStringLiteral("工程\r\n_甲"), foldersOf(home), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // The name loses its line break; the result lands in 我的工程.
    EXPECT_EQ(result, home.file(QStringLiteral("我的工程/工程_甲.xlsx")));
    // A successful merge deletes the input workbooks.
    EXPECT_TRUE(exported.files().isEmpty());

    WorkbookContents read;
    ASSERT_TRUE(readWorkbook(result, &read, &error)) << error.toStdString();
    ASSERT_EQ(read.sheets.size(), 3u);
    // Order by file name; the line break goes from a sheet name; a second
    // sheet of the same 31 characters keeps within 31 with its number.
    EXPECT_EQ(read.sheets[0].name, QStringLiteral("表一汇总"));
    EXPECT_EQ(read.sheets[1].name, thirtyOne);
    // 28 characters of the name plus "(2)" gives 31, so the suffix replaces the tail instead of
    // making the name longer.
    EXPECT_EQ(read.sheets[2].name, thirtyOne.left(28) + QStringLiteral("(2)"));
    EXPECT_EQ(textAt(read.sheets[0], 0, 0), QStringLiteral("表一"));
    EXPECT_EQ(textAt(read.sheets[1], 0, 0), QStringLiteral("表二"));
    EXPECT_EQ(textAt(read.sheets[2], 0, 0), QStringLiteral("表三"));

    const ReadSheet &second = read.sheets[1];
    const ReadCell *amount = second.cell(2, 1);
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->type, ReadCell::Type::Number);
    EXPECT_DOUBLE_EQ(amount->number, 1234.5);
    // 表一's bold and thousands formats are registered first, so 表二's style index must be remapped;
    // copying it unchanged would point at another format.
    EXPECT_EQ(read.styles.numberFormat(amount->style), QStringLiteral("0.00"));
    EXPECT_TRUE(read.styles.borders.value(read.styles.cellFormats[amount->style].borderId)
                    .contains(QStringLiteral("thin")));
    // The first sheet's plain cell keeps a plain style after the remapping.
    ASSERT_NE(read.sheets[0].cell(0, 0), nullptr);
    // A plain cell must still map to General after the remapping, rather than picking up a format
    // from another sheet.
    EXPECT_EQ(read.styles.numberFormat(read.sheets[0].cell(0, 0)->style), QStringLiteral("General"));
    const ReadCell *total = read.sheets[0].cell(1, 1);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(read.styles.numberFormat(total->style), QStringLiteral("#,##0.000"));
    EXPECT_DOUBLE_EQ(total->number, 98765.4321);
    EXPECT_EQ(second.merges, (std::vector<CellRange> {{0, 0, 0, 2}}));
    ASSERT_EQ(second.columns.size(), 1u);
    // The read width is 14 plus 5/7 (about 14.714), compared within 1/256.
    EXPECT_NEAR(second.columns[0].width, 14 + 5.0 / 7, 1.0 / 256);
    EXPECT_DOUBLE_EQ(second.rows.at(0).height, 28.5);
    EXPECT_TRUE(second.page.landscape);
    // A3 reads back as paper code 8.
    EXPECT_EQ(second.page.paper, 8);
    EXPECT_EQ(second.page.footer, QStringLiteral("&C第 &P 页"));
    // The repeated head row follows its sheet to the new position and name.
    EXPECT_EQ(second.page.repeatFirstRow, 1);
    EXPECT_EQ(second.page.repeatLastRow, 1);
    // -1 means the sheet sets no repeated rows.
    EXPECT_EQ(read.sheets[0].page.repeatFirstRow, -1);
    EXPECT_EQ(read.sheets[2].page.repeatFirstRow, 0);
    EXPECT_EQ(read.sheets[2].page.repeatLastRow, 2);
}

// The merged workbook cannot take its place (a folder stands there, or 我的工程
// takes no file): every input stays, the user hears why, nothing is left over.
TEST(WorkbookMerge, InputsStayWhenTheMergedWorkbookCannotBeWritten)
{
    struct Case
    {
        const char *what;
        bool readOnlyFolder;
    };
    // Two ways to block the output: a directory named 甲.xlsx in the target's place, or a 我的工程
    // without write permission.
    for (const Case c : {Case {"folder in the way", false}, Case {"read-only 我的工程", true}}) {
        // The superuser ignores permission bits, so the read-only case cannot fail for it and is
        // skipped.
        if (c.readOnlyFolder && geteuid() == 0)
            continue; // the superuser writes into any folder
        TestHome home;
        ExportFolder exported(home);
        const QString target = home.file(QStringLiteral("我的工程"));
        QDir().mkpath(target);
        if (c.readOnlyFolder)
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        else
            QDir().mkpath(target + QStringLiteral("/甲.xlsx"));
        QString error;
        EXPECT_TRUE(MergeExcelWorkbooks(exported.path, QStringLiteral("甲"), foldersOf(home), &error).isEmpty())
            << c.what;
        // The user sees the message that starts with this prompt text.
        EXPECT_TRUE(error.startsWith(QStringLiteral("提示!导出Excel时需先关闭Excel程序3:"))) << c.what;
        EXPECT_EQ(exported.files(),
                  (QStringList {QStringLiteral("01表一.xlsx"), QStringLiteral("02表二.xlsx"),
                                QStringLiteral("03表三.xlsx")}))
            << c.what;
        // Write permission is restored before the listing; the listing includes hidden files, so a
        // temporary file left by the failed write would count. The blocking directory is not a
        // file and does not count.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden).size(), 0) << c.what;
    }
}

TEST(WorkbookMerge, AFileThatIsNoWorkbookStaysAndTheOthersAreMerged)
{
    TestHome home;
    ExportFolder exported(home);
    // 00坏 sorts before the real tables and holds bytes that are not a zip archive.
    QFile bad(exported.path + QStringLiteral("/00坏.xlsx"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a zip");
    bad.close();
    const QString result = MergeExcelWorkbooks(exported.path, QStringLiteral("甲"), foldersOf(home));
    WorkbookContents read;
    ASSERT_TRUE(readWorkbook(result, &read));
    EXPECT_EQ(read.sheets.size(), 3u);
    // Only the unreadable file stays; the three merged inputs are removed.
    EXPECT_EQ(exported.files(), QStringList {QStringLiteral("00坏.xlsx")});
}

TEST(WorkbookMerge, AnEmptyFolderGivesNoWorkbookAndNoMessage)
{
    TestHome home;
    QDir().mkpath(home.file(QStringLiteral("空")));
    QString error;
    EXPECT_TRUE(MergeExcelWorkbooks(home.file(QStringLiteral("空")), QStringLiteral("甲"), foldersOf(home), &error)
                    .isEmpty());
    EXPECT_TRUE(error.isEmpty());
    // No output file is created when there is nothing to merge.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("我的工程/甲.xlsx"))));
}

// 编制说明 text: lines of 99, 100, 200 and 201 characters, an empty line and
// a short last one; the sheet goes in second, after 表一.
TEST(WorkbookMerge, TheExplanationIsLaidOutLineByLineTheFirstLineToo)
{
    TestHome home;
    const QString folder = home.file(QStringLiteral("导出报表/乙"));
    QDir().mkpath(folder);
    writeOneSheet(folder + QStringLiteral("/01表一.xlsx"), namedSheet(QStringLiteral("表一"), QStringLiteral("表一")));
    // Line lengths are 99, 100, 200 and 201 characters, then an empty line and a short one, so
    // each side of every height threshold is tested.
    const QStringList lines {QStringLiteral("一、工程概况").leftJustified(99, QChar(0x3000)),
                             QString(100, QChar(0x8d39)), QString(200, QChar(0x6599)),
                             QString(201, QChar(0x5de5)), QString(), QStringLiteral("二、编制依据")};
    CellFormat boxed;
    boxed.border = CellBorder::Thin;
    SheetLayout explanation = namedSheet(QStringLiteral("编制说明"), QStringLiteral("编制说明"));
    // All lines go into one boxed cell at row 1, joined with CRLF.
    explanation.cells.push_back(SheetCell::textCell(1, 0, lines.join(QStringLiteral("\r\n")), boxed));
    explanation.cells.push_back(SheetCell::textCell(2, 0, QStringLiteral("编制：张三")));
    explanation.merges = {{1, 0, 1, 2}, {2, 0, 2, 1}};
    // The 200-point height of the text row is replaced by the per-line heights checked below.
    explanation.rowHeights = {{1, 200}};
    writeOneSheet(folder + QStringLiteral("/02编制说明.xlsx"), explanation);

    const QString result = MergeExcelWorkbooks(folder, QStringLiteral("乙"), foldersOf(home));
    WorkbookContents read;
    QString error;
    ASSERT_TRUE(readWorkbook(result, &read, &error)) << error.toStdString();
    ASSERT_EQ(read.sheets.size(), 2u);
    const ReadSheet &sheet = read.sheets[1];
    EXPECT_EQ(textAt(sheet, 0, 0), QStringLiteral("编制说明"));
    // One row per line from the text's own row 2: heights 15 below 100
    // characters, 30 from 100 to 200, 40 above; each merged over A–C.
    const double heights[] = {15, 30, 30, 40, 15, 15};
    std::vector<CellRange> merges;
    for (int i = 0; i < lines.size(); ++i) {
        const ReadCell *line = sheet.cell(1 + i, 0);
        ASSERT_NE(line, nullptr) << i;
        EXPECT_EQ(line->text, lines.at(i)) << i;
        EXPECT_DOUBLE_EQ(sheet.rows.at(1 + i).height, heights[i]) << i;
        const CellStyleXml &style = read.styles.cellFormats[line->style];
        EXPECT_TRUE(style.xml.contains(QStringLiteral("wrapText=\"1\""))) << i;
        // borderId 0: the split lines do not keep the text cell's thin border.
        EXPECT_EQ(style.borderId, 0) << i;
        merges.push_back({1 + i, 0, 1 + i, 2});
    }
    // The row after the text moves down, with its merge, and joins the block.
    ASSERT_NE(sheet.cell(7, 0), nullptr);
    EXPECT_EQ(sheet.cell(7, 0)->text, QStringLiteral("编制：张三"));
    EXPECT_TRUE(read.styles.cellFormats[sheet.cell(7, 0)->style].xml.contains(QStringLiteral("wrapText=\"1\"")));
    // The moved row keeps its two-column merge A8:B8; every other row gets A–C.
    merges.insert(merges.begin(), {7, 0, 7, 1});
    // Merge order in the file is not fixed. Each row has a single merge, so sorting by first row
    // alone gives one order to compare.
    std::sort(merges.begin(), merges.end(), [](const CellRange &a, const CellRange &b) {
        return a.firstRow < b.firstRow;
    });
    std::vector<CellRange> found = sheet.merges;
    std::sort(found.begin(), found.end(), [](const CellRange &a, const CellRange &b) {
        return a.firstRow < b.firstRow;
    });
    EXPECT_EQ(found, merges);
}

// The merger program takes a merge only as an executable named Korrimat in
// the install folder; never as a Windows program, never a plain file.
TEST(WorkbookMerge, OnlyAnExecutableKorrimatInTheInstallFolderTakesTheMergeOver)
{
    struct Case
    {
        const char *file;
        bool executable;
        bool handedOver;
    };
    // The cases are: no program, an executable .exe, a plain file without execute permission, and
    // an executable file without extension. Only the last one takes the merge.
    const Case cases[] = {{nullptr, false, false},
                          {"Korrimat.exe", true, false},
                          {"Korrimat", false, false},
                          {"Korrimat", true, true}};
    for (const Case &c : cases) {
        TestHome home;
        const MergeFolders where = foldersOf(home);
        QDir().mkpath(where.installFolder);
        if (c.file) {
            // The file is created empty; only its name and its permission bits matter to the
            // check.
            QFile program(where.installFolder + QLatin1Char('/') + QString::fromLatin1(c.file));
            ASSERT_TRUE(program.open(QIODevice::WriteOnly));
            program.close();
            program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                   | (c.executable ? QFileDevice::ExeOwner : QFileDevice::Permissions {}));
        }
        const QString folder = home.file(QStringLiteral("导出报表/甲"));
        QDir().mkpath(folder);
        writeOneSheet(folder + QStringLiteral("/表一.xlsx"), namedSheet(QStringLiteral("表一"), QStringLiteral("表一")));
        const QString output = home.file(QStringLiteral("我的工程/甲.xlsx"));
        if (c.handedOver) {
            // An earlier merged workbook makes way for the merger's.
            QDir().mkpath(home.file(QStringLiteral("我的工程")));
            // An earlier workbook at the output path must be removed when the merge is handed
            // over.
            QFile::copy(folder + QStringLiteral("/表一.xlsx"), output);
        }
        QStringList started;
        // The launcher records the program and the working folder it would start, and reports
        // success without starting anything.
        const QString result = MergeExcelWorkbooks(folder, QStringLiteral("甲"), where, nullptr,
                                                   [&](const QString &program, const QString &folder) {
                                                       started << program << folder;
                                                       return true;
                                                   });
        const QString program = c.file ? where.installFolder + QLatin1Char('/') + QString::fromLatin1(c.file) : QString();
        // korrimatProgram returns the path only in the handed-over case.
        EXPECT_EQ(korrimatProgram(where.installFolder), c.handedOver ? program : QString()) << c.file;
        if (c.handedOver) {
            EXPECT_TRUE(result.isEmpty());
            EXPECT_EQ(started, (QStringList {program, where.installFolder}));
            QFile ini(home.file(QStringLiteral("setdb.ini")));
            ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
            // setdb.ini in the home root tells the merger where to write, as 导出路径= followed by the
            // output path and CRLF, in UTF-8.
            EXPECT_EQ(QString::fromUtf8(ini.readAll()), QStringLiteral("导出路径=") + output + QStringLiteral("\r\n"));
            EXPECT_FALSE(QFileInfo::exists(output));
            // The input stays in place for the external merger to read.
            EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/表一.xlsx")));
        } else {
            // Without a program to hand over to, the merge runs in process and consumes its input.
            EXPECT_EQ(result, output) << c.file;
            EXPECT_TRUE(started.isEmpty()) << c.file;
            EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("setdb.ini")))) << c.file;
            EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/表一.xlsx"))) << c.file;
        }
    }
}

TEST(WorkbookMerge, SheetNamesAreMadeValid)
{
    const struct
    {
        QString name;
        QString clean;
    } cases[] = {
        {QStringLiteral("表一\r\n汇总"), QStringLiteral("表一汇总")},
        {QStringLiteral("a/b[c]:d*e?f\\g"), QStringLiteral("a_b_c__d_e_f_g")},
        {QStringLiteral("'引号'"), QStringLiteral("引号")},
        {QString(40, QLatin1Char('x')), QString(31, QLatin1Char('x'))},
        {QStringLiteral("\r\n"), QStringLiteral("Sheet")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cleanSheetName(c.name), c.clean) << c.name.toStdString();
}
