/*
 * Exercises FeeRateTree, a read-side view over the feilv table of a library database, together
 * with the free functions that give the parent rows of tables split by work kind. A fixture opens
 * an in-memory database, creates the library schema and inserts FixtureRow values through
 * insert(), several of them out of id order so that the look-ups must choose by id or outline code
 * on their own. Each test then builds a FeeRateTree over that database and checks single-row
 * look-ups, band tables, outline-ordered subtrees, rate-row searches and working marks. The mark
 * test writes through static functions and reads the effect back through a tree.
 */
#include "libraries/libraryschema.h"
#include "feerules/feeratetree.h"

#include <QVector>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

using Selector = FeeRateTree::Selector;

// One row of the small fixture tree; unset numbers stay NULL.
struct FixtureRow
{
    // Takes the four columns every fixture row needs; the setters below fill the optional ones and
    // return the row itself, so one expression can chain them.
    FixtureRow(qint64 id, qint64 parent, const char *syid, const char *name)
        : id(id)
        , parent(parent)
        , syid(QString::fromUtf8(syid))
        , name(QString::fromUtf8(name))
    {
    }
    FixtureRow &withRate(double value)
    {
        rate = value;
        return *this;
    }
    FixtureRow &withFormula(const char *text)
    {
        formula = QString::fromUtf8(text);
        return *this;
    }
    // Sets MainIndex, the category that the category look-ups in the tests filter on.
    FixtureRow &in(const char *category)
    {
        mainIndex = QString::fromUtf8(category);
        return *this;
    }
    // Writes the value into whichever of the three selector columns is named; any selector other
    // than SubIndex or SubIndex1 lands in subIndex2.
    FixtureRow &selector(Selector column, double value)
    {
        (column == Selector::SubIndex ? subIndex : column == Selector::SubIndex1 ? subIndex1 : subIndex2) = value;
        return *this;
    }
    // The tonnage range shares the SubIndex column with the band selector: low goes to subIndex
    // and high to imageIndex, so a machinery row cannot also carry a SubIndex band.
    FixtureRow &tonnage(double low, double high)
    {
        subIndex = low;
        imageIndex = high;
        return *this;
    }
    // Sets the sc column that marks a row as shown; a row built without this call stores 0.
    FixtureRow &shown(int value = 1)
    {
        sc = value;
        return *this;
    }

    // Also written as the 编号 value by insert(), so number and id agree for every fixture row.
    qint64 id;
    qint64 parent;
    QString syid;
    QString name;
    QVariant rate;
    QString formula;
    QString mainIndex;
    QVariant subIndex;
    QVariant subIndex1;
    QVariant subIndex2;
    QVariant imageIndex;
    int sc = 0;
};

// Writes one fixture row into all sixteen columns, with sc1, sc2 and 单位 always starting at 0, 0
// and empty; a failed insert reports the database's error text with the assertion.
void insert(Database &db, const FixtureRow &row)
{
    QString error;
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO feilv (id, PARENT, syid, 编号, 费率名称, 费率, 依据和算法, "
                                       "MainIndex, SubIndex, SubIndex1, SubIndex2, ImageIndex, sc, sc1, sc2, 单位) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, '')"),
                        {row.id, row.parent, row.syid, row.id, row.name, row.rate, row.formula, row.mainIndex,
                         row.subIndex, row.subIndex1, row.subIndex2, row.imageIndex, row.sc},
                        &error))
        << qPrintable(error);
}

