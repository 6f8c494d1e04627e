// 表二 of the current item from the fee-rate tree: the fee rows the settings
// show, with their outline numbers, and the formula each fee takes from the
// rate rows that fit the item.
#include "settings/feerows/feerowphases.h"

#include "platform/numbers/numberformat.h"
#include "platform/numbers/rounding.h"
#include "engine/feeparents.h"
#include "common/rowkinds.h"
#include "platform/base/errortext.h"
#include "feerules/feeratetree.h"

#include <QVariant>

#include <optional>

namespace Quadrel {

namespace {

// Every Chinese literal in this file, SQL text included, goes through this helper so it can be
// compared with QString values read from the settings and the rate library.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A setting that is empty selects nothing: an empty text is part of every name.
bool containsSetting(const QString &name, const QString &setting)
{
    return !setting.isEmpty() && name.contains(setting);
}

// The outline numerals of the first two levels; an eleventh fee has none.
QString outlineNumeral(int n)
{
    static const QString numerals = text("一二三四五六七八九十");
    // numerals holds ten characters, so n=3 gives mid(2,1), the third numeral "三". n=0 or n=11
    // fails the range test and gives an empty QString, so that row is written with an empty 序号.
    return n >= 1 && n <= numerals.size() ? numerals.mid(n - 1, 1) : QString();
}

// The rate rows of long-distance line work (长途线路工程) are named so.
QString longDistanceLineWork()
{
    return text("长途线路工程(直埋光、电缆、架空线路)");
}

// Reads the settings once in the constructor and keeps the 表二 outline state across calls.
// writeTable2Rows calls markRows on the first read of the tree, then writeRows on the second read,
// then writeWorkTypeRates, then writeVariants. The last two overwrite formulas by fee name through
// setFeeFormula, so they must come after writeRows has inserted the fee rows.
class Table2Writer
{
public:
    // m_longDistanceKey is the long-distance work name when that box is checked, otherwise the
    // project type. The labour suffix is set only when textAfterZero holds for the
    // organised-labour days text.
    Table2Writer(AppState &state, const SettingsValues &values, const FeeRateTree &tree)
        : m_state(state)
        , m_values(values)
        , m_tree(tree)
        , m_item(state.currentItemCode)
        , m_projectType(values.combo(Combo::ProjectType))
        , m_equipmentType(values.combo(Combo::InstallationType))
        , m_longDistanceKey(values.check(Check::LongDistanceLine) ? longDistanceLineWork()
                                                                  : values.combo(Combo::ProjectType))
        , m_labourSuffix(textAfterZero(values.text(Text::OrganisedLabourDays)) ? text(" (含成建制)") : QString())
        , m_family(state.editionFamily)
    {
        // The rate rows by distance end in the bound the rules draw: 26 km
        // by the dispatch distance under the oldest rules, 35 km by the
        // site's distance from the firm (K33) under the later ones.
        const QString &distance = values.text(Text::DispatchDistance);
        // Example under the oldest rules with project type 通信线路工程: distance "30" gives
        // 通信线路工程(26km外). Distance "26" fails km > 26 and gives (26km内). A text that is no number
        // also gives (26km内).
        if (isOldestRules()) {
            bool isNumber = false;
            const double km = distance.trimmed().toDouble(&isNumber);
            m_distanceKey = m_projectType + (isNumber && km > 26 ? text("(26km外)") : text("(26km内)"));
        } else {
            // The later rules ignore the distance text and key only on the K33 checkbox.
            m_distanceKey = m_projectType + (values.check(Check::SiteBeyond35Km) ? text("(35km外)") : text("(35km内)"));
        }
    }

    // Must be set before writeRows. Only 冬雨季施工增加费 reads it, and an empty class turns its province
    // filter off.
    void setProvinceClass(const QString &provinceClass) { m_provinceClass = provinceClass; }

