#pragma once

#include <QString>
#include <QUrl>

namespace Quadrel {

// Every address of the maker's web site, built in one place: "http://" + the
// host (SiteHost, which may carry a port) + a path of the site's fixed table.
// Names and values from the program or a server are percent-encoded, so a
// quote, a blank, "&" or "#" never changes what the address asks for.
namespace SiteAddress {

// "/": the home page (miHwz).
QUrl home(const QString &host);
// A further page of the site by its fixed path ("/service/").
QUrl page(const QString &host, const QString &path);
// "/" + the version file of the edition.
QUrl versionFile(const QString &host, const QString &fileName);
// "/down/downjg/qdpf.ini": the price-file index.
QUrl priceIndex(const QString &host);
// "/down/downjg/qd/" + a file name of the index ("/" inside it stays a
// folder of the server).
QUrl priceFile(const QString &host, const QString &fileName);
// "/down/jglist.asp?" + key + "=" + value: the price inquiry page; key is
// one of cjid, mc, lb.
QUrl inquiry(const QString &host, const QString &key, const QString &value);
// The detached signature of a download: its address + ".sig".
QUrl signatureOf(const QUrl &address);

} // namespace SiteAddress

} // namespace Quadrel
