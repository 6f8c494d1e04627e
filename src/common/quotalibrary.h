#pragma once

#include "common/appstate.h"

#include <QString>
#include <QVector>

namespace Quadrel {

// What a library's Variants name makes of the edition values. Every library
// is judged on its own: the values start from the program's start values each
// time, so a telecom library opened after a broadcast one is telecom again.
struct QuotaEdition
{
    QString variantName;        // the Variants name this row stands for
    QString editionFamily;      // EditionFamily: "" telecom, "1" oldest rules, "2" broadcast
    QString quotaStandardCode;  // QuotaStandardCode
    QString projectExtension;   // ProjectExtension
    QString editionWord;        // EditionWord
    // ProjectPassword becomes the first library password instead of the
    // configured project password.
    bool firstLibraryPassword = false;
};

// The named editions, in the order names are compared.
const QVector<QuotaEdition> &namedQuotaEditions();

// The edition of a library. hasVariantRow is false for a library without a
// Variants row or table; a name outside the named editions gets the row for
// any other name.
QuotaEdition quotaEditionFor(bool hasVariantRow, const QString &variantName = QString());

// programFolder()/定额文件/<name>.qdlb, or empty when name is not one plain
// file name: a library name stored in a project must not reach outside the
// library folder.
QString quotaLibraryPath(const QString &name);

// "对不起！定额库[" + name + "]无法打开！"
QString libraryOpenFailedMessage(const QString &name);

// The name the user knows an open library by: its file's base name, as the
// library list offers it, but for the default library, whose file "db" tells
// the user nothing: that one goes by its Variants edition name
// ("通信定额2017") when it has one. Empty when no library is open.
QString libraryDisplayName(const Database &library);

// Opens the library called name on state.libraryConnection. A missing file,
// a file that is not SQLite and a database without the tables dek and
// list_dw are refused with libraryOpenFailedMessage; the library open
// before then stays open and untouched. Passwords are not applied: library
// files carry none.
bool OpenQuotaLibrary(AppState &state, const QString &name, QString *error = nullptr);

// Opens the library as OpenQuotaLibrary does and sets the edition values,
// UnitList and RowNumberList from it. On failure nothing in state changes.
bool SelectQuotaLibrary(AppState &state, const QString &name, QString *error = nullptr);
// As SelectQuotaLibrary, but the connection open now is kept when it reads
// that library's file still (the same file, not one copied over it since);
// the edition values, UnitList and RowNumberList are set from it all the same.
bool SelectQuotaLibraryKeepingOpen(AppState &state, const QString &name, QString *error = nullptr);

} // namespace Quadrel
