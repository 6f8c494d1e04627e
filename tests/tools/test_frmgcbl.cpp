// 系统宏变量: the outline of the library's macro variables and the name it
// hands back.
#include "libraries/libraryschema.h"
#include "platform/grid/sqltablemodel.h"
#include "settings/macrovariables.h"
#include "settings/ui/frmgcbl.h"
#include "support/testhome.h"

#include <QTableView>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

// A library file holding the given xtbl rows (syid, bl, mc, je).
bool makeLibrary(Database &db, const QString &path, const QVector<QVariantList> &variables)
{
    if (!db.create(path) || !createLibrarySchema(db))
        return false;
    for (const QVariantList &row : variables)
        if (!db.exec(u("INSERT INTO xtbl (syid, bl, mc, je) VALUES (?, ?, ?, ?)"), row))
            return false;
    return true;
}

} // namespace

TEST(Frmgcbl, VariablesFormAnOutlineBySyidAndOkHandsBackTheName)
{
    QuadrelTest::TestHome home;
    Database library;
    ASSERT_TRUE(makeLibrary(library, home.file(u("a.qdlb")),
                            {{u("0101"), u("技工总工日"), u("表三甲技工总工日"), 12.5},
                             {u("01"), QString(), u("人工"), 0},
                             {u("010201"), u("深"), u("三级"), 0},
                             {QString(), u("无码"), u("没有编码"), 0}}));
    Frmgcbl dialog(library);
    SqlTableModel *model = dialog.model();
    ASSERT_EQ(model->rowCount(), 4);
    // syid order: "" < "01" < "0101" < "010201"; levels len/2, empty → 1.
    const struct { const char *name; int level; } rows[] = {{"无码", 1}, {"", 1}, {"技工总工日", 2}, {"深", 3}};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(model->data(model->index(r, MacroVariableNameColumn)).toString(), u(rows[r].name)) << r;
        EXPECT_EQ(model->data(model->index(r, 1), SqlTableModel::OutlineLevelRole).toInt(), rows[r].level) << r;
        EXPECT_TRUE(model->data(model->index(r, 0)).toString().isEmpty()) << "序号 stays empty";
    }
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), u("宏变量名"));
    EXPECT_EQ(model->data(model->index(2, 3)).toString(), u("12.50"));

    dialog.show();
    dialog.grid()->setCurrentIndex(model->index(2, 2));
    dialog.choose();
    EXPECT_EQ(dialog.tag(), u("技工总工日"));
    EXPECT_TRUE(dialog.isHidden());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Hidden between showings, the dialog reads the list again once another
// library is open; a library without variables shows only the header.
TEST(Frmgcbl, AShowingAfterAnotherLibraryOpenedReadsItsVariables)
{
    QuadrelTest::TestHome home;
    {
        Database other;
        ASSERT_TRUE(makeLibrary(other, home.file(u("b.qdlb")), {}));
    }
    Database library;
    ASSERT_TRUE(makeLibrary(library, home.file(u("a.qdlb")), {{u("01"), u("甲"), u("一"), 0}}));
    Frmgcbl dialog(library);
    dialog.show();
    dialog.hide();
    EXPECT_EQ(dialog.model()->rowCount(), 1);
    library.close();
    ASSERT_TRUE(library.open(home.file(u("b.qdlb"))));
    dialog.show();
    EXPECT_EQ(dialog.model()->rowCount(), 0);
    EXPECT_EQ(dialog.model()->columnCount(), 5);
}