    bool markRows(const QVector<FeeRateRow> &rows, QString *error);
    bool writeRows(const QVector<FeeRateRow> &rows, QString *error);
    // Fills the three fees that takesWorkTypeRate keeps out of rateRowFormula.
    bool writeWorkTypeRates(QString *error);
    bool writeVariants(const QString &taxRate, QString *error);

private:
    // The telecom and the radio-and-television families share most rules;
    // the oldest rules ("1") keep their own.
    bool isOldestRules() const { return m_family == QLatin1String("1"); }
    // Concatenates installation type and project type, e.g. "X" + "设备安装工程", to match a rate row's
    // full name exactly.
    QString equipmentName() const { return m_equipmentType + m_projectType; }
    bool isEquipmentWork() const { return m_projectType == text("设备安装工程"); }
    bool takesWorkTypeRate(const QString &fee) const;

    bool writeFeeRow(const FeeRateRow &row, const QString &name, QString *error);
    // The formula a rate row gives its fee in *formula; empty when it does
    // not fit. Rows of 现场管理费 write into the labour row themselves.
    bool rateRowFormula(const FeeRateRow &row, const QString &name, QString *formula, QString *error);
    bool setFeeFormula(const QString &fee, const QString &formula, QString *error);

    AppState &m_state;
    const SettingsValues &m_values;
    const FeeRateTree &m_tree;
    const QString m_item;
    const QString m_projectType;
    const QString m_equipmentType;
    const QString m_longDistanceKey;
    const QString m_labourSuffix;
    const QString m_family;
    QString m_distanceKey;
    QString m_provinceClass;

