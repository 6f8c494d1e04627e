// The graphic formula calculator without its window: values put into the
// formula, the result, the stored inputs and reading them back, and the
// library table of formulas.
#include "estimate/graphicformula.h"
#include "libraries/libraryschema.h"
#include "support/testhome.h"

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

// Four symbols with their values, in the order the grid columns hold them. The first test puts
// them into (B+K*H)*H*L.
const QVector<FormulaVariable> trench {{u("B"), u("0.4")}, {u("K"), u("0.33")}, {u("H"), u("1.2")}, {u("L"), u("100")}};

} // namespace

TEST(GraphicFormula, TrenchWithSlopesWorkedThroughWithAndWithoutACount)
{
    GraphicFormulaCalculator calculator;
    // (0.4 + 0.33 × 1.2) × 1.2 × 100 = 0.796 × 120 = 95.52.
    FormulaCalculation once = calculator.calculate(u("沟槽土方(放坡)"), u("(B+K*H)*H*L"), trench, u("1"));
    // The calculation text is the formula with each symbol replaced by its value. A count of 1
    // leaves it as it is.
    EXPECT_EQ(once.calculation, u("(0.4+0.33*1.2)*1.2*100"));
    EXPECT_EQ(once.result, u("95.52"));
    EXPECT_EQ(once.inputs, u("B=0.4:K=0.33:H=1.2:L=100:"));

    // Two trenches: 2 × 95.52 = 191.04.
    FormulaCalculation twice = calculator.calculate(u("沟槽土方(放坡)"), u("(B+K*H)*H*L"), trench, u("2"));
    // A count above 1 wraps the whole calculation in parentheses and multiplies it by the count.
    EXPECT_EQ(twice.calculation, u("((0.4+0.33*1.2)*1.2*100)*2"));
    EXPECT_EQ(twice.result, u("191.04"));
    // The record is name, formula, each symbol=value with a trailing ':', then "sl:" and the
    // count, all joined by ':'.
    EXPECT_EQ(twice.record, u("沟槽土方(放坡):(B+K*H)*H*L:B=0.4:K=0.33:H=1.2:L=100:sl:2"));

    // The record gives every value and the count back.
    const FormulaRecordValues back = readFormulaRecord(twice.record, {u("B"), u("K"), u("H"), u("L"), QString()});
    EXPECT_EQ(back.name, u("沟槽土方(放坡)"));
    EXPECT_EQ(back.values, (QStringList {u("0.4"), u("0.33"), u("1.2"), u("100"), QString()}));
    EXPECT_TRUE(back.hasCount);
    EXPECT_EQ(back.count, u("2"));
}

