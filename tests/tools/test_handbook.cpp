// 预算手册速查: page text and widths, the page tree, the search, and the
// window's saving of edited pages.
#include "libraries/handbook.h"
#include "libraries/libraryschema.h"
#include "libraries/ui/frmsc.h"
#include "support/testhome.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

// A page of rows × columns whose cells name their place: "r3c7".
QString bigPage(int rows, int columns)
{
    // Rows are joined by a bare CR and cells by a tab, with no trailing separator: bigPage(2, 2)
    // gives "r0c0\tr0c1\rr1c0\tr1c1".
    QStringList lines;
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << QStringLiteral("r%1c%2").arg(r).arg(c);
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\r'));
}

// One yssc row as the tests write it: syid, title (mc), page text and the backslash-separated
// column widths (cc).
struct Page
{
    const char *syid;
    const char *title;
    QString text;
    const char *cc;
};

// Creates the file with the library schema, then inserts the pages in the given order; any failing
// step returns false at once.
bool makeLibrary(Database &db, const QString &path, const QVector<Page> &pages)
{
    if (!db.create(path) || !createLibrarySchema(db))
        return false;
    for (const Page &page : pages)
        if (!db.exec(u("INSERT INTO yssc (syid, mc, txt, cc) VALUES (?, ?, ?, ?)"),
                     {u(page.syid), u(page.title), page.text, u(page.cc)}))
            return false;
    return true;
}

// Looks the page up by title, which is unique in these tests; a missing title yields an empty
// string.
QString storedText(const Database &db, const char *title)
{
    return db.queryValue(u("SELECT txt FROM yssc WHERE mc=?"), {u(title)}).toString();
}

// The same lookup for the row id; a missing title gives 0.
qint64 pageId(const Database &db, const char *title)
{
    return db.queryValue(u("SELECT id FROM yssc WHERE mc=?"), {u(title)}).toLongLong();
}

} // namespace

TEST(Handbook, ClipTextWidthsAndColumnVisibility)
{
    // A page larger than any fixed grid comes back as it was stored.
    const QString text = bigPage(120, 30);
    // Parsing and writing back reproduces the 120 × 30 text exactly, so no limit cuts rows or
    // columns and no trailing break is added.
    const QVector<QStringList> cells = parseClipText(text);
    ASSERT_EQ(cells.size(), 120);
    EXPECT_EQ(columnCount(cells), 30);
    EXPECT_EQ(cells.at(119).at(29), u("r119c29"));
    EXPECT_EQ(clipText(cells), text);
    // Rows are padded to the widest row: "a\tb\r\nc" gives [a, b] and [c, ""].
    EXPECT_EQ(parseClipText(u("a\tb\r\nc")), (QVector<QStringList> {{u("a"), u("b")}, {u("c"), QString()}}))
        << "a short row gets its empty cells; CR LF is a row break too";

    // Width lists end with a backslash: parsing drops the empty piece after it, and writing adds
    // it back.
    EXPECT_EQ(parseColumnWidths(u("2400\\3600\\")), (QVector<int> {2400, 3600}));
    EXPECT_EQ(columnWidthsText({1200, 1600, 3000}), u("1200\\1600\\3000\\"));
    EXPECT_TRUE(parseColumnWidths(QString()).isEmpty());

    // An empty header and headers like 名称1 or 材料名称2, text followed by a digit, are hidden; 名称A and
    // a bare 2 stay shown.
    const struct { const char *header; bool shown; } headers[] = {
        {"", false}, {"名称1", false}, {"材料名称2", false}, {"名称", true}, {"名称A", true}, {"单价", true}, {"2", true},
    };
    for (const auto &h : headers)
        EXPECT_EQ(isHandbookColumnShown(u(h.header)), h.shown) << h.header;
}

TEST(Handbook, SearchDownAColumn)
{
    const QStringList column {u("名称"), u("光缆"), u("Steel"), u("钢绞线"), u("steel wire")};
    // Row 0 is the header; the search looks only at rows after from and returns -1 when none
    // matches. With case kept, Steel at row 2 is passed over and steel wire at row 4 is found.
    const struct { int from; const char *text; bool whole, caseSensitive; int row; } cases[] = {
        {0, "steel", false, false, 2},   // contains, any case: Steel
        {0, "steel", false, true, 4},    // case kept: only "steel wire"
        {0, "steel", true, false, 2},    // whole cell, any case
        {2, "steel", true, false, -1},   // below Steel nothing equals it
        {1, "光缆", false, false, -1},   // the search starts below the current row
        {4, "名称", false, false, -1},   // from the last row nothing is left
    };
    for (const auto &c : cases)
        EXPECT_EQ(findInColumn(column, c.from, u(c.text), c.whole, c.caseSensitive), c.row) << c.text << c.from;
}

