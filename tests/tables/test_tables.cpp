// Tables of other programs' files read as text. The fixtures are written
// here with the libraries Debian has for each format (libxlsxwriter,
// shapelib, pxlib), so each test shows what the file holds; the .xls comes
// from fixtures/make_prices_xls.pl and the Jet file from the shared fixtures.

#include "platform/db/database.h"
#include "platform/jet/jetdatabase.h"
#include "platform/jet/jetvalues.h"
#include "platform/base/errortext.h"
#include "platform/tables/outsidereader.h"
#include "platform/tables/tablesource.h"
#include "platform/tables/tabletext.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// pxlib's header declares its functions without C linkage for C++.
extern "C" {
#include <paradox.h>
}
#include <shapefil.h>
#include <xlsxwriter.h>

#include "support/hostileworkbooks.h"
#include "support/text.h"

#include <cmath>
#include <functional>
#include <random>

// Texts in failure messages as text, not as bytes.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace Quadrel;

namespace {

// Joins the build's shared-fixture folder, given at compile time, with a relative name. Nothing
// checks that the file exists, so each Jet test checks QFile::exists itself and skips when the
// file is absent.
QString sharedFixture(const char *name)
{
    return QStringLiteral(QUADREL_SHARED_FIXTURES "/") + QLatin1String(name);
}

// The one Jet file that the Jet tests and two of the refusal cases read. When it is absent those
// tests skip, and the refusal loop leaves out the cases cut from it.
QString jetFixture()
{
    return sharedFixture("jet/DateTestDatabase.mdb");
}

// Gives a text as the bytes of a named encoding, so fixtures hold names the way another program
// would store them. An unknown encoding name records a failure naming it rather than stopping the
// test.
QByteArray encoded(const QString &text, const char *encoding)
{
    QStringEncoder encoder(encoding);
    EXPECT_TRUE(encoder.isValid()) << encoding;
    return encoder.encode(text);
}

// Expected rows and column lists are written as UTF-8 literals, most of them Chinese, and compared
// as QStringList.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// libxlsxwriter takes sheet names and cell texts as UTF-8 C strings; toStdString gives UTF-8.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Opens a file and reads one table, for tests that only check its content. A failure to open or to
// read is a non-fatal expectation carrying the reader's message, and an empty TableData comes
// back, so the caller's size assertion then stops the test.
TableData readOnly(const QString &path, int index = 0)
{
    QString error;
    std::unique_ptr<TableSource> source = openTableSource(path, &error);
    EXPECT_TRUE(source) << error.toStdString();
    TableData table;
    if (source) {
        EXPECT_TRUE(source->readTable(index, &table, &error)) << error.toStdString();
    }
    return table;
}

// ASSERT_TRUE in a void helper returns only from the helper. The caller goes on, and a file that
// could not be written shows up as a later failed check.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives an empty array. The refusal test relies on this to see that
// the Jet fixture is absent.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ------------------------------------------------------------------ xlsx

struct NumberCase
{
    double value;
    const char *format; // nullptr: General
    // The exact text the reader must give for the cell.
    const char *text;
};

// Worked by hand: 15 significant digits, no exponent, no trailing zeros.
// 0.1 + 0.2 is 0.30000000000000004 as a double, "0.3" to 15 digits; 1/3 has
// its first digit at 10^-1, so 15 decimals. Dates count days from
// 1899-12-30: 45292 is 2024-01-01, .5 of a day is 12:00.
const NumberCase kNumberCases[] = {
    {0.05, nullptr, "0.05"},
    {12, nullptr, "12"},
    {-3.5, nullptr, "-3.5"},
    {0.1 + 0.2, nullptr, "0.3"},
    {1.0 / 3.0, nullptr, "0.333333333333333"},
    {1234567.891, nullptr, "1234567.891"},
    {0.0000001, nullptr, "0.0000001"},
    {1e15, nullptr, "1000000000000000"},
    {0, nullptr, "0"},
    {2.675, "0.00", "2.675"},
    {45292, "yyyy-mm-dd", "2024-01-01"},
    {45292.5, "yyyy-mm-dd hh:mm", "2024-01-01 12:00:00"},
};

// Writes two sheets. 材料价格 has a header row, two price rows, a lone text in D5 and a formatted
// blank in J10. numbers has one row per kNumberCases entry and then a boolean. Tests read sheet 0
// for layout and sheet 1 for how numbers become text.
void writePriceWorkbook(const QString &path)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    ASSERT_NE(book, nullptr);
    lxw_worksheet *prices = workbook_add_worksheet(book, utf8(QStringLiteral("材料价格")).c_str());
    worksheet_write_string(prices, 0, 0, utf8(QStringLiteral("编号")).c_str(), nullptr);
    worksheet_write_string(prices, 0, 1, utf8(QStringLiteral("名称")).c_str(), nullptr);
    worksheet_write_string(prices, 0, 2, utf8(QStringLiteral("单价")).c_str(), nullptr);
    worksheet_write_string(prices, 1, 0, "GL001", nullptr);
    worksheet_write_string(prices, 1, 1, utf8(QStringLiteral("光缆")).c_str(), nullptr);
    worksheet_write_number(prices, 1, 2, 0.05, nullptr);
    worksheet_write_string(prices, 2, 0, "DG002", nullptr);
    worksheet_write_string(prices, 2, 1, utf8(QStringLiteral("水泥电杆")).c_str(), nullptr);
    worksheet_write_number(prices, 2, 2, 12, nullptr);
    // Row index 4, column 3 is D5. It widens the table to four columns and leaves the row above it
    // empty, so the reader must keep an empty row in the middle.
    worksheet_write_string(prices, 4, 3, utf8(QStringLiteral("含税价")).c_str(), nullptr);
    // A formatted cell without a value does not widen the table.
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    // J10 has a format but no value, so the expected table still ends at column D and row 5.
    worksheet_write_blank(prices, 9, 9, bold);

