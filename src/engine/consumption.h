#pragma once

#include "common/projectcontext.h"
#include "platform/db/database.h"
#include "projectfiles/projectupgrade.h"
#include <QString>

#include <functional>
#include <memory>

namespace Quadrel {

// What the breakdown of a quota row into its consumption list depends on
// besides the two databases.
struct ConsumptionContext
{
    bool vatLayout = false;      // VatMode 营改增: hlb carries 税率
    bool vatEraLibrary = false;  // QuotaStandardCode holds "#": library rates count
    static ConsumptionContext of(const Edition &edition);
};

// Builds consumption lists (hlb) from the quota library. One builder keeps
// its prepared statements, so a rebuild of many rows prepares them once.
class ConsumptionBuilder
{
public:
    ConsumptionBuilder(Database &project, const Database &library, const ConsumptionContext &context);
    ~ConsumptionBuilder();
    ConsumptionBuilder(const ConsumptionBuilder &) = delete;
    ConsumptionBuilder &operator=(const ConsumptionBuilder &) = delete;

    // addrcj: the consumption lines of 表三甲 row rowId (bh) for the
    // breakdown code (A[拆][+B*k], see QuotaCode). Replace deletes the row's
    // lines first; KeepExisting builds only when the row has none, whatever item
    // they were written under, so a rebuild never doubles a list. Materials
    // of B get 系数 k; a project price in 表四 (b4) wins over the library
    // price. A demolition code gets no materials at all. Machines and
    // instruments come from A and, for a merged code, from B with k in
    // 系数; their price is that of the item's 表三乙/丙 line of the same
    // machine when there is one. Codes the library lacks add nothing.
    // Lines written mark their tables stale (StaleKind::Materials,
    // Machines) in the same transaction; Replace marks both, since the
    // lines it replaced are gone.
    bool addrcj(ConsumptionLines lines, const QString &itemCode, qint64 rowId, const QString &breakdownCode,
                double machineCoefficient, double instrumentCoefficient, QString *error = nullptr);

private:
    struct Statements;
    std::unique_ptr<Statements> m;
};

// ConsumptionBuilder::addrcj once, on the project and library of ctx with
// the rules of its edition.
bool addrcj(const ProjectContext &ctx, ConsumptionLines lines, const QString &itemCode, qint64 rowId,
            const QString &breakdownCode, double machineCoefficient, double instrumentCoefficient,
            QString *error = nullptr);

// hbdeh: the labour of a merged row A+B*k: 单位技工 = A's 技工工日 + k × B's
// (likewise 普工), then 结算技工 = 单位技工 × 数量 × rate and 结算普工 with
// rate1, to two decimals; an empty or 0 coefficient counts as 1. A quota the
// library lacks adds nothing. False for a code without a step part.
bool hbdeh(Database &project, const Database &library, const QString &mergedCode, qint64 rowId,
           QString *error = nullptr);

// addrcj as a function value: the same type as the project upgrades'
// AddrcjHook, so it goes straight into UpgradeHooks.
using AddrcjFunction
    = std::function<bool(ConsumptionLines lines, const QString &itemCode, qint64 quotaRowId, const QString &libraryCode,
                         double machineCoefficient, double instrumentCoefficient, QString *error)>;

// The addrcj of the format upgrades (UpgradeHooks::addrcj), for one run of
// the version chain on the connections of ctx: one builder whose statements
// are prepared at the first row and reused for every other, so rebuilding
// the lists of a large project stays set-wise. VAT rates are written when
// the list has its 税率 column by then (the chain adds it before the
// rebuild) and the library is of the VAT era. Do not keep it past the upgrade:
// its statements belong to the connections as they are open now.
AddrcjFunction makeUpgradeAddrcjHook(const ProjectContext &ctx);

} // namespace Quadrel
