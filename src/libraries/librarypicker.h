#pragma once

#include "libraries/librarymaintenance.h"

#include <QString>

namespace Quadrel {

enum class PickAction { Add, Replace };

// A window that takes what the material and machine picker picks: the
// quota-library window (its item's consumption rows) and the estimate window
// (the consumption list of its current quota row). It adds the library's
// material or machine cjid, or puts it in place of its own selected row.
class LibraryPickTarget
{
public:
    virtual ~LibraryPickTarget() = default;
    virtual void addjg(ResourceKind kind, PickAction action, const QString &cjid) = 0;
};

// LibraryPickerMode: who the picker works for.
enum class PickerMode { Maintenance = 0, QuotaLibrary = 1, Estimate = 2 };

// The picker's commands: its toolbar's 插入 (butcr) and 删除/替换 (butsc), and
// a double click on a list row.
enum class PickerCommand { Insert, Delete, DoubleClick };

// What a command does in a mode. In maintenance the list is edited (a new
// user row, a delete); a picker hands the row's code to its target: 插入 adds
// it and keeps the window open for the next pick, 替换 replaces the target's
// row and closes the window. A double click adds only for the quota-library
// window.
struct PickerStep
{
    enum class Action { EditList, Pick, Nothing };
    Action action = Action::Nothing;
    PickAction pick = PickAction::Add;   // for Pick
    bool close = false;        // for Pick: the picker closes afterwards
};
PickerStep pickerStep(PickerMode mode, PickerCommand command);

} // namespace Quadrel