    lxw_worksheet *numbers = workbook_add_worksheet(book, "numbers");
    int row = 0;
    for (const NumberCase &c : kNumberCases) {
        lxw_format *format = nullptr;
        if (c.format) {
            // Each case with a format gets its own format object; a case without one is written
            // with nullptr, which is General.
            format = workbook_add_format(book);
            format_set_num_format(format, c.format);
        }
        // row++ puts case i on row i, so the reading test can index the rows by case.
        worksheet_write_number(numbers, lxw_row_t(row++), 0, c.value, format);
    }
    // The boolean comes after the last case. This is why the reading test expects one row more
    // than kNumberCases and TRUE in the last row.
    worksheet_write_boolean(numbers, lxw_row_t(row), 0, 1, nullptr);
    // Nothing is on disk until workbook_close. Checking its result keeps a write failure from
    // passing for a reader failure.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

// Columns are named by the sheet's letters, not by the header row, which comes back as an ordinary
// first row.
TEST(XlsxTables, SheetIsLettersAndEveryRowFromTheFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("价格.xlsx"));
    writePriceWorkbook(path);

    QString error;
    std::unique_ptr<TableSource> source = openTableSource(path, &error);
    ASSERT_TRUE(source) << error.toStdString();
    EXPECT_TRUE(source->isSpreadsheet());
    // Sheet names come back in workbook order.
    EXPECT_EQ(source->tableNames(), (QStringList{QStringLiteral("材料价格"), QStringLiteral("numbers")}));

    TableData table;
    ASSERT_TRUE(source->readTable(0, &table, &error));
    EXPECT_EQ(table.columns, texts({"A", "B", "C", "D"}));
    // Five rows: the header, two prices, the empty fourth row and the row holding 含税价. The blank
    // bold cell in row 10 adds nothing.
    ASSERT_EQ(table.rows.size(), 5u);
    EXPECT_EQ(table.rows[0], texts({"编号", "名称", "单价", ""}));
    EXPECT_EQ(table.rows[1], texts({"GL001", "光缆", "0.05", ""}));
    EXPECT_EQ(table.rows[2], texts({"DG002", "水泥电杆", "12", ""}));
    EXPECT_EQ(table.rows[3], texts({"", "", "", ""}));
    EXPECT_EQ(table.rows[4], texts({"", "", "", "含税价"}));

    // Index 2 is past the two sheets, so reading fails with a message instead of giving an empty
    // table.
    EXPECT_FALSE(source->readTable(2, &table, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(XlsxTables, NumbersArePlainDecimalsAndDatesReadAsDates)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("numbers.xlsx"));
    writePriceWorkbook(path);
    const TableData table = readOnly(path, 1);
    // One row per case plus the boolean row.
    ASSERT_EQ(table.rows.size(), std::size(kNumberCases) + 1);
    for (size_t i = 0; i < std::size(kNumberCases); ++i)
        EXPECT_EQ(table.rows[i].value(0), QString::fromUtf8(kNumberCases[i].text)) << "case " << i;
    EXPECT_EQ(table.rows.back().value(0), QStringLiteral("TRUE"));
}

// A column empty from top to bottom is left out; the letters say which
// columns of the sheet the others are.
TEST(XlsxTables, EmptyColumnsAreLeftOut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gaps.xlsx"));
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(sheet, 0, 0, "GL001", nullptr);
    worksheet_write_string(sheet, 0, 2, "km", nullptr);
    // Column index 27 is AB. Columns B and D through AA hold nothing and are dropped.
    worksheet_write_number(sheet, 1, 27, 3.5, nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    const TableData table = readOnly(path, 0);
    EXPECT_EQ(table.columns, texts({"A", "C", "AB"}));
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0], texts({"GL001", "km", ""}));
    EXPECT_EQ(table.rows[1], texts({"", "", "3.5"}));
    // sheetColumnIndex maps letters back to a zero-based index. AB is 1×26+2−1 = 27. XFD, the last
    // column a sheet has, is 24×676+6×26+4−1 = 16383. A text that is not letters gives −1.
    EXPECT_EQ(sheetColumnIndex(QStringLiteral("AB")), 27);
    EXPECT_EQ(sheetColumnIndex(QStringLiteral("XFD")), 16383);
    EXPECT_EQ(sheetColumnIndex(QStringLiteral("编号")), -1);
}

