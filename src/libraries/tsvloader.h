#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace Quadrel {

// The readable text form of the shipped databases: one file per table,
// named <table>.tsv after the table as the schema spells it. UTF-8. Lines
// beginning with "#" are comments and blank lines are skipped; the first
// other line names the columns (tab-separated), every further line is one
// row with exactly as many fields. In a field "\N" alone is NULL, and "\t",
// "\n", "\r", "\\" stand for tab, line break, carriage return and backslash;
// any other character is itself. An empty field of a number column is NULL;
// any other field of a number column must be a number. Columns left out of
// the header take the schema's defaults.

// One field as written in a file; isNull tells "\N" apart from empty text.
QString unescapeTsvField(const QString &field, bool *isNull = nullptr);

// Loads path into the table named by its file name, which must exist in db
// with every column of the header. Errors name the file and line
// ("dek.tsv:12: ...").
bool loadTsvFile(Database &db, const QString &path, QString *error = nullptr);

// Loads every *.tsv of folder, in file-name order, in one transaction: on
// any error nothing of the folder stays. A folder without tsv files is an
// error too, since a shipped database is never meant to be empty.
bool loadTsvFolder(Database &db, const QString &folder, QString *error = nullptr);

} // namespace Quadrel