// A small library: rows are inserted out of id order where the order matters,
// so that the look-ups have to choose by id themselves.
class FeeRateTreeTest : public ::testing::Test
{
protected:
    // A failed open or schema step stops the test before any rows are written.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_db.openMemory(&error)) << qPrintable(error);
        ASSERT_TRUE(createLibrarySchema(m_db, &error)) << qPrintable(error);
        // Forty rows in eight groups; ids such as 68, 427 and 429 are the parents that the tests
        // look up by number, and allRows() is expected to return exactly this set.
        const FixtureRow rows[] = {
            // 表二: root, the fee rows and a rate row, and rows beside them.
            FixtureRow(5, 2, "01010101", "直接费").withFormula("人工费").shown(),
            FixtureRow(3, 2, "010100", "建筑安装工程费").withFormula("一+二+三+四").shown(),
            FixtureRow(2, 1, "010101", "费用构成"),
            FixtureRow(1, 0, "0101", "表二"),
            FixtureRow(6, 5, "0101010101", "文明施工费").withRate(1.5).withFormula("人工费×1.5%").shown(),
            FixtureRow(7, 6, "010101010101", "通信线路工程").withRate(1.5).withFormula("人工费×1.5%").in("文明施工费"),
            FixtureRow(8, 1, "010102", "不属于表二"),
            FixtureRow(9, 2, "01010102", "利润").withFormula("人工费×20%").shown(),
            // 表五甲: only the shown rows count.
            FixtureRow(12, 10, "010202", "停用费用"),
            FixtureRow(11, 10, "010201", "勘察设计费").withFormula("按实计列").shown(),
            FixtureRow(10, 0, "0102", "工程建设其它费").shown(),
            FixtureRow(13, 10, "010203", "安全生产费").withFormula("建安费_除税价×1.5%").shown(),
            // A selector table by name, its duplicate name inserted first.
            FixtureRow(68, 0, "02", "采购及保管费"),
            FixtureRow(30, 68, "0202", "通信线路工程").withRate(1.2).in("采购及保管费"),
            FixtureRow(20, 68, "0201", "通信线路工程").withRate(1.1).in("采购及保管费"),
            FixtureRow(21, 68, "0203", "设备安装工程").withRate(1.0).in("采购及保管费"),
            // Band tables: people by SubIndex2, fee per person by SubIndex.
            FixtureRow(429, 0, "03", "调遣人数"),
            FixtureRow(41, 429, "0302", "500<总工日≤1000").withRate(10).selector(Selector::SubIndex2, 2),
            FixtureRow(40, 429, "0301", "总工日≤500").withRate(5).selector(Selector::SubIndex2, 1),
            FixtureRow(42, 429, "0303", "总工日>30000").withFormula("120+(n-30000)/5000*3").selector(Selector::SubIndex2, 99),
            FixtureRow(427, 0, "04", "单位调遣费定额"),
            FixtureRow(43, 427, "0401", "35km<L≤100km").withRate(141).selector(Selector::SubIndex, 1),
            FixtureRow(44, 427, "0402", "100km<L≤200km").selector(Selector::SubIndex, 2),
            FixtureRow(45, 427, "0403", "L>4400km").withFormula("1271+(n-4400)/200*48").selector(Selector::SubIndex, 99),
            FixtureRow(46, 427, "0404", "另一列").withRate(999).selector(Selector::SubIndex1, 3),
            FixtureRow(47, 0, "05", "坏的公式").withFormula("n+").selector(Selector::SubIndex, 99),
            // Categories, with a duplicate first row.
            FixtureRow(51, 0, "06", "销项税额").withRate(9).in("税金"),
            FixtureRow(50, 0, "07", "税金(旧)").withRate(11).in("税金"),
            FixtureRow(53, 0, "0802", "通信线路工程").withFormula("建筑安装工程费×1%").in("施工项目承包费").selector(Selector::SubIndex, 2),
            FixtureRow(52, 0, "0801", "通信线路工程").withFormula("建筑安装工程费×2%").in("施工项目承包费").selector(Selector::SubIndex, 1),
            FixtureRow(54, 0, "0901", "A≤100万元").withFormula("工程费×2%").in("建设单位管理费").selector(Selector::SubIndex1, 1),
            FixtureRow(56, 0, "1002", "安全生产费").withRate(9).withFormula("B5j").in("增值税率"),
            FixtureRow(55, 0, "1001", "通信线路工程").withRate(6).withFormula("B5j").in("增值税率"),
            // Region and altitude factors, found by name alone.
            FixtureRow(60, 0, "1101", "海拔2000米以上").withRate(0.29).selector(Selector::SubIndex2, 2),
            FixtureRow(61, 0, "1102", "海拔2000米以上").withRate(0.13).selector(Selector::SubIndex2, 1),
            FixtureRow(62, 0, "1103", "非固定沙漠地带(室外)").withRate(0.2),
            // Large machinery carriers: the lighter one first where ranges meet.
            FixtureRow(70, 0, "1201", "5t 近").withRate(10.8).in("大型施工机械调遣费").tonnage(0, 5.01).selector(Selector::SubIndex1, 0).selector(Selector::SubIndex2, 100),
            FixtureRow(71, 0, "1202", "5t 远").withRate(7.2).in("大型施工机械调遣费").tonnage(0, 5.01).selector(Selector::SubIndex1, 100).selector(Selector::SubIndex2, 100000),
            FixtureRow(72, 0, "1203", "8t 近").withRate(13.7).in("大型施工机械调遣费").tonnage(5, 8.01).selector(Selector::SubIndex1, 0).selector(Selector::SubIndex2, 100),
            FixtureRow(73, 0, "1204", "15t 近").withRate(17.8).in("大型施工机械调遣费").tonnage(8, 15.01).selector(Selector::SubIndex1, 0).selector(Selector::SubIndex2, 100),
        };
        for (const FixtureRow &row : rows)
            insert(m_db, row);
    }

    // Keeps the rows' order, so comparing the result with a literal list checks both which rows
    // came back and their sequence.
    QStringList syids(const QVector<FeeRateRow> &rows) const
    {
        QStringList list;
        for (const FeeRateRow &row : rows)
            list.append(row.syid);
        return list;
    }

    Database m_db;
};

} // namespace

