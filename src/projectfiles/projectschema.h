#pragma once

#include <QHash>

#include "platform/db/database.h"

#include <QString>
#include <QStringList>

namespace Quadrel {

// The tables whose rows belong to one item through 项目编号, and what each
// takes part in. Whose statements write which table:
//   gcxx (item tree)        projectfiles/itemtree; 造价 projectfiles/itemcopy (storeItemCost)
//   xtbl (item settings)    projectfiles/itemsettings one setting, settings/settingsmodel the whole dialog
//   b1, b2, B5j, B5y        settings/feerows the generated fee rows, engine their amounts
//   b3j (表三甲)             engine quota entry and rows, settings/feerows its structure rows
//   b3y, b3b (表三乙, 表三丙)  engine machine and instrument tables
//   b4 and print tables     engine material tables (and the price file application)
//   hlb (consumption list)  engine consumption lists
//   yfset                   settings/feerows material fee settings
// Who acts on an item's rows in every table of a role asks this catalog:
// projectfiles/itemtree (Item: delete, code change), projectfiles/itemcopy
// and exchange/projectmerge (Copied, LaterFamilies), exchange/templateexport
// (TemplatePrepared), exchange/tableimport (DomesticMaterials) and the schema
// below (Print). gcl (take-off lines) hangs on 表三甲 rows by 记录号, not on
// the item, and is not in the catalog: who deletes an item deletes its
// take-off lines first.
enum class ItemTableRole : unsigned {
    // Every per-item table, gcxx included: an item's rows go when it is
    // deleted and follow its code when that changes.
    Item = 1u << 0,
    // Copied with the item (paste, a copy from another file, a merge): all
    // but the item tree's own row.
    Copied = 1u << 1,
    // Only the later edition families have it: copying an item under the
    // oldest family "1" leaves it (no 表三丙, no consumption list there).
    LaterFamilies = 1u << 2,
    // A table an export template's query may read: its item's rows are
    // prepared on a temporary copy first.
    TemplatePrepared = 1u << 3,
    // The master list of 表四 and its domestic print tables: a 表四 import
    // replaces them and a price file prices their materials.
    DomesticMaterials = 1u << 4,
    // The seven 表四 print tables (but42 … but48), with their shared columns.
    Print = 1u << 5,
};

// The tables of the catalog that take part in role, as the program spells
// them, in the order of the schema (表三甲 before the consumption list that
// points into it).
QStringList itemTables(ItemTableRole role);
// The print tables of the domestic materials (表四甲's four): the tables that
// carry domestic materials, less their master list b4.
QStringList domesticPrintTables();

// Deletes every row of itemCode in table, one of the catalog's.
bool deleteItemRows(Database &db, const QString &table, const QString &itemCode, QString *error = nullptr);
// Moves every row of itemCode in table, one of the catalog's, to newCode.
bool moveItemRows(Database &db, const QString &table, const QString &itemCode, const QString &newCode,
                  QString *error = nullptr);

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

// The columns of every real table of a schema of db ("main" or the name an
// attached file goes by) in their order, by the table's name in lower case;
// all in one read.
QHash<QString, QStringList> projectTableColumns(const Database &db, const QString &schema = QStringLiteral("main"));
// missingProjectColumns of a file whose tables hold these columns.
QStringList missingProjectColumns(const QHash<QString, QStringList> &tables, const QString &version);

// A project file comes from outside: it may carry triggers and views that
// would run on the user's edits or stand in for a table. Every trigger and
// view of db goes (the program makes none in a project file), all or
// nothing; a file whose tables compute their own columns or are virtual is
// refused. False with the reason when a file cannot be made the program's.
bool removeForeignSchemaObjects(Database &db, QString *error = nullptr);

// Opens an existing project file; refuses a missing file (it is never
// created), a file that is not SQLite and a database that is not a project.
// Takes away the file's triggers and views (removeForeignSchemaObjects) and
// refuses it when that cannot be done. db is left closed on failure.
bool openProjectDatabase(Database &db, const QString &path, QString *error = nullptr);

} // namespace Quadrel
