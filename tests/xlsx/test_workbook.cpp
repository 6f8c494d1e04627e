#include "platform/xlsx/workbookreader.h"
#include "platform/xlsx/workbookwriter.h"
#include "platform/xlsx/xlsxpackage.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

// A report page as the report layer lays it out: a title merged over the
// table, a two-row head repeated on every page, amounts in "0.00".
WorkbookLayout reportLayout()
{
    CellFormat title;
    title.fontSize = 16;
    title.bold = true;
    title.hAlign = HAlign::Center;
    CellFormat head;
    head.border = CellBorder::Thin;
    head.hAlign = HAlign::Center;
    CellFormat amount = head;
    amount.hAlign = HAlign::Right;
    amount.numberFormat = QStringLiteral("0.00");

    SheetLayout sheet;
    sheet.name = QStringLiteral("表三甲");
    sheet.cells = {SheetCell::textCell(0, 0, QStringLiteral("建筑安装工程量预算表"), title),
                   SheetCell::textCell(1, 0, QStringLiteral("序号"), head),
                   SheetCell::textCell(1, 1, QStringLiteral("定额编号"), head),
                   SheetCell::textCell(1, 2, QStringLiteral("合计值"), head),
                   SheetCell::textCell(2, 2, QStringLiteral("技工"), head),
                   SheetCell::textCell(2, 3, QStringLiteral("普工"), head),
                   SheetCell::numberCell(3, 0, 1, head),
                   SheetCell::textCell(3, 1, QStringLiteral("TXL1-001"), head),
                   SheetCell::numberCell(3, 2, 12.5, amount),
                   SheetCell::numberCell(3, 3, 0.375, amount),
                   SheetCell::numberCell(4, 2, std::nan(""), amount)};
    sheet.merges = {{0, 0, 0, 3}, {1, 0, 2, 0}, {1, 1, 2, 1}, {1, 2, 1, 3}};
    sheet.columnWidths = {{0, 6}, {1, 12.5}, {2, 10}};
    sheet.rowHeights = {{0, 30}, {3, 18.75}};
    sheet.page.paper = PaperSize::A4;
    sheet.page.landscape = true;
    sheet.page.marginLeft = 15;
    sheet.page.marginTop = 20;
    sheet.page.repeatFirstRow = 1;
    sheet.page.repeatLastRow = 2;
    sheet.page.footer = QStringLiteral("&C第 &P 页");

    SheetLayout second;
    second.name = QStringLiteral("表一");
    second.cells = {SheetCell::textCell(0, 0, QStringLiteral("总计"))};

    WorkbookLayout book;
    book.sheets = {sheet, second};
    return book;
}

} // namespace

