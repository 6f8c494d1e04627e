// The fee-rate trees of the shipped libraries are written by hand, and the
// settings find their rows by fixed ids, by parent and band, and by names that
// must equal the settings' list entries letter for letter: a misspelt name
// silently leaves a fee without its formula. These checks keep the trees in
// the shape the settings, the computations and the VAT rates read.
#include "common/formula.h"
#include "feerules/feeratetree.h"
#include "support/feeonamount.h"
#include "support/testhome.h"

#include <QHash>
#include <QSet>

#include <functional>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::feeOnAmount;

namespace {

using Selector = FeeRateTree::Selector;

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QStringList texts(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *item : list)
        result.append(text(item));
    return result;
}

struct ShippedTree
{
    const char *file;
    bool telecom;
};

void PrintTo(const ShippedTree &tree, std::ostream *os)
{
    *os << tree.file;
}

// The names a fee formula may use besides the names of 表二's own rows: the
// fee totals, the VAT amounts and the settings the formula evaluation knows.
const char *const feeVariables[] = {
    "技工总工日", "普工总工日", "机械费合计", "机械费", "机械使用费", "国内主材", "材料费", "主要材料费",
    "不需安装设备", "局领主材", "需要安装设备", "引进主材", "主材费", "技工费", "普工费", "引进不需安装设备",
    "建筑安装工程费", "M", "工程建设其它费", "其它费", "其他费", "引进其它费", "引进需要安装设备", "调遣人数",
    "单位调遣费定额", "仪表费合计", "仪表使用费", "天馈线技工日", "天馈线普工日", "人工费", "工程费", "总工日",
    "国内主材_增值税", "局领主材_增值税", "需要安装设备_增值税", "不需安装设备_增值税", "技工总工日_折扣前",
    "普工总工日_折扣前", "建安费_除税价", "建安费_含税价", "建安费_增值税", "销项税额", "其它费_增值税",
    "其它费_含税价", "调遣运距", "总吨位", "设计定员", "新增定员人数", "生产准备费指标", "光电缆费",
    "光电缆设备费"};

// The rules' own word for a fee without a formula; it names no row and so
// counts as 0, which is what it means.
const QString asIncurred = QStringLiteral("按实计列");

// What the fee formula evaluation makes of a formula when every name counts
// as 1: the arithmetic that reaches EvaluateFormula, and the names it could
// not resolve. Only the part before the first blank or "/" counts, and of a
// bracketed formula only the part between the brackets.
struct ScannedFormula
{
    QString expression;
    QStringList unknownNames;
};

ScannedFormula scanFormula(QString formula, const QSet<QString> &names)
{
    const int blank = formula.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        formula.truncate(blank);
    const int slash = formula.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        formula.truncate(slash);
    const int open = formula.indexOf(QLatin1Char('['));
    if (open >= 0)
        formula = formula.mid(open + 1);
    const int close = formula.indexOf(QLatin1Char(']'));
    if (close >= 0)
        formula.truncate(close);

    ScannedFormula scanned;
    QString pending;
    const auto resolve = [&] {
        if (pending.isEmpty())
            return;
        if (pending == asIncurred)
            scanned.expression += QLatin1Char('0');
        else {
            if (!names.contains(pending))
                scanned.unknownNames.append(pending);
            scanned.expression += QLatin1Char('1');
        }
        pending.clear();
    };
    for (const QChar c : formula) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // A label such as 运价: in front of a number is no name.
            pending.clear();
            scanned.expression += c;
        } else if (c == QChar(0x5143)) {   // 元
            continue;
        } else if (c == QChar(0x00D7) || QStringLiteral("+-*().").contains(c)) {
            resolve();
            scanned.expression += c == QChar(0x00D7) ? QLatin1Char('*') : c;
        } else if (c == QLatin1Char('%')) {
            resolve();
            scanned.expression += QStringLiteral("*0.01");
        } else {
            pending += c;
        }
    }
    resolve();
    return scanned;
}

class ShippedFeeRateTree : public ::testing::TestWithParam<ShippedTree>
{
protected:
    void SetUp() override
    {
        const QString path = QuadrelTest::shareDir() + QStringLiteral("/定额文件/") + text(GetParam().file);
        QString error;
        ASSERT_TRUE(m_db.open(path, &error, Database::Access::ReadOnly)) << qPrintable(error);
    }

    bool telecom() const { return GetParam().telecom; }

    // The 工程类型 entries of the settings dialog for the library's family.
    QStringList projectTypes() const
    {
        return telecom() ? texts({"通信线路工程", "设备安装工程", "通信管道工程"})
                         : texts({"广电管道线路工程", "广电网络设备安装工程"});
    }

    QSet<QString> table2FeeNames(const FeeRateTree &tree) const
    {
        QSet<QString> names;
        for (const FeeRateRow &row : tree.table2Rows())
            if (row.isFeeRow())
                names.insert(row.name);
        return names;
    }

    Database m_db;
};

} // namespace

TEST_P(ShippedFeeRateTree, OutlineCodesFollowTheParents)
{
    const FeeRateTree tree(m_db);
    ASSERT_TRUE(tree.isAvailable());
    const QVector<FeeRateRow> rows = tree.allRows();
    ASSERT_GT(rows.size(), 100);
    QHash<qint64, FeeRateRow> byId;
    QSet<QString> syids;
    QSet<qint64> numbers;
    for (const FeeRateRow &row : rows) {
        byId.insert(row.id, row);
        EXPECT_FALSE(syids.contains(row.syid)) << "syid twice: " << qPrintable(row.syid);
        EXPECT_FALSE(numbers.contains(row.number)) << "编号 twice: " << row.number;
        syids.insert(row.syid);
        numbers.insert(row.number);
        EXPECT_TRUE(row.syid.size() % 2 == 0 && row.syid.size() <= 24) << qPrintable(row.syid);
        EXPECT_FALSE(row.name.isEmpty()) << row.id;
    }
    for (const FeeRateRow &row : rows) {
        if (row.parent == 0) {
            EXPECT_EQ(row.syid.size(), 2) << row.id;
            continue;
        }
        ASSERT_TRUE(byId.contains(row.parent)) << row.id << " names the missing parent " << row.parent;
        const QString parentSyid = byId.value(row.parent).syid;
        EXPECT_TRUE(row.syid.size() == parentSyid.size() + 2 && row.syid.startsWith(parentSyid))
            << row.id << " " << qPrintable(row.syid) << " under " << qPrintable(parentSyid);
    }
}

