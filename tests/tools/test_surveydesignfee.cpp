// 勘察及设计费计算: the calculator's chained steps on a small fixture table,
// the shipped dl.sjk, and what closing the dialog writes into a project.
// Every amount is worked by hand in the case beside it.
#include "computeproject.h"

#include "common/programfolder.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "settings/feerows/surveyfeeproject.h"
#include "settings/surveydesignfee.h"
#include "settings/ui/frmsjf.h"
#include "support/testhome.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace Quadrel;

namespace {

using Fee = SurveyDesignFee;

// Grade 管道 with brackets (50, 10000) and (100, 18000); grade 单项 priced
// 300 per unit; factors 1.1 and 1.2 combined and 0.3 on its own; one stage
// of 30 %; design bounds (200, 9), (500, 20.9), (1000, 38.8).
SurveyFeeTables fixtureTables(bool factorsChosen)
{
    SurveyFeeTables t;
    // Each bracket row starts with its id and grade. Ids 1 and 2 are consecutive within 管道, which
    // the interpolation relies on: the row below is the one with the next id. The third row's
    // capacity of -1 makes 单项 priced per unit, so its base is Q*300.
    t.brackets = {{1, u("管道"), 50, 10000}, {2, u("管道"), 100, 18000}, {3, u("单项"), -1, 300}};
    t.grades = {{u("管道"), u("km")}, {u("单项"), u("处")}};
    // The first field ticks all three factors or none, per case. The fourth field is the separate
    // flag. 丙 has it set, so it is added as base*0.3 on its own, while 甲 and 乙 fold into one
    // combined term, base*(1.1+1.2-2+1).
    t.factors = {{factorsChosen, u("甲"), u("1.1"), false, QString()},
                 {factorsChosen, u("乙"), u("1.2"), false, QString()},
                 {factorsChosen, u("丙"), u("0.3"), true, QString()}};
    t.stages = {{u("施工图设计勘察"), 30}};
    // Each design row is a (bound, price) pair in rising order. Below 200 the price is
    // base*4.5/100; between two bounds it is the straight line through them.
    t.design = {{200, 9}, {500, 20.9}, {1000, 38.8}};
    return t;
}

} // namespace

