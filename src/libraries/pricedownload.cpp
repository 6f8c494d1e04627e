/*
 * Turns the web site's price-file index into entries to offer, fetches the chosen ones into the
 * price folder and words the result. readPriceIndex splits the index text into a notice and
 * entries. priceEntryFileName reduces each entry to one bare ".qdpf" name, and both
 * priceEntriesToOffer and downloadPriceFiles go through it, so an entry it refuses is neither
 * offered nor fetched. downloadPriceFiles returns the names that arrived, and priceDownloadNotice
 * numbers them for the user.
 */
#include "libraries/pricedownload.h"

#include "libraries/pricefile.h"

#include "common/delimitedfields.h"
#include "common/programfolder.h"
#include "platform/net/safefilename.h"
#include "platform/net/siteaddress.h"
#include "platform/net/sitedownloader.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

namespace Quadrel {

namespace {

// The item cap handed to readDelimitedFields: the notice plus at most 99 entries.
constexpr int MaxIndexItems = 100;
const QLatin1String PriceFileSuffix(".qdpf");

} // namespace

PriceIndex readPriceIndex(const QString &text)
{
    const QStringList items = readDelimitedFields(text, MaxIndexItems);
    PriceIndex index;
    for (int n = 0; n < items.size(); ++n) {
        QString item = items.at(n);
        // A web page in place of the index stops reading before this item; the notice and entries
        // read so far are kept.
        if (item.contains(QLatin1String("<htm"), Qt::CaseInsensitive))
            break;
        const int comment = int(item.indexOf(QLatin1String("//")));
        if (comment >= 0)
            item = item.left(comment).trimmed();
        // The first item is always the notice, even when empty; unlike an entry, a comment on it
        // does not end the list.
        if (n == 0) {
            index.notice = item;
            continue;
        }
        if (!item.isEmpty())
            index.entries.append(item);
        // An entry that carried a comment is the last one read, even when cutting the comment left
        // it empty and unlisted.
        if (comment >= 0)
            break;
    }
    return index;
}

QString priceEntryName(const QString &entry)
{
    const int bar = int(entry.indexOf(QLatin1Char('|')));
    // Only the first bar splits: "Steel | a.qdpf" gives "a.qdpf", and an entry without a bar is
    // its own whole name, trimmed.
    return (bar < 0 ? entry : entry.mid(bar + 1)).trimmed();
}

QString priceEntryFileName(const QString &entry)
{
    const QString name = priceEntryName(entry);
    // An entry names a file of the price folder itself, never a path.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QString();
    const QString safe = safeFileName(name);
    // The suffix is matched case aside, and a name that is the suffix alone (".qdpf", nothing
    // before it) is refused.
    if (!safe.endsWith(PriceFileSuffix, Qt::CaseInsensitive) || safe.size() == PriceFileSuffix.size())
        return QString();
    return safe;
}

QStringList priceEntriesToOffer(const PriceIndex &index, const QString &folder)
{
    QStringList offered;
    for (const QString &entry : index.entries) {
        const QString name = priceEntryFileName(entry);
        // The existence test uses the cleaned file name, the same name a download would be saved
        // under.
        if (!name.isEmpty() && !QFileInfo::exists(QDir(folder).filePath(name)))
            offered.append(entry);
    }
    return offered;
}

QStringList downloadPriceFiles(SiteDownloader &downloader, const QString &host, const QString &folder,
                               const QStringList &entries)
{
    // The file is opened as the price-file editor opens it, before it has
    // its name in the folder.
    const SiteDownloader::Check check = [](const QString &stagedPath, const QString &) {
        // Only the staged path is examined; the second argument is ignored.
        return isPriceFile(stagedPath);
    };
    QStringList arrived;
    for (const QString &entry : entries) {
        const QString name = priceEntryFileName(entry);
        if (name.isEmpty())
            continue;
        DownloadResult result;
        // Only a download the downloader reports as saved counts, and the listed name is taken
        // from its saved path.
        if (downloader.DownloadUrlToFolder(SiteAddress::priceFile(host, name), folder, &result, check))
            arrived.append(QFileInfo(result.savedPath).fileName());
    }
    return arrived;
}

QString priceDownloadNotice(const QStringList &arrived)
{
    if (arrived.isEmpty())
        return QString();
    QString result;
    for (int n = 0; n < arrived.size(); ++n)
        result += QString::number(n + 1) + QLatin1Char('.') + arrived.at(n) + QLatin1Char('\n');
    return QStringLiteral("你现在已成功下载价格文件如下:\n") + result + QStringLiteral("\n提示：文件保存在[价格文件]目录中");
}

QString priceFileFolder()
{
    return programFile(QStringLiteral("价格文件"));
}

} // namespace Quadrel
