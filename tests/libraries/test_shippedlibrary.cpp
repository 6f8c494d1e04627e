// The quota libraries the build ships are written by hand as text sources, so
// nothing but these checks keeps their cross references, trees and conversion
// texts in the shape the entry dialog, the library panel and the consumption
// lists read them.
#include "common/clsexpressionparser.h"
#include "platform/db/database.h"
#include "support/testhome.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// One parameter of the suite: which library file to open, what its Variants table must name, how
// few quotas it may hold, and whether the larger set of tables must be filled.
struct ShippedLibrary
{
    // Name relative to shareDir()/定额文件/, given as UTF-8 and converted by text(), so it may hold
    // Chinese characters as the second library's name does.
    const char *file;
    // Compared with every Variants.name joined by ", ", so the table must hold exactly this one
    // name.
    const char *edition;
    // A floor, not an exact count, so adding quotas to a library never breaks the check; the
    // default library needs at least 60 dek rows.
    int minimumQuotas;
    // The default library also carries formulas, handbook pages, macro
    // variables, company lists and large machines; the broadcast one does not.
    bool fullContent;
};

// gtest finds this overload by argument-dependent lookup in the same namespace and uses it to name
// the parameter in failure messages, so a failure shows the file name rather than a byte dump of
// the struct.
void PrintTo(const ShippedLibrary &library, std::ostream *os) { *os << library.file; }

// Every literal here is UTF-8 source text; converting it explicitly keeps the Chinese table and
// column names intact on their way to the database.
QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// Each test opens its library read-only, so no check can change the shipped file, and reads it
// only through the helpers below.
class ShippedLibraryTest : public ::testing::TestWithParam<ShippedLibrary>
{
protected:
    void SetUp() override
    {
        // The path is built from the shared data directory the test support reports.
        const QString path = QuadrelTest::shareDir() + QStringLiteral("/定额文件/") + text(GetParam().file);
        QString error;
        // A fatal failure in SetUp makes gtest skip the test body, so no check runs against a
        // closed database; the error text explains the failure.
        ASSERT_TRUE(m_db.open(path, &error, Database::Access::ReadOnly)) << qPrintable(error);
    }

    // First column of every row as text; a query error is reported together with its SQL, and the
    // test goes on with whatever rows came back.
    QStringList column(const QString &sql) const
    {
        QString error;
        const auto rows = m_db.queryRows(sql, {}, &error);
        // EXPECT rather than ASSERT, since gtest's fatal assertions can only be used in functions
        // returning void.
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error) << "\n" << qPrintable(sql);
        QStringList values;
        for (const QVariantList &row : rows)
            values.append(row.value(0).toString());
        return values;
    }

    // Like column() but keeps every column of each row for tests that read several fields.
    QVector<QVariantList> rows(const QString &sql) const
    {
        QString error;
        const auto result = m_db.queryRows(sql, {}, &error);
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error) << "\n" << qPrintable(sql);
        return result;
    }

    // The first column of a query as one readable line ("a, b, c").
    std::string listed(const char *sql) const { return column(text(sql)).join(QStringLiteral(", ")).toStdString(); }

    // Opened in SetUp and closed when the fixture is destroyed after each test.
    Database m_db;
};

// Each query lists the rows that break one rule; every list must be empty.
struct OrphanCheck
{
    // Printed beside the offending rows when the check fails.
    const char *rule;
    // Must select a single column whose text identifies each offending row, often two codes joined
    // by a space.
    const char *sql;
};