TEST(Handbook, TheTreeFollowsTheSyidLengthsAndKeepsRowIds)
{
    QuadrelTest::TestHome home;
    Database db;
    // Each level adds four digits to syid, so lengths 4, 8, 12 and 16 give levels 1 to 4.
    ASSERT_TRUE(makeLibrary(db, home.file(u("a.qdlb")),
                            {{"0001", "一", {}, ""},
                             {"00010001", "一.1", {}, ""},
                             {"000100010001", "一.1.1", {}, ""},
                             {"0001000100010001", "一.1.1.1", {}, ""},
                             {"00010002", "一.2", {}, ""},
                             {"0002", "二", {}, ""},
                             {"00020001", "二.1", {}, ""},
                             {"0003", "三", {}, ""},
                             {"000300000001", "三 without its level 2", {}, ""}}));
    const QVector<HandbookNode> nodes = handbookTree(db);
    ASSERT_EQ(nodes.size(), 9);
    // A level-3 row right under a root hangs under that root, not under the
    // level 2 of an earlier root.
    const int parents[] = {-1, 0, 1, 2, 0, -1, 5, -1, 7};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(nodes.at(i).parent, parents[i]) << nodes.at(i).title.toStdString();
        // The ids follow the order in which the rows were inserted.
        EXPECT_EQ(nodes.at(i).id, i + 1);
    }
}

namespace {

// Members are built in declaration order, so window, made last from state and prompter, is also
// destroyed first.
struct HandbookWindow
{
    HandbookWindow()
    {
        // 大页 is 60 × 16 with only two widths stored; 小页 is 3 × 3 with the header row 名称, 单价, 名称1.
        ready = makeLibrary(state.libraryConnection, home.file(u("a.qdlb")),
                            {{"0001", "大页", bigPage(60, 16), "1200\\1600\\"},
                             {"0002", "小页", u("名称\t单价\t名称1\r光缆\t5\tx\r钢绞线\t7\ty"), "1200\\1600\\2000\\"}});
        window = std::make_unique<Frmsc>(state, prompter, nullptr);
    }
    // Sets the text of an item that showPage already made; the window counts this as a
    // modification.
    void edit(int row, int column, const char *text) { window->grid()->item(row, column)->setText(u(text)); }

    QuadrelTest::TestHome home;
    AppState state;
    ScriptedPrompter prompter;
    std::unique_ptr<Frmsc> window;
    bool ready = false;
};

} // namespace

// The grid takes the page's size: nothing is cut, and a save writes the
// whole page with every column's width.
TEST(Handbook, APageIsShownAndSavedWhole)
{
    HandbookWindow w;
    ASSERT_TRUE(w.ready);
    const Database &db = w.state.libraryConnection;
    w.window->showPage(pageId(db, "大页"));
    ASSERT_EQ(w.window->grid()->rowCount(), 60);
    ASSERT_EQ(w.window->grid()->columnCount(), 16);
    EXPECT_EQ(w.window->grid()->item(59, 15)->text(), u("r59c15"));
    // The current row is 1, the first row below the header.
    EXPECT_EQ(w.window->grid()->currentRow(), 1);
    // Two widths: column 0 and 1 set, column 1 and 2 judged by their headers;
    // the other columns keep the default.
    EXPECT_EQ(w.window->grid()->columnWidth(0), 80) << "1200 twips at 96 dpi";
    EXPECT_EQ(w.window->grid()->columnWidth(1), 107) << "1600 twips";
    EXPECT_EQ(w.window->grid()->columnWidth(5), 100) << "the default 1500 twips";
    EXPECT_FALSE(w.window->isModified());

    w.edit(59, 15, "末格");
    EXPECT_TRUE(w.window->isModified());
    // The save writes the full 60 × 16 text with the one changed cell, plus a width for each of
    // the 16 columns.
    ASSERT_TRUE(w.window->savePage());
    QString expected = bigPage(60, 16);
    expected.replace(u("r59c15"), u("末格"));
    EXPECT_EQ(storedText(db, "大页"), expected);
    EXPECT_EQ(db.queryValue(u("SELECT cc FROM yssc WHERE mc='大页'")).toString(),
              u("1200\\1600\\1500\\1500\\1500\\1500\\1500\\1500\\1500\\1500\\1500\\1500\\1500\\1500\\1500\\1500\\"))
        << "the stored widths come back as they were, the others at the default";
}

TEST(Handbook, HeadersDecideWhichColumnsShow)
{
    HandbookWindow w;
    ASSERT_TRUE(w.ready);
    w.window->showPage(pageId(w.state.libraryConnection, "小页"));
    EXPECT_FALSE(w.window->grid()->isColumnHidden(0));
    EXPECT_FALSE(w.window->grid()->isColumnHidden(1)) << "单价";
    // Only 名称1 is hidden; the price cell at row 1, column 1 (holding 5) is centred.
    EXPECT_TRUE(w.window->grid()->isColumnHidden(2)) << "名称1";
    EXPECT_EQ(w.window->grid()->item(1, 1)->textAlignment(), int(Qt::AlignCenter));
}

