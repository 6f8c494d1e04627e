#pragma once

#include "platform/db/database.h"
#include "feerules/bands.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace Quadrel {

// The rows and parents the program addresses by id in every library's
// fee-rate tree (feilv). Parents hold a selector table: one child per
// setting value or per band.
namespace FeeRateId {
constexpr qint64 MaterialTransportInsurance = 67;       // 运输保险费 of materials
constexpr qint64 MaterialPurchaseStorage = 68;          // parent: 采购及保管费 by 工程类型
constexpr qint64 QualitySupervision = 92;               // parent: 工程质量监督费 by 工程类型
constexpr qint64 FreightOpticalCable = 110;             // parents 110..115: 运杂费 of the six material
constexpr qint64 FreightElectricCable = 111;            //   categories by distance band (SubIndex1)
constexpr qint64 FreightSteel = 112;
constexpr qint64 FreightPlastics = 113;
constexpr qint64 FreightTimber = 114;
constexpr qint64 FreightCement = 115;
constexpr qint64 InstrumentStationTypes = 130;          // parent: station types of 设备安装工程
constexpr qint64 InstrumentStationLine = 131;           // the station type of 通信线路工程
constexpr qint64 InstrumentStationOther = 132;          // the station type of the other 工程类型
constexpr qint64 PurchasingAgency = 250;                // 采购代理服务费 of materials
constexpr qint64 OldManagementFeeEquipment = 260;       // parents 260..262: 建设单位管理费 of the
constexpr qint64 OldManagementFeeLine = 261;            //   oldest rules by amount band (SubIndex1)
constexpr qint64 OldManagementFeePipeline = 262;
constexpr qint64 SmallLabourLine = 403;                 // parents 403, 406, 409: "总工日小于100",
constexpr qint64 SmallLabourEquipment = 406;            //   "总工日小于250"
constexpr qint64 SmallLabourPipeline = 409;
constexpr qint64 DispatchPeopleEquipment = 425;         // parents 425, 429, 571: people by labour-day
constexpr qint64 DispatchPeopleLine = 429;              //   band (SubIndex2)
constexpr qint64 DispatchPeoplePipeline = 571;
constexpr qint64 DispatchFeePerPerson = 427;            // parent: 单位调遣费定额 by distance band (SubIndex)
constexpr qint64 OrganisedLabourFeePerPerson = 428;     // parent: the same for 成建制普工 (SubIndex)
constexpr qint64 SupervisionDesignStage = 632;          // parent: 监理费 of the design stage (SubIndex1)
constexpr qint64 SupplyFeeTwoStage = 649;               // 供销部门手续费 of equipment, 两级中转
constexpr qint64 SupplyFeeDirect = 650;                 //   and 不需中转 (oldest rules)
constexpr qint64 FreightEquipment = 651;                // parent: 运杂费 of 设备 by distance band (SubIndex)
constexpr qint64 EquipmentTransportInsurance = 664;     // 运输保险费 of equipment
constexpr qint64 EquipmentPurchaseStorageInstalled = 666;    // 采购及保管费 of equipment to be installed
constexpr qint64 EquipmentPurchaseStorageNotInstalled = 667; //   and not to be installed
constexpr qint64 OrganisedLabourPeople = 700;           // parent: 成建制普工 people by band (SubIndex2)
constexpr qint64 SupervisionLine = 1015;                // parents 1015..1017: 监理费 of the construction
constexpr qint64 SupervisionEquipment = 1016;           //   stage by amount band (SubIndex1)
constexpr qint64 SupervisionPipeline = 1017;
constexpr qint64 EquipmentSupplyFee = 1060;             // 供销部门手续费 (telecom: 采购代理服务费) of equipment
} // namespace FeeRateId

// The parents of the tables that are split by 工程类型; 0 for a kind that
// has no table of its own.
qint64 dispatchPeopleParent(WorkKind kind);
qint64 smallLabourParent(WorkKind kind);
qint64 constructionSupervisionParent(WorkKind kind);
qint64 oldManagementFeeParent(WorkKind kind);

// The freight parent of a material category code (2 光缆 … 14 设备); 0 for
// any other code.
qint64 freightParent(int materialType);

// The name of the rate rows that a 表二 fee split by work type gives an item:
// for 设备安装工程 the 设备安装类型 in front of it ("无线通信" gives
// "无线通信设备安装工程"; none chosen gives "设备安装工程" itself), for every
// other 工程类型 the type alone.
QString workTypeRowName(const QString &projectType, const QString &equipmentType);

// The ending of a rate row that counts only for the outdoor part of an
// installation (the item's 室外天线、馈线部分), as 已完工程及设备保护费 of wired
// and power equipment.
QString outdoorPartSuffix();

// One row of the fee-rate tree. Numbers the row leaves empty stay empty:
// an empty 费率 is not a rate of 0.
struct FeeRateRow
{
    qint64 id = 0;
    qint64 parent = 0;                  // PARENT; 0 for a row without one
    QString syid;                       // outline code, 2 characters a level
    qint64 number = 0;                  // 编号, the row's key in the editor
    QString name;                       // 费率名称
    std::optional<double> rate;         // 费率
    QString formula;                    // 依据和算法
    QString mainIndex;                  // MainIndex
    std::optional<double> subIndex;     // SubIndex
    std::optional<double> subIndex1;    // SubIndex1
    std::optional<double> subIndex2;    // SubIndex2
    std::optional<double> imageIndex;   // ImageIndex
    bool shown = false;                 // sc: a fee row shown by default
    bool childrenShown = false;         // sc1: selecting it shows its children
    bool marked = false;                // sc2: shown by the last 表二 regeneration
    QString unit;                       // 单位; "元" makes 费率 an amount per unit

