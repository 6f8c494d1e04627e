#include "common/textfile.h"
#include "fuzzinput.h"
#include "shell/versioncheck.h"

// The version file fetched from the maker's site, read as the version check
// reads it: its fields when it arrives (takeVersionFile), the popup's notice
// from the kept copy, and the decision. Keeping the copy is a plain file copy
// left out here: it would cost most of each run and reads nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QuadrelFuzz::writeInput(data, size, QStringLiteral("input-version.txt"));
    const QString text = Quadrel::readTextFile(path);
    const Quadrel::VersionFields fields = Quadrel::readVersionFields(text);
    const Quadrel::VersionNotice notice = Quadrel::readVersionNotice(text);
    Quadrel::showsVersionPopup(fields, notice);
    for (const bool verbose : {false, true})
        Quadrel::decideVersion(verbose, true, fields, QStringLiteral("版本:V5.8"));
    return 0;
}
