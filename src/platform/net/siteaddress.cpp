/*
 * Builds each site URL from a host and an already percent-encoded path and query. The public
 * functions differ only in the fixed path they start from and in whether "/" is encoded. address
 * sets the parts in StrictMode, and a null query leaves the URL without a "?".
 */
#include "platform/net/siteaddress.h"

namespace Quadrel {
namespace SiteAddress {

namespace {

// The site's paths.
const char *const HomePath = "/";
const char *const PriceIndexPath = "/down/downjg/qdpf.ini";
const char *const PriceFolderPath = "/down/downjg/qd/";
const char *const InquiryPath = "/down/jglist.asp";

// path and query arrive already percent-encoded.
QUrl address(const QString &host, const QByteArray &path, const QByteArray &query = QByteArray())
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setAuthority(host);
    url.setPath(QString::fromLatin1(path), QUrl::StrictMode);
    if (!query.isNull())
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

} // namespace

QUrl home(const QString &host)
{
    return address(host, HomePath);
}

QUrl page(const QString &host, const QString &path)
{
    // "/" is left as it is so a page path keeps its folders, while any other special character
    // becomes %XX.
    return address(host, QUrl::toPercentEncoding(path, "/"));
}

QUrl versionFile(const QString &host, const QString &fileName)
{
    // Here "/" is encoded too, so the file name stays one segment right under the root.
    return address(host, QByteArray(HomePath) + QUrl::toPercentEncoding(fileName));
}

QUrl priceIndex(const QString &host)
{
    return address(host, PriceIndexPath);
}

QUrl priceFile(const QString &host, const QString &fileName)
{
    return address(host, QByteArray(PriceFolderPath) + QUrl::toPercentEncoding(fileName, "/"));
}

QUrl inquiry(const QString &host, const QString &key, const QString &value)
{
    return address(host, InquiryPath, QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
}

QUrl signatureOf(const QUrl &address)
{
    QUrl url = address;
    // The path is taken fully encoded so its escapes pass through unchanged: /qd/a%20b.zip becomes
    // /qd/a%20b.zip.sig.
    url.setPath(address.path(QUrl::FullyEncoded) + QStringLiteral(".sig"), QUrl::StrictMode);
    return url;
}

} // namespace SiteAddress
} // namespace Quadrel