TEST_P(ShippedFeeRateTree, FixedRowsAndParentsArePresent)
{
    const FeeRateTree tree(m_db);
    QList<qint64> ids{FeeRateId::MaterialTransportInsurance, FeeRateId::PurchasingAgency,
                      FeeRateId::EquipmentTransportInsurance, FeeRateId::EquipmentPurchaseStorageInstalled,
                      FeeRateId::EquipmentPurchaseStorageNotInstalled, FeeRateId::EquipmentSupplyFee};
    QList<qint64> parents{FeeRateId::MaterialPurchaseStorage, FeeRateId::QualitySupervision,
                          FeeRateId::FreightOpticalCable,     FeeRateId::FreightElectricCable,
                          FeeRateId::FreightSteel,            FeeRateId::FreightPlastics,
                          FeeRateId::FreightTimber,           FeeRateId::FreightCement,
                          FeeRateId::FreightEquipment,        FeeRateId::SmallLabourEquipment,
                          FeeRateId::SmallLabourPipeline,     FeeRateId::DispatchPeopleEquipment,
                          FeeRateId::DispatchPeoplePipeline,  FeeRateId::DispatchFeePerPerson,
                          FeeRateId::SupervisionDesignStage,  FeeRateId::SupervisionEquipment,
                          FeeRateId::SupervisionPipeline};
    if (telecom()) {
        ids << FeeRateId::InstrumentStationLine << FeeRateId::InstrumentStationOther << FeeRateId::SupplyFeeTwoStage
            << FeeRateId::SupplyFeeDirect;
        parents << FeeRateId::InstrumentStationTypes << FeeRateId::OldManagementFeeEquipment
                << FeeRateId::OldManagementFeeLine << FeeRateId::OldManagementFeePipeline
                << FeeRateId::SmallLabourLine << FeeRateId::OrganisedLabourFeePerPerson
                << FeeRateId::DispatchPeopleLine << FeeRateId::OrganisedLabourPeople
                << FeeRateId::SupervisionLine;
    }
    for (const qint64 id : ids)
        EXPECT_TRUE(tree.row(id)) << "row " << id;
    for (const qint64 parent : parents) {
        EXPECT_TRUE(tree.row(parent)) << "parent " << parent;
        EXPECT_FALSE(tree.children(parent).isEmpty()) << "children of " << parent;
    }
    // The rows that give a fee row its name and text.
    for (const qint64 id : ids)
        if (const std::optional<FeeRateRow> row = tree.row(id))
            EXPECT_FALSE(row->formula.isEmpty() || row->mainIndex.isEmpty()) << id;
}

TEST_P(ShippedFeeRateTree, EveryCategoryTheRulesReadIsPresent)
{
    const FeeRateTree tree(m_db);
    QStringList categories = texts({"税金", "增值税率", "专业代号", "施工项目承包费", "预备费", "生产准备费",
                                    "建设单位管理费", "扩建工程调整系数", "小工日调整", "临时设施费",
                                    "辅助材料费", "特殊地区施工增加费", "夜间施工增加费", "工程车辆使用费",
                                    "工地器材搬运费", "工程点交场地清理费", "冬雨季施工增加费"});
    if (telecom())
        categories << texts({"省份", "大型施工机械调遣费", "企业管理费", "现场管理费", "财务费", "环境保护费", "工程干扰费",
                             "仪器仪表使用费"});
    for (const QString &category : categories)
        EXPECT_TRUE(tree.firstRowOfCategory(category)) << qPrintable(category);
}

TEST_P(ShippedFeeRateTree, EveryFeeFormulaEvaluates)
{
    const FeeRateTree tree(m_db);
    QSet<QString> names;
    for (const char *name : feeVariables)
        names.insert(text(name));
    names.unite(table2FeeNames(tree));
    QSet<QString> table2Names = names;
    for (const char *numeral : {"一", "二", "三", "四"})
        table2Names.insert(text(numeral));

    // 表二 and its rate rows; 表五甲 and the band tables that give its
    // formulas; the formulas of 表一.
    QVector<FeeRateRow> table2 = tree.table2Rows();
    QVector<FeeRateRow> others;
    for (const FeeRateRow &row : tree.allRows())
        if (row.syid.startsWith(QStringLiteral("0102")))
            others.append(row);
    for (const qint64 parent : {260, 261, 262, 632, 1015, 1016, 1017, 92})
        others += tree.children(parent);
    for (const char *category : {"建设单位管理费", "施工项目承包费", "预备费", "生产准备费"})
        others += tree.rowsOfCategory(text(category));

    int checked = 0;
    const auto check = [&](const FeeRateRow &row, const QSet<QString> &known) {
        if (row.formula.isEmpty())
            return;
        ++checked;
        const ScannedFormula scanned = scanFormula(row.formula, known);
        EXPECT_TRUE(scanned.unknownNames.isEmpty())
            << row.id << " " << qPrintable(row.formula) << ": " << qPrintable(scanned.unknownNames.join(QLatin1Char(',')));
        bool ok = false;
        EvaluateFormula(scanned.expression, &ok);
        EXPECT_TRUE(ok) << row.id << " " << qPrintable(row.formula) << " -> " << qPrintable(scanned.expression);
    };
    for (const FeeRateRow &row : table2) {
        check(row, table2Names);
        // Only the first of each row number is taken as that row's total.
        for (const char *numeral : {"一", "二", "三", "四"})
            EXPECT_LE(row.formula.count(text(numeral)), 1) << row.id << " " << qPrintable(row.formula);
    }
    for (const FeeRateRow &row : others)
        check(row, names);
    EXPECT_GT(checked, 100);
}

TEST_P(ShippedFeeRateTree, Table2HasTheRowsTheComputationsNameAndThePublishedLabourPrices)
{
    const FeeRateTree tree(m_db);
    const QVector<FeeRateRow> rows = tree.table2Rows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first().syid, QStringLiteral("010100"));
    EXPECT_EQ(rows.first().name, QStringLiteral("建筑安装工程费"));
    EXPECT_TRUE(rows.first().isFeeRow());

    // The level-1 rows 一 to 四 in the order the row numbers of the formulas
    // take them.
    QStringList levelOne;
    QHash<QString, FeeRateRow> byName;
    for (const FeeRateRow &row : rows) {
        if (!row.isFeeRow())
            continue;
        EXPECT_FALSE(byName.contains(row.name)) << "fee twice: " << qPrintable(row.name);
        byName.insert(row.name, row);
        if (row.syid.size() == 8)
            levelOne.append(row.name);
    }
    EXPECT_EQ(levelOne.mid(0, 4), texts({"直接费", "间接费", "利润", "销项税额"}));
    for (const QString &name : texts({"主要材料费", "技工费", "普工费", "人工费", "建安工程费(含税价)",
                                      "建安工程费(除税价)", "销项税额", "大型施工机械调遣费", "直接费",
                                      "文明施工费", "企业管理费", "利润", "施工队伍调遣费"}))
        EXPECT_TRUE(byName.contains(name)) << qPrintable(name);
    EXPECT_EQ(byName.value(text("技工费")).formula, text("技工总工日×114"));
    EXPECT_EQ(byName.value(text("普工费")).formula, text("普工总工日×61"));
    // Owner-issued materials are added to exactly this text.
    EXPECT_EQ(byName.value(text("主要材料费")).formula, text("国内主材"));
    EXPECT_EQ(byName.value(text("销项税额")).formula, text("(一+二+三)×9%"));
    EXPECT_EQ(byName.value(text("建安工程费(除税价)")).formula, text("一+二+三"));

    // Every rate row hands its formula to a fee row of that name.
    for (const FeeRateRow &row : rows)
        if (!row.isFeeRow() && !row.mainIndex.isEmpty())
            EXPECT_TRUE(byName.contains(row.mainIndex)
                        || row.mainIndex == QStringLiteral("仪器仪表使用费"))
                << row.id << " serves " << qPrintable(row.mainIndex);
}

