#include "libraries/pricedownload.h"
#include "libraries/priceinquiry.h"
#include "nethelpers.h"
#include "platform/db/database.h"
#include "platform/net/sitedownloader.h"
#include "support/loopbackserver.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::fileBytes;
using QuadrelTest::LoopbackServer;
using QuadrelTest::writeBytes;

namespace {

QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

// The bytes of a database with the three tables of a price file and the
// columns the program reads (or without jgsy when complete is false).
QByteArray priceFileBytes(bool complete)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.qdpf"));
    Database db;
    EXPECT_TRUE(db.create(path));
    EXPECT_TRUE(db.execScript(complete ? QStringLiteral("create table xt(yj text); create table jgk(cjid text, scdj real);"
                                                        "create table jgsy(cjid text, cjid1 text, scdj real, note text);")
                                       : QStringLiteral("create table xt(mc text); create table jgk(cjid text);")));
    db.close();
    return fileBytes(path);
}

} // namespace

TEST(PriceIndex, ReadsNoticeAndEntries)
{
    const struct {
        const char *text;
        const char *notice;
        QStringList entries;
    } cases[] = {
        // Quotes hold commas; a label and "|" stay in the listed entry.
        {"\"本月价格,含税\",a.qdpf\r\n\"一季度,北京|b.qdpf\"\r\n", "本月价格,含税", list({"a.qdpf", "一季度,北京|b.qdpf"})},
        // "//" starts a comment and makes its entry the last.
        {"说明,a.qdpf,b.qdpf // 最后,c.qdpf", "说明", list({"a.qdpf", "b.qdpf"})},
        // A web page ends the list and is not listed itself.
        {"说明,a.qdpf,<html><body>,c.qdpf", "说明", list({"a.qdpf"})},
        {"<HTML><HEAD>,x.qdpf", "", list({})},
        // Empty lines list nothing.
        {"说明\n\n a.qdpf \n\n", "说明", list({"a.qdpf"})},
    };
    for (const auto &c : cases) {
        const PriceIndex index = readPriceIndex(QString::fromUtf8(c.text));
        EXPECT_EQ(index.notice, QString::fromUtf8(c.notice)) << c.text;
        EXPECT_EQ(index.entries, c.entries) << c.text;
    }

    // The notice and 99 entries at most.
    QString many = QStringLiteral("说明");
    for (int n = 1; n <= 120; ++n)
        many += QStringLiteral("\n%1.qdpf").arg(n);
    const PriceIndex index = readPriceIndex(many);
    ASSERT_EQ(index.entries.size(), 99);
    EXPECT_EQ(index.entries.last(), QStringLiteral("99.qdpf"));
}

// What is offered: price files the folder does not hold yet, each named by
// one safe file name. Programs, archives, paths and names that hide their
// real ending are never offered.
TEST(PriceIndex, OffersOnlyMissingPriceFiles)
{
    QTemporaryDir folder;
    writeBytes(QDir(folder.path()).filePath(QStringLiteral("a.qdpf")), "x");
    writeBytes(QDir(folder.path()).filePath(QStringLiteral("setup.exe")), "x");
    PriceIndex index;
    index.entries = list({"a.qdpf", "b.qdpf", "setup.exe", "价格2024.exe", "旧价格|a.qdpf", "新价格|c.qdpf",
                          "大写|D.QDPF", "../../evil.qdpf", "..", "sub/x.qdpf", "sub\\y.qdpf", "旧压缩包|old.rar",
                          "价格\u202Eexe.qdpf", "价格\u2067exe.qdpf", "a\u0085.qdpf", "notes.txt", ".qdpf",
                          "price.qdpf.exe"});
    EXPECT_EQ(priceEntriesToOffer(index, folder.path()), list({"b.qdpf", "新价格|c.qdpf", "大写|D.QDPF"}));
    EXPECT_EQ(priceEntryName(QStringLiteral("新价格|c.qdpf")), QStringLiteral("c.qdpf"));
    EXPECT_EQ(priceEntryFileName(QStringLiteral("新价格| c.qdpf ")), QStringLiteral("c.qdpf"));
    EXPECT_TRUE(priceEntryFileName(QStringLiteral("x|../../evil.qdpf")).isEmpty());
}

