#pragma once

#include <QByteArray>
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
// The name that file gets in the price folder: one safe file name; empty
// when the entry names none (it is then never offered).
QString priceEntryFileName(const QString &entry);
// Archives (a name holding "exe" or "rar") are offered every time.
bool isArchiveEntry(const QString &entry);

// The entries to offer: archives always, price files only when the folder
// does not hold their file yet.
QStringList priceEntriesToOffer(const PriceIndex &index, const QString &folder);

// Whether the bytes open as a price file: an SQLite database holding the
// tables xt, jgk and jgsy.
bool looksLikePriceFile(const QByteArray &body);

// Downloads the entries' files from host into folder, in order; a .qdpf
// that does not open as a price file is refused and keeps no file. Returns
// the file names that arrived.
QStringList downloadPriceFiles(SiteDownloader &downloader, const QString &host, const QString &folder,
                               const QStringList &entries);

// The notice of what arrived, numbered from 1, with the archive note when one
// of them is an archive ("rar"); empty when nothing arrived. *hasArchive
// tells the caller to open the folder.
QString priceDownloadNotice(const QStringList &arrived, bool *hasArchive = nullptr);

// The folder 价格文件 of the program folder.
QString priceFileFolder();

} // namespace Quadrel