TEST(GraphicFormula, ValuesGoToTheirOwnSymbolsAndCountsUpToOneMultiplyNothing)
{
    struct Case
    {
        QVector<FormulaVariable> variables;
        const char *count;
        const char *calculation;
        const char *result;
    };
    // Each case puts its values into L*2+L1. An empty value for L1 goes in as 0, so 0.5*2+0 gives
    // 1.00. Count 3 gives "30" and not "30.00", unlike the count-1 results.
    const Case cases[] = {
        // L is left where it is part of L1, whichever column comes first.
        {{{u("L"), u("3")}, {u("L1"), u("4")}}, "1", "3*2+4", "10.00"},
        {{{u("L1"), u("4")}, {u("L"), u("3")}}, "1", "3*2+4", "10.00"},
        // Symbols are found without regard to case.
        {{{u("l"), u("3")}, {u("l1"), u("4")}}, "0.5", "3*2+4", "10.00"},
        {{{u("L"), u("0.5")}, {u("L1"), u("")}}, "1", "0.5*2+0", "1.00"},
        {{{u("L"), u("3")}, {u("L1"), u("4")}}, "3", "(3*2+4)*3", "30"},
        // A value that is no number defines nothing: the name counts 0.
        {{{u("L"), u("x")}, {u("L1"), u("4")}}, "1", "x*2+4", "4.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.calculation);
        // A fresh calculator for each case keeps variables defined in one case out of the next.
        GraphicFormulaCalculator calculator;
        const FormulaCalculation calculation = calculator.calculate(u("f"), u("L*2+L1"), c.variables, u(c.count));
        EXPECT_EQ(calculation.calculation, u(c.calculation));
        EXPECT_EQ(calculation.result, u(c.result));
    }
    GraphicFormulaCalculator calculator;
    // jsbl evaluates an expression and gives two decimals: 1/2 gives 0.50.
    EXPECT_EQ(calculator.jsbl(u("1/2")), u("0.50"));
    // A half at the third decimal rounds away from zero: 2.675 gives 2.68 and -1.005 gives -1.01.
    EXPECT_EQ(calculator.jsbl(u("2.675")), u("2.68"));
    EXPECT_EQ(calculator.jsbl(u("-1.005")), u("-1.01"));
    // putValuesIntoFormula only substitutes and evaluates nothing. The function name SQRT is left
    // untouched while H, D and E are replaced.
    EXPECT_EQ(putValuesIntoFormula(u("SQRT(H*H+D*D)+E"), {{u("H"), u("6")}, {u("D"), u("6")}, {u("E"), u("1.5")}}),
              u("SQRT(6*6+6*6)+1.5"));
}

TEST(GraphicFormula, VariablesStayUntilTheNextCalculationClearsThem)
{
    GraphicFormulaCalculator calculator;
    // jrbl defines a symbol. A blank name or a value that is no number is refused with false.
    EXPECT_TRUE(calculator.jrbl(u("A"), u("2")));
    EXPECT_FALSE(calculator.jrbl(u(" "), u("2")));
    EXPECT_FALSE(calculator.jrbl(u("B"), u("zwei")));
    EXPECT_EQ(calculator.jsbl(u("A*3")), u("6.00"));
    // rebl changes an existing value, so A*3 goes from 6.00 to 15.00.
    EXPECT_TRUE(calculator.rebl(u("A"), u("5")));
    EXPECT_EQ(calculator.jsbl(u("A*3")), u("15.00"));
    // After scbl, A is undefined and counts as 0.
    calculator.scbl(u("A"));
    EXPECT_EQ(calculator.jsbl(u("A*3")), u("0.00"));
    calculator.jrbl(u("A"), u("5"));
    // calculate drops the A defined before it and keeps only its own B=1, so A+B gives 1.00.
    calculator.calculate(u("f"), u("B"), {{u("B"), u("1")}}, u("1"));
    EXPECT_EQ(calculator.jsbl(u("A+B")), u("1.00"));
}

TEST(GraphicFormula, RecordsAreReadInTheOrderTheyWereWritten)
{
    const QStringList symbols {u("A"), u("B"), u("C")};
    // No "sl:": the count stays as the window has it.
    FormulaRecordValues values = readFormulaRecord(u("f:A+B:A=1:B=2:"), symbols);
    EXPECT_EQ(values.name, u("f"));
    EXPECT_EQ(values.values, (QStringList {u("1"), u("2"), QString()}));
    // Without "sl:" the count is not read, so the caller keeps its own.
    EXPECT_FALSE(values.hasCount);
    // Without ":" the text is no record.
    values = readFormulaRecord(u("120"), symbols);
    EXPECT_TRUE(values.name.isEmpty());
    // Every symbol still gets an entry, all empty.
    EXPECT_EQ(values.values, (QStringList {QString(), QString(), QString()}));
    // Each search starts after the previous match: "A=" inside the name
    // is passed by the time B is looked for.
    values = readFormulaRecord(u("f:B*A:B=7:A=3:sl:1"), {u("B"), u("A")});
    EXPECT_EQ(values.values, (QStringList {u("7"), u("3")}));
    EXPECT_EQ(values.count, u("1"));
}

TEST(GraphicFormula, GridClipTextRoundTrip)
{
    // Cells are split by \t and rows by \r. The rows are the labels (变量), the symbols (符号) and the
    // values (数值).
    const QString stored = u("变量\t沟宽(m)\t沟深(m)\r符号\tB\tH\r数值\t0.6\t1.2");
    // Parsing pads the result to the fixed grid size: FormulaGridRows rows of FormulaGridColumns
    // cells each.
    const QVector<QStringList> cells = formulaGridFromClipText(stored);
    ASSERT_EQ(cells.size(), FormulaGridRows);
    for (const QStringList &row : cells)
        EXPECT_EQ(row.size(), FormulaGridColumns);
    EXPECT_EQ(cells.at(1).at(2), u("H"));
    EXPECT_EQ(cells.at(2).at(1), u("0.6"));
    // A cell past the end of the stored text is empty, not missing.
    EXPECT_TRUE(cells.at(2).at(3).isEmpty());
    // Writing the cells back to clip text and parsing that again gives the same grid.
    EXPECT_EQ(formulaGridFromClipText(formulaGridClipText(cells)), cells);
    // \r\n also ends a row, so "c" lands in row 1.
    EXPECT_EQ(formulaGridFromClipText(u("a\tb\r\nc")).at(1).at(0), u("c"));
}

TEST(GraphicFormula, LibraryGroupsInTableOrderAndDesignSavedWithItsPicture)
{
    QuadrelTest::TestHome home;
    Database library;
    ASSERT_TRUE(library.create(home.file(u("f.qdlb"))));
    ASSERT_TRUE(createLibrarySchema(library));
    int n = 0;
    // The second name has spaces around it, and the last row repeats the first group after a
    // different group.
    for (const char *group : {"土方", " 土方 ", "路面", "土方"}) {
        const QVariantList values {u(group), QString(u("式") + QString::number(++n)), u("变量\t长\r符号\tA")};
        ASSERT_TRUE(library.exec(u("INSERT INTO gs (组名, gsmc, jsgs, bt1) VALUES (?, ?, 'A*B', ?)"), values));
    }
    // Groups follow runs of rows in table order with names trimmed. " 土方 " joins 土方 (式1, 式2), 路面
    // breaks the run, and the later 土方 starts a third group.
    const QVector<FormulaGroup> groups = formulaGroups(library);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups.at(0).group, u("土方"));
    EXPECT_EQ(groups.at(0).names, (QStringList {u("式1"), u("式2")}));
    EXPECT_EQ(groups.at(1).names, (QStringList {u("式3")}));
    EXPECT_EQ(groups.at(2).group, u("土方"));

    FormulaEntry entry;
    ASSERT_TRUE(readFormula(library, u("式2"), &entry));
    EXPECT_EQ(entry.formula, u("A*B"));
    // Quotes and SQL text in the formula are stored and read back unchanged, so the value travels
    // as a bound parameter.
    entry.formula = u("A*B*2'; DROP TABLE gs; --");
    entry.grid = u("变量\t长\t宽\r符号\tA\tB");
    // The picture holds a NUL byte. Comparing it after reading back shows it is stored byte for
    // byte.
    entry.picture = QByteArray("\x89PNG\0bytes", 10);
    QString error;
    ASSERT_TRUE(saveFormulaDesign(library, entry, &error)) << error.toStdString();
    FormulaEntry again;
    ASSERT_TRUE(readFormula(library, u("式2"), &again));
    EXPECT_EQ(again.formula, entry.formula);
    EXPECT_EQ(again.grid, entry.grid);
    EXPECT_EQ(again.picture, entry.picture);
    // A group name is not a formula name, so nothing is found.
    EXPECT_FALSE(readFormula(library, u("土方"), &again));
}
