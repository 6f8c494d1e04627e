#pragma once

#include "platform/db/database.h"

#include <QString>

#include <functional>

namespace Quadrel {

// Which rules and which layout of the tables apply to the open project.
struct Edition
{
    QString family;        // "" telecom, "1" the oldest rules, "2" broadcast
    QString standardCode;  // quota standard: "9", "#1", "#2", "#3", "?8", "?"
    QString vatMode;       // "营改增" in the VAT layout (format version 6)

    // A "#" marks a library of the VAT era.
    bool isVatEraLibrary() const { return standardCode.contains(QLatin1Char('#')); }
    bool isVatLayout() const { return vatMode == QStringLiteral("营改增"); }
    bool isBroadcast() const { return family == QStringLiteral("2"); }
    bool isOldestRules() const { return family == QStringLiteral("1"); }
};

// Everything a computation or an edit of the project may touch besides its
// own arguments: the project's working copy, the quota library it is priced
// from, the edition, and where a long computation reports its progress.
// The unit item is never part of it; every call names the item it works on,
// so that nothing computes "whatever item the window happens to show".
struct ProjectContext
{
    Database &project;
    Database &library;
    Edition edition;
    // value out of maximum; value 0 when the computation is over. May be empty.
    std::function<void(int value, int maximum)> progress;

    void reportProgress(int value, int maximum) const
    {
        if (progress)
            progress(value, maximum);
    }
};

} // namespace Quadrel