// Workbooks that name more than they hold: a cell far to the right costs
// its column; parts no sheet needs are never unpacked; and a workbook past
// the bounds (millions of strings, a sheet of hundreds of megabytes, a
// table of more than two million cells) is damaged.
TEST(XlsxTables, HostileWorkbooksCostWhatTheyHold)
{
    QTemporaryDir dir;
    {
        const QString path = dir.filePath(QStringLiteral("far.xlsx"));
        // Every column before XFD is empty, so XFD is the only column left, and all 2,000 rows are
        // read.
        QuadrelTest::writeFarColumnWorkbook(path);
        const TableData table = readOnly(path, 0);
        EXPECT_EQ(table.columns, texts({"XFD"}));
        ASSERT_EQ(table.rows.size(), 2000u);
        EXPECT_EQ(table.rows.back(), texts({"2000"}));
    }
    {
        const QString path = dir.filePath(QStringLiteral("bomb.xlsx"));
        // The first sheet's four cells still read back, although the workbook carries parts that
        // no sheet needs.
        QuadrelTest::writeBombWorkbook(path);
        const TableData first = readOnly(path, 0);
        EXPECT_EQ(first.columns, texts({"A", "B"}));
        ASSERT_EQ(first.rows.size(), 2u);
        EXPECT_EQ(first.rows[0], texts({"编号", "1.5"}));
        EXPECT_EQ(first.rows[1], texts({"2", ""}));
    }
    // 2,000 cells on a diagonal: 2,000 rows of 2,000 columns.
    const QString diagonal = dir.filePath(QStringLiteral("diagonal.xlsx"));
    {
        // 2,000 rows by 2,000 columns is 4,000,000 cells, past the two-million bound, although
        // only 2,000 cells hold a value. The bound counts the table as it would be handed back:
        // opening succeeds and reading the table fails.
        lxw_workbook *book = workbook_new(QFile::encodeName(diagonal).constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        for (int n = 0; n < 2000; ++n)
            worksheet_write_number(sheet, lxw_row_t(n), lxw_col_t(n), n, nullptr);
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
        QString error;
        std::unique_ptr<TableSource> source = openTableSource(diagonal, &error);
        ASSERT_TRUE(source) << error.toStdString();
        TableData table;
        EXPECT_FALSE(source->readTable(0, &table, &error));
        EXPECT_EQ(error, damagedFileMessage(diagonal));
    }
    using QuadrelTest::PastBound;
    // Each writer makes a workbook past one bound. Unlike the diagonal, these are refused by
    // openTableSource itself.
    const struct
    {
        const char *name;
        std::function<void(const QString &)> write;
    } pastBounds[] = {
        {"eight million strings", QuadrelTest::writeManyStringsWorkbook},
        {"a sheet of 300 MB", [](const QString &p) { writePastBoundWorkbook(p, PastBound::OversizedSheet); }},
        {"a text of 200 MB", [](const QString &p) { writePastBoundWorkbook(p, PastBound::LongText); }},
        {"1.1 million cells", [](const QString &p) { writePastBoundWorkbook(p, PastBound::ManyCells); }},
        {"a workbook part of 70 MB", [](const QString &p) { writePastBoundWorkbook(p, PastBound::OversizedBook); }},
    };
    for (const auto &c : pastBounds) {
        SCOPED_TRACE(c.name);
        // Every case writes to the one path in dir.
        const QString path = dir.filePath(QStringLiteral("past.xlsx"));
        c.write(path);
        QString error;
        // Refused before any table is read, with the same damaged-file message as the diagonal.
        EXPECT_FALSE(openTableSource(path, &error));
        EXPECT_EQ(error, damagedFileMessage(path));
    }
}

// ------------------------------------------------------------------- xls

TEST(XlsTables, LegacyWorkbookReadsLikeTheNewOne)
{
    // A workbook in the older binary format, kept beside the test's sources.
    const QString path = QStringLiteral(QUADREL_TEST_SOURCE_DIR "/fixtures/prices.xls");
    QString error;
    std::unique_ptr<TableSource> source = openTableSource(path, &error);
    ASSERT_TRUE(source) << error.toStdString();
    EXPECT_TRUE(source->isSpreadsheet());
    // The second sheet is named 说明.
    EXPECT_EQ(source->tableNames(), (QStringList{QStringLiteral("材料价格"), QStringLiteral("说明")}));

    TableData table;
    ASSERT_TRUE(source->readTable(0, &table, &error)) << error.toStdString();
    EXPECT_EQ(table.columns, texts({"A", "B", "C", "D"}));
    ASSERT_EQ(table.rows.size(), 5u);
    EXPECT_EQ(table.rows[0], texts({"编号", "名称", "单价", ""}));
    EXPECT_EQ(table.rows[1], texts({"GL001", "光缆", "0.05", ""}));
    EXPECT_EQ(table.rows[2], texts({"DG002", "水泥电杆", "12", ""}));
    EXPECT_EQ(table.rows[3], texts({"", "", "", ""}));
    EXPECT_EQ(table.rows[4], texts({"", "", "", "含税价"}));

    // Only C holds a value: the empty A and B are left out, as in a workbook.
    ASSERT_TRUE(source->readTable(1, &table, &error)) << error.toStdString();
    // Only column C is left, with two rows; the text is in the second row.
    EXPECT_EQ(table.columns, texts({"C"}));
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[1], texts({"中文说明"}));
}

// ------------------------------------------------------------------ dBase

struct DbfCase
{
    // Either an LDID mark written into the header, a code page name written as a .cpg file, or
    // nullptr for a file that names none.
    const char *codePage; // as shapelib writes it: "LDID/n" in the header, else a .cpg file
    // The encoding the test uses for the field name and the text, which must agree with codePage
    // for the texts to read back.
    const char *encoding; // how the test stores the texts
    const char *nameField;
    const char *name;
};

// LDID 77 and 122 are code page 936; 87 is 1252; a file naming no code page
// is read as GB18030.
const DbfCase kDbfCases[] = {
    {"LDID/77", "GB18030", "名称", "光缆接头盒"},
    {"LDID/122", "GB18030", "名称", "镀锌钢绞线"},
    {"936", "GB18030", "名称", "水泥电杆"},
    {"UTF-8", "UTF-8", "名称", "塑料子管"},
    {nullptr, "GB18030", "名称", "硅芯管"},
    {"LDID/87", "windows-1252", "Größe", "Müller"},
};