// The download of ticked entries: only a .qdpf that opens as a price file
// arrives. One that does not, a missing one, and entries that name no price
// file at all (never even asked for) leave nothing in the folder.
TEST(PriceDownload, KeepsOnlyPriceFilesThatOpen)
{
    LoopbackServer server;
    QTemporaryDir folder;
    SiteDownloader downloader;
    downloader.setTimeout(30000);
    const QByteArray good = priceFileBytes(true);
    server.set("/down/downjg/qd/good.qdpf", good);
    server.set("/down/downjg/qd/half.qdpf", priceFileBytes(false));
    server.set("/down/downjg/qd/text.qdpf", QByteArray("<html>not a price file</html>"));
    server.set("/down/downjg/qd/%E4%BB%B7%E6%A0%BC2024.exe", QByteArray("MZ program"));
    server.set("/down/downjg/qd/pack.rar", QByteArray("Rar!archive"));
    server.set("/down/downjg/qd/..%5Cevil.qdpf", good);
    // An older good file of a name stays when its new body is refused.
    writeBytes(QDir(folder.path()).filePath(QStringLiteral("text.qdpf")), good);

    const QStringList arrived = downloadPriceFiles(
        downloader, server.host(), folder.path(),
        list({"好价格|good.qdpf", "half.qdpf", "text.qdpf", "missing.qdpf", "价格2024.exe", "pack.rar",
              "..\\evil.qdpf"}));
    EXPECT_EQ(arrived, list({"good.qdpf"}));
    const QDir dir(folder.path());
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("good.qdpf"))), good);
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("text.qdpf"))), good);
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden), list({"good.qdpf", "text.qdpf"}));
    EXPECT_EQ(server.requests(), QList<QByteArray>({"/down/downjg/qd/good.qdpf", "/down/downjg/qd/half.qdpf",
                                                     "/down/downjg/qd/text.qdpf", "/down/downjg/qd/missing.qdpf"}));

    EXPECT_EQ(priceDownloadNotice(list({"good.qdpf", "library.qdpf"})),
              QStringLiteral("你现在已成功下载价格文件如下:\n1.good.qdpf\n2.library.qdpf\n\n提示：文件保存在[价格文件]目录中"));
    EXPECT_TRUE(priceDownloadNotice({}).isEmpty());
}

// The inquiry address per option and text, and from the grid's rows.
TEST(PriceInquiry, AddressPerOptionTextAndSelection)
{
    const QString host = QStringLiteral("h");
    const QString page = QStringLiteral("http://h/down/jglist.asp?");
    InquirySelection one;
    one.current = {QStringLiteral("C'01"), QStringLiteral("钢管 Φ50"), QStringLiteral("钢材及其它")};
    one.selected = {one.current};
    // Rows down from the current row, and the same rows selected upwards
    // (the current row is then the last): every code, empty ones skipped.
    InquirySelection down;
    down.selected = {{QStringLiteral("A1"), {}, {}}, {QString(), QStringLiteral("无编码"), {}},
                     {QStringLiteral("B'2"), {}, {}}};
    down.current = down.selected.first();
    InquirySelection up = down;
    up.current = up.selected.last();
    const QString terms = QStringLiteral("cjid=cjid%3D%27A1%27%20or%20cjid%3D%27B%27%272%27");

    const struct {
        InquiryOption lb;
        const char *txt;
        const InquirySelection *grid;
        QString expected;
    } cases[] = {
        {ByCode, "GL-12", &one, page + QStringLiteral("cjid=GL-12")},
        {ByCode, "", &one, page + QStringLiteral("cjid=C%2701")},
        {ByCode, "", &down, page + terms},
        {ByCode, "", &up, page + terms},
        {ByName, "", &one, page + QStringLiteral("mc=%E9%92%A2%E7%AE%A1%20%CE%A650")},
        {ByName, "a&b=c", &one, page + QStringLiteral("mc=a%26b%3Dc")},
        {ByCategory, "", &one, page + QStringLiteral("lb=6")},
        {ByCategory, "光缆", &one, page + QStringLiteral("lb=2")},
        {ByCategory, "设备", &one, page + QStringLiteral("lb=14")},
        {ByCategory, "主材", &one, page + QStringLiteral("lb=%E4%B8%BB%E6%9D%90")},
        // Nothing to ask by name or category: no page.
        {ByName, "", &down, QString()},
        {ByCategory, "", &down, QString()},
    };
    for (const auto &c : cases) {
        const QUrl url = findjg(host, c.lb, QString::fromUtf8(c.txt), *c.grid);
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), c.expected) << c.lb << " " << c.txt;
    }
}

TEST(PriceInquiry, CategoryNamesBecomeTheSiteCodes)
{
    const struct {
        const char *name;
        const char *value;
    } cases[] = {{"光缆", "2"}, {"电缆", "4"}, {"钢材及其它", "6"}, {"塑料及塑料制品", "8"}, {"木材及木制品", "10"},
                 {"水泥及水泥制品", "12"}, {"设备", "14"}, {"主材", "主材"}, {"光缆 ", "光缆 "}, {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(inquiryCategoryValue(QString::fromUtf8(c.name)), QString::fromUtf8(c.value)) << c.name;
}
