#pragma once

#include "platform/db/database.h"
#include "projectfiles/projectupgrade.h"

#include <QString>

namespace Quadrel {

// sjfyb: rebuilds the parent links (base) of the fee rows from their subsort
// codes, of the tables scope names.
//
// 表二: a row whose subsort names the sort of another row of its item links
// to that row; rows without a match keep their link. 表五甲: the links are
// cleared first; subsort 1 links to the item's root (option 0), any other
// subsort to the row of that sort. One transaction, a few statements for
// the whole table.
bool sjfyb(Database &project, FeeParentScope scope, const QString &itemCode, QString *error = nullptr);

} // namespace Quadrel