// Writes four records. The first holds every value, the second empty text and NULLs, the third is
// deleted, and the fourth holds negatives and a logical N. The first field's name and the texts
// use the case's encoding, so the reader must choose that encoding from the file's code page.
void writeDbf(const QString &path, const DbfCase &c)
{
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(path).constData(), c.codePage);
    ASSERT_NE(dbf, nullptr);
    const QByteArray nameField = encoded(QString::fromUtf8(c.nameField), c.encoding);
    // DBFAddField returns the new field's index. Checking 0 to 4 pins the column order the test
    // expects.
    ASSERT_EQ(DBFAddField(dbf, nameField.constData(), FTString, 20, 0), 0);
    ASSERT_EQ(DBFAddField(dbf, "PRICE", FTDouble, 12, 4), 1);
    ASSERT_EQ(DBFAddField(dbf, "COUNT", FTInteger, 8, 0), 2);
    // Date and logical fields are added by their dBase type letters, with widths 8 and 1.
    ASSERT_EQ(DBFAddNativeFieldType(dbf, "DAY", 'D', 8, 0), 3);
    ASSERT_EQ(DBFAddNativeFieldType(dbf, "VALID", 'L', 1, 0), 4);

    const QByteArray name = encoded(QString::fromUtf8(c.name), c.encoding);
    DBFWriteStringAttribute(dbf, 0, 0, name.constData());
    DBFWriteDoubleAttribute(dbf, 0, 1, 0.05); // stored "      0.0500"
    DBFWriteIntegerAttribute(dbf, 0, 2, 12);
    // shapelib formats a date field from a double; a date is written as it
    // stands in the file, and so is a logical N (it writes only T and F).
    DBFWriteAttributeDirectly(dbf, 0, 3, const_cast<char *>("20240131"));
    DBFWriteLogicalAttribute(dbf, 0, 4, 'T');

    // An empty text and NULL price, count and date all read as empty. F reads as 0.
    DBFWriteStringAttribute(dbf, 1, 0, "");
    DBFWriteNULLAttribute(dbf, 1, 1);
    DBFWriteNULLAttribute(dbf, 1, 2);
    DBFWriteNULLAttribute(dbf, 1, 3);
    DBFWriteLogicalAttribute(dbf, 1, 4, 'F');

    DBFWriteStringAttribute(dbf, 2, 0, "deleted");
    DBFWriteDoubleAttribute(dbf, 2, 1, 1);
    DBFWriteIntegerAttribute(dbf, 2, 2, 1);
    DBFWriteAttributeDirectly(dbf, 2, 3, const_cast<char *>("20000101"));
    DBFWriteLogicalAttribute(dbf, 2, 4, 'T');
    // The record is marked deleted after its values are written. The reader leaves it out, so
    // three rows come back, not four.
    DBFMarkRecordDeleted(dbf, 2, 1);

    // A text that looks like a number stays a text and is read as stored.
    DBFWriteStringAttribute(dbf, 3, 0, "-1.5");
    DBFWriteDoubleAttribute(dbf, 3, 1, -1234.5);
    DBFWriteIntegerAttribute(dbf, 3, 2, -7);
    DBFWriteAttributeDirectly(dbf, 3, 3, const_cast<char *>("19991231"));
    // N is written as it stands and reads as 0, the same as F.
    DBFWriteAttributeDirectly(dbf, 3, 4, const_cast<char *>("N"));
    DBFClose(dbf);
}

TEST(DbfTables, TextByTheFilesCodePageNumbersAsStored)
{
    for (const DbfCase &c : kDbfCases) {
        // A null code page would be a null C string, so the trace names that case in words.
        SCOPED_TRACE(c.codePage ? c.codePage : "no code page");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("材料.dbf"));
        writeDbf(path, c);

        QString error;
        std::unique_ptr<TableSource> source = openTableSource(path, &error);
        ASSERT_TRUE(source) << error.toStdString();
        EXPECT_FALSE(source->isSpreadsheet());
        // The table is named after the file, without the extension.
        EXPECT_EQ(source->tableNames(), QStringList{QStringLiteral("材料")});
        TableData table;
        ASSERT_TRUE(source->readTable(0, &table, &error)) << error.toStdString();
        EXPECT_EQ(table.columns,
                  texts({c.nameField, "PRICE", "COUNT", "DAY", "VALID"}));
        ASSERT_EQ(table.rows.size(), 3u) << "the deleted record is left out";
        // The price stored as "      0.0500" loses its spaces and trailing zeros. The date
        // 20240131 becomes 2024-01-31, and T becomes 1.
        EXPECT_EQ(table.rows[0], texts({c.name, "0.05", "12", "2024-01-31", "1"}));
        EXPECT_EQ(table.rows[1], texts({"", "", "", "", "0"}));
        EXPECT_EQ(table.rows[2], texts({"-1.5", "-1234.5", "-7", "1999-12-31", "0"}));
    }
}

// ---------------------------------------------------------------- Paradox

struct ParadoxCase
{
    // The number stored as the file's codepage value.
    int codePage;
    // How the test encodes the names and texts; it must agree with codePage.
    const char *encoding;
    const char *firstName;
    const char *secondName;
};

// One Chinese and one Western code page. For 1252, writeParadox uses Latin column names.
const ParadoxCase kParadoxCases[] = {
    {936, "GB18030", "光缆接头", "架空吊线"},
    {1252, "windows-1252", "Müller", "Größe"},
};

// Days of a Paradox date field: counted from 1 January of year 1.
long paradoxDay(int year, int month, int day)
{
    return PX_GregorianToSdn(year, month, day) - 1721425;
}