TEST(Workbook, WhatIsWrittenReadsBackWithNumbersFormatsMergesAndPageSetup)
{
    TestHome home;
    const QString path = home.file(QStringLiteral("表三甲.xlsx"));
    QString error;
    ASSERT_TRUE(writeWorkbook(reportLayout(), path, &error)) << error.toStdString();

    WorkbookContents read;
    ASSERT_TRUE(readWorkbook(path, &read, &error)) << error.toStdString();
    ASSERT_EQ(read.sheets.size(), 2u);
    EXPECT_EQ(read.sheets[1].name, QStringLiteral("表一"));
    const ReadSheet &sheet = read.sheets[0];
    EXPECT_EQ(sheet.name, QStringLiteral("表三甲"));

    const ReadCell *amount = sheet.cell(3, 2);
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->type, ReadCell::Type::Number);
    EXPECT_DOUBLE_EQ(amount->number, 12.5);
    EXPECT_EQ(read.styles.numberFormat(amount->style), QStringLiteral("0.00"));
    ASSERT_NE(sheet.cell(3, 3), nullptr);
    EXPECT_DOUBLE_EQ(sheet.cell(3, 3)->number, 0.375);
    ASSERT_NE(sheet.cell(0, 0), nullptr);
    EXPECT_EQ(sheet.cell(0, 0)->type, ReadCell::Type::Text);
    EXPECT_EQ(sheet.cell(0, 0)->text, QStringLiteral("建筑安装工程量预算表"));
    EXPECT_EQ(sheet.cell(1, 1)->text, QStringLiteral("定额编号"));
    EXPECT_EQ(sheet.cell(3, 0)->type, ReadCell::Type::Number);
    // A number that is not one leaves its cell blank rather than spoil the file.
    ASSERT_NE(sheet.cell(4, 2), nullptr);
    EXPECT_EQ(sheet.cell(4, 2)->type, ReadCell::Type::Blank);
    // The font name stays 宋体 in the file; the title is bold.
    EXPECT_TRUE(read.styles.fonts.value(read.styles.cellFormats[sheet.cell(0, 0)->style].fontId)
                    .contains(QStringLiteral("宋体")));
    EXPECT_TRUE(read.styles.fonts.value(read.styles.cellFormats[sheet.cell(0, 0)->style].fontId)
                    .contains(QStringLiteral("<b")));

    const std::vector<CellRange> merges {{0, 0, 0, 3}, {1, 0, 2, 0}, {1, 1, 2, 1}, {1, 2, 1, 3}};
    EXPECT_EQ(sheet.merges, merges);

    ASSERT_EQ(sheet.columns.size(), 3u);
    // The file keeps widths with Excel's padding; 12.5 characters are 93
    // pixels (12.5 * 7 + 5, rounded), 93 / 7 = 13.2857 characters stored.
    EXPECT_EQ(sheet.columns[1].first, 1);
    EXPECT_NEAR(sheet.columns[1].width, 93.0 / 7.0, 1.0 / 256);
    ASSERT_EQ(sheet.rows.count(0), 1u);
    EXPECT_DOUBLE_EQ(sheet.rows.at(0).height, 30);
    EXPECT_DOUBLE_EQ(sheet.rows.at(3).height, 18.75);

    EXPECT_EQ(sheet.page.paper, 9);
    EXPECT_TRUE(sheet.page.landscape);
    EXPECT_NEAR(sheet.page.marginLeft, 15, 0.01);
    EXPECT_NEAR(sheet.page.marginTop, 20, 0.01);
    EXPECT_EQ(sheet.page.repeatFirstRow, 1);
    EXPECT_EQ(sheet.page.repeatLastRow, 2);
    EXPECT_EQ(sheet.page.footer, QStringLiteral("&C第 &P 页"));
    EXPECT_FALSE(read.sheets[1].page.landscape);
}

// A text that looks like an escape stays the text it was: "_x0041_" must
// not come back as "A", whether in a cell, a header or a footer.
TEST(Workbook, TextsThatLookLikeEscapesReadBackAsWritten)
{
    TestHome home;
    const char *const cases[] = {
        "_x0041_",
        "编号_x005F_x0041_尾",
        "_x00e9_ and _X0041_",
        // An underscore pair that is no escape, and one cut short.
        "__x0041__",
        "_xZZZZ_",
        "_x004_",
        // A control character goes out as an escape and comes back as itself.
        "行\r一",
        "\x01_x0001_",
    };
    for (const char *raw : cases) {
        const QString text = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        SheetLayout sheet;
        sheet.name = QStringLiteral("表一");
        sheet.cells = {SheetCell::textCell(0, 0, text)};
        sheet.page.header = QStringLiteral("&L") + text;
        sheet.page.footer = QStringLiteral("&R") + text;
        WorkbookLayout book;
        book.sheets = {sheet};
        const QString path = home.file(QStringLiteral("转义.xlsx"));
        QString error;
        ASSERT_TRUE(writeWorkbook(book, path, &error)) << error.toStdString();
        WorkbookContents read;
        ASSERT_TRUE(readWorkbook(path, &read, &error)) << error.toStdString();
        ASSERT_EQ(read.sheets.size(), 1u);
        const ReadCell *cell = read.sheets[0].cell(0, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text, text);
        EXPECT_EQ(read.sheets[0].page.header, QStringLiteral("&L") + text);
        EXPECT_EQ(read.sheets[0].page.footer, QStringLiteral("&R") + text);
    }
}