    // Outline of the rows written so far: the counters of the five levels and
    // the sort of the last row of levels 1 to 4.
    int m_counter[6] {};
    // Indices 1 to 4 hold the sort of the last row written at that level, and it becomes the
    // subsort (parent) of the next deeper row. It stays unset until a row of that level is
    // written, which leaves the deeper row's parent NULL. Index 0 is unused.
    std::optional<int> m_levelSort[5];
    // Once any level-4 row has been written, rows outside the four levels get LastLevel instead of
    // Root.
    bool m_levelFourWritten = false;
    // Sort values start at 1 and rise by one per inserted row. The first row written therefore has
    // sort 1, which level-1 rows take as their parent.
    int m_sort = 1;
    // The last 技工, 普工 or 成建制普工 row written: 现场管理费 rates go to it.
    std::optional<int> m_labourSort;
    QString m_labourName;
    // The latches of the fees whose rows follow their long-distance key row.
    bool m_siteManagementLatch = false;
    bool m_enterpriseManagementLatch = false;
    bool m_financeLatch = false;
};

// Sets working marks in the library; the second table2Rows read uses them to decide which rows are
// fee rows. A selected row marks its children only when childrenShown is set.
bool Table2Writer::markRows(const QVector<FeeRateRow> &rows, QString *error)
{
    Database &library = m_state.libraryConnection;
    const QString siteManagement = text("现场管理费");
    bool labourMark = false;
    for (const FeeRateRow &row : rows) {
        const QString &name = row.name;
        bool selected = false;
        // 临时设施费 and 现场管理费 rows are never selected by grade, type or class. Only the distance key
        // below or the labour marking can reach them.
        if (row.mainIndex != text("临时设施费") && row.mainIndex != siteManagement)
            selected = containsSetting(name, m_values.combo(Combo::ContractorGrade))
                       || containsSetting(name, m_values.combo(Combo::ProjectType))
                       || containsSetting(name, m_values.combo(Combo::ProjectClass));
        // The distance key selects regardless of the combos, e.g. a row named 通信线路工程(26km外).
        if (name.contains(m_distanceKey))
            selected = true;
        if (row.mainIndex == text("工程车辆使用费") && m_values.check(Check::LongDistanceLine)
            && name.contains(longDistanceLineWork()))
            selected = true;
        // 引进工程 is selected only when the imported-project box is checked. When it is, the marks of
        // rows named 采用国产设备 are cleared. Meeting a 采用国产设备 row clears the marks of rows named 引进工程.
        if (name == text("引进工程")) {
            selected = m_values.check(Check::ImportedProject);
            if (selected && !FeeRateTree::clearWorkingMarksNamed(library, text("采用国产设备"), error))
                return false;
        } else if (name == text("采用国产设备")) {
            if (!FeeRateTree::clearWorkingMarksNamed(library, text("引进工程"), error))
                return false;
        }
        // Labour marking starts at the row named m_longDistanceKey and marks each 技工, 普工 or 成建制普工
        // row after it. It stops after 成建制普工, or after 普工 when the line is not long-distance, so
        // long-distance work goes on to mark 成建制普工 as well.
        if (row.mainIndex == siteManagement) {
            if (name == m_longDistanceKey)
                labourMark = true;
            if (labourMark && (name == text("技工") || name == text("普工") || name == text("成建制普工"))) {
                if (!FeeRateTree::markRow(library, row.id, error))
                    return false;
                if (name == text("成建制普工") || (name == text("普工") && !m_values.check(Check::LongDistanceLine)))
                    labourMark = false;
            }
        }
        if (selected && row.childrenShown && !FeeRateTree::markChildren(library, row.id, error))
            return false;
    }
    return true;
}

// Inserts fee rows into b2 in tree order. Rate rows then overwrite their fee's formula by name,
// and an UPDATE that comes before its fee row is inserted changes nothing. When several rate rows
// of one fee match, the last one's formula wins; an empty result leaves the formula as it is.
bool Table2Writer::writeRows(const QVector<FeeRateRow> &rows, QString *error)
{
    for (const FeeRateRow &row : rows) {
        QString name = row.name.trimmed();
        // The renamed name is used only for matching; writeFeeRow still stores row.name as 费用名称.
        if (name == text("市话线路工程"))
            name = text("通信线路工程");
        if (row.isFeeRow()) {
            if (!writeFeeRow(row, name, error))
                return false;
            continue;
        }
        QString formula;
        if (!rateRowFormula(row, name, &formula, error))
            return false;
        if (!row.mainIndex.isEmpty() && !formula.isEmpty() && !setFeeFormula(row.mainIndex, formula, error))
            return false;
    }
    return true;
}

bool Table2Writer::writeFeeRow(const FeeRateRow &row, const QString &name, QString *error)
{
    // A skipped fee gets no b2 row and uses no sort value. Later formulas set for it update
    // nothing.
    if ((name == text("新技术培训费") && !m_values.check(Check::NewTechnologyTraining))
        || (name == text("仪器仪表使用费") && !m_values.check(Check::InstrumentFee)))
        return true;
    // The 2017 rules and the broadcast library always list the special-area
    // fee; it stays empty unless a region or an altitude gives it a rate.
    if (name == text("特殊地区施工增加费") && !m_values.check(Check::SpecialAreaFee)
        && m_state.quotaStandardCode != text("#3") && m_family != QLatin1String("2"))
        return true;

    int option = 0;
    QString number;
    std::optional<int> parent;
    // The syid length gives the level, 8/10/12/14 for levels 1 to 4, and each level resets the
    // counters below it. Example: two level-1 rows, then a level-2 row, then a level-3 row are
    // numbered 一, 二, (一), 1.
    switch (row.syid.size()) {
    case 8:
        option = 1;
        number = outlineNumeral(m_counter[1] + 1);
        parent = 1;   // the root is the first row
        ++m_counter[1];
        m_counter[2] = 0;
        m_levelSort[1] = m_sort;
        break;
    case 10:
        option = 2;
        number = QLatin1Char('(') + outlineNumeral(m_counter[2] + 1) + QLatin1Char(')');
        parent = m_levelSort[1];
        ++m_counter[2];
        m_counter[3] = 0;
        m_levelSort[2] = m_sort;
        break;
    case 12:
        option = 3;
        number = QString::number(m_counter[3] + 1) + QLatin1Char('.');
        parent = m_levelSort[2];
        ++m_counter[3];
        m_counter[4] = 0;
        m_counter[5] = 0;
        m_levelSort[3] = m_sort;
        break;
    case 14:
        option = 4;
        number = QStringLiteral(" (%1)").arg(m_counter[4] + 1);
        parent = m_levelSort[3];
        ++m_counter[4];
        m_counter[5] = 0;
        m_levelSort[4] = m_sort;
        m_levelFourWritten = true;
        break;
    default:
        // The root and the rows below the fourth level: the labour rows of
        // 现场管理费 and the long-distance rows go unnumbered under the
        // fourth level, the others count on under the third.
        option = m_levelFourWritten ? B2Option::LastLevel : B2Option::Root;
        if (row.mainIndex == text("现场管理费") || row.mainIndex == text("临时设施费")
            || row.mainIndex == text("工程车辆使用费")) {
            parent = m_levelSort[4];
        } else {
            // m_counter[5] is reset by every level-3 and level-4 row, so this numbering restarts
            // under each of them.
            number = QStringLiteral(" (%1)").arg(m_counter[5] + 1);
            parent = m_levelSort[3];
            ++m_counter[5];
        }
        break;
    }

    QString formula = row.formula;
    // Any formula mentioning 普工 gets the organised-labour suffix when one is set. 局领主材 is appended
    // only when the formula is exactly 国内主材.
    if (formula.contains(text("普工")))
        formula += m_labourSuffix;
    if (m_values.check(Check::IssuedMaterialFee) && row.formula == text("国内主材"))
        formula += text("+局领主材");
    // An unset parent is stored as a NULL subsort.
    if (!m_state.projectConnection.exec(
            text("INSERT INTO b2 (项目编号, 序号, 费用名称, 依据和算法, OPTION, subsort, sort) VALUES (?,?,?,?,?,?,?)"),
            {m_item, number, row.name, formula, option, parent ? QVariant(*parent) : QVariant(), m_sort}, error))
        return false;
    // Remembers the labour row most recently inserted so that a later 现场管理费 rate row can write its
    // formula there directly.
    if (name == text("技工") || name == text("普工") || name == text("成建制普工")) {
        m_labourSort = m_sort;
        m_labourName = name;
    }
    ++m_sort;
    return true;
}

bool Table2Writer::takesWorkTypeRate(const QString &fee) const
{
    // Under the oldest rules these three fees go through rateRowFormula like the others.
    return !isOldestRules()
           && (fee == text("文明施工费") || fee == text("已完工程及设备保护费") || fee == text("工程车辆使用费"));
}

// A generic match by grade, project type, class or distance key is tried first, then the fee's own
// branch. matchWhen replaces any generic result, and fees without a branch keep the generic one.
bool Table2Writer::rateRowFormula(const FeeRateRow &row, const QString &name, QString *formula, QString *error)
{
    QString &f = *formula;
    f.clear();
    const QString &fee = row.mainIndex;
    if (takesWorkTypeRate(fee))
        return true;   // writeWorkTypeRates picks their row

    const QString &c5 = m_projectType;
    if (fee != text("临时设施费") && fee != text("财务费") && fee != text("企业管理费") && fee != text("现场管理费")) {
        if (containsSetting(name, m_values.combo(Combo::ContractorGrade)) || containsSetting(name, c5)
            || containsSetting(name, m_values.combo(Combo::ProjectClass)) || name.contains(m_distanceKey))
            f = row.formula;
    }
    // Sets the formula only when match holds and clears it otherwise, discarding what the generic
    // step found.
    const auto matchWhen = [&](bool match) { f = match ? row.formula : QString(); };

    if (fee == text("辅助材料费")) {
        matchWhen((isEquipmentWork() && name == equipmentName()) || name == text("广电网络设备安装工程") || name == c5);
        // The extra share is rounded to two decimals, so a rate of 1.234 appends +光电缆设备费×1.23%.
        if (!f.isEmpty() && m_values.check(Check::CablesAsEquipment) && row.rate)
            f += text("+光电缆设备费×") + QString::number(roundHalfAway(*row.rate, 2), 'f', 2) + QLatin1Char('%');
    } else if (fee == text("特殊地区施工增加费")) {
        if (containsSetting(name, m_values.combo(Combo::RegionAdjustment))
            || containsSetting(name, m_values.combo(Combo::Altitude)))
            f = row.formula;
    } else if (fee == text("环境保护费")) {
        matchWhen((isEquipmentWork() && name == equipmentName()) || name == text("广电网络设备安装工程")
                  || (!isEquipmentWork() && name == c5));
    } else if (fee == text("工程干扰费")) {
        // The rules charge it only in a disturbed area (K30), radio sites as
        // much as lines and ducts.
        const bool disturbed = m_values.check(Check::DisturbedArea);
        matchWhen((isEquipmentWork() && name == equipmentName() && disturbed)
                  || name == text("广电网络设备安装工程") || (c5 == text("通信线路工程") && name == c5 && disturbed)
                  || (c5 == text("通信管道工程") && disturbed) || name == text("广电管道线路工程"));
    } else if (fee == text("夜间施工增加费")) {
        matchWhen((c5 == text("通信线路工程") && m_values.check(Check::NightWork))
                  || (c5 != text("通信线路工程") && name == c5));
    } else if (fee == text("仪器仪表使用费")) {
        // The generic match is dropped: this fee takes only the chosen station row or the
        // long-distance rows below.
        f.clear();
        if (name == m_values.combo(Combo::InstrumentStation))
            f = row.isAmountPerUnit() ? m_values.text(Text::InstrumentStationCount) + text("×")
                                            + (row.rate ? plainDecimal(*row.rate) : QString())
                                      : row.formula;
        // With long-distance work, a typed core count replaces the station formula on the 24-core
        // row chosen by the option. Without a core count, rows named 长途电缆线路工程 take the relay
        // count.
        if (m_values.check(Check::LongDistanceLine)) {
            const QString &cores = m_values.text(Text::CableCores);
            if (!cores.isEmpty()) {
                if (name.contains(m_values.option(Option::UpTo24Cores) ? text("24芯以下") : text("24芯以上")))
                    f = cores + text("×") + row.formula;
            } else if (name.contains(text("长途电缆线路工程"))) {
                f = m_values.text(Text::CableRelays) + text("×") + row.formula;
            }
        }
    } else if (fee == text("工程车辆使用费")) {
        // Only the oldest rules come here (takesWorkTypeRate).
        if (m_values.check(Check::LongDistanceLine))
            f.clear();
    } else if (fee == text("工地器材搬运费")) {
        if (m_values.check(Check::LongDistanceLine))
            matchWhen(name.contains(m_values.option(Option::BuriedLine) ? text("长途光、电缆(直埋)线路工程")
                                                                        : text("长途架空线路工程")));
    } else if (fee == text("工程点交场地清理费")) {
        if (m_values.check(Check::LongDistanceLine))
            matchWhen(name.contains(longDistanceLineWork()));
    } else if (fee == text("现场管理费")) {
        // The formula stays empty here, so writeRows issues no fee-wide UPDATE. The matching class
        // row is written straight into the last labour row instead.
        if (name == m_longDistanceKey)
            m_siteManagementLatch = true;
        if (m_siteManagementLatch && name == m_values.combo(Combo::ProjectClass) && m_labourSort) {
            if (!m_state.projectConnection.exec(text("UPDATE b2 SET 依据和算法=? WHERE 项目编号=? AND sort=?"),
                                                {row.formula, m_item, *m_labourSort}, error))
                return false;
            // Closes on the same rule markRows uses to stop marking labour rows.
            if ((m_labourName == text("普工") && !m_values.check(Check::LongDistanceLine))
                || m_labourName == text("成建制普工"))
                m_siteManagementLatch = false;
        }
    } else if (fee == text("企业管理费")) {
        const bool opens = name == m_longDistanceKey;
        if (opens)
            m_enterpriseManagementLatch = true;
        // Only the first class row after the key row is taken, because the latch closes on that
        // match. When the edition family is empty, the key row itself matches as well.
        if (m_enterpriseManagementLatch
            && (name == m_values.combo(Combo::ProjectClass) || (opens && m_family.isEmpty()))) {
            f = row.formula;
            m_enterpriseManagementLatch = false;
        }
    } else if (fee == text("财务费")) {
        if (name == m_longDistanceKey)
            m_financeLatch = true;
        if (m_financeLatch && name == m_values.combo(Combo::ProjectClass)) {
            f = row.formula;
            m_financeLatch = false;
        }
    } else if (fee == text("冬雨季施工增加费")) {
        if (isOldestRules()) {
            if (m_values.check(Check::OutdoorAntennaFeeder) && !c5.isEmpty())
                f = row.formula;
        } else {
            // Under the later rules the project-type condition is dropped for equipment work,
            // which is matched through the outdoor antenna-feeder box instead. A set province
            // class then rejects every row whose name lacks it.
            bool match = (c5.contains(text("设备安装工程")) && m_values.check(Check::OutdoorAntennaFeeder))
                         || name == text("广电网络设备安装工程") || (!isEquipmentWork() && containsSetting(name, c5));
            if (!m_provinceClass.isEmpty() && !name.contains(m_provinceClass))
                match = false;
            matchWhen(match);
        }
    } else if (fee == text("临时设施费")) {
        // Only the row named exactly by the distance key matches, e.g. 通信线路工程(35km内). Under the
        // oldest rules nothing is set here.
        if (!isOldestRules() && name == m_distanceKey)
            f = row.formula;
    }
    return true;
}

bool Table2Writer::setFeeFormula(const QString &fee, const QString &formula, QString *error)
{
    // Updates every b2 row of the item with that fee name; when none exists, no row changes.
    return m_state.projectConnection.exec(text("UPDATE b2 SET 依据和算法=? WHERE 项目编号=? AND 费用名称=?"),
                                          {formula, m_item, fee}, error);
}

bool Table2Writer::writeWorkTypeRates(QString *error)
{
    if (isOldestRules())
        return true;
    for (const char *fee : {"文明施工费", "工程车辆使用费", "已完工程及设备保护费"}) {
        QString failure;
        const std::optional<FeeRateRow> rate = m_tree.workTypeRateRow(
            text(fee), m_projectType, m_equipmentType, m_values.check(Check::OutdoorAntennaFeeder), &failure);
        // Failure is reported through the out-string. A missing row, or one with an empty formula,
        // leaves the formula written by writeFeeRow in place.
        if (!failure.isEmpty()) {
            setError(error, failure);
            return false;
        }
        if (rate && !rate->formula.isEmpty() && !setFeeFormula(text(fee), rate->formula, error))
            return false;
    }
    return true;
}

bool Table2Writer::writeVariants(const QString &taxRate, QString *error)
{
    // The discount is used as typed in the VAT formulas and as a number in the others.
    const QString &discount = m_values.text(Text::Table2Discount);
    bool isNumber = false;
    const double percent = discount.trimmed().toDouble(&isNumber);
    // A discount that is no number would leave a formula nothing evaluates.
    if (!discount.isEmpty() && isNumber) {
        const bool wholeMaterials = m_values.check(Check::MainMaterialsUndiscounted);
        if (m_state.isVatLayout()) {
            const QString deducted = wholeMaterials ? text("(直接费-主材费-文明施工费+企业管理费+利润+销项税额)×")
                                                    : text("(直接费-文明施工费+企业管理费+利润+销项税额)×");
            // Under the VAT layout the discount is taken off a base. With "5", not whole
            // materials: (一+二+三+四)-(直接费-文明施工费+企业管理费+利润+销项税额)×5%.
            const QString withTax = text("(一+二+三+四)-") + deducted + discount + QLatin1Char('%');
            if (!setFeeFormula(text("建筑安装工程费"), withTax, error)
                || !setFeeFormula(text("建安工程费(含税价)"), withTax, error))
                return false;
            if (m_state.quotaStandardCode == text("#3")
                && !setFeeFormula(text("建安工程费(除税价)"), text("(一+二+三)-") + deducted + discount + QLatin1Char('%'),
                                  error))
                return false;
        } else {
            // Outside the VAT layout the kept share multiplies the total. "5" gives (一+二+三+四)×95%,
            // or (一+二+三+四-主材费)×95%+主材费 when main materials are kept whole.
            const QString kept = plainDecimal(100 - percent);
            const QString formula = wholeMaterials ? text("(一+二+三+四-主材费)×") + kept + text("%+主材费")
                                                   : text("(一+二+三+四)×") + kept + text("%");
            if (!setFeeFormula(text("建筑安装工程费"), formula, error))
                return false;
        }
    }
    if (m_values.check(Check::TaxOnMaterialsAndMachines)
        && !setFeeFormula(text("税金"), text("(材料费+机械费)×") + taxRate + QLatin1Char('%'), error))
        return false;
    // Both tax settings update the same 税金 row, so when both apply under the later rules this
    // formula replaces the first.
    if (!isOldestRules() && m_values.check(Check::TaxWithoutCables)
        && !setFeeFormula(text("税金"), text("(一+二+三-光电缆费)×") + taxRate + QLatin1Char('%'), error))
        return false;
    const QString &organisedDays = m_values.text(Text::OrganisedLabourDays);
    // Always written, so an organised-labour fee from an earlier run is cleared when the days no
    // longer qualify. For example "20" gives 20×11.00.
    return setFeeFormula(text("成建制普工费"), textAfterZero(organisedDays) ? organisedDays + text("×11.00") : QString(),
                         error);
}

} // namespace

// Reads the 表二 tree twice around the marking pass and rebuilds the item's b2 rows inside one
// project and one library transaction.
bool writeTable2Rows(AppState &state, SettingsValues &values, SettingsRebuildFlags &flags, const QString &taxRate,
                     QString *error)
{
    const FeeRateTree tree(state.libraryConnection);
    QString failure;
    const QVector<FeeRateRow> firstPass = tree.table2Rows(&failure);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    // A library without a 表二 tree leaves the item's 表二 as it is.
    if (firstPass.isEmpty())
        return true;

    // Both transactions are opened before anything is deleted, and both are committed only at the
    // end.
    Transaction project(state.projectConnection);
    Transaction library(state.libraryConnection);
    if (!project.isActive() || !library.isActive()) {
        setError(error, project.isActive() ? state.libraryConnection.errorString()
                                           : state.projectConnection.errorString());
        return false;
    }

    QString provinceClass;
    // The province class is the formula of the 省份 row named by the province combo.
    if (!values.combo(Combo::Province).isEmpty()) {
        const std::optional<FeeRateRow> province
            = tree.rowByCategoryAndName(text("省份"), values.combo(Combo::Province), &failure);
        if (province)
            provinceClass = province->formula;
    }
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    // Old b2 rows and all working marks go before marking, so no marks from an earlier run reach
    // the second read.
    if (!state.projectConnection.exec(text("DELETE FROM b2 WHERE 项目编号=?"), {state.currentItemCode}, error)
        || !FeeRateTree::clearWorkingMarks(state.libraryConnection, error))
        return false;
    // An empty dispatch distance is saved as 0, which 表五甲 reads too.
    if (values.text(Text::DispatchDistance).isEmpty()) {
        // The change is written back into the settings, and both 表二 and 表五甲 are flagged for
        // rebuilding.
        values.text(Text::DispatchDistance) = text("0");
        flags[RebuildFlag::Table2] = true;
        flags[RebuildFlag::Table5j] = true;
    }

    // Constructed after the distance is filled in, so the oldest rules read "0" and key on
    // (26km内).
    Table2Writer writer(state, values, tree);
    writer.setProvinceClass(provinceClass);
    if (!writer.markRows(firstPass, error))
        return false;
    // The marks just written decide which rows are fee rows.
    const QVector<FeeRateRow> secondPass = tree.table2Rows(&failure);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    // writeRows must come first so that the later UPDATEs find the inserted rows and override
    // them.
    if (!writer.writeRows(secondPass, error) || !writer.writeWorkTypeRates(error)
        || !writer.writeVariants(taxRate, error)
        || !sjfyb(state.projectConnection, FeeParentScope::Table2, state.currentItemCode, error))
        return false;
    // The library commits first; if that fails, the project transaction is not committed.
    return library.commit(error) && project.commit(error);
}

} // namespace Quadrel