// Writes a Paradox table with eight fields in a fixed byte layout and three records: a full one,
// one with a note and a share but no date, and one with every field empty.
void writeParadox(const QString &path, const ParadoxCase &c)
{
    pxdoc_t *doc = PX_new();
    ASSERT_NE(doc, nullptr);
    QByteArray names[] = {encoded(QStringLiteral("编号"), c.encoding), encoded(QStringLiteral("名称"), c.encoding),
                          encoded(QStringLiteral("备注"), c.encoding), QByteArray("Price"),
                          QByteArray("Count"), QByteArray("Share"), QByteArray("Day"), QByteArray("Valid")};
    // The Chinese column names are swapped for Latin ones when the code page is not 936.
    if (c.codePage != 936) {
        names[0] = "Code";
        names[1] = "Name";
        names[2] = "Note";
    }
    // pxlib keeps the field list and frees it with the document: both are
    // allocated through it.
    const char types[8] = {pxfAlpha, pxfAlpha, pxfAlpha, pxfNumber, pxfShort, pxfNumber, pxfDate, pxfLogical};
    // The lengths give the offsets that put writes at: 12, then +30 = 42, +20 = 62, +8 = 70, +2 =
    // 72, +8 = 80, +4 = 84, for a record of 85 bytes.
    const int lengths[8] = {12, 30, 20, 8, 2, 8, 4, 1};
    auto *fields = static_cast<pxfield_t *>(doc->malloc(doc, 8 * sizeof(pxfield_t), "fields"));
    for (int i = 0; i < 8; ++i)
        fields[i] = {PX_strdup(doc, names[i].constData()), types[i], lengths[i], 0};
    ASSERT_EQ(PX_create_file(doc, fields, 8, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB), 0);
    // The code page is set after the file is made. The reader decodes the alpha fields and the
    // field names by it.
    ASSERT_EQ(PX_set_value(doc, "codepage", float(c.codePage)), 0);

    // pxlib gives the record size, and each record starts zero-filled from it.
    const int size = PX_get_recordsize(doc);
    auto put = [&](const char *code, const QString &name, const QString &note, const double *price,
                   const short *count, const double *share, long day, const char *valid) {
        // A field left as zeros is empty.
        QByteArray record(size, '\0');
        char *data = record.data();
        QByteArray codeBytes(code);
        QByteArray nameBytes = encoded(name, c.encoding);
        QByteArray noteBytes = encoded(note, c.encoding);
        // The code is written as its bytes with no encoding, since the codes are ASCII.
        PX_put_data_alpha(doc, data, 12, codeBytes.data());
        PX_put_data_alpha(doc, data + 12, 30, nameBytes.data());
        // An empty note is not written and stays zeros, so it reads as empty text.
        if (!note.isEmpty())
            PX_put_data_alpha(doc, data + 42, 20, noteBytes.data());
        if (price)
            PX_put_data_double(doc, data + 62, 8, *price);
        if (count)
            PX_put_data_short(doc, data + 70, 2, *count);
        if (share)
            PX_put_data_double(doc, data + 72, 8, *share);
        // A day of 0 is not written, so the second record's Day reads as empty.
        if (day)
            PX_put_data_long(doc, data + 80, 4, int(day));
        if (valid)
            PX_put_data_byte(doc, data + 84, 1, *valid);
        // ASSERT_GE here returns from the lambda only. The next put still runs.
        ASSERT_GE(PX_put_record(doc, data), 0);
    };
    const double price1 = 0.05;
    const short count1 = 12;
    const char yes = 1;
    put("TXL1-001", QString::fromUtf8(c.firstName), QString(), &price1, &count1, nullptr,
        paradoxDay(2024, 1, 31), &yes);
    const double price2 = 1234.5;
    const short count2 = -3;
    // The double 0.30000000000000004 must read back as 0.3 under the 15-digit rule.
    const double share2 = 0.1 + 0.2;
    const char no = 0;
    put("TXL1-002", QString::fromUtf8(c.secondName), QString::fromUtf8(c.firstName), &price2, &count2, &share2,
        0, &no);
    // An all-zero record reads back as a row of eight empty texts.
    put("", QString(), QString(), nullptr, nullptr, nullptr, 0, nullptr);
    // The file is closed before the document, with its field list, is freed.
    PX_close(doc);
    PX_delete(doc);
}

TEST(ParadoxTables, GeneratedTableReadsBackEqual)
{
    for (const ParadoxCase &c : kParadoxCases) {
        SCOPED_TRACE(c.codePage);
        QTemporaryDir dir;
        // The table is named 盛发, after the file.
        const QString path = dir.filePath(QStringLiteral("盛发.db"));
        writeParadox(path, c);

        QString error;
        std::unique_ptr<TableSource> source = openTableSource(path, &error);
        ASSERT_TRUE(source) << error.toStdString();
        EXPECT_FALSE(source->isSpreadsheet());
        EXPECT_EQ(source->tableNames(), QStringList{QStringLiteral("盛发")});
        TableData table;
        ASSERT_TRUE(source->readTable(0, &table, &error)) << error.toStdString();
        const QStringList alphaNames = c.codePage == 936 ? texts({"编号", "名称", "备注"})
                                                         : texts({"Code", "Name", "Note"});
        EXPECT_EQ(table.columns, alphaNames + texts({"Price", "Count", "Share", "Day", "Valid"}));
        ASSERT_EQ(table.rows.size(), 3u);
        // Share and Note are empty in the first record because nothing was written over their
        // zeros.
        EXPECT_EQ(table.rows[0], texts({"TXL1-001", c.firstName, "", "0.05", "12", "", "2024-01-31", "1"}));
        // The second record has no date, so Day is empty. 0.1 + 0.2 reads as 0.3, and Valid 0
        // reads as 0.
        EXPECT_EQ(table.rows[1], texts({"TXL1-002", c.secondName, c.firstName, "1234.5", "-3", "0.3", "", "0"}));
        EXPECT_EQ(table.rows[2], texts({"", "", "", "", "", "", "", ""}));
    }
}

// -------------------------------------------------------------------- Jet

