#pragma once

#include <QString>

namespace QuadrelTest {

// Creates a project file at path in the given format version ("" for the
// oldest format without a 版本 row, "2.5", "3", "4", "5" or "6"), with the
// tables and columns a file of that version has and the rows of the blank
// project (root item "01", the 15 table settings, xtxx 工程名称 and 定额库 db);
// the 版本 row holds version. The file must not exist yet.
bool createProjectAtVersion(const QString &path, const QString &version, QString *error = nullptr);

// Creates a project file at path from one of the old-format fixtures of
// tests/projectfiles/fixtures ("v25", "v3", "v4", "v5"): SQL scripts written
// by hand, run with plain SQL so that the program's schema code takes no
// part in making the old file. The file must not exist yet.
bool createProjectFromFixture(const QString &path, const QString &fixture, QString *error = nullptr);

// Creates a small quota library of the oldest standard at path: no edition
// record (so it opens as family "1"), no VAT rates on materials, two
// chapters, four quota items with their materials and machines, the units.
bool createFamilyOneLibrary(const QString &path, QString *error = nullptr);

} // namespace QuadrelTest