TEST_P(ShippedFeeRateTree, Table5RootAndStagesInOrder)
{
    const FeeRateTree tree(m_db);
    const QVector<FeeRateRow> rows = tree.table5Rows();
    ASSERT_GT(rows.size(), 10);
    EXPECT_EQ(rows.first().syid, QStringLiteral("0102"));
    QStringList names;
    for (const FeeRateRow &row : rows)
        names.append(row.name);
    const int supervision = int(names.indexOf(text("建设工程监理费")));
    ASSERT_GE(supervision, 0);
    EXPECT_EQ(names.mid(supervision + 1, 2), texts({"设计阶段(含设计招标)", "施工(含施工招标)及保修阶段"}));
    for (const QString &name : texts({"安全生产费", "生产准备费", "勘察设计费"}))
        EXPECT_TRUE(names.contains(name)) << qPrintable(name);
    // The owner's management fee under the name its rules give it: the
    // telecom tree follows the 2016 rules, the broadcast tree keeps the older name.
    EXPECT_TRUE(names.contains(text("项目建设管理费")) != names.contains(text("建设单位管理费")));
}

TEST_P(ShippedFeeRateTree, SelectorNamesEqualTheSettingsEntries)
{
    const FeeRateTree tree(m_db);
    const QVector<FeeRateRow> table2 = tree.table2Rows();
    QSet<QString> table2RateNames;
    for (const FeeRateRow &row : table2)
        if (row.mainIndex == QStringLiteral("临时设施费"))
            table2RateNames.insert(row.name);

    for (const QString &type : projectTypes()) {
        EXPECT_TRUE(tree.childByName(FeeRateId::MaterialPurchaseStorage, type)) << qPrintable(type);
        EXPECT_TRUE(tree.childByName(FeeRateId::QualitySupervision, type)) << qPrintable(type);
        EXPECT_TRUE(tree.rowByCategoryAndName(QStringLiteral("预备费"), type)) << qPrintable(type);
        for (const int contract : {1, 2})
            EXPECT_TRUE(tree.rowByCategoryNameAndSelector(QStringLiteral("施工项目承包费"), type, Selector::SubIndex,
                                                          contract))
                << qPrintable(type) << " " << contract;
        for (const char *distance : {"(35km内)", "(35km外)"})
            EXPECT_TRUE(table2RateNames.contains(type + text(distance))) << qPrintable(type) << distance;
        const WorkKind kind = workKindOf(type);
        for (const char *smallLabour : {"总工日小于100", "总工日小于250"})
            EXPECT_TRUE(tree.childByName(smallLabourParent(kind), text(smallLabour))) << qPrintable(type);
    }
    // The region and altitude factors of 表三, found by name alone.
    for (const char *region : {"原始森林地区(室外)及沼泽地区", "非固定沙漠地带(室外)"}) {
        const std::optional<FeeRateRow> row = tree.rowByName(text(region));
        ASSERT_TRUE(row) << region;
        EXPECT_GT(row->rate.value_or(0), 0) << region;
    }
    for (const char *altitude : {"海拔2000米以上", "海拔3000米以上", "海拔4000米以上"})
        for (const int factor : {1, 2})
            EXPECT_TRUE(tree.rowByNameAndSelector(text(altitude), Selector::SubIndex2, factor)) << altitude;
    const QStringList specialties = telecom()
        ? texts({"通信线路工程", "通信管道工程", "无线通信设备安装工程", "有线通信设备安装工程", "通信电源设备安装工程"})
        : projectTypes();
    for (const QString &key : specialties)
        EXPECT_TRUE(tree.rowByCategoryAndName(QStringLiteral("专业代号"), key)) << qPrintable(key);
    const std::optional<FeeRateRow> smallLabour =
        tree.rowByCategoryAndName(QStringLiteral("小工日调整"), QStringLiteral("总工日小于100"));
    ASSERT_TRUE(smallLabour);
    EXPECT_EQ(smallLabour->rate, 15.0);
}

TEST_P(ShippedFeeRateTree, TaxRates)
{
    const FeeRateTree tree(m_db);
    const std::optional<FeeRateRow> tax = tree.firstRowOfCategory(QStringLiteral("税金"));
    ASSERT_TRUE(tax);
    EXPECT_EQ(tax->rate, 9.0);
    const QVector<FeeRateRow> vat = tree.rowsOfCategory(QStringLiteral("增值税率"));
    ASSERT_FALSE(vat.isEmpty());
    QHash<QString, double> rates;
    for (const FeeRateRow &row : vat) {
        EXPECT_TRUE(texts({"B1", "B5j", "B5y"}).contains(row.formula)) << row.id << " names " << qPrintable(row.formula);
        rates.insert(row.name, row.rate.value_or(-1));
    }
    EXPECT_EQ(rates.value(text("安全生产费")), 9);
    EXPECT_EQ(rates.value(text("(国内)需要安装的设备")), 13);
    EXPECT_EQ(rates.value(text("建设工程监理费")), 6);
    for (const QString &type : projectTypes())
        EXPECT_EQ(rates.value(type), 6) << qPrintable(type);
}

TEST_P(ShippedFeeRateTree, DispatchBandsGiveThePublishedValues)
{
    const FeeRateTree tree(m_db);
    const QString standard = telecom() ? QStringLiteral("#3") : QStringLiteral("#1");
    const QString family = telecom() ? QString() : QStringLiteral("2");
    const QString line = projectTypes().first();
    const QString equipment = telecom() ? QStringLiteral("设备安装工程") : QStringLiteral("广电网络设备安装工程");
    struct Case
    {
        QString type;
        double days;
        std::optional<double> people;
    };
    // 5200 skilled days begin one step of 1000 above 5000: 35 + 3 = 38 people.
    const Case people[] = {{line, 480, 5.0}, {line, 501, 10.0}, {equipment, 5000, 35.0}, {equipment, 5200, 38.0}};
    for (const Case &c : people) {
        const WorkKind kind = workKindOf(c.type);
        EXPECT_EQ(tree.bandValue(dispatchPeopleParent(kind), Selector::SubIndex2, dispatchPeopleBand(c.days, kind),
                                 c.days),
                  c.people)
            << qPrintable(c.type) << " " << c.days;
    }
    struct DistanceCase
    {
        double km;
        std::optional<double> fee;
    };
    // The first band reaches 100 km under the 2017 rules, 200 km under the older ones.
    const DistanceCase distances[] = {
        // 4500 km begins one step of 200 km above 4400: 1271 + 48 = 1319.
        {30, std::nullopt}, {35, std::nullopt}, {36, telecom() ? 141.0 : 174.0}, {4500, 1319.0}};
    for (const DistanceCase &c : distances)
        EXPECT_EQ(tree.bandValue(FeeRateId::DispatchFeePerPerson, Selector::SubIndex,
                                 dispatchDistanceBandFor(c.km, standard, family), c.km),
                  c.fee)
            << c.km;
}

