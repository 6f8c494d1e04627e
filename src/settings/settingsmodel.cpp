/*
 * Holds the settings dialog's state for one unit item. load resets values and lists to the
 * edition's defaults, appends company and person names from the library, then replays the item's
 * stored xtbl rows through the same setters the edit methods use. While m_loaded is false those
 * setters change values but raise no rebuild flags; once loaded, each change that alters a value
 * ORs its control's flag bits into m_flags. Selecting a 工程类型 cascades: the installation type is
 * cleared, the instrument station list is refilled from the fee-rate tree and the speciality code
 * is recomputed. Free functions save the result: writeSettingsRows rewrites the rows in the
 * C/T/K/O format load reads, saveSettingsLists adds new names to the library lists, and the rest
 * apply the exchange rate, build the item name and edit bgset table settings.
 */
#include "settings/settingsmodel.h"

#include "common/formula.h"
#include "platform/base/errortext.h"
#include "projectfiles/projectsession.h"
#include "feerules/feeratetree.h"

#include <QDate>
#include <QRegularExpression>

#include <optional>

namespace Quadrel {

namespace {

// Converts UTF-8 literals, so the Chinese texts in this file can be written as they appear.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << s(item);
    return out;
}

// Built once on first use; several methods compare the 工程类型 combo against it.
const QString &installationWork()
{
    static const QString text = s("设备安装工程");
    return text;
}

// The station types of the instrument fee before K20 fills the list from
// the library.
QStringList designStationTypes()
{
    return list({"不计取费用", "数字微波通信设备安装工程－终端站、枢纽站（站）", "数字微波通信设备安装工程－中继站（站）",
                 "数字微波通信设备安装工程－分路站（站）", "卫星地球站设备安装工程－标准站（站）",
                 "卫星地球站设备安装工程－VSAT站（站）", "光纤数字传输设备安装工程－终端站（站）",
                 "光纤数字传输设备安装工程－再生中继站（站）", "移动通信设备安装工程－基站（站）",
                 "移动通信设备安装工程－交换局（局）", "载波通信设备安装工程－终端站（站）",
                 "数据通信设备安装工程－节点（节点）", "同步网设备安装工程－节点（站）",
                 "程控、市话交换设备安装工程－市话局（千门）", "程控、市话交换设备安装工程－长话局（路端）"});
}

enum class Family { Telecom, Oldest, Broadcast };

// An empty edition family is Telecom, "1" is Oldest, and every other value is Broadcast.
Family familyOf(const QString &editionFamily)
{
    if (editionFamily.isEmpty())
        return Family::Telecom;
    return editionFamily == QLatin1String("1") ? Family::Oldest : Family::Broadcast;
}

// True when code equals the SettingCode of any listed Combo, Text, Check or Option, through a fold
// over SettingCode::of.
template <typename... Codes>
bool isOneOf(const SettingCode &code, Codes... codes)
{
    return ((code == SettingCode::of(codes)) || ...);
}

// Every option button in the same group as BuriedLine counts, as do the core and relay texts and
// the long-distance check itself.
bool isLongDistance(const SettingCode &code)
{
    return (code.kind == SettingKind::Option && code.group == optionButton(Option::BuriedLine).group)
           || isOneOf(code, Text::CableCores, Text::CableRelays, Check::LongDistanceLine);
}

// 自定义工日单价: kept, never shown nor edited.
bool isDayRate(const SettingCode &code)
{
    return isOneOf(code, Text::SkilledDayRate, Text::OrganisedLabourDayRate, Text::UnorganisedLabourDayRate);
}

// What the telecom and the radio-and-television editions hide alike.
bool isHiddenOutsideOldest(const SettingCode &code)
{
    return isOneOf(code, Combo::ContractorGrade, Combo::ProjectClass, Combo::InstrumentStation,
                   Text::OrganisedLabourDays, Text::InstrumentStationCount, Check::NewTechnologyTraining,
                   Check::InstrumentFee);
}

// The company boxes, each offered the names of its 类别 of list_gs, and the
// person boxes, offered list_bz.
struct CompanyBox
{
    Combo box;
    int category;
};
// The categories 0–2 are the list_gs 类别 values used both when loadLists reads names and when
// saveSettingsLists adds them.
const CompanyBox companyBoxes[] = {{Combo::Client, 0}, {Combo::Contractor, 1}, {Combo::CompilingUnit, 2}};
const Combo personBoxes[] = {Combo::Compiler, Combo::Reviewer, Combo::ProjectLead};

// A stored option state: what the dialog writes, and the forms an older
// file may hold.
bool readBoolean(const QString &text, bool *value)
{
    // Example: " -1 " trims to "-1" and reads true, as do "TRUE" and "1"; "yes" or an empty text
    // returns false and leaves *value untouched.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("-1") || t == QLatin1String("1")) {
        *value = true;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0")) {
        *value = false;
        return true;
    }
    return false;
}

} // namespace

