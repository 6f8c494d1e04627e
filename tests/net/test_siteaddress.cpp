/*
 * Checks that the site's address builders put every value into the request percent-encoded, and
 * that names taken from a server shrink to a single file name or to nothing. The first test
 * compares each built address with its expected text; the second feeds raw names and then whole
 * addresses through the file-name functions.
 */
#include "platform/net/safefilename.h"
#include "platform/net/siteaddress.h"

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// Compares addresses as the exact bytes that go on the wire, so an escape such as %27 is checked
// rather than its decoded display form.
QString text(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

// Every address of the site, with values that would change the request if
// they went in unencoded: a quote, blanks, "&", "#", "=" and Chinese text.
TEST(SiteAddress, EveryAddressOfTheSiteTable)
{
    const QString host = QStringLiteral("127.0.0.1:8081");
    const struct {
        QUrl url;
        const char *expected;
    } cases[] = {
        {SiteAddress::home(host), "http://127.0.0.1:8081/"},
        {SiteAddress::page(host, QStringLiteral("/service/")), "http://127.0.0.1:8081/service/"},
        {SiteAddress::versionFile(host, QStringLiteral("08Veskor.txt")), "http://127.0.0.1:8081/08Veskor.txt"},
        {SiteAddress::priceIndex(host), "http://127.0.0.1:8081/down/downjg/qdpf.ini"},
        {SiteAddress::priceFile(host, QStringLiteral("北京 1季度#2.qdpf")),
         "http://127.0.0.1:8081/down/downjg/qd/%E5%8C%97%E4%BA%AC%201%E5%AD%A3%E5%BA%A6%232.qdpf"},
        {SiteAddress::priceFile(host, QStringLiteral("2024/q1.rar")),
         "http://127.0.0.1:8081/down/downjg/qd/2024/q1.rar"},
        {SiteAddress::inquiry(host, QStringLiteral("cjid"), QStringLiteral("cjid='A' or cjid='B&C'")),
         "http://127.0.0.1:8081/down/jglist.asp?cjid=cjid%3D%27A%27%20or%20cjid%3D%27B%26C%27"},
        {SiteAddress::inquiry(host, QStringLiteral("mc"), QStringLiteral("钢绞线 7/2.2")),
         "http://127.0.0.1:8081/down/jglist.asp?mc=%E9%92%A2%E7%BB%9E%E7%BA%BF%207%2F2.2"},
        {SiteAddress::inquiry(host, QStringLiteral("lb"), QStringLiteral("2")),
         "http://127.0.0.1:8081/down/jglist.asp?lb=2"},
        {SiteAddress::signatureOf(SiteAddress::priceFile(host, QStringLiteral("升级 包.exe"))),
         "http://127.0.0.1:8081/down/downjg/qd/%E5%8D%87%E7%BA%A7%20%E5%8C%85.exe.sig"},
    };
    // A value left unencoded would show up here as a raw quote, blank, "&" or "#" in the compared
    // text.
    for (const auto &c : cases)
        EXPECT_EQ(text(c.url), QString::fromUtf8(c.expected));
}

// Names from a server never reach outside their folder.
TEST(SiteAddress, ServerNamesBecomeOneSafeFileName)
{
    const struct {
        const char *name;
        const char *expected;
    } cases[] = {
        {"2024一季度.qdpf", "2024一季度.qdpf"},
        {" 价格.qdpf ", "价格.qdpf"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\价格.qdpf", "价格.qdpf"},
        {"/tmp/abs.qdpf", "abs.qdpf"},
        {"..", ""},
        {".", ""},
        {"folder/", ""},
        {"a\nb.qdpf", ""},
        {"", ""},
        // C1 controls and the characters that reorder what is shown:
        // "价格\u202Eexe.qdpf" would show as "价格fpdq.exe".
        {"a\u0085b.qdpf", ""},
        {"价格\u202Eexe.qdpf", ""},
        {"\u202Ax.qdpf", ""},
        {"\u2066x\u2069.qdpf", ""},
        {"x\u200E.qdpf", ""},
        {"x\u200F.qdpf", ""},
        {"x\u061C.qdpf", ""},
        // Neighbours of those ranges are ordinary characters.
        {"x\u2010y\u2070.qdpf", "x\u2010y\u2070.qdpf"},
    };
    // Cases show the last segment after "/" or "\" surviving with blanks trimmed, while ".", "..",
    // a trailing separator, a line break, C1 controls or direction marks leave an empty name.
    for (const auto &c : cases)
        EXPECT_EQ(safeFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;

    // An encoded "\" in the path still splits the name, so "..%5C..%5Cx.qdpf" ends as "x.qdpf".
    EXPECT_EQ(safeFileNameOf(QUrl(QStringLiteral("http://h/down/downjg/qd/..%5C..%5Cx.qdpf"))),
              QStringLiteral("x.qdpf"));
    EXPECT_EQ(safeFileNameOf(QUrl(QStringLiteral("http://h/down/downjg/qd/a%2F..%2F..%2Fy.qdpf"))),
              QStringLiteral("y.qdpf"));
    // An address whose path names no file yields an empty name.
    EXPECT_EQ(safeFileNameOf(QUrl(QStringLiteral("http://h/"))), QString());
}