INSTANTIATE_TEST_SUITE_P(Libraries, ShippedFeeRateTree,
                         ::testing::Values(ShippedTree{"db.qdlb", true}, ShippedTree{"广电定额2016.qdlb", false}));

// The default library only.
class ShippedTelecomFeeRateTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_db.open(QuadrelTest::shareDir() + QStringLiteral("/定额文件/db.qdlb"), &error,
                              Database::Access::ReadOnly))
            << qPrintable(error);
    }
    Database m_db;
};

TEST_F(ShippedTelecomFeeRateTree, WorkedBandValues)
{
    const FeeRateTree tree(m_db);
    struct Case
    {
        const char *what;
        qint64 parent;
        Selector selector;
        int band;
        double quantity;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"pipeline, 5200 days", 571, Selector::SubIndex2, dispatchPeopleBand(5200, WorkKind::Pipeline), 5200, 40.0},
        {"line, 35000 days", 429, Selector::SubIndex2, dispatchPeopleBand(35000, WorkKind::Line), 35000, 123.0},
        {"2017 rules, 2100 km", 427, Selector::SubIndex, dispatchDistanceBand2017(2100), 2100, 746.0},
        {"2017 rules, 4400 km", 427, Selector::SubIndex, dispatchDistanceBand2017(4400), 4400, 1271.0},
        {"cables 2500 km", 110, Selector::SubIndex1, freightDistanceBand(2500), 2500, 3.4},
        {"cables 100 km", 110, Selector::SubIndex1, freightDistanceBand(100), 100, 1.3},
        {"cement 600 km: the rules give no rate", 115, Selector::SubIndex1, freightDistanceBand(600), 600,
         std::nullopt},
        {"plastics 2500 km: no open-ended rate", 113, Selector::SubIndex1, freightDistanceBand(2500), 2500,
         std::nullopt},
        {"equipment 150 km", 651, Selector::SubIndex, freightDistanceBand(150), 150, 0.9},
        {"equipment by the wrong column", 651, Selector::SubIndex1, freightDistanceBand(150), 150, std::nullopt},
        {"organised labour people 1500 days", 700, Selector::SubIndex2, organisedLabourPeopleBand(1500), 1500, 15.0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tree.bandValue(c.parent, c.selector, c.band, c.quantity), c.value) << c.what;

    struct MachineCase
    {
        double km;
        double tons;
        std::optional<double> rate;
    };
    const MachineCase machines[] = {{50, 4, 10.8}, {150, 5, 7.2}, {50, 8, 13.7}, {150, 14, 12.5}, {50, 20, std::nullopt}};
    for (const MachineCase &c : machines) {
        const std::optional<FeeRateRow> row = tree.largeMachineryRate(c.km, c.tons);
        EXPECT_EQ(row ? row->rate : std::nullopt, c.rate) << c.km << " km " << c.tons << " t";
    }

    const std::optional<FeeRateRow> management = tree.rowByCategoryAndSelector(
        QStringLiteral("建设单位管理费"), Selector::SubIndex1, managementFeeBand(80));
    ASSERT_TRUE(management);
    EXPECT_EQ(management->formula, QStringLiteral("工程费×2%"));
    for (int band = 1; band <= 14; ++band)
        for (const qint64 parent : {632, 1015, 1016, 1017})
            EXPECT_TRUE(tree.childByBand(parent, Selector::SubIndex1, band)) << parent << " band " << band;
}

TEST_F(ShippedTelecomFeeRateTree, ProvincesStationsAndRegions)
{
    const FeeRateTree tree(m_db);
    QSet<QString> classes;
    for (const char *province : {"黑龙江", "青海", "新疆", "西藏自治区", "辽宁", "内蒙古", "吉林", "甘肃", "陕西", "广东",
                                 "广西", "海南", "浙江", "福建", "四川", "宁夏", "云南", "其它地区"}) {
        const std::optional<FeeRateRow> row = tree.rowByCategoryAndName(QStringLiteral("省份"), text(province));
        ASSERT_TRUE(row) << province;
        classes.insert(row->formula);
    }
    // Every province class selects winter rows of each kind of work.
    QStringList winter;
    for (const FeeRateRow &row : tree.table2Rows())
        if (row.mainIndex == QStringLiteral("冬雨季施工增加费"))
            winter.append(row.name);
    for (const QString &klass : classes)
        for (const char *type : {"通信线路工程", "通信管道工程", "设备安装工程"})
            EXPECT_EQ(winter.filter(klass).filter(text(type)).size(), 1) << qPrintable(klass) << type;

    // The station list of the instrument fee: "不计取费用" and fourteen types.
    const QVector<FeeRateRow> stations = tree.children(FeeRateId::InstrumentStationTypes);
    ASSERT_EQ(stations.size(), 15);
    EXPECT_EQ(stations.at(0).name, text("不计取费用"));
    EXPECT_EQ(stations.at(1).name, text("数字微波通信设备安装工程－终端站、枢纽站（站）"));
    EXPECT_EQ(stations.at(14).name, text("程控、市话交换设备安装工程－长话局（路端）"));
    for (const FeeRateRow &station : stations)
        EXPECT_TRUE(station.isAmountPerUnit() && station.rate) << qPrintable(station.name);
}