TEST(SurveyDesignFee, BracketsFactorsStagesAndTheDesignSheet)
{
    const struct
    {
        // When set, every factor row of the fixture starts ticked.
        bool factors;                            // the three factors ticked
        // The edits made on a fresh calculator. Each edit recomputes the boxes that depend on it,
        // so the boxes checked afterwards show the end of the chain.
        std::function<void(Fee &)> act;
        int formulaBox;
        const char *formula;
        int valueBox;
        const char *value;
        // Printed with any failed expectation: the hand working of the expected numbers.
        const char *why;
    } cases[] = {
        {false, [](Fee &f) { f.chooseGrade(u("管道")); f.editBox(Fee::Quantity, u("80")); },
         Fee::BaseFormula, "((18000-10000)*(80-50))/(100-50)+10000", Fee::BasePrice, "14800",
         "80 lies between 50 and 100: 8000*30/50+10000 = 4800+10000 = 14800"},
        {false, [](Fee &f) { f.chooseGrade(u("管道")); f.editBox(Fee::Quantity, u("100")); },
         Fee::BaseFormula, "((18000-10000)*(100-50))/(100-50)+10000", Fee::BasePrice, "18000",
         "on the bound 100: 8000*50/50+10000 = 18000"},
        {false, [](Fee &f) { f.chooseGrade(u("管道")); f.editBox(Fee::Quantity, u("120")); },
         Fee::BaseFormula, "((18000-10000)*(120-50))/(100-50)+10000", Fee::BasePrice, "21200",
         "above the last bracket the line goes on: 8000*70/50+10000 = 11200+10000 = 21200 (not 120*10000)"},
        {false, [](Fee &f) { f.chooseGrade(u("管道")); f.editBox(Fee::Quantity, u("30")); },
         Fee::BaseFormula, "30*10000", Fee::BasePrice, "300000",
         "below the first bracket, which has none under it: Q × its price = 30*10000"},
        {false, [](Fee &f) { f.chooseGrade(u("单项")); f.editBox(Fee::Quantity, u("3")); },
         Fee::BaseFormula, "3*300", Fee::BasePrice, "900", "a -1 bracket prices by the unit: 3*300 = 900"},
        {true, [](Fee &f) { f.editBox(Fee::BasePrice, u("1000")); },
         Fee::AdjustedFormula, "1000*(1.1+1.2-2+1)+1000*0.3", Fee::AdjustedPrice, "1600",
         "1000*(1.1+1.2-2+1) = 1000*1.3 = 1300, + 1000*0.3 = 300: 1600"},
        {false, [](Fee &f) { f.editBox(Fee::Multiplier, u("2")); f.editBox(Fee::AdjustedPrice, u("1600")); },
         Fee::StageFormula, "1600*30/100", Fee::SurveyFee, "960", "1600*30/100 = 480, × 2 = 960"},
        {true,
         [](Fee &f) {
             // The multiplier is set before any base price exists. The later grade and quantity
             // edits must still carry it through base, adjusted price, stage share and survey fee.
             f.editBox(Fee::Multiplier, u("2"));
             f.chooseGrade(u("管道"));
             f.editBox(Fee::Quantity, u("80"));
         },
         Fee::AdjustedFormula, "14800*(1.1+1.2-2+1)+14800*0.3", Fee::SurveyFee, "14208",
         "the three steps chained: 14800*1.3 = 19240, + 14800*0.3 = 4440: 23680; *30/100 = 7104; ×2 = 14208"},
        {false, [](Fee &f) { f.editBox(Fee::DesignBaseFormula, u("150")); },
         Fee::DesignPriceFormula, "150*4.5/100", Fee::DesignPrice, "6.75", "below the first bound 200: 150*4.5/100"},
        {false, [](Fee &f) { f.editBox(Fee::DesignBaseFormula, u("500")); },
         Fee::DesignPriceFormula, "20.9", Fee::DesignPrice, "20.9", "on the bound 500: its price"},
        {false, [](Fee &f) { f.editBox(Fee::DesignBaseFormula, u("300")); },
         Fee::DesignPriceFormula, "((20.9-9)/(500-200))*(300-200)+9", Fee::DesignPrice, "12.97",
         "11.9/300*100 = 3.9667, +9 = 12.9667 -> 12.97"},
        {false,
         [](Fee &f) {
             // The second edit must recompute from scratch: the result uses the last two bounds,
             // not the interpolation formula left by 300.
             f.editBox(Fee::DesignBaseFormula, u("300"));
             f.editBox(Fee::DesignBaseFormula, u("1200"));
         },
         Fee::DesignPriceFormula, "((38.8-20.9)/(1000-500))*(1200-500)+20.9", Fee::DesignPrice, "45.96",
         "above the top the last line goes on (not the formula of 300): 17.9/500*700 = 25.06, +20.9 = 45.96"},
        {false, [](Fee &f) { f.editBox(Fee::DesignPrice, u("10000")); },
         Fee::DesignPrice, "10000", Fee::DesignFee, "10000", "coefficients 1, 1, 1: 10000*(1+1+1-3+1) = 10000"},
        {false,
         [](Fee &f) {
             // editSheet(row, column, text) overwrites two of the three coefficients that are 1 in
             // the case before. The design fee then becomes price*(1.2+1.1+1-3+1).
             f.editSheet(3, 3, u("1.2"));
             f.editSheet(4, 3, u("1.1"));
             f.editBox(Fee::DesignPrice, u("10000"));
         },
         Fee::DesignPrice, "10000", Fee::DesignFee, "13000", "10000*(1.2+1.1+1-3+1) = 10000*1.3 = 13000"},
    };
    // Every case builds its own calculator and tables, so no box, tick or multiplier carries over
    // from one case to the next.
    for (const auto &c : cases) {
        Fee fee;
        fee.setTables(1, fixtureTables(c.factors));
        c.act(fee);
        // The formula box shows the expression as built. The value box shows its result, rounded
        // as the worked cases show (12.9667 becomes 12.97).
        EXPECT_EQ(fee.text(c.formulaBox), u(c.formula)) << c.why;
        EXPECT_EQ(fee.text(c.valueBox), u(c.value)) << c.why;
        EXPECT_FALSE(fee.isFaulty(c.valueBox)) << c.why;
    }
}