SettingsModel::SettingsModel(AppState &state)
    : m_state(state)
{
}

// Rebuilds values and lists from scratch for the current edition; any m_lists entry not filled
// below, such as the company and person boxes, is left empty for loadLists to append to.
void SettingsModel::applyLayoutDefaults()
{
    const bool telecom = familyOf(m_state.editionFamily) == Family::Telecom;
    m_values = SettingsValues();
    for (Check k : {Check::DomesticEquipmentInstalled, Check::DomesticEquipmentLoose, Check::SmallLabourAdjustment})
        m_values.check(k) = true;
    // Telecom deducts cables from the tax by default, while the other families count cables as
    // equipment, so exactly one of the two starts checked.
    m_values.check(Check::TaxWithoutCables) = telecom;
    m_values.check(Check::CablesAsEquipment) = !telecom;
    for (int category = 0; category < MaterialDistanceCount; ++category)
        m_values.text(materialDistance(category)) = QStringLiteral("0");
    // Telecom day rates are 48 and 19, the other families get 24 and 16.8, and the unorganised
    // rate is 16.8 everywhere.
    m_values.text(Text::SkilledDayRate) = telecom ? s("48") : s("24");
    m_values.text(Text::OrganisedLabourDayRate) = telecom ? s("19") : s("16.8");
    m_values.text(Text::UnorganisedLabourDayRate) = s("16.8");
    m_values.text(Text::ForeignAmount) = s("1");
    m_values.text(Text::ExchangeRate) = s("1");

    for (QStringList &entries : m_lists)
        entries.clear();
    listOf(Combo::ContractMode) = list({"包工包料", "包工不包料"});
    listOf(Combo::ContractorGrade) = list({"一级施工企业", "二级施工企业", "三级施工企业", "四级施工企业"});
    // Only Broadcast gets the two broadcast types; Telecom and Oldest share the three telecom
    // types.
    listOf(Combo::ProjectType) = familyOf(m_state.editionFamily) == Family::Broadcast
                                     ? list({"广电管道线路工程", "广电网络设备安装工程"})
                                     : list({"通信线路工程", "设备安装工程", "通信管道工程"});
    listOf(Combo::ProjectClass) = list({"一类工程", "二类工程", "三类工程", "四类工程"});
    listOf(Combo::RegionAdjustment)
        = list({"市区丘陵", "高原地区", "原始森林地区(室外)及沼泽地区", "非固定沙漠地带(室外)"});
    listOf(Combo::Altitude) = list({"海拔2000米以上", "海拔3000米以上", "海拔4000米以上"});
    listOf(Combo::InstrumentStation) = designStationTypes();
    listOf(Combo::FileType) = list({"概算", "预算", "结算", "决算"});
    listOf(Combo::InstallationType) = list({"无线通信", "有线通信", "通信电源"});
    listOf(Combo::CurrencyName) = list({"美元", "欧元", "韩元", "日元", "加元", "澳元", "英镑", "港元"});
    listOf(Combo::Province) = list({"黑龙江", "青海", "新疆", "西藏自治区", "辽宁", "内蒙古", "吉林", "甘肃", "陕西",
                                    "广东", "广西", "海南", "浙江", "福建", "四川", "宁夏", "云南", "其它地区"});
}

