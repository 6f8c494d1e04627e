#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QStringList>

namespace Quadrel {

// The format versions of project files, oldest first: "" (no 版本 row, no
// consumption list), "2.5", "3", "4", "5" and "6" (the VAT layout). The
// program writes "5" and "6"; the older ones are what it finds in files.
QStringList projectFormatVersions();

// The format new projects and the shipped templates have: "6".
QString currentProjectFormat();

// Creates every table of a project database in an empty database, with the
// columns the given format version has, in their documented order (columns
// a later version adds come last, where the upgrades put them) and the
// column defaults the program relies on. Writes no rows, the 版本 row
// included. Fails for a version outside projectFormatVersions().
bool createProjectSchema(Database &db, const QString &version, QString *error = nullptr);

// Brings an existing project database up to the tables and columns of the
// given format version without touching what is there: tables the version
// has and db lacks are created, columns it lacks are added at the end of
// their table. Running it again changes nothing. Fails for a version
// outside projectFormatVersions().
bool ensureProjectSchema(Database &db, const QString &version, QString *error = nullptr);

// The indexes of the tables that entry and computation look rows up in,
// part of every new file's schema; created when missing, and added to files
// from before they existed by the format upgrade.
bool ensureProjectIndexes(Database &db, QString *error = nullptr);
// Whether db has every index of the schema its tables call for.
bool hasProjectIndexes(const Database &db);

// Adds the VAT columns of format 6 to hlb, B1, the 表四 tables, B5j and
// B5y, in that order, each only when it is missing: running it on a file
// that has them changes nothing. All or nothing.
bool AddVatColumns(Database &db, QString *error = nullptr);

// True when db is an open SQLite database holding the tables every project
// file has, whatever its format version.
bool isProjectDatabase(const Database &db);

// What db lacks of the tables and columns its format version has, as
// "table" or "table.column": the tables every project file has, and the
// columns of each table of the schema that db holds (a table db holds
// though its version came later is checked against its first version).
// Only real tables count, a view of the name is missing. An unknown
// version is checked against what every version has. Empty when whole.
QStringList missingProjectColumns(const Database &db, const QString &version);

// Opens an existing project file; refuses a missing file (it is never
// created), a file that is not SQLite and a database that is not a project.
// db is left closed on failure.
bool openProjectDatabase(Database &db, const QString &path, QString *error = nullptr);

} // namespace Quadrel
