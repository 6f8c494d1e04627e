#include "exchange/templateexport.h"
#include "exchange/ui/frmex.h"
#include "platform/ui/filedialogs.h"

#include "engine/feetotals.h"
#include "entryfixture.h"
#include "platform/xlsx/workbookreader.h"
#include "platform/xlsx/workbookwriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::EntryProject;

namespace {

// A workbook whose first row repeats the headings, as people keep them.
QString makeWorkbook(const QString &path)
{
    WorkbookLayout layout;
    SheetLayout sheet;
    sheet.name = u("定额");
    const char *rows[][3] = {{"编号", "名称", "数量"},
                             {"TXL2-007", "敷设光缆", "1.5"},
                             {"TXL1-020换", "", "2"},
                             {"拆TXL2-008", "拆除", "1"},
                             {"TXL2-008", "", "3"}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            sheet.cells.push_back(SheetCell::textCell(r, c, u(rows[r][c])));
    layout.sheets.push_back(sheet);
    EXPECT_TRUE(writeWorkbook(layout, path));
    return path;
}

class ImportWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(project.ready());
        path = makeWorkbook(project.state.projectConnection.path() + u(".xlsx"));
        window = std::make_unique<Frmex>(project.state, project.prompter);
        window->feeTotals = [this] { return &totals; };
        QString error;
        ASSERT_TRUE(window->openFile(path, &error)) << error.toStdString();
    }
    QVector<QVariantList> quotaRows()
    {
        return project.state.projectConnection.queryRows(QStringLiteral(
            "SELECT 定额编号, 项目名称, 数量, 结算技工 FROM b3j WHERE 项目编号='01' AND MainSORT=0 ORDER BY sort, id"));
    }

    EntryProject project;
    FeeTotals totals;
    QString path;
    std::unique_ptr<Frmex> window;
};

TEST_F(ImportWindow, WorkbookRowsMappedInTheSettingRowReachTable3AndExportBackEqual)
{
    EXPECT_EQ(window->tables()->count(), 1);
    EXPECT_EQ(window->tables()->itemText(0), u("定额"));
    EXPECT_FALSE(window->tables()->isEditable()); // Enter cannot name a query
    // The "设置" row, then the five rows of the sheet.
    ASSERT_EQ(window->grid()->rowCount(), 6);
    EXPECT_EQ(window->grid()->model()->headerData(0, Qt::Vertical).toString(), u("设置"));

    // Without 编码: the message, nothing written, no question.
    window->setMapping(1, u("工程名称"));
    EXPECT_FALSE(window->importNow());
    EXPECT_EQ(project.prompter.texts(), QStringList {u("请选择相关编码!")});
    project.prompter.clear();

    window->setMapping(0, u("编码"));
    window->setMapping(2, u("数量"));
    project.prompter.queueAnswer(Prompter::Answer::No);
    ASSERT_TRUE(window->importNow());
    EXPECT_EQ(project.prompter.texts(), QStringList {u("导入前将清除原有数据是否继续？")});
    // The heading row has no library code the library knows; 拆TXL2-008 none at all.
    const QVector<QVariantList> rows = quotaRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(1).at(0).toString(), u("TXL1-020换"));
    EXPECT_EQ(rows.at(1).at(1).toString(), u("恢复混凝土路面(150mm以下)"));
    // 结算技工 of TXL2-008: 3 × 9.12 = 27.36.
    EXPECT_NEAR(rows.at(2).at(3).toDouble(), 27.36, 1e-9);

    // The shipped 表三甲 template gives the same rows back.
    QHash<QString, QString> parameters;
    const QString out = path + u(".b3j.xlsx");
    TemplateFill fill;
    ASSERT_TRUE(fillExportTemplate(project.state, parameters, QuadrelTest::shareDir() + u("/导出格式/B3表三甲.xlsx"), out,
                                   &fill));
    WorkbookContents book;
    ASSERT_TRUE(readWorkbook(out, &book));
    const ReadSheet &sheet = book.sheets.at(0);
    // Data from the row below the form's two head rows (row 7, index 6): B
    // the code, C the name, E the quantity, H 结算技工.
    ASSERT_EQ(fill.dataRow, 7);
    const int first = fill.dataRow - 1;
    for (int r = 0; r < rows.size(); ++r) {
        ASSERT_NE(sheet.cell(first + r, 1), nullptr) << r;
        EXPECT_EQ(sheet.cell(first + r, 1)->text, rows.at(r).at(0).toString()) << r;
        EXPECT_EQ(sheet.cell(first + r, 2)->text, rows.at(r).at(1).toString()) << r;
        EXPECT_DOUBLE_EQ(sheet.cell(first + r, 4)->number, rows.at(r).at(2).toDouble()) << r;
        EXPECT_NEAR(sheet.cell(first + r, 7)->number, rows.at(r).at(3).toDouble(), 1e-9) << r;
    }
}

