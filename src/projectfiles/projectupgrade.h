#pragma once

#include "common/appstate.h"
#include "platform/db/database.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace Quadrel {

// What addrcj does with the lines a 表三甲 row already has.
enum class ConsumptionLines {
    KeepExisting, // builds the list only when the row has none
    Replace,      // deletes the row's lines first
};
// addrcj (lines, item code, quota row id, library quota code, machine
// coefficient, instrument coefficient): writes the consumption lines of one
// 表三甲 row from the open library. Provided by the engine.
using AddrcjHook
    = std::function<bool(ConsumptionLines lines, const QString &itemCode, qint64 quotaRowId, const QString &libraryCode,
                         double machineCoefficient, double instrumentCoefficient, QString *error)>;
// Whose fee rows sjfyb relinks.
enum class FeeParentScope {
    EveryItem, // 表二 and 表五甲 of every item (the format upgrade)
    Table2,    // 表二 of the current item
    Table5j,   // 表五甲 of the current item
};
// sjfyb (scope): rebuilds the parent links (base) of 表二 and 表五甲.
// Provided by the engine.
using SjfybHook = std::function<bool(FeeParentScope scope, QString *error)>;

// The engine's procedures the format upgrades call. A conversion that needs
// a procedure not given fails the upgrade, which then leaves the file as it
// was; it runs again at the next opening.
struct UpgradeHooks
{
    AddrcjHook addrcj;
    SjfybHook sjfyb;
    // Makes the addrcj of one run of the chain, called when the consumption
    // lists are about to be rebuilt (both connections open, the schema steps
    // done); for an addrcj that prepares its statements on the connections
    // as they are then. Takes the place of addrcj when given.
    std::function<AddrcjHook()> makeAddrcj;
};

// What a file's format version asks for.
struct UpgradePlan
{
    QString fromVersion;            // as found; empty without a 版本 row
    QString toVersion;              // what the file will hold afterwards
    bool createConsumptionList = false; // no 版本 row: hlb is missing
    bool copyInstruments = false;   // A: CopyInstrumentRows
    bool rebuildConsumption = false;// B: UpgradeProjectColumns + RebuildConsumptionLists
    bool feeParentLinks = false;    // C: sjfyb 0
    bool vatLayout = false;         // D: AddVatColumns + the library's 税金 rate
    // The file lacks lookup indexes of the schema: they are added without
    // changing the version (the content and its meaning stay as they are).
    bool lookupIndexes = false;

    bool changesFile() const { return toVersion != fromVersion; }
};

// The chain: none → 2.5 → 5 (A, B, C), 3 → 5 (B, C), 4 → 5 (C), then 5 → 6
// (D) when the project's library is of the VAT era. 6 and unknown versions
// stay as they are. One plan covers the whole way in one opening.
UpgradePlan planProjectUpgrade(const QString &version, bool vatEraLibrary);

struct UpgradeResult
{
    UpgradePlan plan;
    // The steps run, in order, by their procedure names.
    QStringList steps;
    QString vatMode;                // VatMode: "营改增" for a version-6 file
    bool hasConsumptionList = false;// HasConsumptionList: the file has hlb
};

// The plan the file's version asks for and the file as it is (VatMode,
// HasConsumptionList), without running or writing anything: for an opening
// that must leave the file at its version.
UpgradeResult inspectProjectUpgrade(const Database &project, bool vatEraLibrary);

// The version chain of a project database, as one transaction: first the
// schema steps (each adds only what is missing), then the data conversions
// A, B, C, D in that order, and the new 版本 last. Any failure rolls all of
// it back, so the file keeps its former version and the next opening runs
// the chain again; result then describes the file as it stayed.
bool upgradeProject(Database &project, const Database &library, const QString &editionFamily,
                    bool vatEraLibrary, const UpgradeHooks &hooks, UpgradeResult *result,
                    QString *error = nullptr);

// The same on ProjectConnection and LibraryConnection of state; writes
// state.vatMode and state.hasConsumptionList (also after a failure, for the
// file as it stayed).
bool upgradeProject(AppState &state, bool vatEraLibrary, const UpgradeHooks &hooks, UpgradeResult *result,
                    QString *error = nullptr);

// The single steps; each may run inside the chain's transaction.

// Creates the consumption list hlb when it is missing.
bool UpgradeProjectV25(Database &project, QString *error = nullptr);

// A: copies every 表三乙 row (subsort 1) whose machine the library lists as an
// instrument (jxk.备注 "仪表费") into 表三丙, column by column by position;
// the 表三乙 row stays.
bool CopyInstrumentRows(Database &project, const Database &library, QString *error = nullptr);

// B, schema: 系数 of hlb (1 for existing lines), 机械编号 of b3y and b3b.
bool UpgradeProjectColumns(Database &project, QString *error = nullptr);

// B, data: the consumption lines of every 表三甲 row taken from a library
// (定额编号1 set), through addrcj with mode 0 and coefficients 1. Rows that
// already have lines keep them and get none added, so manual lines are not
// doubled.
bool RebuildConsumptionLists(Database &project, const AddrcjHook &addrcj, QString *error = nullptr);

// D, data: the library's 税金 rate (feilv, MainIndex 税金, first by id) on
// every unit item through ApplyVatRate. Nothing when the library has no
// such rate.
bool applyLibraryVatRate(Database &project, const Database &library, const QString &editionFamily,
                         QString *error = nullptr);

} // namespace Quadrel
