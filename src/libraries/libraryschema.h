#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QStringList>

namespace Quadrel {

// Whether a library carries VAT rates on its materials (clk.税率, clk_yh.税率).
// Libraries of the VAT era have them; the oldest libraries do not.
enum class LibraryEra { Vat, PreVat };

// Creates every table of a quota library in an empty database: the chapter
// tree, quota items and their consumption, machines, materials, the category
// tree, the fee-rate tree, macro variables, the lists, graphic formulas,
// handbook pages and the edition record. Codes that the program treats as
// unique get unique indexes; the material codes of clk and clk_yh share one
// code space, kept by triggers. Runs in one transaction.
bool createLibrarySchema(Database &db, QString *error = nullptr);
bool createLibrarySchema(Database &db, LibraryEra era, QString *error = nullptr);

// The tables createLibrarySchema makes, in creation order.
QStringList libraryTableNames();

// True when db is an open SQLite database holding the tables every quota
// library has (a library without an edition record still counts).
bool isQuotaLibrary(const Database &db);

} // namespace Quadrel