// Companies and persons are offered from the library; a library without
// the lists leaves them empty.
void SettingsModel::loadLists()
{
    // With a closed library the company and person lists stay empty.
    const Database &library = m_state.libraryConnection;
    if (!library.isOpen())
        return;
    if (library.hasTable(QStringLiteral("list_gs"))) {
        for (const CompanyBox &company : companyBoxes)
            for (const QVariantList &row : library.queryRows(
                     QStringLiteral("SELECT 公司名称 FROM list_gs WHERE 类别=? ORDER BY rowid"), {company.category}))
                listOf(company.box) << row.value(0).toString();
    }
    if (library.hasTable(QStringLiteral("list_bz"))) {
        // Each person name is appended to all three person boxes, in rowid order.
        for (const QVariantList &row : library.queryRows(QStringLiteral("SELECT 姓名 FROM list_bz ORDER BY rowid")))
            for (Combo person : personBoxes)
                listOf(person) << row.value(0).toString();
    }
}

bool SettingsModel::load(QString *error)
{
    // Cleared first so that the setters called while rows are replayed raise no rebuild flags.
    m_loaded = false;
    m_flags = SettingsRebuildFlags();
    applyLayoutDefaults();
    // Today's date is only a default: a stored T row for the compile date, applied below,
    // overwrites it.
    m_values.text(Text::CompileDate) = compileDateText(QDate::currentDate());
    loadLists();

    QString message;
    // Rows come in id order, so a later row for the same control overrides an earlier one.
    const QVector<QVariantList> rows = m_state.projectConnection.queryRows(
        QStringLiteral("SELECT 变量, 编号, 值 FROM xtbl WHERE 项目编号=? ORDER BY id"), {m_state.currentItemCode}, &message);
    // A read error leaves the defaults and lists in place, with m_loaded still false.
    if (!message.isEmpty()) {
        setError(error, message);
        return false;
    }
    // A new item with no rows gets these choices; assignCombo refuses one that a drop-down's list
    // for this edition does not hold, and that box stays empty.
    if (rows.isEmpty()) {
        assignCombo(Combo::FileType, s("预算"));
        assignCombo(Combo::ContractMode, s("包工包料"));
        assignCombo(Combo::ContractorGrade, s("三级施工企业"));
        assignCombo(Combo::ProjectType, s("通信线路工程"));
        assignCombo(Combo::ProjectClass, s("三类工程"));
        assignCombo(Combo::RegionAdjustment, s("市区丘陵"));
    } else {
        std::optional<QString> stationType;
        for (const QVariantList &row : rows) {
            // Kinds are trimmed and upper-cased, so "o1 " is read as O1; a row whose 编号 is not an
            // integer is skipped.
            const QString kind = row.value(0).toString().trimmed().toUpper();
            bool ok = false;
            const int number = row.value(1).toInt(&ok);
            if (!ok)
                continue;
            const QString value = row.value(2).toString();
            applyStoredRow(kind, number, value);
            // assignCombo checks the station value against whatever list is current at this row,
            // so the value is kept aside and assigned again after the refill below.
            if (kind == storedKind(Combo::InstrumentStation) && number == storedNumber(Combo::InstrumentStation))
                stationType = value;
        }
        // Checking K20 refilled the station list and emptied the box; the
        // list is that of the 工程类型 the rows end with, whatever their order.
        if (m_values.check(Check::InstrumentFee))
            refillStationTypes();
        if (stationType)
            assignCombo(Combo::InstrumentStation, *stationType);
    }

    // The form numbers' prefix follows the 工程类型 the item ends up with,
    // also the default one nobody picked in the box.
    fillSpecialityCode();
    m_loaded = true;
    // Assigned directly after m_loaded is set, so this flag needs no user edit.
    if (m_values.check(Check::CablesAsEquipment))
        m_flags[RebuildFlag::Table2] = true;
    return true;
}