// Every rate of the published fee rules, written from the rules themselves
// (工信部通信〔2016〕451号 信息通信建设工程费用定额, with the 项目建设管理费 of
// 财建〔2016〕504号 and today's VAT), never copied from the data file: a rate
// changed in the shipped tree fails here.
namespace {

// The rates of bands from to to of a band table; -1 for a band without a row
// or without a rate.
QVector<double> bandRates(const FeeRateTree &tree, qint64 parent, FeeRateTree::Selector selector, int from, int to)
{
    QVector<double> rates;
    for (int band = from; band <= to; ++band) {
        const std::optional<FeeRateRow> row = tree.childByBand(parent, selector, band);
        rates.append(row && row->rate ? *row->rate : -1);
    }
    return rates;
}

// A progressive fee table: at each bound the fee is the sum of the bands
// below it, and 10000 yuan more add the next band's rate on them.
struct ProgressiveTable
{
    QVector<double> bounds;       // yuan
    QVector<double> feeAtBound;   // yuan
    QVector<double> rateAbove;    // percent, for the band above each bound
};

// 项目建设管理费 (财建〔2016〕504号): 2 % up to 1000万, 1.5 % to 5000万, 1.2 % to
// 1亿, 1.0 % to 5亿, 0.8 % to 10亿, 0.4 % above, each on the part inside its
// band; the tree still splits the last band at 20亿. At the bounds: 20万,
// 20 + 60 = 80万, 80 + 60 = 140万, 140 + 400 = 540万, 540 + 400 = 940万,
// 940 + 100000万 × 0.4 % = 1340万 (the rules' own example for 20亿).
const ProgressiveTable managementFee2016{{1e7, 5e7, 1e8, 5e8, 1e9, 2e9},
                                        {2e5, 8e5, 1.4e6, 5.4e6, 9.4e6, 1.34e7},
                                        {1.5, 1.2, 1.0, 0.8, 0.4, 0.4}};
// The older rules (财建〔2002〕394号): 1.5 % to 1000万, 1.2 % to 5000万, 1.0 % to
// 1亿, 0.8 % to 5亿, 0.5 % to 10亿, 0.2 % to 20亿, 0.1 % above. At the bounds:
// 15万, 15 + 48 = 63万, 63 + 50 = 113万, 113 + 320 = 433万, 433 + 250 = 683万,
// 683 + 200 = 883万.
const ProgressiveTable managementFee2002{{1e7, 5e7, 1e8, 5e8, 1e9, 2e9},
                                         {1.5e5, 6.3e5, 1.13e6, 4.33e6, 6.83e6, 8.83e6},
                                         {1.2, 1.0, 0.8, 0.5, 0.2, 0.1}};

// The formula of the band an amount falls in.
using BandFormula = std::function<QString(double yuan)>;

void expectProgressive(const BandFormula &formulaFor, const ProgressiveTable &table, const char *what)
{
    for (int i = 0; i < table.bounds.size(); ++i) {
        const double bound = table.bounds.at(i);
        EXPECT_DOUBLE_EQ(feeOnAmount(formulaFor(bound), bound), table.feeAtBound.at(i)) << what << " at " << bound;
        EXPECT_DOUBLE_EQ(feeOnAmount(formulaFor(bound + 10000), bound + 10000),
                         table.feeAtBound.at(i) + 10000 * table.rateAbove.at(i) / 100)
            << what << " above " << bound;
    }
}

} // namespace

TEST_P(ShippedFeeRateTree, ManagementFeeIsProgressiveAsPublished)
{
    const FeeRateTree tree(m_db);
    const BandFormula formulaFor = [&](double yuan) {
        const std::optional<FeeRateRow> row = tree.rowByCategoryAndSelector(
            text("建设单位管理费"), Selector::SubIndex1, managementFeeBand(yuan / 10000));
        EXPECT_TRUE(row) << yuan;
        return row ? row->formula : QString();
    };
    expectProgressive(formulaFor, managementFee2016, "2016 rules");
    // Worked: 1.5亿 = 1000万×2% + 4000万×1.5% + 5000万×1.2% + 5000万×1.0%
    // = 20 + 60 + 60 + 50 = 190万; the rules' own example, 2.8亿:
    // 20 + 60 + 60 + 18000万×1% = 320万; 800万 × 2 % = 16万; 30亿:
    // 940 + 200000万×0.4% = 1740万.
    for (const auto &[amount, fee] : {std::pair{1.5e8, 1.9e6}, std::pair{2.8e8, 3.2e6}, std::pair{8e6, 1.6e5},
                                      std::pair{3e9, 1.74e7}})
        EXPECT_DOUBLE_EQ(feeOnAmount(formulaFor(amount), amount), fee) << amount;

    if (!telecom())
        return;
    for (const qint64 parent : {FeeRateId::OldManagementFeeEquipment, FeeRateId::OldManagementFeeLine,
                                FeeRateId::OldManagementFeePipeline}) {
        const BandFormula oldFormulaFor = [&](double yuan) {
            const std::optional<FeeRateRow> row =
                tree.childByBand(parent, Selector::SubIndex1, managementFeeBand(yuan / 10000));
            EXPECT_TRUE(row) << parent << " " << yuan;
            return row ? row->formula : QString();
        };
        expectProgressive(oldFormulaFor, managementFee2002, "2002 rules");
        // Their example, 2.8亿: 15 + 48 + 50 + 18000万×0.8% = 257万.
        EXPECT_DOUBLE_EQ(feeOnAmount(oldFormulaFor(2.8e8), 2.8e8), 2.57e6) << parent;
    }
}

TEST_F(ShippedTelecomFeeRateTree, FeeRowsCarryThePublishedRates)
{
    const FeeRateTree tree(m_db);
    QHash<QString, FeeRateRow> fees;
    for (const FeeRateRow &row : tree.table2Rows())
        if (row.isFeeRow())
            fees.insert(row.name, row);
    for (const FeeRateRow &row : tree.table5Rows())
        fees.insert(row.name, row);

    struct Case
    {
        const char *fee;
        std::optional<double> rate;
        const char *formula;
    };
    const Case cases[] = {
        // 人工费: 技工 114 元/工日, 普工 61 元/工日.
        {"技工费", std::nullopt, "技工总工日×114"},
        {"普工费", std::nullopt, "普工总工日×61"},
        // 规费: 社会保障费 28.5 %, 住房公积金 4.19 %, 危险作业意外伤害保险费 1 % of
        // 人工费; 工程排污费 as incurred.
        {"社会保障费", 28.5, "人工费×28.5%"},
        {"住房公积金", 4.19, "人工费×4.19%"},
        {"危险作业意外伤害保险费", 1.0, "人工费×1%"},
        {"工程排污费", std::nullopt, "按实计列"},
        // 企业管理费 27.4 % and 利润 20 % of 人工费.
        {"企业管理费", 27.4, "人工费×27.4%"},
        {"利润", 20.0, "人工费×20%"},
        // 销项税额 at today's 9 % on 直接费 + 间接费 + 利润.
        {"销项税额", 9.0, "(一+二+三)×9%"},
        // 施工队伍调遣费 = 单位调遣费定额 × 调遣人数 × 2.
        {"施工队伍调遣费", std::nullopt, "单位调遣费定额×调遣人数×2"},
        // 工程建设其他费: 安全生产费 1.5 % of 建安费 without tax.
        {"安全生产费", 1.5, "建安费_除税价×1.5%"},
        // 已完工程及设备保护费 has no rate of its own: wired and power
        // installation indoors pay none.
        {"已完工程及设备保护费", std::nullopt, ""},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(fees.contains(text(c.fee))) << c.fee;
        const FeeRateRow row = fees.value(text(c.fee));
        EXPECT_EQ(row.rate, c.rate) << c.fee;
        EXPECT_EQ(row.formula, text(c.formula)) << c.fee;
    }
}

