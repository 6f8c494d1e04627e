#pragma once

#include "exchange/foreignconversion.h"

#include <QString>
#include <QStringList>

namespace Quadrel {

class Database;
class SettingsModel;

// 黄叶通信 projects: the other program keeps all its projects in one Access
// file (hygysdb.mdb). projinfo lists them, one unit item each; b3j, b3y, the
// seven 表四 tables and b5y hold their rows by 项目编号.

// The tables the conversion reads, in the order they are read.
QStringList foreignJetTables();

// The category of the other program's 表四 sort value (2 光缆 … 14 设备);
// empty for any other value.
QString foreignJetCategory(int sort);

// Reads the other program's tables from source (its tables copied into
// SQLite) into a project titled 黄叶工程. False with
// "对不起！没有发现相关工程！" when projinfo lists no project.
bool readForeignJetProject(const Database &source, ForeignProject *project, QString *error = nullptr);

// Sets the settings of one unit item from its projinfo row. A missing column
// or a value that cannot be used leaves its control as it is.
void applyJetSettings(SettingsModel &model, const ForeignRecord &projinfo);

} // namespace Quadrel