TEST_F(FeeRateTreeTest, RowByIdReadsEveryColumn)
{
    const FeeRateTree tree(m_db);
    // The schema exists here, so the tree is available; the test without the table shows the
    // opposite.
    ASSERT_TRUE(tree.isAvailable());
    const std::optional<FeeRateRow> row = tree.row(7);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->parent, 6);
    EXPECT_EQ(row->syid, QStringLiteral("010101010101"));
    // Row 7's syid has twelve characters and its level is 6: two characters per outline level.
    EXPECT_EQ(row->level(), 6);
    EXPECT_EQ(row->number, 7);
    EXPECT_EQ(row->name, QStringLiteral("通信线路工程"));
    EXPECT_EQ(row->rate, 1.5);
    EXPECT_EQ(row->formula, QStringLiteral("人工费×1.5%"));
    EXPECT_EQ(row->mainIndex, QStringLiteral("文明施工费"));
    EXPECT_FALSE(row->subIndex);
    // Row 7 is neither shown nor marked here; the mark test finds the same row counted as a fee
    // row once it is marked.
    EXPECT_FALSE(row->isFeeRow());

    const std::optional<FeeRateRow> band = tree.row(44);
    ASSERT_TRUE(band);
    // Row 44 was built without withRate, so its 费率 is NULL and the optional stays empty.
    EXPECT_FALSE(band->rate) << "an empty rate is not a rate of 0";
    EXPECT_EQ(band->subIndex, 2.0);

    // An id absent from the table gives no row rather than a default-filled one.
    EXPECT_FALSE(tree.row(999));
}