TEST_F(ShippedTelecomFeeRateTree, RateRowsCarryThePublishedRatesByTypeOfWork)
{
    const FeeRateTree tree(m_db);
    const char *const line = "通信线路工程";
    const char *const pipe = "通信管道工程";
    const char *const equipment = "设备安装工程";
    struct Case
    {
        const char *fee;
        const char *type;       // 工程类型 (or the full rate-row name)
        const char *equipment;  // 设备安装类型
        bool outdoor;           // 室外天线、馈线部分
        std::optional<double> rate;
    };
    const Case cases[] = {
        // 辅助材料费 (表6) of 主要材料费: equipment 3 %, power equipment 5 %,
        // line 0.3 %, pipeline 0.5 %.
        {"辅助材料费", equipment, "无线通信", false, 3.0},
        {"辅助材料费", equipment, "有线通信", false, 3.0},
        {"辅助材料费", equipment, "通信电源", false, 5.0},
        {"辅助材料费", line, "", false, 0.3},
        {"辅助材料费", pipe, "", false, 0.5},
        // 文明施工费 (表7): wireless 1.1 %, wired and power 0.8 %, line and
        // pipeline 1.5 %.
        {"文明施工费", equipment, "无线通信", false, 1.1},
        {"文明施工费", equipment, "有线通信", false, 0.8},
        {"文明施工费", equipment, "通信电源", false, 0.8},
        {"文明施工费", equipment, "有线通信", true, 0.8},
        {"文明施工费", line, "", false, 1.5},
        {"文明施工费", pipe, "", false, 1.5},
        // 工地器材搬运费 (表8): equipment 1.1 %, line 3.4 %, pipeline 1.2 %.
        {"工地器材搬运费", equipment, "", false, 1.1},
        {"工地器材搬运费", line, "", false, 3.4},
        {"工地器材搬运费", pipe, "", false, 1.2},
        // 工程干扰费 (表9), in disturbed areas: line and pipeline 6 %,
        // wireless 4 %; wired and power installation none.
        {"工程干扰费", line, "", false, 6.0},
        {"工程干扰费", pipe, "", false, 6.0},
        {"工程干扰费", equipment, "无线通信", false, 4.0},
        {"工程干扰费", equipment, "有线通信", false, std::nullopt},
        // 工程点交、场地清理费 (表10): equipment 2.5 %, line 3.3 %, pipeline 1.4 %.
        {"工程点交场地清理费", equipment, "", false, 2.5},
        {"工程点交场地清理费", line, "", false, 3.3},
        {"工程点交场地清理费", pipe, "", false, 1.4},
        // 临时设施费 (表11) within / beyond 35 km: equipment 3.8 / 7.6 %,
        // line 2.6 / 5.0 %, pipeline 6.1 / 7.6 %.
        {"临时设施费", "设备安装工程(35km内)", "", false, 3.8},
        {"临时设施费", "设备安装工程(35km外)", "", false, 7.6},
        {"临时设施费", "通信线路工程(35km内)", "", false, 2.6},
        {"临时设施费", "通信线路工程(35km外)", "", false, 5.0},
        {"临时设施费", "通信管道工程(35km内)", "", false, 6.1},
        {"临时设施费", "通信管道工程(35km外)", "", false, 7.6},
        // 工程车辆使用费 (表12): wireless and line 5 %, wired, power and
        // pipeline 2.2 %.
        {"工程车辆使用费", equipment, "无线通信", false, 5.0},
        {"工程车辆使用费", equipment, "有线通信", false, 2.2},
        {"工程车辆使用费", equipment, "通信电源", false, 2.2},
        {"工程车辆使用费", line, "", false, 5.0},
        {"工程车辆使用费", pipe, "", false, 2.2},
        // 夜间施工增加费 (表13): equipment 2.1 %, line (city part) and
        // pipeline 2.5 %.
        {"夜间施工增加费", equipment, "", false, 2.1},
        {"夜间施工增加费", "通信线路工程(城区部分)", "", false, 2.5},
        {"夜间施工增加费", pipe, "", false, 2.5},
        // 冬雨季施工增加费 (表14), regions Ⅰ / Ⅱ / Ⅲ: 3.6 / 2.5 / 1.8 % for
        // line, pipeline and the outdoor part of equipment installation.
        {"冬雨季施工增加费", "通信线路工程Ⅰ类地区", "", false, 3.6},
        {"冬雨季施工增加费", "通信线路工程Ⅱ类地区", "", false, 2.5},
        {"冬雨季施工增加费", "通信线路工程Ⅲ类地区", "", false, 1.8},
        {"冬雨季施工增加费", "通信管道工程Ⅰ类地区", "", false, 3.6},
        {"冬雨季施工增加费", "通信管道工程Ⅱ类地区", "", false, 2.5},
        {"冬雨季施工增加费", "通信管道工程Ⅲ类地区", "", false, 1.8},
        {"冬雨季施工增加费", "设备安装工程(室外天线、馈线部分)Ⅰ类地区", "", false, 3.6},
        {"冬雨季施工增加费", "设备安装工程(室外天线、馈线部分)Ⅱ类地区", "", false, 2.5},
        {"冬雨季施工增加费", "设备安装工程(室外天线、馈线部分)Ⅲ类地区", "", false, 1.8},
        // 生产工具用具使用费 (表15): equipment 0.8 %, line and pipeline 1.5 %.
        {"生产工具用具使用费", equipment, "", false, 0.8},
        {"生产工具用具使用费", line, "", false, 1.5},
        {"生产工具用具使用费", pipe, "", false, 1.5},
        // 特殊地区施工增加费 (表16), yuan per 工日: altitude up to 4000 m 8,
        // above 4000 m 25; forest, swamp and shifting desert 17.
        {"特殊地区施工增加费", "海拔2000米以上(补贴8元/工日)", "", false, 8.0},
        {"特殊地区施工增加费", "海拔3000米以上(补贴8元/工日)", "", false, 8.0},
        {"特殊地区施工增加费", "海拔4000米以上(补贴25元/工日)", "", false, 25.0},
        {"特殊地区施工增加费", "原始森林地区(室外)及沼泽地区(补贴17元/工日)", "", false, 17.0},
        {"特殊地区施工增加费", "非固定沙漠地带(室外)(补贴17元/工日)", "", false, 17.0},
        // 已完工程及设备保护费 (表17): line 2 %, pipeline 1.8 %, wireless 1.5 %,
        // wired and power installation 1.8 % of the outdoor part only.
        {"已完工程及设备保护费", line, "", false, 2.0},
        {"已完工程及设备保护费", pipe, "", false, 1.8},
        {"已完工程及设备保护费", equipment, "无线通信", false, 1.5},
        {"已完工程及设备保护费", equipment, "无线通信", true, 1.5},
        {"已完工程及设备保护费", equipment, "有线通信", true, 1.8},
        {"已完工程及设备保护费", equipment, "通信电源", true, 1.8},
        {"已完工程及设备保护费", equipment, "有线通信", false, std::nullopt},
        {"已完工程及设备保护费", equipment, "通信电源", false, std::nullopt},
        // 企业管理费 27.4 % of 人工费 for every kind of work.
        {"企业管理费", line, "", false, 27.4},
        {"企业管理费", equipment, "", false, 27.4},
        {"企业管理费", pipe, "", false, 27.4},
    };
    for (const Case &c : cases) {
        const std::optional<FeeRateRow> row =
            tree.workTypeRateRow(text(c.fee), text(c.type), text(c.equipment), c.outdoor);
        const std::optional<double> rate = row ? row->rate : std::nullopt;
        EXPECT_EQ(rate, c.rate) << c.fee << " " << c.equipment << c.type << (c.outdoor ? " outdoor" : "");
        // The formula says the same rate as the row.
        if (row && row->rate && !row->isAmountPerUnit())
            EXPECT_TRUE(row->formula.endsWith(QStringLiteral("×") + QString::number(*row->rate) + QLatin1Char('%')))
                << qPrintable(row->formula);
    }
}

