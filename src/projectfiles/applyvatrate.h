#pragma once

#include "common/appstate.h"
#include "platform/db/database.h"

#include <QString>

namespace Quadrel {

// Writes VAT rates into the fee tables of one item: rate on every 表一 row
// and on the counted rows (subsort<>0) of 表五甲 and 表五乙; then, when the
// library's fee-rate tree has 增值税率 rows, the 表五 rates are cleared and
// set again from those rows, in syid order: rows named after a fee (names
// with 监理, or without 工程) reach the table's rows whose name begins with
// that fee, rows named after a kind of works reach the still unrated counted
// rows when the item's kind of works (settings C6 in the oldest family, else
// C5) is that name. 依据和算法 of a 增值税率 row names its table: B1, B5j or
// B5y.
//
// One transaction: the first statement that fails rolls everything back and
// ends it with false and the database's message, so an item is never left
// half rated.
bool ApplyVatRate(Database &project, const Database &library, const QString &editionFamily,
                  const QString &itemCode, double rate, QString *error = nullptr);

// The same on ProjectConnection and LibraryConnection of state, under its
// EditionFamily.
bool ApplyVatRate(AppState &state, const QString &itemCode, double rate, QString *error = nullptr);

} // namespace Quadrel