// Table of rules checked by CrossReferencesHold. Besides plain references, note that clk_yh rows
// carry flag 0 while every other shipped row carries 1, category 14 may appear in clk but never in
// dezck, and a replacement material's code is its main material's code followed by "B".
const OrphanCheck orphanChecks[] = {
    {"dezck material is in clk or clk_yh",
     "SELECT 定额编号||' '||材料编号 FROM dezck WHERE 材料编号 NOT IN "
     "(SELECT 材料编号 FROM clk UNION SELECT 材料编号 FROM clk_yh)"},
    {"dezck quota is in dek", "SELECT 定额编号 FROM dezck WHERE 定额编号 NOT IN (SELECT 编号 FROM dek)"},
    {"dezck repeats its material's name, unit, price and category",
     "SELECT d.定额编号||' '||d.材料编号 FROM dezck d JOIN clk c ON c.材料编号 = d.材料编号 "
     "WHERE d.材料名称 <> c.材料名称 OR d.单位 <> c.单位 OR d.单价 <> c.单价 OR d.TYPE <> c.type"},
    // Installation quotas carry their main materials; the equipment they
    // install is the user's own entry in 表四.
    {"quota consumption carries no equipment",
     "SELECT 定额编号||' '||材料编号 FROM dezck WHERE TYPE = 14"},
    {"dezck quantity is positive", "SELECT 定额编号||' '||材料编号 FROM dezck WHERE NOT 数量 > 0"},
    {"dejxk machine is in jxk",
     "SELECT 定额编号||' '||机械编号 FROM dejxk WHERE 机械编号 NOT IN (SELECT 机械编号 FROM jxk)"},
    {"dejxk quota is in dek", "SELECT 定额编号 FROM dejxk WHERE 定额编号 NOT IN (SELECT 编号 FROM dek)"},
    {"dejxk repeats its machine's name and price",
     "SELECT d.定额编号||' '||d.机械编号 FROM dejxk d JOIN jxk j ON j.机械编号 = d.机械编号 "
     "WHERE d.机械名称 <> j.机械名称 OR d.台班单价 <> j.台班单价 OR d.单位 <> j.单位"},
    {"dejxk shifts are positive", "SELECT 定额编号||' '||机械编号 FROM dejxk WHERE NOT 台班数量 > 0"},
    {"dek chapter key names a chapter node",
     "SELECT 编号 FROM dek WHERE 索引 NOT IN (SELECT 起始定额编号 FROM desyb WHERE 起始定额编号 <> '')"},
    {"chapter keys are unique",
     "SELECT 起始定额编号 FROM desyb WHERE 起始定额编号 <> '' GROUP BY 起始定额编号 HAVING count(*) > 1"},
    {"quota prefix has a chapter heading",
     "SELECT DISTINCT 编号 FROM dek WHERE substr(编号, 1, instr(编号, '-') - 1) NOT IN "
     "(SELECT 章号 FROM desyb WHERE 章号 <> '')"},
    {"first chapter of a volume has the volume heading",
     "SELECT DISTINCT 编号 FROM dek WHERE substr(编号, instr(编号, '-') - 1, 1) = '1' "
     "AND substr(编号, 1, instr(编号, '-') - 2)||'0' NOT IN (SELECT 章号 FROM desyb WHERE 章号 <> '')"},
    {"quota has labour", "SELECT 编号 FROM dek WHERE 技工工日 < 0 OR 普工工日 < 0 OR 技工工日 + 普工工日 <= 0"},
    {"shipped rows carry the shipped flag",
     "SELECT 编号 FROM dek WHERE 标志 <> 1 UNION ALL SELECT 机械编号 FROM jxk WHERE 标志 <> 1 "
     "UNION ALL SELECT 材料编号 FROM clk WHERE 标志 <> 1 UNION ALL SELECT 材料编号 FROM clk_yh WHERE 标志 <> 0"},
    {"material category is one of the seven",
     "SELECT 材料编号 FROM clk WHERE type NOT IN (2, 4, 6, 8, 10, 12, 14) "
     "UNION ALL SELECT 材料编号 FROM clk_yh WHERE type NOT IN (2, 4, 6, 8, 10, 12, 14)"},
    {"material has a VAT rate",
     "SELECT 材料编号 FROM clk WHERE 税率 IS NULL UNION ALL SELECT 材料编号 FROM clk_yh WHERE 税率 IS NULL"},
    {"shipped material sits in a system category node",
     "SELECT 材料编号 FROM clk WHERE 序号 LIKE '05%' OR 序号 NOT IN (SELECT syid FROM cjsyb)"},
    {"user material sits in the user branch",
     "SELECT 材料编号 FROM clk_yh WHERE 序号 NOT LIKE '05%' OR 序号 NOT IN (SELECT syid FROM cjsyb)"},
    {"replacement material shares its main material's unit and category",
     "SELECT r.材料编号 FROM clk r JOIN clk b "
     "ON substr(r.材料编号, 1, length(b.材料编号) + 1) = b.材料编号||'B' AND r.材料编号 <> b.材料编号 "
     "WHERE r.type <> b.type OR r.单位 <> b.单位"},
    {"machine is a machine or an instrument", "SELECT 机械编号 FROM jxk WHERE 备注 NOT IN ('机械费', '仪表费')"},
    {"tonnage belongs to machines", "SELECT 机械编号 FROM jxk WHERE 吨位 > 0 AND 备注 <> '机械费'"},
};