TEST_F(FeeRateTreeTest, SingleRowLookUpsTakeTheFirstRowInIdOrder)
{
    const FeeRateTree tree(m_db);
    struct Case
    {
        const char *what;
        std::optional<FeeRateRow> row;
        qint64 id;   // 0: no row
    };
    // Rows 20 and 30 share parent and name and 30 was inserted first, yet 20 is expected; likewise
    // 税金 gives 50 though 51 was written earlier. All look-ups run from the one tree while the
    // array is built.
    const Case cases[] = {
        {"child by name", tree.childByName(68, QStringLiteral("通信线路工程")), 20},
        {"child by another name", tree.childByName(68, QStringLiteral("设备安装工程")), 21},
        {"child by a name not in the table", tree.childByName(68, QStringLiteral("通信管道工程")), 0},
        {"child of another parent", tree.childByName(429, QStringLiteral("通信线路工程")), 0},
        {"first row of a category", tree.firstRowOfCategory(QStringLiteral("税金")), 50},
        {"category without rows", tree.firstRowOfCategory(QStringLiteral("预备费")), 0},
        {"category and name", tree.rowByCategoryAndName(QStringLiteral("增值税率"), QStringLiteral("安全生产费")), 56},
        {"category, name and choice 1",
         tree.rowByCategoryNameAndSelector(QStringLiteral("施工项目承包费"), QStringLiteral("通信线路工程"),
                                           Selector::SubIndex, 1),
         52},
        {"category, name and choice 2",
         tree.rowByCategoryNameAndSelector(QStringLiteral("施工项目承包费"), QStringLiteral("通信线路工程"),
                                           Selector::SubIndex, 2),
         53},
        {"category and band", tree.rowByCategoryAndSelector(QStringLiteral("建设单位管理费"), Selector::SubIndex1, 1), 54},
        {"category and a band without a row",
         tree.rowByCategoryAndSelector(QStringLiteral("建设单位管理费"), Selector::SubIndex1, 2), 0},
        {"name alone", tree.rowByName(QStringLiteral("非固定沙漠地带(室外)")), 62},
        {"name and labour factor", tree.rowByNameAndSelector(QStringLiteral("海拔2000米以上"), Selector::SubIndex2, 1), 61},
        {"name and machine factor", tree.rowByNameAndSelector(QStringLiteral("海拔2000米以上"), Selector::SubIndex2, 2), 60},
        {"name alone of two rows", tree.rowByName(QStringLiteral("海拔2000米以上")), 60},
    };
    // A missing row maps to id 0 in the comparison, so the failure message names the case instead
    // of dereferencing an empty optional.
    for (const Case &c : cases) {
        if (c.id == 0)
            EXPECT_FALSE(c.row) << c.what;
        else
            EXPECT_EQ(c.row ? c.row->id : 0, c.id) << c.what;
    }
}

TEST_F(FeeRateTreeTest, BandRowsAreReadFromTheirOwnSelectorColumn)
{
    const FeeRateTree tree(m_db);
    struct Case
    {
        qint64 parent;
        Selector selector;
        int band;
        qint64 id;   // 0: no row
    };
    // The band must sit in the named column: row 40 holds band 1 in SubIndex2, so asking 429 for
    // SubIndex band 1 finds nothing, and row 46 answers band 3 only through SubIndex1. Parent 428
    // has no children at all.
    const Case cases[] = {
        {429, Selector::SubIndex2, 1, 40}, {429, Selector::SubIndex2, 2, 41}, {429, Selector::SubIndex2, 99, 42},
        {429, Selector::SubIndex2, 3, 0},  {429, Selector::SubIndex, 1, 0},   {427, Selector::SubIndex, 1, 43},
        {427, Selector::SubIndex, 0, 0},   {427, Selector::SubIndex, 3, 0},   {427, Selector::SubIndex1, 3, 46},
        {428, Selector::SubIndex, 1, 0},
    };
    for (const Case &c : cases) {
        const std::optional<FeeRateRow> row = tree.childByBand(c.parent, c.selector, c.band);
        EXPECT_EQ(row ? row->id : 0, c.id) << c.parent << " band " << c.band;
    }
}

