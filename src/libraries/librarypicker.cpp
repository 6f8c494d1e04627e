/*
 * Turns a picker mode and command into a step: maintenance edits the list except on a double
 * click; the other modes pick, Delete replacing and closing, and a double click picks only for the
 * quota library.
 */
#include "libraries/librarypicker.h"

namespace Quadrel {

PickerStep pickerStep(PickerMode mode, PickerCommand command)
{
    PickerStep step;
    if (mode == PickerMode::Maintenance) {
        if (command != PickerCommand::DoubleClick)
            step.action = PickerStep::Action::EditList;
        return step;
    }
    switch (command) {
    case PickerCommand::Insert:
        step.action = PickerStep::Action::Pick;
        break;
    case PickerCommand::Delete:
        step.action = PickerStep::Action::Pick;
        step.pick = PickAction::Replace;
        step.close = true;
        break;
    case PickerCommand::DoubleClick:
        if (mode == PickerMode::QuotaLibrary)
            step.action = PickerStep::Action::Pick;
        break;
    }
    return step;
}

} // namespace Quadrel