TEST_F(ShippedTelecomFeeRateTree, MaterialEquipmentAndTable1RatesArePublished)
{
    const FeeRateTree tree(m_db);
    const auto rateOf = [&](qint64 id) {
        const std::optional<FeeRateRow> row = tree.row(id);
        return row ? row->rate : std::nullopt;
    };
    const auto childRate = [&](qint64 parent, const char *name) {
        const std::optional<FeeRateRow> row = tree.childByName(parent, text(name));
        return row ? row->rate : std::nullopt;
    };
    const auto categoryRate = [&](const char *category, const char *name) {
        const std::optional<FeeRateRow> row = tree.rowByCategoryAndName(text(category), text(name));
        return row ? row->rate : std::nullopt;
    };
    // Materials: 运输保险费 0.1 %; 采购及保管费 (表5) equipment installation
    // 1.0 %, line 1.1 %, pipeline 3.0 %.
    EXPECT_EQ(rateOf(FeeRateId::MaterialTransportInsurance), 0.1);
    EXPECT_EQ(childRate(FeeRateId::MaterialPurchaseStorage, "设备安装工程"), 1.0);
    EXPECT_EQ(childRate(FeeRateId::MaterialPurchaseStorage, "通信线路工程"), 1.1);
    EXPECT_EQ(childRate(FeeRateId::MaterialPurchaseStorage, "通信管道工程"), 3.0);
    // Equipment: 运输保险费 0.4 %; 采购及保管费 0.82 % for equipment to be
    // installed, 0.41 % for equipment and tools that are not.
    EXPECT_EQ(rateOf(FeeRateId::EquipmentTransportInsurance), 0.4);
    EXPECT_EQ(rateOf(FeeRateId::EquipmentPurchaseStorageInstalled), 0.82);
    EXPECT_EQ(rateOf(FeeRateId::EquipmentPurchaseStorageNotInstalled), 0.41);
    // 预备费 (表一) of 工程费 + 工程建设其他费: equipment 3 %, line 4 %,
    // pipeline 5 %.
    EXPECT_EQ(categoryRate("预备费", "设备安装工程"), 3.0);
    EXPECT_EQ(categoryRate("预备费", "通信线路工程"), 4.0);
    EXPECT_EQ(categoryRate("预备费", "通信管道工程"), 5.0);
    // Small labour totals: below 100 days +15 %, 100 to 250 days +10 %.
    for (const qint64 parent : {FeeRateId::SmallLabourLine, FeeRateId::SmallLabourEquipment,
                                FeeRateId::SmallLabourPipeline}) {
        EXPECT_EQ(childRate(parent, "总工日小于100"), 15.0) << parent;
        EXPECT_EQ(childRate(parent, "总工日小于250"), 10.0) << parent;
    }
    // Today's VAT: 销项税额 9 %, equipment 13 %, services 6 %.
    EXPECT_EQ(tree.firstRowOfCategory(text("税金"))->rate, 9.0);
    for (const char *device : {"(国内)需要安装的设备", "(国内)不需安装的设备", "(引进)需要安装的设备",
                               "(引进)不需安装的设备"})
        EXPECT_EQ(categoryRate("增值税率", device), 13.0) << device;
}

TEST_F(ShippedTelecomFeeRateTree, BandTablesArePublished)
{
    const FeeRateTree tree(m_db);
    // 单位调遣费定额 (表18), yuan per person, 35 km to 4400 km.
    EXPECT_EQ(bandRates(tree, FeeRateId::DispatchFeePerPerson, Selector::SubIndex, 1, 17),
              (QVector<double>{141, 174, 240, 295, 356, 372, 417, 565, 598, 634, 675, 746, 918, 979, 1040, 1203,
                               1271}));
    // Above the last band every started step counts whole.
    struct Worked
    {
        const char *what;
        qint64 parent;
        Selector selector;
        int band;
        double quantity;
        double value;
    };
    const Worked worked[] = {
        // 5200 skilled days, equipment: one step of 1000 begun, 35 + 3 = 38.
        {"equipment people 5200 days", FeeRateId::DispatchPeopleEquipment, Selector::SubIndex2,
         dispatchPeopleBand(5200, WorkKind::Equipment), 5200, 38},
        // 7000 days fill two steps exactly: 35 + 2×3 = 41.
        {"equipment people 7000 days", FeeRateId::DispatchPeopleEquipment, Selector::SubIndex2,
         dispatchPeopleBand(7000, WorkKind::Equipment), 7000, 41},
        // 30001 days, line: one step of 5000 begun, 120 + 3 = 123.
        {"line people 30001 days", FeeRateId::DispatchPeopleLine, Selector::SubIndex2,
         dispatchPeopleBand(30001, WorkKind::Line), 30001, 123},
        // 4500 km: one step of 200 km begun above 4400, 1271 + 48 = 1319.
        {"dispatch 4500 km", FeeRateId::DispatchFeePerPerson, Selector::SubIndex, dispatchDistanceBand2017(4500),
         4500, 1319},
        // 4801 km: three steps begun, 1271 + 3×48 = 1415.
        {"dispatch 4801 km", FeeRateId::DispatchFeePerPerson, Selector::SubIndex, dispatchDistanceBand2017(4801),
         4801, 1415},
        // Optical cable 2300 km: two steps of 250 km begun above 2000,
        // 2.8 + 2×0.3 = 3.4 %; electric cable 2.3 + 2×0.2 = 2.7 %; timber
        // 23.8 + 2×1.5 = 26.8 %; others 9.9 + 2×0.6 = 11.1 %.
        {"optical cable 2300 km", FeeRateId::FreightOpticalCable, Selector::SubIndex1, freightDistanceBand(2300),
         2300, 3.4},
        {"electric cable 2300 km", FeeRateId::FreightElectricCable, Selector::SubIndex1, freightDistanceBand(2300),
         2300, 2.7},
        {"timber 2300 km", FeeRateId::FreightTimber, Selector::SubIndex1, freightDistanceBand(2300), 2300, 26.8},
        {"steel and others 2300 km", FeeRateId::FreightSteel, Selector::SubIndex1, freightDistanceBand(2300), 2300,
         11.1},
    };
    for (const Worked &w : worked)
        EXPECT_EQ(tree.bandValue(w.parent, w.selector, w.band, w.quantity), w.value) << w.what;

    // 大型施工机械调遣用车运价 (表21), yuan per km within / beyond 100 km:
    // 5 t 10.8 / 7.2, 8 t 13.7 / 9.1, 15 t 17.8 / 12.5.
    struct Machine
    {
        double km;
        double tons;
        double rate;
    };
    for (const Machine &m : {Machine{50, 5, 10.8}, Machine{150, 5, 7.2}, Machine{50, 8, 13.7},
                             Machine{150, 8, 9.1}, Machine{50, 15, 17.8}, Machine{150, 15, 12.5}}) {
        const std::optional<FeeRateRow> row = tree.largeMachineryRate(m.km, m.tons);
        ASSERT_TRUE(row) << m.km << " km " << m.tons << " t";
        EXPECT_EQ(row->rate, m.rate) << m.km << " km " << m.tons << " t";
    }
}

