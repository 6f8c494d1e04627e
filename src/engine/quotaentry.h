#pragma once

#include "common/projectcontext.h"
#include "engine/supplementarymaterial.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace Quadrel {

class Prompter;

// A step conversion (步距换算) of a quota: the entry adds whole steps of
// quota stepCode for the amount beyond base.
struct StepConversion
{
    QString name;             // 换算名称: the frame reads "步距换算(" name ")"
    QString base;             // 基本量
    QString increment;        // 增加量
    QString unitLabel;
    QString stepCode;         // 定额号 of the step quota
    QString nameTemplate;     // item name, "{sl}" standing for the actual amount

    bool isValid() const { return !stepCode.isEmpty(); }
};

// A main material of the quota, with the library materials that may replace
// it (codes beginning with its code and "B").
struct MainMaterialEntry
{
    QString code;
    QString name;
    QStringList replacements; // each 材料编号 "|" 材料名称

    QString text() const { return code + QLatin1Char('|') + name; }
};

// What the quantity and conversion dialog shows for one quota.
struct QuotaEntryDialogInput
{
    QString code;
    QString name;
    QString unit;
    QString quantity;              // empty for a new row
    QStringList adjustments;       // 换算名称[换算内容], first of each name
    QVector<MainMaterialEntry> mainMaterials;
    StepConversion step;
};

// What the dialog leaves behind.
struct QuotaEntryDialogResult
{
    bool accepted = false;         // false: Cancel or closed; nothing is entered
    QString name;                  // the name box
    QString quantity;              // the quantity box
    QString labour;                // 工日 box
    QString machine;               // 机械 box
    QString instrument;            // 仪表 box
    QString other;                 // 其他 box
    QString adjustedName;          // the name the ticked adjustments give
    bool demolitionMark = false;   // a ticked adjustment is a demolition
    bool demolitionWithoutMaterials = true; // 拆除子目不计取主材
    QString actualAmount;          // 实际量 of the step conversion
    QVector<bool> mainMaterialTicked;   // per main material; missing = ticked
    QStringList mainMaterialChoices;    // per main material: replacement "code|name" or empty
};

// Shows the dialog modally and returns what the user chose.
using QuotaEntryDialog = std::function<QuotaEntryDialogResult(const QuotaEntryDialogInput &)>;

// Where the new row goes: the row the grid's cursor stands on, after the UI
// has moved into the last child of an outline node (at most 10 levels).
struct EntryAnchor
{
    qint64 rowId = 0;              // the id in the grid's last column; 0 for an empty grid
    // 表一, 表二, 表五甲: the last row of the anchor's outline branch; the new
    // row, a sibling of the anchor, goes after it. 0: right after the anchor.
    qint64 branchEndId = 0;
};

// What the window does after an entry: requery, select the row and open
// the cell.
struct EntryOutcome
{
    bool written = false;          // a row was added or filled
    qint64 rowId = 0;              // the row to select; 0: move one row down
    int cursorColumn = 0;          // 1 empty row, 4 quota row (quantity), 5 material or machine, 0 otherwise
    bool refused = false;          // the table takes no rows (message shown)
    bool unsupported = false;      // the insert on 表四 without a supplementary material dialog
    // A quota row's entry numbered the item's rows again (not only those
    // after the new row moved down by one).
    bool renumbered = false;
};

// What quota entry calls out to.
struct EntryServices
{
    QuotaEntryDialog dialog;                  // Frmhs; without it the entry takes an accepted, empty result
    std::function<bool(QString *)> jsb3;      // recomputes 表三甲 after a quota row; optional
    std::function<bool(QString *)> jsb32;     // recomputes the 表三乙/丙 totals after a line; optional
    // rercj (code, old source, new source): copies a material written into
    // 表四 into the print table of its source and recomputes that table.
    // Optional: without it the entry marks 表四 for rebuilding
    // (StaleKind::Materials) instead.
    std::function<bool(const QString &, const QString &, const QString &, QString *)> rercj;
    // The supplementary material dialog of the 表四 insert: true with the
    // material the user confirmed, false after Cancel. Without it the
    // insert on 表四 adds nothing (unsupported).
    std::function<bool(SupplementaryMaterial *)> supplementaryMaterial;
};

// Which item and table an entry goes into: a caller names them, whatever
// the window happens to show.
struct EntryTarget
{
    QString itemCode;              // 项目编号 of the unit item
    QString tableKey;              // but11 … but61: the table the row joins
    QString projectLibraryName;    // ProjectLibraryName: a quota from another library is marked "借"
};

// What addh does with a library code.
enum class EntryMode {
    Insert,       // a new row after the anchor (from the code, or an empty one)
    FillAnchor,   // the anchor row of 表三甲, 表三乙/丙 or 表四 takes the code
    ListMaterial, // 表四: a library material added to the master list
};

// addh: adds a row to the table target.tableKey of item target.itemCode
// after the anchor, or fills the anchor row from library code deh (EntryMode). A
// quota the library lacks adds nothing and says nothing; a Cancel in the
// dialog writes nothing, and so does a quantity that is no number
// (quantityRefusedMessage is shown). A machine or instrument line is saved
// whether or not jxk holds its code. A material already listed in the item's
// 表四 is refused with materialListedMessage.
// Tables that take no rows answer "对不起！当前表格不可以增加行!". The whole
// entry is one transaction; a failure rolls it back and is returned. Inside
// a caller's Transaction the entry is a step of it (Transaction::JoinCaller):
// after a failure that transaction can only roll back, the entry with it.
bool addh(const ProjectContext &ctx, Prompter &prompter, const EntryTarget &target,
          const EntryAnchor &anchor, const QString &deh, EntryMode mode, const EntryServices &services,
          EntryOutcome *outcome = nullptr, QString *error = nullptr);

// The dialog's contents for library code deh (for an insert: empty quantity);
// false when the library has no such quota.
bool prepareQuotaEntry(const Database &library, const QString &deh, QuotaEntryDialogInput *input);

// The whole steps a step conversion adds: the ratio (actual − base) /
// increment taken to one decimal, every started step counted whole on either
// side of the base (2.2 → 3, 2.0 → 2, −1.2 → −2, −1.6 → −2). False when
// the amounts are not numbers, the increment is 0, or actual equals base.
bool stepCount(const QString &base, const QString &increment, const QString &actual, double *count);

// True when library is open and is the project's own (its file's base name
// is projectLibraryName, compared without case).
bool isProjectLibraryOpen(const Database &library, const QString &projectLibraryName);

// Whether a quota entered now from library gets the mark "借": the project
// names its library (projectLibraryName) and library is another one.
bool isBorrowedQuota(const Database &library, const QString &projectLibraryName);

// "对不起！当前表格不可以增加行!"
QString tableTakesNoRowsMessage();

// The quantity the dialog's quantity box gives: empty text is 0, a plain
// number counts as it stands, anything else is evaluated as the 表三甲 grid
// evaluates its quantity ("2*3" gives 6). False for text that is none of
// these ("1,000", "inf"); the entry then writes nothing.
bool quantityBoxValue(const QString &text, double *quantity);

// The message a refused quantity gets.
// A typed quota code the library does not have.
QString unknownQuotaMessage(const QString &code);
QString quantityRefusedMessage();

// "对不起!当前工程材料已存在!"
QString materialListedMessage();

} // namespace Quadrel