TEST(JetTables, DateTestCopiedIntoSqliteWithItsColumnsAndValues)
{
    if (!QFile::exists(jetFixture()))
        GTEST_SKIP() << "no shared fixture " << jetFixture().toStdString();
    QString error;
    // The file lists one table, DateTest.
    EXPECT_EQ(jetTableNames(jetFixture(), &error), QStringList{QStringLiteral("DateTest")}) << error.toStdString();

    // The Jet file is opened as a Database, with an empty second argument.
    std::unique_ptr<Database> db = openJetAsDatabase(jetFixture(), {}, &error);
    ASSERT_TRUE(db) << error.toStdString();
    EXPECT_EQ(db->tables(), QStringList{QStringLiteral("DateTest")});
    EXPECT_EQ(db->tableColumns(QStringLiteral("DateTest")),
              texts({"IDCol", "DateTimeCol", "DateCol", "TimeCol", "LongTextCol", "ShortTextCol"}));
    // All six records are there after the copy.
    EXPECT_EQ(db->queryValue(QStringLiteral("SELECT COUNT(*) FROM DateTest")).toInt(), 6);

    // typeof shows that IDCol stays an integer in the copy. The ? is bound to 2.
    const auto rows = db->queryRows(QStringLiteral(
        "SELECT typeof(IDCol), DateTimeCol, LongTextCol, ShortTextCol FROM DateTest WHERE IDCol = ?"), {2});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("integer"));
    // A date in year 9999 keeps its full text.
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("9999-01-01 00:00:00"));
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("Year 9999"));
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("Year 1999"));
    // Before 1899-12-30 Jet counts days back with the time still forward.
    EXPECT_EQ(db->queryValue(QStringLiteral("SELECT DateTimeCol FROM DateTest WHERE IDCol = 3")).toString(),
              QStringLiteral("1898-01-01 00:00:00"));
    // A CR LF inside a long text is kept as it is.
    EXPECT_EQ(db->queryValue(QStringLiteral("SELECT LongTextCol FROM DateTest WHERE IDCol = 6")).toString(),
              QStringLiteral("New line\r\nin field"));
}

// The shared Jet file holds dates at midnight only and no numbers with
// fractions: the conversions of the stored values are tried on their own.
TEST(JetTables, StoredDatesAndSinglesConvertAsTyped)
{
    struct DateCase
    {
        double stored;
        const char *text;
    };
    // Day 0 is 1899-12-30; .25 of a day is 06:00; -1.25 is day -1 (12-29)
    // at 06:00, not 1899-12-28 18:00; 0.99999999 of a day is 86399.9991 s,
    // which rounds into the next day.
    const DateCase dates[] = {
        {0, "1899-12-30 00:00:00"},
        {2, "1900-01-01 00:00:00"},
        {45292.5, "2024-01-01 12:00:00"},
        {10 + 3661.0 / 86400.0, "1900-01-09 01:01:01"},
        {-1.25, "1899-12-29 06:00:00"},
        {-1.75, "1899-12-29 18:00:00"},
        {-1.99999999, "1899-12-30 00:00:00"},
        {45292.99999999, "2024-01-02 00:00:00"},
        {std::nan(""), ""},
    };
    // Traced: 10 + 3661/86400 is day 10, which is 1900-01-09, plus 3,661 s, which is 01:01:01.
    // −1.75 is day −1, 12-29, with .75 forward, which is 18:00. −1.99999999 is day −1 with
    // .99999999 forward, which rounds to 12-30 00:00. NaN gives empty text.
    for (const DateCase &c : dates)
        EXPECT_EQ(jetDateText(c.stored), QString::fromUtf8(c.text)) << c.stored;

    // A single widened as it is would be 0.05000000074505806.
    EXPECT_EQ(jetSingleAsDouble(0.05f), 0.05);
    EXPECT_EQ(jetSingleAsDouble(0.1f), 0.1);
    EXPECT_EQ(jetSingleAsDouble(1234.567f), 1234.567);
    EXPECT_EQ(jetSingleAsDouble(-3.5f), -3.5);
    EXPECT_EQ(jetSingleAsDouble(1e-7f), 1e-7);
}

