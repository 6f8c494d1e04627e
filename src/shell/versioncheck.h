#pragma once

#include <QString>

namespace Quadrel {

// The version check (Forgy.sj) as pure steps: which file to fetch, what it
// says and what the user is told. The window only fetches and shows.

// The version file of an edition: EditionFamily "" → 08Veskor.txt, "2" →
// Pilvaro.txt, any other → Veskor.txt; then QuotaStandardCode "#1" →
// 17Pilvaro.txt and "#3" → 17Veskor.txt override the family.
QString versionFileName(const QString &editionFamily, const QString &quotaStandardCode);

// The name the last good version file is kept under in the program folder.
QString keptVersionFileName();

// Fields 1 to 3 of a fetched version file.
struct VersionFields
{
    QString version;     // "V" + number somewhere in it; empty for an error page
    QString updateText;  // shown in the upgrade question
    QString packageUrl;  // where the upgrade package lies
};
VersionFields readVersionFields(const QString &text);

// What the popup shows from the kept file: fields 1 and 2 as its labels and
// every field from the 6th to the 30th without "=", one a line.
struct VersionNotice
{
    QString label0;
    QString label1;
    QString notice;
};
VersionNotice readVersionNotice(const QString &text);

// Step 3 on the files: a fetched version file that is no error page becomes
// the kept 版本信息.txt (replaced whole) and the fetched copy goes; an error
// page leaves the kept file as it was. Returns the fields read.
VersionFields takeVersionFile(const QString &fetchedPath, const QString &folder);

// What the check ends in.
struct VersionDecision
{
    QString message;     // an information to show, or empty
    QString question;    // the upgrade question, or empty when none is asked
};

// verbose: from the Help menu, else the silent check at start. fetched:
// the version file arrived; when it did not because the site has no such
// file, missingFile names it and a verbose check says so instead of
// "无法连接网络". version: field 1 (empty after an error page),
// label: the start form's version label ("版本:V5.8"). Versions are the text
// after their first "V", compared as text, as they always were: "5.10" is
// not above "5.8", so only a verbose check offers it.
VersionDecision decideVersion(bool verbose, bool fetched, const VersionFields &fields, const QString &label,
                              const QString &missingFile = QString());

// The popup shows only with a version and a notice.
bool showsVersionPopup(const VersionFields &fields, const VersionNotice &notice);

} // namespace Quadrel
