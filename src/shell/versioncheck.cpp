/*
 * Turns a fetched version file into what the version check does with it. versionFileName picks the
 * file to fetch for an edition; takeVersionFile reads the fetched copy and, unless it is an error
 * page, makes it the kept file beside the program; decideVersion turns the fields into a message
 * or an upgrade question; readVersionNotice and showsVersionPopup decide what the popup shows from
 * the kept text. Every step is a pure function of its arguments except takeVersionFile, which
 * copies and removes files.
 */
#include "shell/versioncheck.h"

#include "common/delimitedfields.h"
#include "common/fileutil.h"
#include "common/textfile.h"
#include "platform/net/sitedownloader.h"

#include <QDir>
#include <QFile>

namespace Quadrel {

namespace {

// At most 30 fields are split off; anything after the 30th is never read, so it never reaches the
// notice.
constexpr int NoticeFields = 30;
// One-based: the loop below starts at index 5, the 6th field.
constexpr int FirstNoticeField = 6;

// Trimmed text after the first "V"; empty when there is none.
QString versionNumber(const QString &text)
{
    // Only the first upper-case "V" counts: "版本:V5.8" gives "5.8", while a text with only a
    // lower-case "v" gives an empty version.
    const int v = int(text.indexOf(QLatin1Char('V')));
    return v < 0 ? QString() : text.mid(v + 1).trimmed();
}

} // namespace

QString versionFileName(const QString &editionFamily, const QString &quotaStandardCode)
{
    QString name;
    if (editionFamily.isEmpty())
        name = QStringLiteral("08Veskor.txt");
    else if (editionFamily == QLatin1String("2"))
        name = QStringLiteral("Pilvaro.txt");
    else
        name = QStringLiteral("Veskor.txt");
    // Runs after the family choice, so a quota code of "#1" or "#3" replaces whatever the family
    // chose; any other code keeps it.
    if (quotaStandardCode == QLatin1String("#1"))
        name = QStringLiteral("17Pilvaro.txt");
    if (quotaStandardCode == QLatin1String("#3"))
        name = QStringLiteral("17Veskor.txt");
    return name;
}

QString keptVersionFileName()
{
    return QStringLiteral("版本信息.txt");
}

VersionFields readVersionFields(const QString &text)
{
    // A file with fewer than three fields leaves the missing ones empty through value().
    const QStringList fields = readDelimitedFields(text, 3);
    VersionFields out;
    out.version = fields.value(0);
    out.updateText = fields.value(1);
    out.packageUrl = fields.value(2);
    // A web page came back instead of the file.
    if (out.version.contains(QLatin1Char('<')))
        out.version.clear();
    return out;
}

VersionNotice readVersionNotice(const QString &text)
{
    const QStringList fields = readDelimitedFields(text, NoticeFields);
    VersionNotice out;
    out.label0 = fields.value(0);
    out.label1 = fields.value(1);
    // Fields 3 to 5 are never shown. Each kept field gets its own trailing newline, so a non-empty
    // notice always ends with "\n".
    for (int n = FirstNoticeField - 1; n < fields.size(); ++n) {
        if (!fields.at(n).contains(QLatin1Char('=')))
            out.notice += fields.at(n) + QLatin1Char('\n');
    }
    return out;
}

VersionFields takeVersionFile(const QString &fetchedPath, const QString &folder)
{
    const VersionFields fields = readVersionFields(readTextFile(fetchedPath));
    // An error page changes nothing on disk: the kept file stays as it was and the fetched copy is
    // not removed.
    if (fields.version.isEmpty())
        return fields;
    // The fetched copy goes only when the copy reports success, so a failed copy leaves it where
    // it was.
    if (CopyFileShell(fetchedPath, QDir(folder).filePath(keptVersionFileName())))
        QFile::remove(fetchedPath);
    return fields;
}

VersionDecision decideVersion(bool verbose, bool fetched, const VersionFields &fields, const QString &label,
                              const QString &missingFile)
{
    VersionDecision out;
    if (!fetched) {
        if (verbose)
            out.message = missingFile.isEmpty() ? QStringLiteral("无法连接网络,请检查网络是否正常,请稍后再试！")
                                                : notOnSiteMessage(missingFile);
        return out;
    }
    // The raw field is compared with the whole label, so an identical line means "nothing new"
    // before any number is taken out.
    if (fields.version.isEmpty() || fields.version == label) {
        if (verbose)
            out.message = QStringLiteral("对不起！没有发现升级版本！");
        return out;
    }
    const QString newer = versionNumber(fields.version);
    const QString installed = versionNumber(label);
    // The numbers are compared as text: "5.9" > "5.8" asks the silent check, but "5.10" < "5.8"
    // because '1' sorts before '8'. A verbose check asks whenever the field differs from the
    // label, even for an older version.
    if (verbose || newer > installed) {
        out.question = QStringLiteral("系统检测到新版本的软件,版本号是V") + newer + QStringLiteral(",更新")
            + fields.updateText + QStringLiteral("是否进行升级？");
    }
    return out;
}

bool showsVersionPopup(const VersionFields &fields, const VersionNotice &notice)
{
    return !fields.version.isEmpty() && !notice.notice.isEmpty();
}

} // namespace Quadrel
