#include "libraries/pricedownload.h"

#include "libraries/pricefile.h"

#include "common/delimitedfields.h"
#include "common/programfolder.h"
#include "platform/db/database.h"
#include "platform/net/safefilename.h"
#include "platform/net/siteaddress.h"
#include "platform/net/sitedownloader.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>

namespace Quadrel {

namespace {

constexpr int MaxIndexItems = 100;

} // namespace

PriceIndex readPriceIndex(const QString &text)
{
    const QStringList items = readDelimitedFields(text, MaxIndexItems);
    PriceIndex index;
    for (int n = 0; n < items.size(); ++n) {
        QString item = items.at(n);
        if (item.contains(QLatin1String("<htm"), Qt::CaseInsensitive))
            break;
        const int comment = int(item.indexOf(QLatin1String("//")));
        if (comment >= 0)
            item = item.left(comment).trimmed();
        if (n == 0) {
            index.notice = item;
            continue;
        }
        if (!item.isEmpty())
            index.entries.append(item);
        if (comment >= 0)
            break;
    }
    return index;
}

QString priceEntryName(const QString &entry)
{
    const int bar = int(entry.indexOf(QLatin1Char('|')));
    return (bar < 0 ? entry : entry.mid(bar + 1)).trimmed();
}

QString priceEntryFileName(const QString &entry)
{
    return safeFileName(priceEntryName(entry));
}

bool isArchiveEntry(const QString &entry)
{
    return entry.contains(QLatin1String("exe"))
        || entry.contains(QLatin1String("rar"));
}

QStringList priceEntriesToOffer(const PriceIndex &index, const QString &folder)
{
    QStringList offered;
    for (const QString &entry : index.entries) {
        const QString name = priceEntryFileName(entry);
        if (name.isEmpty())
            continue;
        if (isArchiveEntry(entry) || !QFileInfo::exists(QDir(folder).filePath(name)))
            offered.append(entry);
    }
    return offered;
}

bool looksLikePriceFile(const QByteArray &body)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString path = dir.filePath(QStringLiteral("check.qdpf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
        return false;
    file.close();
    return isPriceFile(path);
}

QStringList downloadPriceFiles(SiteDownloader &downloader, const QString &host, const QString &folder,
                               const QStringList &entries)
{
    const SiteDownloader::Check check = [](const QByteArray &body, const QString &fileName) {
        return !fileName.endsWith(QLatin1String(".qdpf"), Qt::CaseInsensitive) || looksLikePriceFile(body);
    };
    QStringList arrived;
    for (const QString &entry : entries) {
        if (priceEntryFileName(entry).isEmpty())
            continue;
        DownloadResult result;
        if (downloader.DownloadUrlToFolder(SiteAddress::priceFile(host, priceEntryName(entry)), folder, &result,
                                           check))
            arrived.append(QFileInfo(result.savedPath).fileName());
    }
    return arrived;
}

QString priceDownloadNotice(const QStringList &arrived, bool *hasArchive)
{
    QString result;
    for (int n = 0; n < arrived.size(); ++n)
        result += QString::number(n + 1) + QLatin1Char('.') + arrived.at(n) + QLatin1Char('\n');
    const bool archive = result.contains(QLatin1String("rar"));
    if (hasArchive)
        *hasArchive = archive;
    if (result.isEmpty())
        return QString();
    QString notice = QStringLiteral("你现在已成功下载价格文件如下:\n") + result
        + QStringLiteral("\n提示：文件保存在[价格文件]目录中");
    if (archive)
        notice += QStringLiteral(",下载文件中带有压缩文件,需解压后才能使用。");
    return notice;
}

QString priceFileFolder()
{
    return programFile(QStringLiteral("价格文件"));
}

} // namespace Quadrel