TEST(JetTables, CopyRefusesAndWritesNothing)
{
    if (!QFile::exists(jetFixture()))
        GTEST_SKIP() << "no shared fixture " << jetFixture().toStdString();
    // An in-memory database holding one table of its own, so a copy that fails can be seen to add
    // nothing.
    Database db;
    ASSERT_TRUE(db.openMemory());
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE keep (a)")));

    QString error;
    // One name that does not exist makes the whole call fail with that name in the message, and
    // DateTest is not copied either.
    EXPECT_FALSE(copyJetTables(jetFixture(), {QStringLiteral("DateTest"), QStringLiteral("NoSuchTable")}, db, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("NoSuchTable"))) << error.toStdString();
    EXPECT_EQ(db.tables(), QStringList{QStringLiteral("keep")});

    // Names match without case, as in Jet; a table already there is kept.
    ASSERT_TRUE(copyJetTables(jetFixture(), {QStringLiteral("datetest")}, db, &error)) << error.toStdString();
    // One row is left, so a copy that overwrote the table would change the count.
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM DateTest WHERE IDCol > 1")));
    error.clear();
    // A call with no names fails with a message, and the DateTest copied earlier keeps its one
    // row.
    EXPECT_FALSE(copyJetTables(jetFixture(), {}, db, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT COUNT(*) FROM DateTest")).toInt(), 1);
}

TEST(JetTables, AccessFileAsTableSourceGivesText)
{
    if (!QFile::exists(jetFixture()))
        GTEST_SKIP() << "no shared fixture " << jetFixture().toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("日期.mdb"));
    ASSERT_TRUE(QFile::copy(jetFixture(), path));
    QString error;
    std::unique_ptr<TableSource> source = openTableSource(path, &error);
    ASSERT_TRUE(source) << error.toStdString();
    EXPECT_FALSE(source->isSpreadsheet());
    EXPECT_EQ(source->tableNames(), QStringList{QStringLiteral("DateTest")});
    TableData table;
    ASSERT_TRUE(source->readTable(0, &table, &error)) << error.toStdString();
    EXPECT_EQ(table.columns.size(), 6);
    ASSERT_EQ(table.rows.size(), 6u);
    // The date-only and time-only columns are given as full date-and-time text too.
    EXPECT_EQ(table.rows[0], texts({"1", "2021-12-02 00:00:00", "2021-12-02 00:00:00", "2021-12-02 00:00:00",
                                          "Hello", "Hello"}));
}

// A dBase table of more than two million cells (40,000 records of 60
// fields) is refused as damaged rather than handed to the program whole.
TEST(DbfTables, ATablePastTheBoundIsDamaged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.dbf"));
    // 60 fields × 40,000 records = 2,400,000 cells, past the two-million bound.
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/87");
    ASSERT_NE(dbf, nullptr);
    for (int field = 0; field < 60; ++field)
        ASSERT_EQ(DBFAddField(dbf, ("F" + std::to_string(field)).c_str(), FTString, 1, 0), field);
    for (int record = 0; record < 40000; ++record)
        DBFWriteStringAttribute(dbf, record, 0, "x");
    DBFClose(dbf);
    QString error;
    std::unique_ptr<TableSource> source = openTableSource(path, &error);
    // The file opens; only reading its table is refused.
    ASSERT_TRUE(source) << error.toStdString();
    TableData table;
    EXPECT_FALSE(source->readTable(0, &table, &error));
    EXPECT_EQ(error, damagedFileMessage(path));
}

// What a reader hands back is taken only as tables of the size they claim:
// a scratch file that holds a view, claims more than two million cells or
// is larger than any sound file's tables gives the damaged-file message.
TEST(OutsideReader, WhatAReaderHandsBackIsBoundedAndHoldsOnlyTables)
{
    // A scratch database with the catalogue tables, one column named A and one row. Each case adds
    // its own ~tables row and, in two cases, something more.
    const char *catalogue = "CREATE TABLE \"~tables\" (position INTEGER, name TEXT, spreadsheet INTEGER, "
                            "rowcount INTEGER, error TEXT);"
                            "CREATE TABLE \"~columns\" (tableposition INTEGER, position INTEGER, name TEXT);"
                            "INSERT INTO \"~columns\" VALUES (0, 0, 'A');"
                            "CREATE TABLE \"~table0\" (c0 TEXT); INSERT INTO \"~table0\" VALUES ('x');";
    const struct
    {
        const char *name;
        QString sql;
        // When true the source opens and only reading is refused; when false, opening itself is
        // refused.
        bool opens;  // the source opens; its table is refused
    } cases[] = {
        {"a view", u(catalogue) + u("INSERT INTO \"~tables\" VALUES (0, 'T', 1, 1, NULL);"
                                    "CREATE VIEW planted AS SELECT * FROM \"~table0\";"),
         false},
        {"three million rows claimed", u(catalogue) + u("INSERT INTO \"~tables\" VALUES (0, 'T', 1, 3000000, NULL);"),
         true},
        {"140 MB", u(catalogue) + u("INSERT INTO \"~tables\" VALUES (0, 'T', 1, 1, NULL);"
                                    "CREATE TABLE padding (b BLOB); INSERT INTO padding VALUES (zeroblob(140000000));"),
         false},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("any.xls"));
    // An empty file under a spreadsheet name, for openTableSource to hand to the runner.
    QFile(path).open(QIODevice::WriteOnly);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Stands in for the outside reader process. It writes the case's SQL into the scratch file
        // named by the third argument and returns 1 when that fails, 0 otherwise.
        setOutsideReaderRunner([&c](const QStringList &arguments, const QString &, const OutsideReaderLimits &) {
            Database scratch;
            if (!scratch.create(arguments.at(2)) || !scratch.execScript(c.sql))
                return 1;
            return 0;
        });
        QString error;
        std::unique_ptr<TableSource> source = openTableSource(path, &error);
        // The runner is reset before any assertion, so a failed ASSERT cannot leave it set for
        // later tests.
        setOutsideReaderRunner(nullptr);
        // A claim of 3,000,000 rows shows only when the table is read. A view or a file of 140 MB
        // is refused at open.
        if (c.opens) {
            ASSERT_TRUE(source) << error.toStdString();
            TableData table;
            EXPECT_FALSE(source->readTable(0, &table, &error));
        } else {
            EXPECT_FALSE(source);
        }
        EXPECT_EQ(error, damagedFileMessage(path));
    }
}

// --------------------------------------------------------------- refusals

struct RefusalCase
{
    const char *name;
    std::function<void(const QString &path)> make;
};

// The reason reaches the user as it stands: in Chinese, naming the file;
// beside the path only the names of file formats may be Latin.
bool saidInChinese(QString error, const QString &path)
{
    // Worked case: an error of "无法读取文件：" followed by the path passes. The path is removed first,
    // then format names, and the Chinese that remains matches.
    if (!error.contains(path))
        return false;
    error.remove(path);
    // The order matters: xlsx comes before xls and dbf before db, so the longer name is removed
    // whole and leaves no stray letters.
    static const QRegularExpression formats(
        QStringLiteral("Access|Jet|dBase|Paradox|Excel|FreeXL|xlsx|xls|dbf|mdb|db"));
    error.remove(formats);
    // A single Latin letter is allowed; two or more left after the removals fail the check.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    return !word.match(error).hasMatch() && chinese.match(error).hasMatch();
}

