#pragma once

// Workbooks a hostile sender or a careless disk makes: a few kilobytes of
// zip that name millions of cells or strings, or unpack to gigabytes. Each
// is written as Excel would write such a file, so that the program can only
// tell it by what it costs.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

namespace QuadrelTest {

namespace HostileWorkbooks {

inline const char *contentTypes()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
}

inline const char *packageRels()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
}

// A workbook of sheets (sheet1.xml …), with shared strings when given.
inline QByteArray workbookXml(int sheets)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    for (int s = 1; s <= sheets; ++s)
        xml += "<sheet name=\"S" + QByteArray::number(s) + "\" sheetId=\"" + QByteArray::number(s) + "\" r:id=\"rId"
               + QByteArray::number(s) + "\"/>";
    return xml + "</sheets></workbook>";
}

inline QByteArray workbookRels(int sheets, bool strings)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (int s = 1; s <= sheets; ++s)
        xml += "<Relationship Id=\"rId" + QByteArray::number(s)
               + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                 "Target=\"worksheets/sheet"
               + QByteArray::number(s) + ".xml\"/>";
    if (strings)
        xml += "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
               "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    return xml + "</Relationships>";
}

inline QByteArray sheetXml(const QByteArray &inside)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
           + inside + "</sheetData></worksheet>";
}

// A zip being written; parts are deflated as Excel's are.
class Zip
{
public:
    explicit Zip(const QString &path)
    {
        int code = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        EXPECT_NE(m_zip, nullptr);
    }
    ~Zip() { close(); }
    // level: 9 packs tightest, 1 fastest (for the hundreds of megabytes).
    void add(const char *name, const QByteArray &bytes, int level = 9)
    {
        m_held.push_back(std::make_unique<QByteArray>(bytes));
        zip_source_t *source = zip_source_buffer(m_zip, m_held.back()->constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(m_zip, name, source, ZIP_FL_OVERWRITE);
        EXPECT_GE(index, 0) << name;
        zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level));
    }
    // Adds the first part of another zip as it is stored there: packed once,
    // given many names.
    void addPacked(const char *name, zip_t *from)
    {
        zip_source_t *source = zip_source_zip(m_zip, from, 0, ZIP_FL_COMPRESSED, 0, -1);
        ASSERT_NE(source, nullptr);
        EXPECT_GE(zip_file_add(m_zip, name, source, ZIP_FL_OVERWRITE), 0) << name;
    }
    void close()
    {
        if (m_zip)
            EXPECT_EQ(zip_close(m_zip), 0);
        m_zip = nullptr;
        m_held.clear();
    }

private:
    zip_t *m_zip = nullptr;
    std::vector<std::unique_ptr<QByteArray>> m_held;
};

inline void addFrame(Zip &zip, int sheets, bool strings)
{
    zip.add("[Content_Types].xml", contentTypes());
    zip.add("_rels/.rels", packageRels());
    zip.add("xl/workbook.xml", workbookXml(sheets));
    zip.add("xl/_rels/workbook.xml.rels", workbookRels(sheets, strings));
}

} // namespace HostileWorkbooks

// 2,000 rows with one number each in the sheet's last column, XFD, as
// Excel writes it: 12 KB that span a sheet of 16,384 × 2,000 cells.
inline void writeFarColumnWorkbook(const QString &path)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    ASSERT_NE(book, nullptr);
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    for (lxw_row_t row = 0; row < 2000; ++row)
        worksheet_write_number(sheet, row, 16383, double(row + 1), nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

// Eight million empty shared strings in a few hundred kilobytes, and a
// sheet that uses the first.
inline void writeManyStringsWorkbook(const QString &path)
{
    using namespace HostileWorkbooks;
    QByteArray strings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    strings.reserve(8000000 * 13 + 100);
    for (int n = 0; n < 8000000; ++n)
        strings += "<si><t/></si>";
    strings += "</sst>";
    Zip zip(path);
    addFrame(zip, 1, true);
    zip.add("xl/worksheets/sheet1.xml", sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"));
    zip.add("xl/sharedStrings.xml", strings);
    zip.close();
}

// A zip bomb: a sheet of three cells and beside it parts that unpack to
// 200 MB each (blanks), packed once and stored under ten names: some two
// megabytes that unpack to two gigabytes.
inline void writeBombWorkbook(const QString &path)
{
    using namespace HostileWorkbooks;
    QTemporaryDir scratch;
    const QString packed = scratch.filePath(QStringLiteral("packed.zip"));
    {
        QByteArray blanks(200 << 20, ' ');
        Zip one(packed);
        one.add("blanks", sheetXml(blanks));
        one.close();
    }
    int code = 0;
    zip_t *from = zip_open(QFile::encodeName(packed).constData(), ZIP_RDONLY, &code);
    ASSERT_NE(from, nullptr);
    {
        Zip zip(path);
        addFrame(zip, 1, false);
        zip.add("xl/worksheets/sheet1.xml",
                sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>编号</t></is></c>"
                         "<c r=\"B1\"><v>1.5</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"));
        for (int n = 0; n < 10; ++n)
            zip.addPacked(("xl/media/image" + std::to_string(n) + ".png").c_str(), from);
        zip.close();
    }
    zip_discard(from);
}

// One workbook past a bound of what it may cost; a few kilobytes or
// megabytes each.
enum class PastBound {
    OversizedSheet,   // a sheet that unpacks to 300 MB of empty elements
    LongText,         // a sheet holding one text of 200 MB
    ManyCells,        // 1.1 million cells without a value
    OversizedBook,    // a workbook part of 70 MB, read whole
};

inline void writePastBoundWorkbook(const QString &path, PastBound kind)
{
    using namespace HostileWorkbooks;
    Zip zip(path);
    if (kind == PastBound::OversizedBook) {
        zip.add("[Content_Types].xml", contentTypes());
        zip.add("_rels/.rels", packageRels());
        QByteArray book = workbookXml(1);
        book.insert(book.indexOf("<sheets>"), QByteArray(70 << 20, ' '));
        zip.add("xl/workbook.xml", book, 1);
        zip.add("xl/_rels/workbook.xml.rels", workbookRels(1, false));
        zip.add("xl/worksheets/sheet1.xml", sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
        return;
    }
    addFrame(zip, 1, false);
    QByteArray inside;
    if (kind == PastBound::OversizedSheet) {
        inside.reserve(300 << 20);
        while (inside.size() < (300 << 20))
            inside += "<x/><x/><x/><x/>";
    } else if (kind == PastBound::LongText) {
        inside = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray(200 << 20, 'x')
                 + "</t></is></c></row>";
    } else {
        inside.reserve(1100000 * 4 + 20);
        inside += "<row r=\"1\">";
        for (int n = 0; n < 1100000; ++n)
            inside += "<c/>";
        inside += "</row>";
    }
    zip.add("xl/worksheets/sheet1.xml", sheetXml(inside), 1);
}

} // namespace QuadrelTest