// Switching pages saves an edit silently; closing asks, and after No the
// page is read again, so the declined edit never reaches the library.
TEST(Handbook, EditsAreSavedOnSwitchingAndDeclinedOnesAreDropped)
{
    HandbookWindow w;
    ASSERT_TRUE(w.ready);
    const Database &db = w.state.libraryConnection;
    const qint64 small = pageId(db, "小页");
    const qint64 big = pageId(db, "大页");
    w.window->showPage(small);
    w.edit(1, 0, "光缆(改)");
    // Switching away from the edited 小页 saves it without a prompt.
    w.window->showPage(big);
    EXPECT_TRUE(storedText(db, "小页").startsWith(u("名称\t单价\t名称1\r光缆(改)\t5")));
    EXPECT_TRUE(w.prompter.texts().isEmpty());

    w.window->show();
    // This edit lands on 大页, the page shown since the switch; answering No to the close question
    // hides the window and reloads 大页 from the library.
    w.edit(1, 1, "不要");
    w.prompter.queueAnswer(Prompter::Answer::No);
    w.window->close();
    EXPECT_EQ(w.prompter.texts(), QStringList {handbookSaveQuestion()});
    EXPECT_TRUE(w.window->isHidden());
    EXPECT_EQ(w.window->grid()->item(1, 1)->text(), u("r1c1")) << "the page is read again";
    // Switching back stores nothing for 大页, because the reload cleared the modification.
    w.window->showPage(small);
    EXPECT_EQ(storedText(db, "大页"), bigPage(60, 16));

    w.edit(2, 0, "钢绞线(改)");
    // Yes saves the 小页 edit on closing.
    w.prompter.queueAnswer(Prompter::Answer::Yes);
    w.window->close();
    EXPECT_TRUE(storedText(db, "小页").contains(u("\r钢绞线(改)\t7")));
}

TEST(Handbook, ASearchFromTheLastRowReportsNothingFound)
{
    HandbookWindow w;
    ASSERT_TRUE(w.ready);
    w.window->showPage(pageId(w.state.libraryConnection, "小页"));
    w.window->searchBox()->setText(u("钢"));
    // From row 1 (光缆), the first search stops at 钢绞线 on row 2, the last row; the second search
    // finds nothing, reports the text shown and leaves row 1 current.
    w.window->search();
    EXPECT_EQ(w.window->grid()->currentRow(), 2);
    w.window->search();
    EXPECT_EQ(w.prompter.texts(), QStringList {u("没有找到[钢]数据！")});
    EXPECT_EQ(w.window->grid()->currentRow(), 1);
}

// Another library opened while a page was being edited: the edit goes into
// the library it was made in, and the tree shows the new library's pages.
TEST(Handbook, APendingEditGoesToTheLibraryItCameFrom)
{
    HandbookWindow w;
    ASSERT_TRUE(w.ready);
    {
        Database other;
        // The block ends this handle before the shared connection opens the same file.
        ASSERT_TRUE(makeLibrary(other, w.home.file(u("b.qdlb")), {{"0001", "别库页", u("甲\t乙"), ""}}));
    }
    w.window->showPage(pageId(w.state.libraryConnection, "小页"));
    w.edit(1, 0, "待存");
    // The shared connection moves to b.qdlb; followLibrary then saves the pending edit to a.qdlb,
    // rebuilds the tree from b.qdlb and clears the modified flag, which a separate handle on
    // a.qdlb confirms.
    w.state.libraryConnection.close();
    ASSERT_TRUE(w.state.libraryConnection.open(w.home.file(u("b.qdlb"))));
    w.window->followLibrary();
    ASSERT_EQ(w.window->tree()->topLevelItemCount(), 1);
    EXPECT_EQ(w.window->tree()->topLevelItem(0)->text(0), u("别库页"));
    EXPECT_FALSE(w.window->isModified());
    EXPECT_EQ(storedText(w.state.libraryConnection, "别库页"), u("甲\t乙"));
    Database first;
    ASSERT_TRUE(first.open(w.home.file(u("a.qdlb"))));
    EXPECT_TRUE(storedText(first, "小页").contains(u("\r待存\t5")));
}

TEST(Handbook, ADoubleClickSwitchesTheFixedRowAndColumn)
{
    HandbookWindow w;
    ASSERT_TRUE(w.ready);
    w.window->showPage(pageId(w.state.libraryConnection, "小页"));
    // A shown page starts with its first row and column fixed; each double-click toggles that, and
    // the header row's bold font follows, without counting as an edit.
    EXPECT_TRUE(w.window->isFixed());
    emit w.window->grid()->cellDoubleClicked(1, 1);
    EXPECT_FALSE(w.window->isFixed());
    EXPECT_FALSE(w.window->grid()->item(0, 1)->font().bold());
    emit w.window->grid()->cellDoubleClicked(1, 1);
    EXPECT_TRUE(w.window->grid()->item(0, 1)->font().bold());
    EXPECT_FALSE(w.window->isModified()) << "styling is no edit";
}