// Rows out of range or of an unknown kind are ignored without error. C rows go through
// assignCombo, so a drop-down value missing from its list is dropped; K rows accept only 0 or 1.
void SettingsModel::applyStoredRow(const QString &kind, int number, const QString &value)
{
    if (kind == QLatin1String("C")) {
        if (number >= 0 && number < int(m_values.c.size()))
            assignCombo(number, value);
    } else if (kind == QLatin1String("T")) {
        if (number >= 0 && number < int(m_values.t.size()))
            m_values.t[size_t(number)] = value;
    } else if (kind == QLatin1String("K")) {
        bool ok = false;
        const int state = value.trimmed().toInt(&ok);
        if (ok && (state == 0 || state == 1) && number >= 0 && number < int(m_values.k.size()))
            setChecked(number, state == 1);
    } else if (kind.size() == 2 && kind.at(0) == QLatin1Char('O')) {
        // Example: rows O3 0 "False" and O3 1 "True" give only setOption(3, 1); the False row does
        // nothing.
        const int group = kind.at(1).digitValue();
        bool on = false;
        // A group always has one button on: the row of the button that is
        // on decides, whatever order the rows come in.
        if (group >= 1 && group <= 3 && readBoolean(value, &on) && on)
            setOption(group, number);
    }
}

// Sets the value only, with no flags or reactions. An editable box accepts any text; a drop-down
// accepts only text in its current list.
bool SettingsModel::assignCombo(int c, const QString &text)
{
    if (c < 0 || c >= int(m_values.c.size()))
        return false;
    if (!isComboEditable(c) && !m_lists[size_t(c)].contains(text))
        return false;
    m_values.c[size_t(c)] = text;
    return true;
}

QStringList SettingsModel::comboItems(int c) const
{
    return c >= 0 && c < int(m_lists.size()) ? m_lists[size_t(c)] : QStringList();
}

// A combo with no control entry counts as not editable.
bool SettingsModel::isComboEditable(int c) const
{
    const SettingControl *entry = control({SettingKind::Combo, c, 0});
    return entry && entry->editable;
}

// The checks run in order and the earlier ones win: day rates and the speciality code are never
// shown, the province box depends only on the quota standard code, and the installation type only
// on Telecom with the 设备安装工程 type, whatever the frames say.
bool SettingsModel::isShown(const SettingCode &code) const
{
    if (isDayRate(code) || isOneOf(code, Text::SpecialityCode))
        return false;
    if (isOneOf(code, Combo::Province))
        return m_state.quotaStandardCode == QLatin1String("#3");
    const Family family = familyOf(m_state.editionFamily);
    if (isOneOf(code, Combo::InstallationType))
        return family == Family::Telecom && m_values.combo(Combo::ProjectType) == installationWork();
    // A control in a frame this edition hides is hidden; a code without a control entry skips this
    // test and is judged by family alone.
    const SettingControl *entry = control(code);
    if (entry && !isFrameShown(entry->frame))
        return false;
    switch (family) {
    case Family::Telecom:
        return !isHiddenOutsideOldest(code);
    case Family::Oldest:
        return !isOneOf(code, Check::DisturbedArea, Check::NightWork, Check::SiteBeyond35Km);
    case Family::Broadcast:
        return !(isHiddenOutsideOldest(code)
                 || isOneOf(code, Check::OutdoorAntennaFeeder, Check::NightWork, Check::DisturbedArea,
                            Check::SiteBeyond35Km, Check::TaxWithoutCables, Check::SpecialAreaFee));
    }
    return true;
}

bool SettingsModel::isFrameShown(int frame) const
{
    // An out-of-range frame index counts as hidden.
    if (frame < 0 || frame >= frames().size())
        return false;
    const Family family = familyOf(m_state.editionFamily);
    switch (frames().at(frame).shown) {
    case SettingFrame::Shown::Always:
        return true;
    case SettingFrame::Shown::OutsideTelecom:
        return family != Family::Telecom;
    case SettingFrame::Shown::OldestFamily:
        return family == Family::Oldest;
    case SettingFrame::Shown::Never:
        return false;
    }
    return true;
}