TEST_F(FeeRateTreeTest, BandValues)
{
    const FeeRateTree tree(m_db);
    struct Case
    {
        qint64 parent;
        Selector selector;
        int band;
        double quantity;
        std::optional<double> value;
    };
    // Trace of the open-ended people band: 35000 is 5000 over 30000, exactly one whole step of
    // 5000, so 120 + 1 × 3 = 123. The last case asks parent 0 for SubIndex band 99, which only row
    // 47 holds; its formula n+ cannot be evaluated, so the value is empty instead of a number.
    const Case cases[] = {
        // An ordinary band gives its rate, whatever the quantity.
        {429, Selector::SubIndex2, dispatchPeopleBand(480, WorkKind::Line), 480, 5.0},
        {429, Selector::SubIndex2, dispatchPeopleBand(501, WorkKind::Line), 501, 10.0},
        // The open-ended band evaluates its formula in n.
        {429, Selector::SubIndex2, dispatchPeopleBand(35000, WorkKind::Line), 35000, 123.0},
        // 4500 km begins one 200-km step above 4400: 1271 + 48.
        {427, Selector::SubIndex, dispatchDistanceBand2017(4500), 4500, 1319.0},
        {427, Selector::SubIndex, dispatchDistanceBand2017(36), 36, 141.0},
        // Within 35 km the band is 0, which has no row: no value.
        {427, Selector::SubIndex, dispatchDistanceBand2017(35), 35, std::nullopt},
        // A band row without a rate, and a band without a row.
        {427, Selector::SubIndex, 2, 150, std::nullopt},
        {429, Selector::SubIndex2, 3, 1500, std::nullopt},
        // A formula that does not evaluate.
        {0, Selector::SubIndex, 99, 5000, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tree.bandValue(c.parent, c.selector, c.band, c.quantity), c.value)
            << c.parent << " band " << c.band << " n=" << c.quantity;
}

TEST_F(FeeRateTreeTest, SubtreesInOutlineOrder)
{
    const FeeRateTree tree(m_db);
    // The expected list runs in syid string order, not id order, and leaves out the 表二 root 0101
    // and its other child 010102 while keeping 010100, whose parent is row 2.
    EXPECT_EQ(syids(tree.table2Rows()),
              (QStringList{QStringLiteral("010100"), QStringLiteral("010101"), QStringLiteral("01010101"),
                           QStringLiteral("0101010101"), QStringLiteral("010101010101"), QStringLiteral("01010102")}));
    // 表五甲 keeps its shown root 0102 and its shown children; 010202 has sc 0 and is left out.
    EXPECT_EQ(syids(tree.table5Rows()),
              (QStringList{QStringLiteral("0102"), QStringLiteral("010201"), QStringLiteral("010203")}));
    // Row 56 was inserted before row 55, but 55 comes first; both its id and its syid are the
    // lower.
    const QVector<FeeRateRow> vat = tree.rowsOfCategory(QStringLiteral("增值税率"));
    ASSERT_EQ(vat.size(), 2);
    EXPECT_EQ(vat.at(0).name, QStringLiteral("通信线路工程"));
    EXPECT_EQ(vat.at(1).name, QStringLiteral("安全生产费"));

    const QVector<FeeRateRow> children = tree.children(429);
    ASSERT_EQ(children.size(), 3);
    EXPECT_EQ(children.at(0).id, 40);
    EXPECT_EQ(children.at(2).id, 42);
    // Forty is the count of fixture rows inserted in SetUp.
    EXPECT_EQ(tree.allRows().size(), 40);
}

TEST_F(FeeRateTreeTest, WorkTypeRateRowByEquipmentTypeAndOutdoorPart)
{
    // A fee split by equipment type: rate rows of 表二, inserted out of
    // outline order, beside a fee row and a row outside 表二 of the same name.
    const FixtureRow rows[] = {
        FixtureRow(90, 5, "0101010102", "已完工程及设备保护费").shown(),
        FixtureRow(93, 90, "010101010204", "有线通信设备安装工程(室外部分)").withRate(1.8).in("已完工程及设备保护费"),
        FixtureRow(92, 90, "010101010203", "有线通信设备安装工程").withRate(0.6).in("已完工程及设备保护费"),
        FixtureRow(91, 90, "010101010201", "设备安装工程").withRate(0.9).in("已完工程及设备保护费"),
        FixtureRow(94, 90, "010101010202", "通信线路工程").withRate(2).in("已完工程及设备保护费"),
        FixtureRow(95, 90, "010101010205", "无线通信设备安装工程").withRate(7).in("已完工程及设备保护费").shown(),
        FixtureRow(96, 0, "0301", "无线通信设备安装工程").withRate(8).in("已完工程及设备保护费"),
        FixtureRow(97, 90, "010101010206", "通信电源设备安装工程").withRate(5).in("文明施工费"),
    };
    // These rows join the fixture before the tree is built, so the tree constructed below sees
    // them.
    for (const FixtureRow &row : rows)
        insert(m_db, row);
    const FeeRateTree tree(m_db);
    struct Case
    {
        const char *type;
        const char *equipment;
        bool outdoor;
        qint64 id;   // 0: no row
    };
    // Row 95 matches name, category and place in 表二 but is shown, and row 96 matches name and
    // category but sits under parent 0 outside 表二, so 无线通信 finds no row. Row 97 lies under the
    // right fee row but in the category 文明施工费.
    const Case cases[] = {
        {"设备安装工程", "有线通信", false, 92},
        // Both fit outdoors: the later one in outline order counts.
        {"设备安装工程", "有线通信", true, 93},
        // No type chosen: the plain 设备安装工程 row.
        {"设备安装工程", "", false, 91},
        // The other 工程类型 by their own name, whatever the equipment type.
        {"通信线路工程", "有线通信", true, 94},
        // Only rate rows of 表二 and of this fee count.
        {"设备安装工程", "无线通信", false, 0},
        {"设备安装工程", "通信电源", false, 0},
        {"通信管道工程", "", false, 0},
    };
    for (const Case &c : cases) {
        const std::optional<FeeRateRow> row = tree.workTypeRateRow(
            QStringLiteral("已完工程及设备保护费"), QString::fromUtf8(c.type), QString::fromUtf8(c.equipment), c.outdoor);
        EXPECT_EQ(row ? row->id : 0, c.id) << c.equipment << c.type << (c.outdoor ? " outdoor" : "");
    }
    // workTypeRowName puts the equipment type in front only for 设备安装工程; another type comes back
    // unchanged.
    EXPECT_EQ(workTypeRowName(QStringLiteral("设备安装工程"), QStringLiteral("无线通信")),
              QStringLiteral("无线通信设备安装工程"));
    EXPECT_EQ(workTypeRowName(QStringLiteral("通信管道工程"), QStringLiteral("无线通信")), QStringLiteral("通信管道工程"));
}

TEST_F(FeeRateTreeTest, LargeMachineryRateByDistanceAndTonnage)
{
    const FeeRateTree tree(m_db);
    struct Case
    {
        double distance;
        double tonnage;
        qint64 id;   // 0: no row
    };
    // Distances run from SubIndex1 towards SubIndex2 and tonnages from subIndex towards
    // imageIndex: 99.9 km stays with the near row 70 while 100 km moves to the far row 71. 5 t
    // fits both 70 and 72 and the lighter 70 wins; 8 t fits 72 and 73 and 72 wins. 15.01 t equals
    // row 73's upper bound and finds no row, and 150 km with 14 t fails because row 73 covers only
    // near distances.
    const Case cases[] = {
        {50, 4, 70},  {0, 0, 70},    {99.9, 5, 70}, {100, 4, 71}, {3000, 5, 71},
        {50, 5.5, 72}, {50, 8, 72},  {50, 14, 73}, {50, 15.01, 0}, {150, 14, 0},
    };
    for (const Case &c : cases) {
        const std::optional<FeeRateRow> row = tree.largeMachineryRate(c.distance, c.tonnage);
        EXPECT_EQ(row ? row->id : 0, c.id) << c.distance << " km, " << c.tonnage << " t";
    }
}

TEST_F(FeeRateTreeTest, WorkingMarksAreWrittenToTheLibrary)
{
    QString error;
    // Seeds two stale marks in sc2 so the clear has something to undo; the count then proves every
    // row's sc2 is back to 0.
    ASSERT_TRUE(m_db.exec(QStringLiteral("UPDATE feilv SET sc2 = 1 WHERE id IN (9, 11)")));
    ASSERT_TRUE(FeeRateTree::clearWorkingMarks(m_db, &error)) << qPrintable(error);
    EXPECT_EQ(m_db.queryValue(QStringLiteral("SELECT COUNT(*) FROM feilv WHERE sc2 <> 0")).toInt(), 0);

    ASSERT_TRUE(FeeRateTree::markRow(m_db, 7, &error)) << qPrintable(error);
    // markChildren marks the three rows under 68 but not 68 itself, and markRow marks row 7 alone,
    // leaving its parent 6 unmarked.
    ASSERT_TRUE(FeeRateTree::markChildren(m_db, 68, &error)) << qPrintable(error);
    const FeeRateTree tree(m_db);
    EXPECT_TRUE(tree.row(7)->marked);
    EXPECT_TRUE(tree.row(7)->isFeeRow());
    EXPECT_TRUE(tree.row(20)->marked);
    EXPECT_TRUE(tree.row(30)->marked);
    EXPECT_FALSE(tree.row(6)->marked);
    EXPECT_FALSE(tree.row(68)->marked);

    // The tree was built before this clear yet sees its effect, so its look-ups read the current
    // table contents. The clear goes by name: rows 7 and 20 are named 通信线路工程 and lose their mark,
    // while row 21 keeps it.
    ASSERT_TRUE(FeeRateTree::clearWorkingMarksNamed(m_db, QStringLiteral("通信线路工程"), &error));
    EXPECT_FALSE(tree.row(7)->marked);
    EXPECT_FALSE(tree.row(20)->marked);
    EXPECT_TRUE(tree.row(21)->marked);
}

// Without createLibrarySchema there is no feilv table; the tree reports itself unavailable and
// each look-up returns an empty result instead of failing.
TEST(FeeRateTree, LibraryWithoutTheTableGivesNoRows)
{
    Database db;
    ASSERT_TRUE(db.openMemory());
    const FeeRateTree tree(db);
    EXPECT_FALSE(tree.isAvailable());
    EXPECT_FALSE(tree.row(67));
    EXPECT_FALSE(tree.firstRowOfCategory(QStringLiteral("税金")));
    EXPECT_TRUE(tree.table2Rows().isEmpty());
    EXPECT_FALSE(tree.bandValue(429, Selector::SubIndex2, 1, 100));
}

TEST(FeeRateTree, ColumnsAnOlderLibraryLacksReadEmpty)
{
    Database db;
    ASSERT_TRUE(db.openMemory());
    // This older table has no 编号, ImageIndex, sc1, sc2 or 单位 columns, and its one row stores -1 in
    // sc.
    ASSERT_TRUE(db.execScript(QStringLiteral(
        "CREATE TABLE feilv (id INTEGER PRIMARY KEY, PARENT INTEGER, syid TEXT, 费率名称 TEXT, 费率 REAL, "
        "依据和算法 TEXT, MainIndex TEXT, SubIndex INTEGER, SubIndex1 INTEGER, SubIndex2 INTEGER, sc INTEGER);"
        "INSERT INTO feilv VALUES (67, 0, '0201', '运输保险费', 0.1, '材料原价×0.1%', '运输保险费', NULL, NULL, "
        "NULL, -1);")));
    const FeeRateTree tree(db);
    const std::optional<FeeRateRow> row = tree.row(67);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->rate, 0.1);
    EXPECT_TRUE(row->unit.isEmpty());
    EXPECT_FALSE(row->imageIndex);
    EXPECT_TRUE(row->shown) << "a converted library stores true as -1";
}