// A formula the parser cannot read leaves its value and every value built on
// it faulty, so no fee can be taken from it; a repaired formula counts again.
TEST(SurveyDesignFee, AFaultyFormulaMakesTheFeesBuiltOnItFaulty)
{
    Fee fee;
    fee.setTables(1, fixtureTables(true));
    fee.chooseGrade(u("管道"));
    fee.editBox(Fee::Quantity, u("80"));
    double survey = 0;
    // Baseline: with an intact chain, surveyFee reports success and writes the amount through the
    // pointer.
    ASSERT_TRUE(fee.surveyFee(&survey));

    // The trailing "+" leaves the expression incomplete, so the parser cannot read it.
    fee.editBox(Fee::BaseFormula, u("((18000-10000)*(80-50)/(100-50)+"));
    // The fault spreads down the chain. Base, adjusted price and survey fee are all empty and
    // flagged, not left at 14800's results.
    for (int box : {Fee::BasePrice, Fee::AdjustedPrice, Fee::SurveyFee}) {
        EXPECT_TRUE(fee.isFaulty(box)) << box;
        EXPECT_TRUE(fee.text(box).isEmpty()) << box;
    }
    // The base price also carries a non-empty fault text explaining why it is empty.
    EXPECT_FALSE(fee.fault(Fee::BasePrice).isEmpty());
    EXPECT_FALSE(fee.surveyFee(&survey));

    // Saved so and opened again, the empty values are still shown faulty.
    QMap<QString, QString> saved;
    // savedRows yields key/value pairs under the given category label. Collecting them into a map
    // is all that restore needs.
    for (const auto &row : fee.savedRows(u("1-通信管道及光电缆线路")))
        saved.insert(row.first, row.second);
    Fee reopened;
    reopened.setTables(1, fixtureTables(true));
    // Restoring keeps the broken formula text and works out the fault again. The fault is
    // therefore not lost just because the saved values were empty.
    reopened.restore(saved);
    EXPECT_EQ(reopened.text(Fee::BaseFormula), u("((18000-10000)*(80-50)/(100-50)+"));
    EXPECT_TRUE(reopened.isFaulty(Fee::SurveyFee));
    EXPECT_FALSE(reopened.surveyFee(&survey));

    // A plain number counts as a formula. Typing 1000 repairs the chain without choosing a grade
    // again.
    fee.editBox(Fee::BaseFormula, u("1000"));
    ASSERT_TRUE(fee.surveyFee(&survey));
    // 1000*1.3+1000*0.3 = 1600; *30/100 = 480; ×1
    EXPECT_DOUBLE_EQ(survey, 480);

    double design = 0;
    fee.editBox(Fee::DesignPrice, u("10000"));
    ASSERT_TRUE(fee.designFee(&design));
    // Sheet rows are indexed from zero while their F-names count from one: index 6 is F7. Breaking
    // it also faults index 12, whose formula names F7.
    fee.editSheet(6, 2, u("F3*(F4+"));
    EXPECT_TRUE(fee.sheet().at(6).faulty);
    EXPECT_TRUE(fee.sheet().at(12).faulty) << "F7+F12 names the faulty row 7";
    EXPECT_FALSE(fee.designFee(&design));
}

// The shipped tables: consecutive ids within a grade (the line needs the row
// below), the design fee's first bound at 4.5 %, two types of grades.
TEST(SurveyDesignFee, TheShippedTablesHoldWhatTheRulesNeed)
{
    Database sjk;
    // The shipped database is opened read-only, so the checks cannot change it.
    ASSERT_TRUE(sjk.open(QuadrelTest::shareDir() + u("/dl.sjk"), nullptr, Database::Access::ReadOnly));
    for (int type : {1, 2}) {
        SurveyFeeTables t;
        ASSERT_TRUE(readSurveyFeeTables(sjk, type, &t));
        EXPECT_GE(t.grades.size(), 3) << type;
        EXPECT_FALSE(t.stages.isEmpty()) << type;
        bool separate = false, combined = false, perUnit = false;
        for (const auto &f : t.factors)
            (f.separate ? separate : combined) = true;
        EXPECT_TRUE(separate && combined) << type;
        for (int i = 0; i < t.brackets.size(); ++i) {
            perUnit = perUnit || t.brackets.at(i).capacity == -1;
            // Ids are compared only between neighbours of the same grade. A new grade may start at
            // any id.
            if (i > 0 && t.brackets.at(i).grade == t.brackets.at(i - 1).grade)
                EXPECT_EQ(t.brackets.at(i).id, t.brackets.at(i - 1).id + 1);
        }
        EXPECT_TRUE(perUnit) << type;
        ASSERT_FALSE(t.design.isEmpty());
        // The shipped first bound and price agree with the 4.5 % rule: 2,000,000*4.5/100 = 90,000.
        EXPECT_DOUBLE_EQ(t.design.first().bound, 2000000);
        EXPECT_DOUBLE_EQ(t.design.first().price, 90000) << "2,000,000*4.5% = 90,000";
    }
}

