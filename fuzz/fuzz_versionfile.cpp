#include "common/textfile.h"
#include "fuzzinput.h"
#include "shell/versioncheck.h"

#include <QDir>

// The version file fetched from the maker's site, as the version check takes
// it: kept when it is no error page, its fields read, the popup's notice read
// from the kept copy and the decision made.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString fetched = QuadrelFuzz::writeInput(data, size, QStringLiteral("input-fetched.txt"));
    const QString folder = QuadrelFuzz::scratchFolder() + QStringLiteral("/kept");
    QDir().mkpath(folder);
    const Quadrel::VersionFields fields = Quadrel::takeVersionFile(fetched, folder);
    const Quadrel::VersionNotice notice =
        Quadrel::readVersionNotice(Quadrel::readTextFile(folder + QLatin1Char('/') + Quadrel::keptVersionFileName()));
    Quadrel::showsVersionPopup(fields, notice);
    for (const bool verbose : {false, true})
        Quadrel::decideVersion(verbose, true, fields, QStringLiteral("版本:V5.8"));
    QDir(folder).removeRecursively();
    return 0;
}