TEST_F(ImportWindow, SelectedRowsGoTopToBottomHoweverSelected)
{
    window->setMapping(0, u("编码"));
    window->setMapping(2, u("数量"));
    window->onlySelectedCheck()->setChecked(true);
    QItemSelectionModel *selection = window->grid()->selectionModel();
    // Rows 5 then 2 of the grid (TXL2-008, then TXL2-007), picked bottom first.
    selection->select(window->grid()->model()->index(5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(window->grid()->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    int reported = -1;
    window->imported = [&reported](int rows) { reported = rows; };
    project.prompter.queueAnswer(Prompter::Answer::Yes);
    ASSERT_TRUE(window->importNow());
    // The window is told how many rows came in, for its status bar.
    EXPECT_EQ(reported, 2);
    const QVector<QVariantList> rows = quotaRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).at(0).toString(), u("TXL2-007"));
    EXPECT_EQ(rows.at(1).at(0).toString(), u("TXL2-008"));
}

// 打开 asks for another file and shows it; cancelled, the file shown stays.
TEST_F(ImportWindow, OpenAsksForAnotherFile)
{
    const QString other = makeWorkbook(project.state.projectConnection.path() + u(".other.xlsx"));
    ScriptedFileDialogs dialogs;
    window->dialogs = &dialogs;
    auto *open = window->findChild<QPushButton *>(QStringLiteral("cmdex3"));
    ASSERT_NE(open, nullptr);
    dialogs.queuePath(other);
    open->click();
    EXPECT_EQ(dialogs.titles(), QStringList {u("导入外部数据")});
    EXPECT_EQ(window->pathEdit()->text(), QDir::toNativeSeparators(other));
    open->click();
    EXPECT_EQ(window->pathEdit()->text(), QDir::toNativeSeparators(other));
    EXPECT_EQ(window->grid()->rowCount(), 6);
}

TEST_F(ImportWindow, FileThatCannotBeReadKeepsTheGrid)
{
    QString error;
    EXPECT_FALSE(window->openFile(path + u(".missing.xlsx"), &error));
    EXPECT_EQ(window->grid()->rowCount(), 6);
    EXPECT_EQ(window->pathEdit()->text().isEmpty(), false);
}

} // namespace

namespace {

// An Access file: its user table is offered and shown with its field names.
TEST(ImportWindowAccess, TablesOfAnAccessFileAreListedAndShown)
{
    // The one Access file nothing here can write lies beside the repository.
    if (!QFileInfo::exists(QStringLiteral(QUADREL_JET_FIXTURE)))
        GTEST_SKIP() << "no shared fixture " << QUADREL_JET_FIXTURE;
    EntryProject project;
    ASSERT_TRUE(project.ready());
    Frmex window(project.state, project.prompter);
    QString error;
    ASSERT_TRUE(window.openFile(QStringLiteral(QUADREL_JET_FIXTURE), &error)) << error.toStdString();
    QStringList names;
    for (int i = 0; i < window.tables()->count(); ++i)
        names.append(window.tables()->itemText(i));
    EXPECT_TRUE(names.contains(u("DateTest")));
    for (const QString &name : names)
        EXPECT_FALSE(name.startsWith(u("MSys")) || name.startsWith(u("USys"))) << name.toStdString();
    const int index = names.indexOf(u("DateTest"));
    ASSERT_TRUE(window.showTable(index, &error)) << error.toStdString();
    EXPECT_EQ(window.grid()->columnCount(), 6);
    EXPECT_EQ(window.grid()->model()->headerData(0, Qt::Vertical).toString(), u("设置"));
}

} // namespace