TEST_P(ShippedLibraryTest, CrossReferencesHold)
{
    // All rules run in one test with nonfatal checks, so one run reports every broken rule instead
    // of stopping at the first; EXPECT_EQ against "" prints the offending codes.
    for (const OrphanCheck &check : orphanChecks)
        EXPECT_EQ(listed(check.sql), "") << check.rule;
}

TEST_P(ShippedLibraryTest, CarriesItsEditionQuotasAndEveryMaterialCategory)
{
    // A second Variants row would turn the joined list into "x, y" and fail.
    EXPECT_EQ(listed("SELECT name FROM Variants"), GetParam().edition);
    EXPECT_GE(m_db.queryValue(QStringLiteral("SELECT count(*) FROM dek")).toInt(), GetParam().minimumQuotas);

    // Consumption lists stop at 12: category 14 exists only in clk, as the next line demands, and
    // never in dezck.
    EXPECT_EQ(listed("SELECT DISTINCT TYPE FROM dezck ORDER BY TYPE"), "2, 4, 6, 8, 10, 12");
    EXPECT_EQ(listed("SELECT DISTINCT type FROM clk ORDER BY type"), "2, 4, 6, 8, 10, 12, 14");
    // Both machine kinds must be used by some quota; the expected order is the sort order the
    // query produces for the two names.
    EXPECT_EQ(listed("SELECT DISTINCT j.备注 FROM dejxk d JOIN jxk j ON j.机械编号 = d.机械编号 ORDER BY j.备注"),
              "仪表费, 机械费");
    // The entry dialog offers other 规格程式 of a main material.
    EXPECT_FALSE(column(QStringLiteral("SELECT r.材料编号 FROM dezck d JOIN clk r ON "
                                       "substr(r.材料编号, 1, length(d.材料编号) + 1) = d.材料编号||'B'"))
                     .isEmpty());

    // Ordered by id only for stable output; the checks below test membership, not position.
    const QStringList units = column(QStringLiteral("SELECT 单位 FROM list_dw ORDER BY id"));
    for (const char *unit : {"百米", "千米", "km", "千米条", "100m"})
        EXPECT_TRUE(units.contains(text(unit))) << unit;
    // Every unit a quota uses must be one the unit list offers.
    EXPECT_EQ(listed("SELECT DISTINCT 单位 FROM dek WHERE 单位 NOT IN (SELECT 单位 FROM list_dw)"), "");
}

// Materials and equipment carry today's VAT rates, the same the fee-rate tree
// gives equipment in 表一: goods 13 %; sand, gravel and bricks, which their
// makers may sell under the simple 3 % levy, 3 %. Nothing keeps the 17 % of
// before 2018.
TEST_P(ShippedLibraryTest, MaterialsCarryTodaysVatRates)
{
    // ORDER BY 1 sorts the whole UNION ALL; the default library has exactly three materials off
    // 13, the broadcast library none.
    EXPECT_EQ(listed("SELECT 材料编号 FROM clk WHERE 税率 <> 13 UNION ALL "
                     "SELECT 材料编号 FROM clk_yh WHERE 税率 <> 13 ORDER BY 1"),
              GetParam().fullContent ? "GC050, GC051, GC052" : "");
    // Those three materials all carry the lower rate, and only it.
    EXPECT_EQ(listed("SELECT DISTINCT 税率 FROM clk WHERE 材料编号 IN ('GC050', 'GC051', 'GC052')"),
              GetParam().fullContent ? "3" : "");
    // A device is taxed in 表四 as in 表一.
    const QString equipmentRate =
        m_db.queryValue(QStringLiteral("SELECT 费率 FROM feilv WHERE MainIndex = '增值税率' "
                                       "AND 费率名称 = '(国内)需要安装的设备'"))
            .toString();
    // Read from the fee-rate tree so the material check below compares with the same text rather
    // than a copy of the number.
    EXPECT_EQ(equipmentRate, QStringLiteral("13"));
    // Every equipment row in clk must carry exactly that one rate.
    EXPECT_EQ(listed("SELECT DISTINCT 税率 FROM clk WHERE type = 14"), equipmentRate.toStdString());
}

