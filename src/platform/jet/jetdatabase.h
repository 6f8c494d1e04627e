#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace Quadrel {

class Database;

// Jet (Access .mdb) files from outside, read-only through libmdb. No
// password is needed to read them: a password the other program set is a
// configuration value that its callers carry, never applied here.
//
// Values as they arrive in SQLite (and in readJetTable):
//  - text and memo: UTF-8 text (Jet 4 stores UCS-2; Jet 3 text is converted
//    from the file's code page by libmdb);
//  - single and double: REAL with every stored digit (a single as the
//    shortest decimal that reads back as that single: 0.05, not
//    0.0500000007);
//  - currency: REAL (the stored value / 10000), decimal: REAL;
//  - byte, integer, long: INTEGER; yes/no: INTEGER 0/1;
//  - date/time: text "yyyy-MM-dd HH:mm:ss", to the nearest second;
//  - OLE and binary: BLOB; a Null of any type: NULL. Jet's empty text and
//    Null text are not told apart: both read as NULL.

// The user tables of the file in the file's order, without the system tables
// (MSys…) and the tables named USys…. Empty with error set when the file is
// missing or is not a Jet file.
QStringList jetTableNames(const QString &mdbPath, QString *error = nullptr);

// Copies tables (by name, matched without case; empty: every user table)
// into target, each as a new table of the file's own table and column names
// in the file's order, all in one transaction. Refuses, with nothing
// written, a missing or non-Jet file, a table the file does not have, and a
// table target already holds.
bool copyJetTables(const QString &mdbPath, const QStringList &tables, Database &target,
                   QString *error = nullptr);

// An in-memory SQLite database holding the copied tables; nullptr with error
// set when copyJetTables refuses.
std::unique_ptr<Database> openJetAsDatabase(const QString &mdbPath, const QStringList &tables,
                                            QString *error = nullptr);

// One table's column names and rows, values as above, without SQLite in
// between (table matched without case).
bool readJetTable(const QString &mdbPath, const QString &table, QStringList *columns,
                  std::vector<QVariantList> *rows, QString *error = nullptr);

} // namespace Quadrel
