#pragma once

#include <QString>

namespace QuadrelTest {

// Creates a project file at path in the given format version ("" for the
// oldest format without a 版本 row, "2.5", "3", "4", "5" or "6"), with the
// tables and columns a file of that version has and the rows of the blank
// project (root item "01", the 15 table settings, xtxx 工程名称 and 定额库 db);
// the 版本 row holds version. The file must not exist yet.
bool createProjectAtVersion(const QString &path, const QString &version, QString *error = nullptr);

// Creates a small quota library of the oldest standard at path: no edition
// record (so it opens as family "1"), no VAT rates on materials, two
// chapters, four quota items with their materials and machines, the units.
bool createFamilyOneLibrary(const QString &path, QString *error = nullptr);

} // namespace QuadrelTest