// Day rates are disabled as well as hidden.
bool SettingsModel::isEnabled(const SettingCode &code) const
{
    if (isDayRate(code))
        return false;
    // The long-distance choices follow 长途线路工程.
    if (isLongDistance(code) && code.kind != SettingKind::Check)
        return m_values.check(Check::LongDistanceLine);
    // The long-distance check is excluded above, so it stays enabled and can switch the other
    // long-distance controls.
    return true;
}

QString SettingsModel::caption(const SettingCode &code) const
{
    const SettingControl *entry = control(code);
    // Controls without a layout entry have no caption, except the Unify box, which has no entry
    // but is labelled 统一设置.
    if (!entry)
        return code.kind == SettingKind::Unify ? s("统一设置") : QString();
    // The telecom edition relabels the three supply-fee checks and the cable tax check; other
    // editions use the layout label.
    if (familyOf(m_state.editionFamily) == Family::Telecom) {
        if (isOneOf(code, materialFeeCheck(MaterialFeeFrame::MainMaterials, MaterialFee::SupplyFee),
                    materialFeeCheck(MaterialFeeFrame::IssuedMaterials, MaterialFee::SupplyFee),
                    materialFeeCheck(MaterialFeeFrame::EquipmentTools, MaterialFee::SupplyFee)))
            return s("采购代理服务费");
        if (isOneOf(code, Check::TaxWithoutCables))
            return s("计算表二税金时扣除光缆电缆费用");
    }
    return entry->label;
}

QString SettingsModel::text(const SettingCode &code) const
{
    // Only combo and text controls carry text; checks, options and Unify return an empty string.
    if (code.kind == SettingKind::Combo && code.number >= 0 && code.number < int(m_values.c.size()))
        return m_values.c[size_t(code.number)];
    if (code.kind == SettingKind::Text && code.number >= 0 && code.number < int(m_values.t.size()))
        return m_values.t[size_t(code.number)];
    return QString();
}

bool SettingsModel::isChecked(const SettingCode &code) const
{
    // A negative number converts to a huge size_t and fails the size checks below, so it reads as
    // unchecked.
    const size_t n = size_t(code.number);
    switch (code.kind) {
    case SettingKind::Check:
        return n < m_values.k.size() && m_values.k[n];
    case SettingKind::Option:
        if (code.group == 1)
            return n < m_values.o1.size() && m_values.o1[n];
        if (code.group == 2)
            return n < m_values.o2.size() && m_values.o2[n];
        // Any option group other than 1 and 2 is read from o3.
        return n < m_values.o3.size() && m_values.o3[n];
    case SettingKind::Unify:
        return m_unifyFileType;
    default:
        return false;
    }
}

// Bit i of flags raises flag i; for example 0b101 raises flags 0 and 2. Flags are only raised
// here, never cleared, and nothing is raised before load finishes.
void SettingsModel::setFlags(unsigned flags)
{
    if (!m_loaded)
        return;
    for (size_t i = 0; i < m_flags.flags.size(); ++i)
        if (flags & (1u << i))
            m_flags.flags[i] = true;
}

// An out-of-range index or an unchanged text returns without raising flags.
void SettingsModel::setText(int t, const QString &text)
{
    if (t < 0 || t >= int(m_values.t.size()) || m_values.t[size_t(t)] == text)
        return;
    m_values.t[size_t(t)] = text;
    if (const SettingControl *entry = control({SettingKind::Text, t, 0}))
        setFlags(entry->flags);
}

// Unlike selectCombo it skips the list check, the flags and every reaction; the control lookup in
// isComboEditable also rejects an out-of-range c.
bool SettingsModel::typeCombo(int c, const QString &text)
{
    if (!isComboEditable(c))
        return false;
    m_values.c[size_t(c)] = text;
    return true;
}