// desyb and cjsyb are read as trees by position: ids must run 1, 2, 3 … and
// every node must find its parent among the nodes before it.
TEST_P(ShippedLibraryTest, ChapterTreeIsGaplessAndWellNested)
{
    // The parent column is read as the node's depth, 1 to 5, not as a reference to another id.
    const auto chapters = rows(QStringLiteral("SELECT id, parent, 内容 FROM desyb ORDER BY id"));
    ASSERT_FALSE(chapters.isEmpty());
    // Starting from 0 forces the first node onto level 1.
    int previousLevel = 0;
    for (int i = 0; i < chapters.size(); ++i) {
        const QVariantList &row = chapters.at(i);
        const int level = row.value(1).toInt();
        // The id must equal the position, so a gap or a repeated id fails here.
        EXPECT_EQ(row.value(0).toInt(), i + 1);
        EXPECT_FALSE(row.value(2).toString().isEmpty()) << "desyb " << i + 1;
        EXPECT_TRUE(level >= 1 && level <= 5) << "desyb " << i + 1;
        // A node may go at most one level deeper than the node before it, while it may climb back
        // any number of levels; levels 1, 2, 4 fail at 4 because 4 > 2 + 1.
        EXPECT_LE(level, previousLevel + 1) << "desyb " << i + 1 << " has no parent node";
        previousLevel = level;
    }
}

TEST_P(ShippedLibraryTest, CategoryTreeIsGaplessWithBothBranches)
{
    const auto nodes = rows(QStringLiteral("SELECT id, syid, mc FROM cjsyb ORDER BY id"));
    // Most recent syid seen at each of the three levels, used to find a node's parent.
    QStringList lastAtLevel(3);
    for (int i = 0; i < nodes.size(); ++i) {
        const QString syid = nodes.at(i).value(1).toString();
        EXPECT_EQ(nodes.at(i).value(0).toInt(), i + 1);
        EXPECT_FALSE(nodes.at(i).value(2).toString().isEmpty()) << qPrintable(syid);
        // Two characters per level: "05" is level 1, "0501" level 2.
        const int level = syid.size() / 2;
        // Fatal, because an odd length or a level outside 1 to 3 would index lastAtLevel out of
        // range below.
        ASSERT_TRUE(syid.size() % 2 == 0 && level >= 1 && level <= 3) << qPrintable(syid);
        if (level > 1) {
            // The parent is the latest node one level up; "0501" must come after "05" with no
            // other level-1 node between them.
            EXPECT_EQ(lastAtLevel.at(level - 2).toStdString(), syid.left(syid.size() - 2).toStdString());
        }
        lastAtLevel[level - 1] = syid;
    }
    // Exactly two top-level branches, in this order by id.
    EXPECT_EQ(listed("SELECT mc FROM cjsyb WHERE length(syid) = 2 ORDER BY id"), "系统材料, 用户主材");
    // The user branch must be "05", the prefix the orphan checks test with LIKE '05%'.
    EXPECT_EQ(listed("SELECT syid FROM cjsyb WHERE mc = '用户主材'"), "05");
}

