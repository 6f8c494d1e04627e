// A quota entered into 表三甲 in the window: the grid shows the item as a
// fresh load would, without loading and measuring the whole item again.
#include "estimate/ui/frmhs.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "support/estimatewindow.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// Unit item A1 of five quota rows, numbered 1 … 5, with the structure rows
// the settings write below them; opened in the window on its 表三甲.
struct EnteredItem : QuadrelTest::EstimateWindow
{
    EnteredItem()
    {
        const QString file = createProject(
            QStringLiteral("我的工程/录入.qdrp"),
            {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
             "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
             "INSERT INTO b3j (项目编号, 定额编号, 定额编号1, 章号, 项目名称, 单位, 数量, 单位技工, 单位普工, 结算技工, "
             "结算普工, sort, 序号, SUBSORT, MainSORT) "
             "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 5) "
             "SELECT 'A1', 'TXL1-002', 'TXL1-002', 'TXL1', '测量' || k, '百米', k, 0.46, 0.12, k * 0.46, k * 0.12, k, "
             "CAST(k AS TEXT), 1, 0 FROM n",
             "INSERT INTO b3j (项目编号, 项目名称, MainSORT, SUBSORT, rate, rate1, sort) VALUES "
             "('A1', '小计', 1, 2, 1, 1, 0), ('A1', '合计', 3, 4, 1, 1, 0), ('A1', '总计', 5, 6, 1, 1, 0)",
             "UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'"});
        state.openInPlace = false;
        EXPECT_EQ(open(file), ProjectSession::OpenOutcome::Opened);
        window->resize(1200, 800);
        window->show();
        window->openTableBand(QStringLiteral("but3"));
        scripts.answer<Frmhs>([this](Frmhs &d) {
            d.quantityBox()->setText(quantity);
            d.okButton()->click();
            return true;
        });
    }

    int rowOf(qint64 id) const
    {
        for (int row = 0; row < window->model().rowCount(); ++row) {
            if (window->model().rowId(row).toLongLong() == id)
                return row;
        }
        return -1;
    }
    qint64 idOf(const char *sql) const { return state.projectConnection.queryValue(QString::fromUtf8(sql)).toLongLong(); }

    // The rows as a fresh load of the grid's query reads them.
    QVector<QVariantList> loadedRows() const
    {
        SqlTableModel fresh(state.projectConnection);
        EXPECT_TRUE(fresh.setQuery(window->model().query()));
        return fresh.rows();
    }

    // Enters code after the row of id, as from the library panel.
    void enterAfter(qint64 id, const char *code)
    {
        const int row = rowOf(id);
        ASSERT_GE(row, 0);
        window->grid()->setCurrentIndex(window->model().index(row, 1));
        window->addh(QString::fromLatin1(code));
        QCoreApplication::processEvents();
    }

    ScriptedDialogs scripts;
    QString quantity = QStringLiteral("2");
};

} // namespace

// After the third row and after the last: the new row stands where a load
// puts it, the rows after it are numbered on (4 → 5 …), the sums take its
// labour, and the grid learnt of one row put in, not of a new table.
TEST(FrmysEntry, TheGridShowsTheEntryAsALoadWouldWithoutLoadingTheItem)
{
    struct Case
    {
        const char *where;
        const char *anchor;
        int newRow;     // where the new row stands
        const char *number;
    };
    const Case cases[] = {
        {"after the third row", "SELECT id FROM b3j WHERE 序号='3'", 3, "4"},
        {"after the last row", "SELECT id FROM b3j WHERE 序号='5'", 5, "6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        EnteredItem p;
        SqlTableModel &model = p.window->model();
        ASSERT_EQ(model.rowCount(), 8);
        int resets = 0;
        QVector<std::pair<int, int>> inserted;
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [&inserted](const QModelIndex &, int first, int last) { inserted.append({first, last}); });
        p.enterAfter(p.idOf(c.anchor), "TXL2-020");
        ASSERT_TRUE(p.prompter.messages().isEmpty()) << p.prompter.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(resets, 0);
        EXPECT_EQ(inserted, (QVector<std::pair<int, int>> {{c.newRow, c.newRow}}));
        EXPECT_EQ(model.rows(), p.loadedRows());
        const int code = model.columnOf(QStringLiteral("定额编号"));
        EXPECT_EQ(model.value(c.newRow, code).toString(), QStringLiteral("TXL2-020"));
        EXPECT_EQ(model.index(c.newRow, model.columnOf(QStringLiteral("序号"))).data().toString(),
                  QString::fromLatin1(c.number));
        EXPECT_EQ(p.window->grid()->currentIndex().row(), c.newRow);
    }
}

// A new row wider than the amounts shown widens its column; a column the
// user widened keeps its width.
TEST(FrmysEntry, ANewRowWidensItsColumnsAndLeavesTheOthers)
{
    EnteredItem p;
    QTableView *grid = p.window->grid();
    SqlTableModel &model = p.window->model();
    const int labour = model.columnOf(QStringLiteral("结算技工"));
    const int name = model.columnOf(QStringLiteral("项目名称"));
    ASSERT_GE(labour, 0);
    ASSERT_GE(name, 0);
    grid->setColumnWidth(name, grid->columnWidth(name) + 200);
    const int nameWidth = grid->columnWidth(name);
    const int labourWidth = grid->columnWidth(labour);
    // 0.46 skilled days a unit: 12345678 units make a total far wider
    // than any shown.
    p.quantity = QStringLiteral("12345678");
    p.enterAfter(p.idOf("SELECT id FROM b3j WHERE 序号='5'"), "TXL1-002");
    const int added = p.window->grid()->currentIndex().row();
    ASSERT_GE(added, 0);
    const QString total = model.index(added, labour).data().toString();
    ASSERT_EQ(total, QStringLiteral("5679011.88"));
    EXPECT_GT(grid->columnWidth(labour), labourWidth);
    EXPECT_GE(grid->columnWidth(labour), grid->fontMetrics().horizontalAdvance(total));
    EXPECT_EQ(grid->columnWidth(name), nameWidth);
}