TEST_P(ShippedFeeRateTree, FreightAndDispatchPeopleTablesArePublished)
{
    const FeeRateTree tree(m_db);
    // 器材运杂费费率表 (表4) by distance band up to 2000 km; "——" in the rules is
    // no rate (plastics beyond 1500 km, cement beyond 500 km).
    struct Freight
    {
        qint64 parent;
        QVector<double> rates;
    };
    const Freight freight[] = {
        {FeeRateId::FreightOpticalCable, {1.3, 1.5, 1.7, 1.8, 2.0, 2.1, 2.2, 2.3, 2.4, 2.6, 2.8}},
        {FeeRateId::FreightElectricCable, {1.0, 1.1, 1.3, 1.3, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0, 2.3}},
        {FeeRateId::FreightPlastics, {4.3, 4.8, 5.4, 5.8, 6.5, 6.7, 6.9, 7.2, 7.5, -1, -1}},
        {FeeRateId::FreightTimber, {8.4, 9.4, 10.5, 11.5, 12.5, 14.7, 16.8, 18.9, 21.0, 22.4, 23.8}},
        {FeeRateId::FreightCement, {18.0, 20.0, 23.0, 24.5, 27.0, -1, -1, -1, -1, -1, -1}},
        {FeeRateId::FreightSteel, {3.6, 4.0, 4.5, 4.8, 5.4, 6.3, 7.2, 8.1, 9.0, 9.6, 9.9}},
    };
    for (const Freight &f : freight)
        EXPECT_EQ(bandRates(tree, f.parent, Selector::SubIndex1, 1, 11), f.rates) << f.parent;
    // 设备运杂费费率表 of 设备原价, by the same distances; above 2000 km every
    // 250 km begun adds 0.1 %: 2300 km gives 2.6 + 2×0.1 = 2.8 %.
    EXPECT_EQ(bandRates(tree, FeeRateId::FreightEquipment, Selector::SubIndex, 1, 11),
              (QVector<double>{0.8, 0.9, 1.0, 1.1, 1.2, 1.5, 1.7, 2.0, 2.2, 2.4, 2.6}));
    EXPECT_EQ(tree.bandValue(FeeRateId::FreightEquipment, Selector::SubIndex, freightDistanceBand(2300), 2300), 2.8);

    // 施工队伍调遣人数 (表19) by skilled labour days: equipment to 5000 days,
    // line and pipeline to 30000 days.
    const QVector<double> equipmentPeople{5, 10, 17, 24, 30, 35};
    const QVector<double> linePeople{5, 10, 17, 24, 30, 35, 40, 45, 50, 55, 60, 80, 95, 105, 120};
    EXPECT_EQ(bandRates(tree, FeeRateId::DispatchPeopleEquipment, Selector::SubIndex2, 1, 6), equipmentPeople);
    if (telecom())
        EXPECT_EQ(bandRates(tree, FeeRateId::DispatchPeopleLine, Selector::SubIndex2, 1, 15), linePeople);
    EXPECT_EQ(bandRates(tree, FeeRateId::DispatchPeoplePipeline, Selector::SubIndex2, 1, 15), linePeople);
    // The rules count the skilled days (技工总工日); the rows say so.
    for (const qint64 parent : {FeeRateId::DispatchPeopleEquipment, FeeRateId::DispatchPeopleLine,
                                FeeRateId::DispatchPeoplePipeline})
        for (const FeeRateRow &row : tree.children(parent))
            EXPECT_TRUE(row.name.contains(text("技工总工日"))) << qPrintable(row.name);
}

TEST_F(ShippedTelecomFeeRateTree, ConstructionSupervisionMeetsThePublishedBasePrices)
{
    // 建设工程监理费 of the construction stage follows the base prices of
    // 施工监理服务收费 (发改价格〔2007〕670号), in 万元: 3.3 % below 500万, then
    // 500万 16.5, 1000万 30.1, 3000万 78.1, 5000万 120.8, 8000万 181.0,
    // 1亿 218.6, 10亿 1507.0; 3亿 and 5亿 lie on the straight lines between
    // 2亿 393.4, 4亿 708.2 and 6亿 991.4: 550.8 and 849.8.
    const FeeRateTree tree(m_db);
    struct Case
    {
        double amount;
        double fee;
    };
    const Case cases[] = {{4e5, 13200},     {1e6, 33000},     {3e6, 99000},      {5e6, 165000},    {1e7, 301000},     {3e7, 781000},
                          {5e7, 1208000},   {8e7, 1810000},   {1e8, 2186000},    {3e8, 5508000},
                          {5e8, 8498000},   {1e9, 15070000}};
    for (const qint64 parent : {FeeRateId::SupervisionLine, FeeRateId::SupervisionEquipment,
                                FeeRateId::SupervisionPipeline})
        for (const Case &c : cases) {
            const std::optional<FeeRateRow> row =
                tree.childByBand(parent, Selector::SubIndex1, supervisionFeeBand(c.amount / 10000));
            ASSERT_TRUE(row) << parent << " " << c.amount;
            EXPECT_NEAR(feeOnAmount(row->formula, c.amount), c.fee, 1) << parent << " " << c.amount;
        }
}
