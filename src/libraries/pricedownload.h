#pragma once

#include <QString>
#include <QStringList>

namespace Quadrel {

class SiteDownloader;

// The price-file index of the web site (qdpf.ini): a notice, then the files
// one can fetch, each a file name or a label, "|" and the file name.
struct PriceIndex
{
    QString notice;
    QStringList entries;   // as listed to the user, label included
};

// Reads the index: at most 100 items (the notice and 99 entries), comma or
// line separated, quotes holding commas. Text from the first "//" of an item
// on is a comment; an entry that had one is the last. An item holding "<htm"
// (a web page came back) ends the list unlisted; empty entries are skipped.
PriceIndex readPriceIndex(const QString &text);

// The file an entry downloads: its text after the first "|", or the whole.
QString priceEntryName(const QString &entry);
// The name that file gets in the price folder: a price file (".qdpf") named
// by one safe file name; empty for anything else (a program, an archive, a
// path, a name with control or direction-changing characters), which is
// then neither offered nor fetched.
QString priceEntryFileName(const QString &entry);

// The entries to offer: those naming a price file the folder does not hold
// yet.
QStringList priceEntriesToOffer(const PriceIndex &index, const QString &folder);

// Downloads the entries' price files from host into folder, in order. Each
// waits under a temporary name until it opens as a price file (as the
// price-file editor opens it); one that does not is refused and keeps no
// file. Returns the file names that arrived.
QStringList downloadPriceFiles(SiteDownloader &downloader, const QString &host, const QString &folder,
                               const QStringList &entries);

// The notice of what arrived, numbered from 1; empty when nothing arrived.
QString priceDownloadNotice(const QStringList &arrived);

// The folder 价格文件 of the program folder.
QString priceFileFolder();

} // namespace Quadrel