TEST(TableSources, WrongOrDamagedFilesAreRefusedWithAReason)
{
    QTemporaryDir scratch;
    const QString xlsx = scratch.filePath(QStringLiteral("good.xlsx"));
    writePriceWorkbook(xlsx);
    const QString dbf = scratch.filePath(QStringLiteral("good.dbf"));
    writeDbf(dbf, kDbfCases[0]);
    const QString paradox = scratch.filePath(QStringLiteral("good.db"));
    writeParadox(paradox, kParadoxCases[0]);
    // This is empty when the Jet fixture is absent, and the loop then skips the cases cut from it.
    const QByteArray jet = fileBytes(jetFixture());
    const QByteArray text = "编号,名称\nGL001,光缆\n";

    // Makes a writer that copies the first half of a good file, so the reader finds a known format
    // that stops part way.
    auto firstHalf = [](const QString &from) {
        return [from](const QString &path) {
            const QByteArray bytes = fileBytes(from);
            writeFile(path, bytes.left(bytes.size() / 2));
        };
    };
    // Makes a writer of fixed bytes, used for text under each format's extension.
    auto bytes = [](const QByteArray &content) {
        return [content](const QString &path) { writeFile(path, content); };
    };
    // The extension in each name picks which reader is tried. missing.xlsx writes nothing, so that
    // path does not exist.
    const RefusalCase cases[] = {
        {"text.xlsx", bytes(text)},
        {"cut.xlsx", firstHalf(xlsx)},
        {"text.xls", bytes(text)},
        {"cut.xls", firstHalf(QStringLiteral(QUADREL_TEST_SOURCE_DIR "/fixtures/prices.xls"))},
        {"text.dbf", bytes(text)},
        {"cut.dbf", [&](const QString &path) { writeFile(path, fileBytes(dbf).left(200)); }},
        {"text.db", bytes(text)},
        {"cut.db", firstHalf(paradox)},
        {"text.mdb", bytes(text)},
        {"empty.mdb", bytes(QByteArray())},
        {"cut.mdb", bytes(jet.left(jet.size() / 2 + 100))},
        // Whole pages, but the table list runs past the end.
        {"paged.mdb", bytes(jet.left(8 * 4096))},
        {"prices.csv", bytes(text)},
        {"missing.xlsx", [](const QString &) {}},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The two cases cut from the Jet file are skipped without it; text.mdb and empty.mdb still
        // run.
        if (jet.isEmpty() && (QByteArray(c.name) == "cut.mdb" || QByteArray(c.name) == "paged.mdb"))
            continue;
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        c.make(path);
        QString error;
        std::unique_ptr<TableSource> source = openTableSource(path, &error);
        EXPECT_FALSE(source);
        EXPECT_TRUE(saidInChinese(error, path)) << error.toStdString();
    }
}

TEST(JetTables, NonJetFileIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("project.mdb"));
    // The file begins like a SQLite file under an .mdb name, so it is the content that is refused.
    writeFile(path, QByteArray("SQLite format 3").append(QByteArray(8192, '\0')));
    QString error;
    EXPECT_TRUE(jetTableNames(path, &error).isEmpty());
    // jetTableNames gives the fixed message followed by the path.
    EXPECT_EQ(error, QStringLiteral("不是Access(Jet)数据库文件：") + path);
    error.clear();
    EXPECT_FALSE(openJetAsDatabase(path, {}, &error));
    EXPECT_TRUE(saidInChinese(error, path)) << error.toStdString();
}

} // namespace

// A workbook's numbers become text exactly: 15 significant digits, the
// decimal written as Qt's own formatter writes it, for every magnitude.
TEST(TableTextNumbers, FifteenDigitsExactlyAsQtWritesThemAtEveryMagnitude)
{
    // Traced: 123456789012345.67 has 15 digits before the point, so it is rounded at the units.
    // −1e-300 needs more than the 100-decimal cap, so it rounds to −0 and is written as 0.
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {123456789012345.67, "123456789012346"},   // 15 digits: rounded at the units
        {2.5e-16, "0.00000000000000025"},
        {-0.0000001, "-0.0000001"},
        {-1e-300, "0"},                             // nothing left in 100 decimals
        {0.125, "0.125"},
        {1e20, "100000000000000000000"},
        {-2.675, "-2.675"},
        {-78125793004064.25, "-78125793004064.3"},   // halfway: away from zero
        {1125899906842624.5, "1125899906842625"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TableText::numberText(c.value), QString::fromLatin1(c.text)) << c.value;

    // Against Qt's formatter with the same decimals, its zeros dropped: any
    // magnitude, and values exactly halfway at the 16th digit (an odd whole
    // number times 2^-k, k decimals, the 16th digit a 5), which go away
    // from zero.
    std::mt19937_64 random(44);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-40, 40);
    std::vector<double> values;
    for (int i = 0; i < 100000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    for (int k = 1; k <= 12; ++k) {
        // With low = 10^(15−k)·2^k, each odd 2n+1 in [low, 10·low) divided by 2^k lies in
        // [10^(15−k), 10^(16−k)). It has 16−k digits before the point and k decimals ending in 5:
        // 16 significant digits, the 16th a 5. For k=1, 100000000000000.5.
        const double low = std::pow(10.0, 15 - k) * std::ldexp(1.0, k);
        std::uniform_int_distribution<quint64> odd(quint64(low) / 2, quint64(low * 10) / 2 - 1);
        for (int i = 0; i < 2000; ++i)
            values.push_back(std::ldexp(double(2 * odd(random) + 1), -k) * (i % 2 ? -1 : 1));
    }
    values.push_back(-78125793004064.25);
    for (const double value : values) {
        // 14 − floor(log10|v|) decimals give 15 significant digits. For 0.05, floor(−1.3) = −2, so
        // 16 decimals. For 1e20 the count is −6 and is clamped to 0.
        const int decimals = std::clamp(14 - int(std::floor(std::log10(std::fabs(value)))), 0, 100);
        QString expected = QString::number(value, 'f', decimals);
        // Zeros are trimmed only after a decimal point, so 100 keeps its zeros.
        if (expected.contains(QLatin1Char('.'))) {
            while (expected.endsWith(QLatin1Char('0')))
                expected.chop(1);
            if (expected.endsWith(QLatin1Char('.')))
                expected.chop(1);
        }
        // A small negative value rounds to −0 and is expected as 0, as the reader writes it.
        if (expected == QLatin1String("-0"))
            expected = QStringLiteral("0");
        ASSERT_EQ(TableText::numberText(value), expected) << value;
    }
}