TEST(FeeRateTree, ParentsOfTheTablesSplitByProjectType)
{
    struct Case
    {
        WorkKind kind;
        qint64 people;
        qint64 smallLabour;
        qint64 supervision;
        qint64 oldManagement;
    };
    // Each work kind maps to fixed parent ids of its band tables; WorkKind::Other has none and
    // gets 0 from all four functions.
    const Case cases[] = {
        {WorkKind::Line, 429, 403, 1015, 261},
        {WorkKind::Equipment, 425, 406, 1016, 260},
        {WorkKind::Pipeline, 571, 409, 1017, 262},
        {WorkKind::Other, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dispatchPeopleParent(c.kind), c.people);
        EXPECT_EQ(smallLabourParent(c.kind), c.smallLabour);
        EXPECT_EQ(constructionSupervisionParent(c.kind), c.supervision);
        EXPECT_EQ(oldManagementFeeParent(c.kind), c.oldManagement);
    }
    // freightParent maps each listed type code to its table's parent id, and code 16 gives 0; the
    // loop bound matches the eight entries of both arrays.
    const int types[] = {2, 4, 6, 8, 10, 12, 14, 16};
    const qint64 parents[] = {110, 111, 112, 113, 114, 115, 651, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(freightParent(types[i]), parents[i]) << types[i];
}