bool SettingsModel::selectCombo(int c, const QString &text)
{
    if (c < 0 || c >= int(m_values.c.size()))
        return false;
    // Re-selecting the current value raises nothing and only reports whether that value would be
    // accepted.
    if (m_values.c[size_t(c)] == text)
        return isComboEditable(c) || m_lists[size_t(c)].contains(text);
    if (!assignCombo(c, text))
        return false;
    // During load the reactions below are skipped; load refills the stations and the speciality
    // code itself afterwards.
    if (!m_loaded)
        return true;
    if (const SettingControl *entry = control({SettingKind::Combo, c, 0}))
        setFlags(entry->flags);

    const Combo box = Combo(c);
    // Any region other than 市区丘陵 turns the special-area fee on, and 市区丘陵 turns it off.
    if (box == Combo::RegionAdjustment)
        setChecked(Check::SpecialAreaFee, text != s("市区丘陵"));
    if (box == Combo::ProjectType) {
        m_values.combo(Combo::InstallationType).clear();
        // Checking K20 refills the station types for the new 工程类型; the
        // box keeps the state it had.
        const bool charged = m_values.check(Check::InstrumentFee);
        // setChecked refills only on a change to checked, so forcing K20 off and then on refills
        // and clears the station box even when K20 was unchecked; each step that changes K20
        // raises its flags, so they can be raised although K20 ends where it started.
        setChecked(Check::InstrumentFee, false);
        setChecked(Check::InstrumentFee, true);
        setChecked(Check::InstrumentFee, charged);
    }
    // Runs after the installation type was cleared above, so a new 工程类型 gets its code with an
    // empty installation type.
    if (box == Combo::ProjectType || box == Combo::InstallationType)
        fillSpecialityCode();
    return true;
}

// An unchanged or out-of-range check returns before any flag or reaction.
void SettingsModel::setChecked(int k, bool checked)
{
    if (k < 0 || k >= int(m_values.k.size()) || m_values.k[size_t(k)] == checked)
        return;
    m_values.k[size_t(k)] = checked;
    if (const SettingControl *entry = control({SettingKind::Check, k, 0}))
        setFlags(entry->flags);
    // Only checking K20 refills the station list; unchecking leaves the list and the choice as
    // they are.
    if (Check(k) == Check::InstrumentFee && checked)
        refillStationTypes();
}

// Groups 1 and 2 have two buttons each; group 3 holds four, as two pairs. An index outside its
// group, an unknown group or a button that is already on changes nothing and raises no flags.
void SettingsModel::setOption(int group, int index)
{
    bool *buttons = nullptr;
    int first = 0, count = 0;
    if (group == 1 && index >= 0 && index < 2) {
        buttons = m_values.o1.data();
        count = 2;
    } else if (group == 2 && index >= 0 && index < 2) {
        buttons = m_values.o2.data();
        count = 2;
    } else if (group == 3 && index >= 0 && index < 4) {
        buttons = m_values.o3.data();
        // Example: index 3 gives first 2, so buttons 2 and 3 become off and on, while buttons 0
        // and 1 keep their states.
        first = index < 2 ? 0 : 2;
        count = 2;
    }
    if (!buttons || buttons[index])
        return;
    for (int i = first; i < first + count; ++i)
        buttons[i] = i == index;
    if (const SettingControl *entry = control({SettingKind::Option, index, group}))
        setFlags(entry->flags);
}

// The instrument fee's station types of the item's 工程类型; a library
// without them leaves the list as it was.
void SettingsModel::refillStationTypes()
{
    // An unavailable fee-rate tree leaves the list and the choice untouched.
    const FeeRateTree tree(m_state.libraryConnection);
    if (!tree.isAvailable())
        return;
    QStringList names;
    // 设备安装工程 gets every child of the station-types node; 通信线路工程 and each other type get the single
    // row of their own node.
    if (m_values.combo(Combo::ProjectType) == installationWork()) {
        for (const FeeRateRow &row : tree.children(FeeRateId::InstrumentStationTypes))
            names << row.name;
    } else {
        const qint64 id = m_values.combo(Combo::ProjectType) == s("通信线路工程") ? FeeRateId::InstrumentStationLine
                                                                                  : FeeRateId::InstrumentStationOther;
        if (const std::optional<FeeRateRow> row = tree.row(id))
            names << row->name;
    }
    // Replacing the list also empties the choice, which load and selectCombo rely on.
    if (names.isEmpty())
        return;
    listOf(Combo::InstrumentStation) = names;
    m_values.combo(Combo::InstrumentStation).clear();
}