namespace {

// 生成勘察及设计费 with its dialog filled by answer instead of a user.
bool runSurveyDesignFee(QWidget *parent, AppState &state, FeeTotals *totals, Prompter &prompter,
                        const std::function<void(Frmsjf &)> &answer)
{
    ScriptedDialogs scripts;
    // The script stays registered only while `scripts` lives. It therefore answers only the dialog
    // of this one call.
    scripts.answer<Frmsjf>(answer);
    // The qualified name selects the four-argument function in Quadrel rather than this
    // five-argument helper.
    return Quadrel::runSurveyDesignFee(parent, state, totals, prompter);
}

// A project with 表五甲 written from the shipped tree (it holds 勘察设计费)
// and dl.sjk in its program folder.
struct FeeProject : ComputeTest::ComputeProject
{
    FeeProject()
    {
        // The calculator looks for dl.sjk in the program folder. Without this copy the run only
        // reports the missing database.
        QFile::copy(QuadrelTest::shareDir() + u("/dl.sjk"), home.file(u("dl.sjk")));
    }
    QVariant fee(const char *column)
    {
        // Column names are Chinese, hence quoteIdentifier. The query reads the first 勘察设计费 row of
        // the current item by id.
        return state.projectConnection.queryValue(
            u("SELECT ") + quoteIdentifier(u(column)) + u(" FROM B5j WHERE 项目编号=? AND 费用名称=? ORDER BY id"),
            {state.currentItemCode, u("勘察设计费")});
    }
    QVariant info(const char *name)
    {
        return state.projectConnection.queryValue(u("SELECT nr FROM xtxx WHERE mc=? ORDER BY id"), {u(name)});
    }
    int infoRows()
    {
        // These six keys are the inputs the dialog saves. The count is 6 after a Yes, even when
        // the fee itself is refused.
        return state.projectConnection
            .queryValue(u("SELECT count(*) FROM xtxx WHERE mc IN ('电力类别','勘察阶段','工程类型','设计表','附加系数','设计数据')"))
            .toInt();
    }
};

// Type 1, 长途光缆线路 with 80 km (brackets (50, 90000) and (100, 165000) of
// the shipped table): 75000*30/50+90000 = 135000; stage 施工图设计勘察 60 %:
// 81000; the design base typed as 2000000 sits on the first bound: 90000.
void enterFees(Frmsjf &dialog)
{
    dialog.gradeCombo()->setCurrentText(u("长途光缆线路"));
    // QLineEdit::setText does not emit textEdited, so the signal is sent by hand to make the
    // calculator recompute as if the user had typed.
    dialog.box(Fee::Quantity)->setText(u("80"));
    emit dialog.box(Fee::Quantity)->textEdited(u("80"));
    dialog.stageCombo()->setCurrentText(u("施工图设计勘察"));
    dialog.box(Fee::DesignBaseFormula)->setText(u("2000000"));
    emit dialog.box(Fee::DesignBaseFormula)->textEdited(u("2000000"));
}

} // namespace