// The grammar the quantity dialog reads: a step conversion is
// "base;increment;unit;step quota;name template"; an adjustment is a list of
// parts, each followed by ";", that scale or add to labour (工日), machines
// (机械) or instruments (仪表), or swap one machine for another (OLD->NEW).
TEST_P(ShippedLibraryTest, ConversionsFollowTheDialogGrammar)
{
    const QStringList quotaCodes = column(QStringLiteral("SELECT 编号 FROM dek"));
    // Hashed once so each step conversion's target quota is found without a query.
    const QSet<QString> quotas(quotaCodes.begin(), quotaCodes.end());
    const QStringList machines = column(QStringLiteral("SELECT 机械编号 FROM jxk"));
    // A whole part must match, such as "工日*1.2" or "机械+3"; "工日*" or "仪表*1." fail.
    const QRegularExpression factor(QStringLiteral("^(工日|机械|仪表)[*+]\\d+(\\.\\d+)?$"));

    // Which quotas a conversion row reaches: its code, its chapter prefix or its chapter key.
    const auto reached = [&](const QString &target) {
        QStringList codes;
        // The same three ways a conversion row may name its quotas, passed as three bound copies
        // of the target.
        const auto found = m_db.queryRows(QStringLiteral("SELECT 编号 FROM dek WHERE 编号 = ? OR 索引 = ? "
                                                         "OR substr(编号, 1, instr(编号, '-') - 1) = ?"),
                                          {target, target, target});
        for (const QVariantList &row : found)
            codes.append(row.value(0).toString());
        return codes;
    };

    // Counts how many step conversions reach each quota; checked once all rows are read.
    QHash<QString, int> stepsPerQuota;
    // Read by id so failures appear in table order.
    for (const QVariantList &row : rows(QStringLiteral("SELECT 定额编号, 换算名称, 类别, 换算内容 FROM dehs ORDER BY id"))) {
        const QString target = row.value(0).toString();
        const QString content = row.value(3).toString();
        const QString where = target + QLatin1Char(' ') + row.value(1).toString();
        const QStringList hits = reached(target);
        EXPECT_FALSE(hits.isEmpty()) << qPrintable(where) << " reaches no quota";

        // 类别 1 marks a step conversion; any other value is read as an adjustment list.
        if (row.value(2).toInt() == 1) {
            const QStringList fields = content.split(QLatin1Char(';'));
            // Skipping after the failure keeps the field indexing below within range.
            if (fields.size() != 5) {
                ADD_FAILURE() << qPrintable(where) << ": a step conversion has five fields";
                continue;
            }
            bool baseOk = false;
            bool stepOk = false;
            // The base only has to parse as a number; its value is not used.
            fields.at(0).toDouble(&baseOk);
            const double step = fields.at(1).toDouble(&stepOk);
            EXPECT_TRUE(baseOk && stepOk && step > 0) << qPrintable(where);
            EXPECT_FALSE(fields.at(2).isEmpty()) << qPrintable(where);
            // The step quota must be an exact dek code, not a chapter prefix or key.
            EXPECT_TRUE(quotas.contains(fields.at(3))) << qPrintable(where);
            EXPECT_TRUE(fields.at(4).contains(QStringLiteral("{sl}"))) << qPrintable(where);
            // A quota reached by both a chapter-wide and a code-specific step conversion counts
            // twice and fails below.
            for (const QString &quota : hits)
                ++stepsPerQuota[quota];
            continue;
        }

        if (!content.endsWith(QLatin1Char(';'))) {
            ADD_FAILURE() << qPrintable(where) << ": every part must end with \";\"";
            continue;
        }
        // Dropping the final ";" keeps split from yielding an empty last part, so "工日*1.1;机械*1.1;"
        // gives two parts; an empty part inside, as in ";;", still fails the factor pattern.
        const QStringList parts = content.left(content.size() - 1).split(QLatin1Char(';'));
        for (const QString &part : parts) {
            if (part.contains(QStringLiteral("->"))) {
                const QString from = part.section(QStringLiteral("->"), 0, 0);
                // Everything after the first "->", so "A->B->C" gives "B->C", which is not a
                // machine code and fails.
                const QString to = part.section(QStringLiteral("->"), 1);
                EXPECT_TRUE(machines.contains(from) && machines.contains(to)) << qPrintable(where);
                // The machine swapped out must be used by at least one quota's machine row.
                EXPECT_GT(m_db.queryValue(QStringLiteral("SELECT count(*) FROM dejxk WHERE 机械编号 = ?"), {from}).toInt(),
                          0) << qPrintable(where) << " swaps a machine no quota uses";
            } else {
                EXPECT_TRUE(factor.match(part).hasMatch()) << qPrintable(where) << ": " << qPrintable(part);
            }
        }
    }
    for (auto it = stepsPerQuota.cbegin(); it != stepsPerQuota.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << qPrintable(it.key()) << " has more than one step conversion";
}

TEST_P(ShippedLibraryTest, GraphicFormulasEvaluateWithTheirSampleValues)
{
    const auto formulas = rows(QStringLiteral("SELECT gsmc, jsgs, bt1 FROM gs ORDER BY id"));
    // Every shipped library has shapes, so the calculator is never empty.
    EXPECT_FALSE(formulas.isEmpty());
    for (const QVariantList &row : formulas) {
        const QString name = row.value(0).toString();
        // bt1 holds three lines split by '\r': captions, symbols and sample values.
        const QStringList grid = row.value(2).toString().split(QLatin1Char('\r'));
        ASSERT_EQ(grid.size(), 3) << qPrintable(name);
        const QStringList captions = grid.at(0).split(QLatin1Char('\t'));
        const QStringList symbols = grid.at(1).split(QLatin1Char('\t'));
        const QStringList values = grid.at(2).split(QLatin1Char('\t'));
        // Each line has 15 tab-separated columns, and the three must line up.
        ASSERT_EQ(captions.size(), 15) << qPrintable(name);
        ASSERT_EQ(symbols.size(), 15) << qPrintable(name);
        ASSERT_EQ(values.size(), 15) << qPrintable(name);

        // A new parser for each formula, so constants from one shape do not carry into the next.
        clsExpressionParser parser;
        // Column 0 is not read, and a column with an empty caption is skipped as unused.
        for (int c = 1; c < 15; ++c) {
            if (captions.at(c).isEmpty())
                continue;
            bool ok = false;
            const double value = values.at(c).toDouble(&ok);
            EXPECT_TRUE(ok) << qPrintable(name) << " column " << c;
            QString error;
            EXPECT_TRUE(parser.AddConstant(symbols.at(c), value, &error)) << qPrintable(name) << ": "
                                                                            << qPrintable(error);
        }
        // The formula is evaluated with the sample values as constants; it must parse cleanly and
        // give a positive result.
        const double result = parser.ParseExpression(row.value(1).toString());
        EXPECT_FALSE(parser.hasError()) << qPrintable(name) << ": " << qPrintable(parser.lastError());
        EXPECT_GT(result, 0) << qPrintable(name);
    }
}

TEST_P(ShippedLibraryTest, HandbookMacrosAndListsArePresent)
{
    const auto pages = rows(QStringLiteral("SELECT syid, mc, txt, cc FROM yssc ORDER BY id"));
    // Only the full library carries handbook pages; the other must have none.
    EXPECT_EQ(pages.isEmpty(), !GetParam().fullContent);
    int previousLevel = 0;
    for (const QVariantList &page : pages) {
        // Trimmed before measuring; four characters per level, so "00010002" is level 2.
        const QString syid = page.value(0).toString().trimmed();
        const int level = syid.size() / 4;
        EXPECT_TRUE(syid.size() % 4 == 0 && level >= 1 && level <= 3) << qPrintable(syid);
        // The same nesting rule as the chapter tree.
        EXPECT_LE(level, previousLevel + 1) << qPrintable(syid);
        previousLevel = level;
        EXPECT_FALSE(page.value(2).toString().isEmpty()) << qPrintable(page.value(1).toString());
        // One width per column of the page's first row.
        const int columns = page.value(2).toString().section(QLatin1Char('\r'), 0, 0).count(QLatin1Char('\t')) + 1;
        // cc must hold one backslash per column counted in the first row, so "a\tb\tc" needs
        // three.
        EXPECT_EQ(page.value(3).toString().count(QLatin1Char('\\')), columns) << qPrintable(page.value(1).toString());
    }
    // The remaining tables are filled only in the full library.
    if (!GetParam().fullContent)
        return;
    EXPECT_FALSE(column(QStringLiteral("SELECT bl FROM xtbl WHERE bl = '技工总工日'")).isEmpty());
    // Each of the three company-list categories must appear at least once.
    EXPECT_EQ(listed("SELECT DISTINCT 类别 FROM list_gs ORDER BY 类别"), "0, 1, 2");
    EXPECT_FALSE(column(QStringLiteral("SELECT 姓名 FROM list_bz")).isEmpty());
    // The 2017 dispatch rules need machines with a tonnage that quotas use.
    EXPECT_FALSE(column(QStringLiteral("SELECT DISTINCT d.机械编号 FROM dejxk d JOIN jxk j ON j.机械编号 = d.机械编号 "
                                       "WHERE j.吨位 > 0"))
                     .isEmpty());
}

// Every TEST_P above runs once per library listed here.
INSTANTIATE_TEST_SUITE_P(Shipped, ShippedLibraryTest,
                         ::testing::Values(ShippedLibrary {"db.qdlb", "通信定额2017", 60, true},
                                           ShippedLibrary {"广电定额2016.qdlb", "广电定额2016", 10, false}),
                         [](const ::testing::TestParamInfo<ShippedLibrary> &info) {
                             // gtest instance names may only hold letters, digits and underscores,
                             // so the file names cannot serve as names.
                             return info.param.fullContent ? std::string("Telecom2017") : std::string("Broadcast2016");
                         });

} // namespace