    int level() const { return int(syid.size()) / 2; }
    bool isAmountPerUnit() const { return unit == QStringLiteral("元"); }
    // A row the 表二 and 表五甲 regenerations write out; the others are rate
    // rows that supply formulas.
    bool isFeeRow() const { return shown || marked; }
};

// Read access to the fee-rate tree of one quota library: the look-up forms
// the settings, the computations and the VAT rates use. Every look-up of a
// single row returns the first row in id order, so a library with two rows
// that fit gives the same answer every time. A look-up that finds nothing,
// and every look-up on a library without the table, gives no row (with
// *error set only when a query could not run).
class FeeRateTree
{
public:
    // Which selector column holds the band or the choice of a table.
    enum class Selector { SubIndex, SubIndex1, SubIndex2 };

    explicit FeeRateTree(const Database &library);

    // False for a library without a fee-rate tree: it generates no fee rows.
    bool isAvailable() const { return m_available; }

    std::optional<FeeRateRow> row(qint64 id, QString *error = nullptr) const;
    // The children of parent in id order (the table order of the library).
    QVector<FeeRateRow> children(qint64 parent, QString *error = nullptr) const;
    std::optional<FeeRateRow> childByName(qint64 parent, const QString &name, QString *error = nullptr) const;
    std::optional<FeeRateRow> childByBand(qint64 parent, Selector selector, int band,
                                          QString *error = nullptr) const;

    // The value a band table gives for a quantity: the row's 费率 for an
    // ordinary band; for the open-ended band its formula evaluated with the
    // quantity in place of "n". No value when the band has no row, the row no
    // 费率, or the formula does not evaluate.
    std::optional<double> bandValue(qint64 parent, Selector selector, int band, double quantity,
                                    QString *error = nullptr) const;

    // A selector row found by its name alone, whatever it serves (the region
    // and altitude factors).
    std::optional<FeeRateRow> rowByName(const QString &name, QString *error = nullptr) const;
    std::optional<FeeRateRow> rowByNameAndSelector(const QString &name, Selector selector, int value,
                                                   QString *error = nullptr) const;

    // Rows by the fee item or category they serve (MainIndex).
    std::optional<FeeRateRow> firstRowOfCategory(const QString &mainIndex, QString *error = nullptr) const;
    std::optional<FeeRateRow> rowByCategoryAndName(const QString &mainIndex, const QString &name,
                                                   QString *error = nullptr) const;
    std::optional<FeeRateRow> rowByCategoryAndSelector(const QString &mainIndex, Selector selector, int value,
                                                       QString *error = nullptr) const;
    std::optional<FeeRateRow> rowByCategoryNameAndSelector(const QString &mainIndex, const QString &name,
                                                           Selector selector, int value,
                                                           QString *error = nullptr) const;
    // The rate row of a 表二 fee whose rates differ by work type (工程车辆使用费,
    // 文明施工费, 已完工程及设备保护费): among the fee's rate rows, the row named
    // workTypeRowName(projectType, equipmentType), or for an item with an
    // outdoor part that name followed by outdoorPartSuffix(); where both
    // exist the last in outline order counts. No row when none fits: the
    // fee then keeps the formula of its own row.
    std::optional<FeeRateRow> workTypeRateRow(const QString &fee, const QString &projectType,
                                              const QString &equipmentType, bool outdoorPart,
                                              QString *error = nullptr) const;
    // The 专业代号 the tree gives a 工程类型 (an equipment item's is named with
    // its 设备安装类型, workTypeRowName): the letters its form numbers begin
    // with, TXL for 通信线路工程. Empty when the tree names none.
    QString specialityCode(const QString &projectType, const QString &equipmentType) const;
    // Every row of a category in outline (syid) order.
    QVector<FeeRateRow> rowsOfCategory(const QString &mainIndex, QString *error = nullptr) const;

    // The transport rate of the large-machinery dispatch for a distance and
    // a machine's tonnage: the 大型施工机械调遣费 row with
    // SubIndex1 <= distance < SubIndex2 and SubIndex <= tonnage < ImageIndex.
    std::optional<FeeRateRow> largeMachineryRate(double distance, double tonnage, QString *error = nullptr) const;

    // The 表二 subtree: its root "010100" and every row under "010101", in
    // syid order, which is the order of the generated rows.
    QVector<FeeRateRow> table2Rows(QString *error = nullptr) const;
    // The shown rows under "0102" in syid order; the first is 表五甲's root.
    QVector<FeeRateRow> table5Rows(QString *error = nullptr) const;
    // The whole tree in syid order.
    QVector<FeeRateRow> allRows(QString *error = nullptr) const;

    // The working marks (sc2) of the 表二 regeneration. They live in the
    // library file and are shared by every project that uses it, so they are
    // written on the library connection itself.
    static bool clearWorkingMarks(Database &library, QString *error = nullptr);
    static bool markRow(Database &library, qint64 id, QString *error = nullptr);
    static bool markChildren(Database &library, qint64 parent, QString *error = nullptr);
    static bool clearWorkingMarksNamed(Database &library, const QString &name, QString *error = nullptr);

private:
    QVector<FeeRateRow> select(const QString &where, const QVariantList &params, const QString &orderBy,
                               bool firstOnly, QString *error) const;
    std::optional<FeeRateRow> first(const QString &where, const QVariantList &params, QString *error) const;

    const Database &m_library;
    bool m_available = false;
    QString m_selectList;
};

} // namespace Quadrel
