#pragma once

#include "common/appstate.h"

#include <QHash>
#include <QString>

namespace Quadrel {

// The two paragraphs of 编制说明 that state facts of the item, from the
// parameters loadbl has already filled (p) and the item's 表一 total row:
//  - 编制说明概况: the project, its owner and compiler, the total and its
//    parts, the labour days. The parts are the columns of the 表一 total
//    row, all without tax, so they add up to the total stated beside them;
//    in the VAT layout the total with tax is split into that amount and its
//    增值税 first.
//  - 编制说明取费: the settings the fees were worked out on, on up to three
//    numbered lines.
// A fact without a value is left out with its words, so no clause reads
// "建设单位为，" or "海拔高度：；"; a part that is 0 is left out too.
void putCompilationNotes(const AppState &state, QHash<QString, QString> &p);

} // namespace Quadrel
