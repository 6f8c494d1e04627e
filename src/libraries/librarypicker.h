#pragma once

#include <QString>

namespace Quadrel {

// A window that takes what the material and machine picker picks: the
// quota-library window (its item's consumption rows) and the estimate window
// (the consumption list of its current quota row). lb is "0" for a material
// and "1" for a machine; cjid0 is 0 to add cjid, 1 to put it in place of the
// target's selected row.
class LibraryPickTarget
{
public:
    virtual ~LibraryPickTarget() = default;
    virtual void addjg(const QString &lb, int cjid0, const QString &cjid) = 0;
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
    int cjid0 = 0;             // for Pick: 0 add, 1 replace
    bool close = false;        // for Pick: the picker closes afterwards
};
PickerStep pickerStep(PickerMode mode, PickerCommand command);

} // namespace Quadrel