TEST(SurveyDesignFee, YesWritesTheInputsAndTheFeeIntoTable5)
{
    FeeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // Writing 表五甲 from the tree creates the 勘察设计费 row that the fee is written into.
    ASSERT_TRUE(p.writeTable5FromTree()) << p.errorText().toStdString();
    ScriptedPrompter prompter;
    // The single queued answer is for the confirmation asked after the dialog closes.
    prompter.queueAnswer(Prompter::Answer::Yes);
    QString shownBase;
    // The lambda runs while the dialog is shown, so it reads the boxes before they are gone.
    const bool written = runSurveyDesignFee(nullptr, p.state, &p.totals, prompter, [&](Frmsjf &dialog) {
        enterFees(dialog);
        shownBase = dialog.box(Fee::BaseFormula)->text();
        EXPECT_EQ(dialog.box(Fee::SurveyFee)->text(), u("81000"));
        EXPECT_EQ(dialog.box(Fee::DesignFee)->text(), u("90000"));
    });
    EXPECT_TRUE(written);
    EXPECT_EQ(shownBase, u("((165000-90000)*(80-50))/(100-50)+90000"));
    EXPECT_EQ(prompter.texts(), QStringList {u("是否生成勘察设计费!")});
    // Yes saves all six inputs to xtxx alongside the fee.
    EXPECT_EQ(p.infoRows(), 6);
    EXPECT_EQ(p.info("电力类别").toString(), u("1-通信管道及光电缆线路"));
    EXPECT_EQ(p.info("工程类型").toString(), u("长途光缆线路"));
    EXPECT_EQ(p.info("勘察阶段").toString(), u("施工图设计勘察"));
    // The design data is saved as one delimited text, starting with the quantity typed.
    EXPECT_TRUE(p.info("设计数据").toString().startsWith(u("80|"))) << p.info("设计数据").toString().toStdString();
    // jsb5 evaluated the note again: 81000 + 90000 = 171000.
    EXPECT_EQ(p.fee("备注").toString(), u("勘察费:81000+设计费:90000"));
    EXPECT_DOUBLE_EQ(p.fee("合计").toDouble(), 171000);
    const QVariant root = p.state.projectConnection.queryValue(
        u("SELECT 合计 FROM B5j WHERE 项目编号=? AND 费用名称='总计' ORDER BY id"), {p.state.currentItemCode});
    // 总计 sums other fees too, so only a lower bound is checked.
    EXPECT_GE(root.toDouble(), 171000) << "the root counts the fee";
}

TEST(SurveyDesignFee, NoFaultyFeeOrMissingRowChangesTable5)
{
    const struct
    {
        Prompter::Answer answer;
        bool table5;       // 表五甲 written from the tree (with 勘察设计费)
        // The sheet's last row, index 12, is given an incomplete formula so the design fee turns
        // faulty.
        bool breakFormula; // the design sheet's last row does not parse
        int infoRows;
        QStringList texts;
        const char *why;
    } cases[] = {
        {Prompter::Answer::No, true, false, 0, {u("是否生成勘察设计费!")}, "No writes nothing"},
        {Prompter::Answer::Yes, true, true, 6, {u("是否生成勘察设计费!"), surveyFeeFaultyMessage()},
         "a faulty fee keeps the inputs and is never written"},
        {Prompter::Answer::Yes, false, false, 6, {u("是否生成勘察设计费!"), surveyFeeNoRowMessage()},
         "without a 勘察设计费 row the user is told"},
    };
    for (const auto &c : cases) {
        FeeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        if (c.table5)
            ASSERT_TRUE(p.writeTable5FromTree()) << p.errorText().toStdString();
        // These are snapshots taken before the run. None of the cases may change the fee row,
        // whatever the answer.
        const QVariant before = p.fee("合计");
        const QVariant noteBefore = p.fee("备注");
        ScriptedPrompter prompter;
        prompter.queueAnswer(c.answer);
        const bool written = runSurveyDesignFee(nullptr, p.state, &p.totals, prompter, [&](Frmsjf &dialog) {
            enterFees(dialog);
            if (c.breakFormula)
                dialog.sheetGrid()->item(12, 2)->setText(u("F7+"));
        });
        EXPECT_FALSE(written) << c.why;
        EXPECT_EQ(prompter.texts(), c.texts) << c.why;
        // No saves nothing. The faulty and missing-row cases still save the six inputs while
        // leaving the fee unwritten.
        EXPECT_EQ(p.infoRows(), c.infoRows) << c.why;
        EXPECT_EQ(p.fee("合计"), before) << c.why;
        EXPECT_EQ(p.fee("备注"), noteBefore) << c.why;
    }
}