void SettingsModel::fillSpecialityCode()
{
    // With no fee-rate tree, the previous speciality code stays.
    const FeeRateTree tree(m_state.libraryConnection);
    if (!tree.isAvailable())
        return;
    // A 工程类型 the tree gives no code (设备安装工程 before its 设备安装类型
    // is picked) leaves no prefix of the type before it behind.
    m_values.text(Text::SpecialityCode)
        = tree.specialityCode(m_values.combo(Combo::ProjectType), m_values.combo(Combo::InstallationType));
}

// ---- saving --------------------------------------------------------------

bool writeSettingsRows(Database &project, const QString &itemCode, const SettingsValues &values,
                       const QString &unifiedFileType, QString *error)
{
    // Each failing step below returns before commit, with the database message in error.
    Transaction transaction(project);
    // Deleting first makes the write a full replacement: a value that is now empty gets no row and
    // comes back as its default on the next load.
    if (!project.exec(QStringLiteral("DELETE FROM xtbl WHERE 项目编号=?"), {itemCode}, error))
        return false;
    Statement insert = project.prepare(QStringLiteral("INSERT INTO xtbl (项目编号, 变量, 编号, 值) VALUES (?, ?, ?, ?)"), error);
    if (!insert.isValid())
        return false;
    // The one prepared insert is rebound and run again for every row.
    const auto add = [&](const QString &kind, int number, const QString &value) {
        insert.bindAll({itemCode, kind, number, value});
        return insert.exec(error);
    };
    const QString combo = QStringLiteral("C"), text = QStringLiteral("T"), check = QStringLiteral("K");
    for (int c = 0; c < int(values.c.size()); ++c)
        if (!values.c[size_t(c)].isEmpty() && !add(combo, c, values.c[size_t(c)]))
            return false;
    // Runs after this item's combo rows exist, and without an item filter it rewrites the stored
    // file type of every item, this one included.
    if (!unifiedFileType.isEmpty()
        && !project.exec(QStringLiteral("UPDATE xtbl SET 值=? WHERE 变量=? AND 编号=?"),
                         {unifiedFileType, storedKind(Combo::FileType), storedNumber(Combo::FileType)}, error))
        return false;
    for (int t = 0; t < int(values.t.size()); ++t)
        if (!values.t[size_t(t)].isEmpty() && !add(text, t, values.t[size_t(t)]))
            return false;
    // Checks are always written, as 1 or 0, the only states applyStoredRow accepts.
    for (int k = 0; k < int(values.k.size()); ++k)
        if (!add(check, k, values.k[size_t(k)] ? QStringLiteral("1") : QStringLiteral("0")))
            return false;
    // Options are written as True or False, which readBoolean reads back; the row number is the
    // button index within O1, O2 or O3.
    const auto addGroup = [&](const QString &kind, const bool *buttons, int count) {
        for (int i = 0; i < count; ++i)
            if (!add(kind, i, buttons[i] ? QStringLiteral("True") : QStringLiteral("False")))
                return false;
        return true;
    };
    if (!addGroup(QStringLiteral("O1"), values.o1.data(), int(values.o1.size()))
        || !addGroup(QStringLiteral("O2"), values.o2.data(), int(values.o2.size()))
        || !addGroup(QStringLiteral("O3"), values.o3.data(), int(values.o3.size())))
        return false;
    return transaction.commit(error);
}