// Widths on paper: 6 characters are 6 * 7 + 5 = 47 pixels, 47 / 96 inch.
TEST(Workbook, ColumnWidthsConvertFromMillimetres)
{
    EXPECT_NEAR(mmFromColumnWidth(6), 47.0 / 96 * 25.4, 1e-9);
    EXPECT_NEAR(columnWidthFromMm(47.0 / 96 * 25.4), 6, 1e-9);
    EXPECT_DOUBLE_EQ(columnWidthFromMm(0), 0);
}

TEST(Workbook, AFileThatIsNoWorkbookIsRefusedWithAReason)
{
    TestHome home;
    struct Case
    {
        const char *name;
        QByteArray content;
    };
    const Case cases[] = {
        {"text.xlsx", QByteArray("工程名称,金额\n")},
        {"empty.xlsx", QByteArray()},
        {"truncated.xlsx", QByteArray("PK\x03\x04 broken")},
    };
    for (const Case &c : cases) {
        const QString path = home.file(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        WorkbookContents read;
        QString error;
        EXPECT_FALSE(readWorkbook(path, &read, &error)) << c.name;
        EXPECT_TRUE(error.contains(QStringLiteral("不是Excel工作簿"))) << c.name << " " << error.toStdString();
        EXPECT_TRUE(read.sheets.empty());
    }
    // Zips without a workbook: none named, or one named but missing.
    const QString plainZip = home.file(QStringLiteral("plain.xlsx"));
    ASSERT_TRUE(writeZip(plainZip, {{QStringLiteral("a.txt"), QByteArray("x")}}));
    const QString danglingZip = home.file(QStringLiteral("dangling.xlsx"));
    ASSERT_TRUE(writeZip(danglingZip, {{QStringLiteral("_rels/.rels"), QByteArray(
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\""
        " Target=\"xl/workbook.xml\"/></Relationships>")}}));
    for (const QString &path : {plainZip, danglingZip}) {
        WorkbookContents read;
        QString error;
        EXPECT_FALSE(readWorkbook(path, &read, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("其中没有工作簿"))) << error.toStdString();
    }
    WorkbookContents read;
    QString error;
    EXPECT_FALSE(readWorkbook(home.file(QStringLiteral("missing.xlsx")), &read, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A damaged workbook is refused or read, never a crash: cut short, bytes
// overwritten in its middle, a workbook part that is not XML.
TEST(Workbook, ADamagedWorkbookIsRefusedWithoutACrash)
{
    TestHome home;
    const QString good = home.file(QStringLiteral("good.xlsx"));
    ASSERT_TRUE(writeWorkbook(reportLayout(), good));
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    QByteArray overwritten = bytes;
    for (int i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i)
        overwritten[i] = static_cast<char>(0xA5);
    const QString shortPath = home.file(QStringLiteral("short.xlsx"));
    const QString overwrittenPath = home.file(QStringLiteral("overwritten.xlsx"));
    for (const auto &[path, content] : {std::pair {shortPath, bytes.left(bytes.size() / 2)},
                                        std::pair {overwrittenPath, overwritten}}) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    const QString notXml = home.file(QStringLiteral("notxml.xlsx"));
    ASSERT_TRUE(writeZip(notXml, {{QStringLiteral("_rels/.rels"), QByteArray(
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\""
        " Target=\"xl/workbook.xml\"/></Relationships>")},
                                  {QStringLiteral("xl/workbook.xml"), QByteArray("<workbook><sheets>")}}));
    for (const QString &path : {shortPath, overwrittenPath, notXml}) {
        WorkbookContents read;
        QString error;
        EXPECT_FALSE(readWorkbook(path, &read, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty()) << path.toStdString();
    }
}

// A workbook from another program: inline and rich strings, a boolean, an
// escaped carriage return, cells without positions, rows out of order and
// no styles part at all.
TEST(Workbook, CellsOfEveryKindAreReadFromAnotherProgramsWorkbook)
{
    TestHome home;
    const QString path = home.file(QStringLiteral("other.xlsx"));
    const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    ASSERT_TRUE(writeZip(path, {
        {QStringLiteral("_rels/.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"r1\" Type=\"" + rels + "/officeDocument\" Target=\"/xl/book.xml\"/></Relationships>"},
        {QStringLiteral("xl/book.xml"),
         "<workbook " + main + " xmlns:r=\"" + rels + "\"><sheets><sheet name=\"数据\" sheetId=\"7\" r:id=\"s\"/>"
         "</sheets></workbook>"},
        {QStringLiteral("xl/_rels/book.xml.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"s\" Type=\"" + rels + "/worksheet\" Target=\"sheets/one.xml\"/>"
         "<Relationship Id=\"t\" Type=\"" + rels + "/sharedStrings\" Target=\"../xl/strings.xml\"/>"
         "</Relationships>"},
        {QStringLiteral("xl/strings.xml"), "<sst " + main + "><si><t>行_x000D_一</t></si></sst>"},
        {QStringLiteral("xl/sheets/one.xml"),
         "<worksheet " + main + "><sheetData>"
         "<row r=\"2\"><c r=\"C2\" t=\"b\"><v>1</v></c>"
         "<c r=\"A2\" t=\"inlineStr\"><is><r><t>富</t></r><r><t>文本</t></r></is></c></row>"
         "<row r=\"1\"><c t=\"s\"><v>0</v></c><c><v>2.5</v></c><c t=\"e\"><v>#DIV/0!</v></c></row>"
         "</sheetData></worksheet>"},
    }));
    WorkbookContents read;
    QString error;
    ASSERT_TRUE(readWorkbook(path, &read, &error)) << error.toStdString();
    ASSERT_EQ(read.sheets.size(), 1u);
    const ReadSheet &sheet = read.sheets[0];
    EXPECT_EQ(sheet.name, QStringLiteral("数据"));
    ASSERT_EQ(sheet.cells.size(), 5u);
    ASSERT_NE(sheet.cell(0, 0), nullptr);
    EXPECT_EQ(sheet.cell(0, 0)->text, QStringLiteral("行\r一"));
    ASSERT_NE(sheet.cell(0, 1), nullptr);
    EXPECT_EQ(sheet.cell(0, 1)->type, ReadCell::Type::Number);
    EXPECT_DOUBLE_EQ(sheet.cell(0, 1)->number, 2.5);
    ASSERT_NE(sheet.cell(0, 2), nullptr);
    EXPECT_EQ(sheet.cell(0, 2)->type, ReadCell::Type::Error);
    ASSERT_NE(sheet.cell(1, 0), nullptr);
    EXPECT_EQ(sheet.cell(1, 0)->text, QStringLiteral("富文本"));
    ASSERT_NE(sheet.cell(1, 2), nullptr);
    EXPECT_EQ(sheet.cell(1, 2)->type, ReadCell::Type::Boolean);
    EXPECT_EQ(sheet.cell(1, 2)->number, 1);
    EXPECT_EQ(read.styles.numberFormat(sheet.cell(0, 1)->style), QStringLiteral("General"));
}

// An unusable description writes nothing: the workbook already there stays
// as it was and no temporary file is left behind.
TEST(Workbook, AnUnusableLayoutIsRefusedAndLeavesTheOldFile)
{
    TestHome home;
    const QString path = home.file(QStringLiteral("表.xlsx"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    struct Case
    {
        const char *what;
        std::function<void(WorkbookLayout &)> spoil;
    };
    const Case cases[] = {
        {"no sheet", [](WorkbookLayout &b) { b.sheets.clear(); }},
        {"same sheet name twice", [](WorkbookLayout &b) { b.sheets[1].name = b.sheets[0].name; }},
        {"bad sheet name", [](WorkbookLayout &b) { b.sheets[1].name = QStringLiteral("表[一]"); }},
        {"overlapping merges", [](WorkbookLayout &b) { b.sheets[0].merges.push_back({0, 3, 1, 4}); }},
        {"cell before the sheet", [](WorkbookLayout &b) { b.sheets[1].cells.push_back(SheetCell::numberCell(-1, 0, 1)); }},
    };
    for (const Case &c : cases) {
        WorkbookLayout layout = reportLayout();
        c.spoil(layout);
        QString error;
        EXPECT_FALSE(writeWorkbook(layout, path, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old")) << c.what;
        old.close();
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("表.xlsx")})
            << c.what;
    }
}

namespace {

// A one-sheet workbook of the given sheet and shared-strings parts, as
// another program might write them.
void writeRawWorkbook(const QString &path, const QByteArray &sheet, const QByteArray &strings)
{
    const QByteArray rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray packageRels = "http://schemas.openxmlformats.org/package/2006/relationships";
    ASSERT_TRUE(writeZip(path, {
        {QStringLiteral("_rels/.rels"), "<Relationships xmlns=\"" + packageRels + "\"><Relationship Id=\"r1\" Type=\""
                                            + rels + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + rels
             + "\"><sheets><sheet name=\"表\" sheetId=\"1\" r:id=\"s\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<Relationships xmlns=\"" + packageRels + "\"><Relationship Id=\"s\" Type=\"" + rels
             + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"t\" Type=\"" + rels
             + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
        {QStringLiteral("xl/sharedStrings.xml"), strings},
    }));
}

// The cells of a read sheet as "B1=text" or "B1=#number", in order.
QStringList cellsOf(const ReadSheet &sheet)
{
    QStringList cells;
    for (const ReadCell &c : sheet.cells)
        cells << cellReference(c.row, c.column) + QLatin1Char('=')
                + (c.type == ReadCell::Type::Number ? QStringLiteral("#") + QString::number(c.number, 'g', 17) : c.text);
    return cells;
}

} // namespace

// However a sheet and its strings are written, the cells read are the
// same: prefixed names, references and CDATA, line ends, rich text with a
// phonetic guide, a second <t>, cells without positions; and parts written
// in ways the quick reading leaves to the thorough one (a document type, a
// declared Latin-1 encoding, a processing instruction at the very end of a
// long sheet).
TEST(Workbook, EveryWayOfWritingACellReadsTheSame)
{
    TestHome home;
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray strings = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<sst xmlns=\"" + main
        + "\"><si><t>M1</t></si>"
          "<si><r><rPr><b/></rPr><t>富</t></r><r><t xml:space=\"preserve\"> 文本</t></r><rPh sb=\"0\" eb=\"1\"><t>fu</t></rPh></si>"
          "<si><t>a&amp;b&lt;c&#x4E2D;&#25991;</t><t>ignored</t></si>"
          "<si><t><![CDATA[<x>&y]]>\r\nz&#13;</t></si></sst>";
    const QStringList expected {QStringLiteral("A1=M1"), QStringLiteral("B1=富 文本"), QStringLiteral("C1=a&b<c中文"),
                                QStringLiteral("D1=<x>&y\nz\r"), QStringLiteral("E1=#") + QString::number(1234.56, 'g', 17),
                                QStringLiteral("A2=é"), QStringLiteral("B2=#") + QString::number(0.1, 'g', 17)};
    const QByteArray plainRows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                                 "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c><c r=\"E1\"><v>1234.56</v></c></row>"
                                 "<row r=\"2\"><c t=\"inlineStr\"><is><t>&#233;</t></is></c><c><v> 0.1 </v></c></row>";
    struct Case
    {
        const char *name;
        QByteArray sheet;
        QString a2 = QStringLiteral("é");
    };
    const Case cases[] = {
        {"plain", "<worksheet xmlns=\"" + main + "\"><sheetData>" + plainRows + "</sheetData></worksheet>"},
        {"prefixed",
         "<x:worksheet xmlns:x=\"" + main + "\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c>"
             "<x:c r='B1' t='s'><x:v>1</x:v></x:c><x:c r=\"C1\"\r\n t=\"s\"><x:v>2</x:v></x:c><x:c r=\"D1\" t=\"s\" >"
             "<x:v>3</x:v></x:c><!-- a price --><x:c r=\"E1\"><x:v>1234.56</x:v></x:c></x:row><x:row>"
             "<x:c t=\"inlineStr\"><x:is><x:t>é</x:t></x:is></x:c><x:c><x:v><![CDATA[ 0.1 ]]></x:v></x:c></x:row>"
             "</x:sheetData></x:worksheet>"},
        {"document type",
         "<!DOCTYPE worksheet><worksheet xmlns=\"" + main + "\"><sheetData>" + plainRows + "</sheetData></worksheet>"},
        {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet xmlns=\"" + main + "\"><sheetData>"
                        + QByteArray(plainRows).replace("&#233;", "\xC3\xA9") + "</sheetData></worksheet>",
         QStringLiteral("Ã©")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.file(QStringLiteral("写法.xlsx"));
        writeRawWorkbook(path, c.sheet, strings);
        WorkbookContents read;
        QString error;
        ASSERT_TRUE(readWorkbook(path, &read, &error)) << error.toStdString();
        ASSERT_EQ(read.sheets.size(), 1u);
        QStringList cells = expected;
        cells[5] = QStringLiteral("A2=") + c.a2;
        EXPECT_EQ(cellsOf(read.sheets[0]).join(QLatin1Char('|')).toStdString(),
                  cells.join(QLatin1Char('|')).toStdString());
    }

    // A cell without a value takes nothing from the cell before it, which
    // had one; a sheet that claims every cell of the grid reads as the
    // cells it holds.
    {
        const QString path = home.file(QStringLiteral("空值.xlsx"));
        writeRawWorkbook(path,
                         "<worksheet xmlns=\"" + main + "\"><dimension ref=\"A1:XFD1048576\"/><sheetData><row r=\"1\">"
                             "<c r=\"A1\" t=\"str\"><v>甲</v></c><c r=\"B1\" t=\"str\"/>"
                             "<c r=\"C1\" t=\"e\"><v>#N/A</v></c><c r=\"D1\" t=\"e\"><f>1/0</f></c>"
                             "<c r=\"E1\" t=\"b\"><v>1</v></c><c r=\"F1\" t=\"b\"/>"
                             "<c r=\"G1\"><v>2.5</v></c><c r=\"H1\"/></row></sheetData></worksheet>",
                         strings);
        WorkbookContents read;
        QString error;
        ASSERT_TRUE(readWorkbook(path, &read, &error)) << error.toStdString();
        ASSERT_EQ(read.sheets.size(), 1u);
        const ReadSheet &sheet = read.sheets[0];
        EXPECT_EQ(cellsOf(sheet).join(QLatin1Char('|')).toStdString(),
                  QStringLiteral("A1=甲|B1=|C1=#N/A|D1=|E1=|F1=|G1=#2.5|H1=").toStdString());
        ASSERT_EQ(sheet.cells.size(), 8u);
        EXPECT_EQ(sheet.cell(0, 4)->number, 1);
        EXPECT_EQ(sheet.cell(0, 5)->number, 0);
        EXPECT_EQ(sheet.cell(0, 7)->type, ReadCell::Type::Blank);
    }

    // 600,000 cells, then a processing instruction the quick reading leaves
    // to the other: read again from the start, they count once against the
    // workbook's bound of a million.
    QByteArray many = "<worksheet xmlns=\"" + main + "\"><sheetData><row r=\"1\">";
    for (int n = 0; n < 600000; ++n)
        many += "<c><v>1</v></c>";
    many += "</row><?late pi?></sheetData></worksheet>";
    const QString path = home.file(QStringLiteral("多.xlsx"));
    writeRawWorkbook(path, many, strings);
    WorkbookContents read;
    QString error;
    ASSERT_TRUE(readWorkbook(path, &read, &error)) << error.toStdString();
    ASSERT_EQ(read.sheets.size(), 1u);
    EXPECT_EQ(read.sheets[0].cells.size(), 600000u);
}

// A part that is not well-formed is refused with the line it breaks on,
// whether the fault is one the quick reading meets (a wrong end tag, an
// undeclared prefix) or one past what it takes on (after a document type).
// Bytes that are no UTF-8 are found as the part is decoded, a block ahead
// of the reading: on the block's first line.
TEST(Workbook, AMalformedSheetIsRefusedWithItsLine)
{
    TestHome home;
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray strings = "<sst xmlns=\"" + main + "\"><si><t>M1</t></si></sst>";
    const QByteArray cases[] = {
        "<worksheet xmlns=\"" + main + "\">\n<sheetData>\n<row><c><v>1</x></c></row></sheetData></worksheet>",
        "<!DOCTYPE worksheet><worksheet xmlns=\"" + main + "\">\n<sheetData>\n<row><c><v>1</x></c></row></sheetData>"
            "</worksheet>",
        "<worksheet xmlns=\"" + main + "\">\n<sheetData>\n<row><y:c><v>1</v></y:c></row></sheetData></worksheet>",
        "<worksheet xmlns=\"" + main + "\">\n<sheetData>\n<row><c t=\"inlineStr\"><is><t>\xC3\x41</t></is></c></row>"
            "</sheetData></worksheet>",
    };
    for (const QByteArray &sheet : cases) {
        SCOPED_TRACE(sheet.constData());
        const QString path = home.file(QStringLiteral("坏.xlsx"));
        writeRawWorkbook(path, sheet, strings);
        WorkbookContents read;
        QString error;
        EXPECT_FALSE(readWorkbook(path, &read, &error));
        EXPECT_EQ(error.toStdString(), QStringLiteral("工作簿的[xl/worksheets/sheet1.xml]无法读取：第%1行格式错误")
                                           .arg(sheet.contains('\xC3') ? 1 : 3)
                                           .toStdString());
        EXPECT_TRUE(read.sheets.empty());
    }
}

// Whole numbers of a workbook's attributes read as QStringView::toInt
// reads them, the plain digits on their own path and the rest on Qt's.
TEST(Workbook, WholeNumbersReadAsQtReadsThem)
{
    const struct
    {
        const char16_t *text;
        bool ok;
        int value;
    } cases[] = {
        {u"0", true, 0},          {u"12", true, 12},          {u"-5", true, -5},
        {u"007", true, 7},        {u"+3", true, 3},           {u"999999999", true, 999999999},
        {u"2147483647", true, 2147483647},                    {u"2147483648", false, 0},
        {u"-2147483648", true, -2147483647 - 1},              {u"", false, 0},
        {u"-", false, 0},         {u"1a", false, 0},          {u"1.5", false, 0},
        {u"\u0661\u0662", false, 0},   // digits of another script are no number here
    };
    for (const auto &c : cases) {
        const QStringView text(c.text);
        bool ok = false;
        const int value = decimalInt(text, &ok);
        bool qtOk = false;
        EXPECT_EQ(value, text.toInt(&qtOk)) << text.toString().toStdString();
        EXPECT_EQ(ok, qtOk) << text.toString().toStdString();
        EXPECT_EQ(ok, c.ok) << text.toString().toStdString();
        if (c.ok) {
            EXPECT_EQ(value, c.value) << text.toString().toStdString();
        }
    }
}