// Saved as type 2 with a ticked factor and a stage: the next opening shows
// type 2's grades, stages and factors as they were saved.
TEST(SurveyDesignFee, ATypeTwoProjectReopensAsSaved)
{
    FeeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    ASSERT_TRUE(p.writeTable5FromTree()) << p.errorText().toStdString();
    ScriptedPrompter prompter;
    // A default answer, not a queued one, so both runs' confirmations get Yes.
    prompter.setDefaultAnswer(Prompter::Answer::Yes);
    runSurveyDesignFee(nullptr, p.state, &p.totals, prompter, [](Frmsjf &dialog) {
        // Index 1 is type 2, whose grades, stages and factors replace type 1's in the combo boxes.
        dialog.typeCombo()->setCurrentIndex(1);
        dialog.gradeCombo()->setCurrentText(u("微波站"));
        dialog.box(Fee::Quantity)->setText(u("7"));
        emit dialog.box(Fee::Quantity)->textEdited(u("7"));
        dialog.stageCombo()->setCurrentText(u("施工图设计勘察"));
        // Rows 1 and 2 in column 0 are ticked. Row 0 stays unticked, to check that the reopened
        // dialog restores ticks row by row.
        dialog.factorGrid()->item(1, 0)->setCheckState(Qt::Checked);
        dialog.factorGrid()->item(2, 0)->setCheckState(Qt::Checked);
    });
    QStringList grades, stages;
    QString quantity, unit, survey;
    // Each starts at the state opposite to the expected one, so a lambda that never ran cannot
    // pass.
    Qt::CheckState ticked = Qt::Unchecked, other = Qt::Checked, separate = Qt::Unchecked, separateTicked = Qt::Unchecked;
    runSurveyDesignFee(nullptr, p.state, &p.totals, prompter, [&](Frmsjf &dialog) {
        for (int i = 0; i < dialog.gradeCombo()->count(); ++i)
            grades << dialog.gradeCombo()->itemText(i);
        stages << dialog.stageCombo()->currentText();
        quantity = dialog.box(Fee::Quantity)->text();
        unit = dialog.unitLabel()->text();
        survey = dialog.box(Fee::SurveyFee)->text();
        EXPECT_EQ(dialog.typeCombo()->currentIndex(), 1);
        EXPECT_EQ(dialog.gradeCombo()->currentText(), u("微波站"));
        ticked = dialog.factorGrid()->item(1, 0)->checkState();
        other = dialog.factorGrid()->item(0, 0)->checkState();
        // Column 3 holds the separate flag as a check state. It must survive reopening alongside
        // the tick in column 0.
        separate = dialog.factorGrid()->item(2, 3)->checkState();
        separateTicked = dialog.factorGrid()->item(2, 0)->checkState();
    });
    // Only type 2's grades are listed, in table order, after reopening.
    EXPECT_EQ(grades, (QStringList {u("移动通信基站"), u("微波站"), u("卫星地球站")}));
    EXPECT_EQ(stages, QStringList {u("施工图设计勘察")});
    EXPECT_EQ(quantity, u("7"));
    EXPECT_EQ(unit, u("站"));
    // 微波站 7 between (5, 40000) and (10, 72000): 32000*2/5+40000 = 52800;
    // 高层建筑顶部 combined alone: 52800*(1.1-1+1) = 58080, 利旧设备核查 on its
    // own: + 52800*0.2 = 10560, 68640; 施工图 70 %: 48048.
    EXPECT_EQ(survey, u("48048"));
    EXPECT_EQ(ticked, Qt::Checked);
    EXPECT_EQ(other, Qt::Unchecked);
    EXPECT_EQ(separateTicked, Qt::Checked);
    EXPECT_EQ(separate, Qt::Checked) << "利旧设备核查 stays a separate factor";
}

TEST(SurveyDesignFee, AMissingDatabaseIsReportedAndWithoutAProjectNothingIsAsked)
{
    QuadrelTest::TestHome home;
    // No project is open, and TestHome has no dl.sjk yet.
    AppState state;
    ScriptedPrompter prompter;
    bool shown = false;
    // Without the database the dialog is never built. The missing-database message is the only
    // thing shown.
    EXPECT_FALSE(runSurveyDesignFee(nullptr, state, nullptr, prompter, [&](Frmsjf &) { shown = true; }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(prompter.texts(), QStringList {surveyFeeDatabaseMissingMessage()});

    prompter.clear();
    // The file is copied into the home folder to make the database present for the second run.
    ASSERT_TRUE(QFile::copy(QuadrelTest::shareDir() + u("/dl.sjk"), home.file(u("dl.sjk"))));
    QString fee;
    // The dialog opens now, but without a project the run returns false and asks nothing.
    EXPECT_FALSE(runSurveyDesignFee(nullptr, state, nullptr, prompter, [&](Frmsjf &dialog) {
        shown = true;
        fee = dialog.box(Fee::SurveyFee)->text();
    }));
    EXPECT_TRUE(shown);
    // The fee stays empty because nothing is computed until an input changes.
    EXPECT_TRUE(fee.isEmpty()) << "nothing is computed before an input changes";
    EXPECT_TRUE(prompter.texts().isEmpty());
}