// The default contractor is updated before the library is checked, so it changes even when the
// library is closed, in which case the function returns true.
bool saveSettingsLists(AppState &state, const SettingsValues &values, QString *error)
{
    Database &library = state.libraryConnection;
    if (!values.combo(Combo::Contractor).isEmpty())
        state.defaultContractor = values.combo(Combo::Contractor);
    if (!library.isOpen())
        return true;
    // An older library may lack a list: there is nothing to offer from it.
    const bool companies = library.hasTable(QStringLiteral("list_gs"));
    const bool persons = library.hasTable(QStringLiteral("list_bz"));
    Transaction transaction(library);
    // A company is offered in the list of its own 类别, so it is missing
    // there even when another list names it.
    for (const CompanyBox &company : companyBoxes) {
        // An empty box or a missing list_gs skips the company; a query error stops the whole save.
        const QString &name = values.combo(company.box);
        if (!companies || name.isEmpty())
            continue;
        bool found = false;
        QString message;
        library.queryValue(QStringLiteral("SELECT 1 FROM list_gs WHERE 类别=? AND 公司名称=?"),
                           {company.category, name}, &found, &message);
        if (!message.isEmpty()) {
            setError(error, message);
            return false;
        }
        if (!found
            && !library.exec(QStringLiteral("INSERT INTO list_gs (类别, 公司名称) VALUES (?, ?)"),
                             {company.category, name}, error))
            return false;
    }
    // Persons share one list, so a name already there under any role is not added again.
    for (Combo person : personBoxes) {
        const QString &name = values.combo(person);
        if (!persons || name.isEmpty())
            continue;
        bool found = false;
        QString message;
        library.queryValue(QStringLiteral("SELECT 1 FROM list_bz WHERE 姓名=?"), {name}, &found, &message);
        if (!message.isEmpty()) {
            setError(error, message);
            return false;
        }
        if (!found && !library.exec(QStringLiteral("INSERT INTO list_bz (姓名) VALUES (?)"), {name}, error))
            return false;
    }
    return transaction.commit(error);
}

// Only the exchange rate is applied; when toFiniteNumber rejects T21's text, the state keeps its
// previous rate.
void applySettingsToState(AppState &state, const SettingsValues &values)
{
    double rate = 0;
    if (toFiniteNumber(values.text(Text::ExchangeRate), &rate))
        state.exchangeRate = rate;
}

QString settingsItemName(const SettingsValues &values)
{
    QString name = values.text(Text::UnitItemName);
    // Example: code "A1" and name "Line\r\nB" give "[A1]Line"; a name without a line break is kept
    // whole.
    const int lineBreak = int(name.indexOf(QRegularExpression(QStringLiteral("[\r\n]"))));
    if (lineBreak >= 0)
        name.truncate(lineBreak);
    return QStringLiteral("[") + values.text(Text::ProjectCode) + QStringLiteral("]") + name;
}

// ---- table settings --------------------------------------------------------

const QStringList &tableSettingColumns()
{
    static const QStringList columns {s("显示"), s("表格名称"), s("报表标题"), s("表格编号")};
    return columns;
}

// The column name written into the SQL always comes from the fixed list and is passed through
// quoteIdentifier.
bool editTableSetting(Database &project, int id, const QString &column, const QVariant &value, QString *error)
{
    const int index = int(tableSettingColumns().indexOf(column));
    if (index < 0) {
        setError(error, s("表格设置没有这一列: ") + column);
        return false;
    }
    const QString &name = tableSettingColumns().at(index);
    // The 显示 column stores 1 or 0 from the value's boolean; the other columns store the value as
    // given.
    const QVariant stored = index == 0 ? QVariant(value.toBool() ? 1 : 0) : value;
    if (!project.exec(QStringLiteral("UPDATE bgset SET ") + quoteIdentifier(name) + QStringLiteral("=? WHERE id=?"),
                      {stored, id}, error))
        return false;
    // An update that touched no row means no bgset row has this id, which is reported as an error.
    if (project.changes() == 0) {
        setError(error, s("表格设置没有这一行: ") + QString::number(id));
        return false;
    }
    return true;
}

QString tableToolForSettingId(int id)
{
    static const char *const tools[] = {"but11", "but21", "but31", "but32", "but41", "but42", "but43", "but44",
                                        "but45", "but46", "but47", "but48", "but51", "but52", "but33"};
    // Ids 1 to 15 map to tools[id - 1]; for example 15 gives "but33", and any other id gives an
    // empty string.
    if (id < 1 || id > 15)
        return QString();
    return QString::fromLatin1(tools[id - 1]);
}

} // namespace Quadrel
