#include "platform/xlsx/workbookreader.h"

#include "platform/base/utf8.h"
#include "platform/xlsx/xlsxpackage.h"

#include <pugixml.hpp>

#include <algorithm>


namespace Quadrel {

namespace {

constexpr double mmPerInch = 25.4;

QString builtInNumberFormat(int id)
{
    static const std::map<int, const char *> formats {
        {0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"},
        {11, "0.00E+00"}, {12, "# ?/?"}, {13, "# ?\?/??"}, {14, "mm-dd-yy"}, {15, "d-mmm-yy"},
        {16, "d-mmm"}, {17, "mmm-yy"}, {18, "h:mm AM/PM"}, {19, "h:mm:ss AM/PM"}, {20, "h:mm"},
        {21, "h:mm:ss"}, {22, "m/d/yy h:mm"}, {37, "#,##0 ;(#,##0)"}, {38, "#,##0 ;[Red](#,##0)"},
        {39, "#,##0.00;(#,##0.00)"}, {40, "#,##0.00;[Red](#,##0.00)"}, {45, "mm:ss"},
        {46, "[h]:mm:ss"}, {47, "mmss.0"}, {48, "##0.0E+0"}, {49, "@"}};
    const auto found = formats.find(id);
    return found == formats.end() ? QStringLiteral("General") : utf8(found->second);
}

bool readStyles(const XlsxPackage &package, WorkbookStyles *styles, QString *error)
{
    if (package.stylesPath().isEmpty() || !package.has(package.stylesPath()))
        return true;
    pugi::xml_document doc;
    if (!package.parse(package.stylesPath(), doc, error))
        return false;
    const pugi::xml_node root = doc.child("styleSheet");
    for (pugi::xml_node f : root.child("numFmts").children("numFmt"))
        styles->numberFormats[f.attribute("numFmtId").as_int()] = utf8(f.attribute("formatCode").value());
    for (pugi::xml_node f : root.child("fonts").children("font"))
        styles->fonts << xmlOf(f);
    for (pugi::xml_node f : root.child("fills").children("fill"))
        styles->fills << xmlOf(f);
    for (pugi::xml_node b : root.child("borders").children("border"))
        styles->borders << xmlOf(b);
    for (pugi::xml_node xf : root.child("cellXfs").children("xf"))
        styles->cellFormats.push_back({xf.attribute("numFmtId").as_int(), xf.attribute("fontId").as_int(),
                                       xf.attribute("fillId").as_int(), xf.attribute("borderId").as_int(),
                                       xmlOf(xf)});
    return true;
}

bool readSharedStrings(const XlsxPackage &package, QStringList *strings, QString *error)
{
    if (package.sharedStringsPath().isEmpty() || !package.has(package.sharedStringsPath()))
        return true;
    pugi::xml_document doc;
    if (!package.parse(package.sharedStringsPath(), doc, error))
        return false;
    for (pugi::xml_node si : doc.child("sst").children("si"))
        *strings << stringItemText(si);
    return true;
}

double mm(pugi::xml_attribute inches)
{
    return inches ? inches.as_double() * mmPerInch : -1;
}

// "'Name'!$1:$3" or "Name!$1:$3", possibly with a column range after a
// comma: the rows repeated at the top of each page. A reference to another
// sheet is no print title of this one.
void readPrintTitles(const QString &formula, const QString &sheet, ReadPageSetup *page)
{
    for (const QString &piece : formula.split(QLatin1Char(','))) {
        const int bang = piece.lastIndexOf(QLatin1Char('!'));
        QString named = piece.left(std::max(bang, 0));
        if (named.size() >= 2 && named.startsWith(QLatin1Char('\'')) && named.endsWith(QLatin1Char('\'')))
            named = named.mid(1, named.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        if (bang >= 0 && named != sheet)
            continue;
        const QStringList rows = piece.mid(bang + 1).remove(QLatin1Char('$')).split(QLatin1Char(':'));
        bool firstOk = false;
        bool lastOk = false;
        const int first = rows.value(0).toInt(&firstOk);
        const int last = rows.value(1).toInt(&lastOk);
        if (rows.size() == 2 && firstOk && lastOk && first >= 1 && last >= first) {
            page->repeatFirstRow = first - 1;
            page->repeatLastRow = last - 1;
        }
    }
}

bool readSheet(const XlsxPackage &package, const XlsxPackage::Sheet &ref, const QStringList &strings,
               ReadSheet *sheet, QString *error)
{
    pugi::xml_document doc;
    if (!package.parse(ref.path, doc, error))
        return false;
    sheet->name = ref.name;
    const pugi::xml_node root = doc.child("worksheet");
    for (pugi::xml_node col : root.child("cols").children("col")) {
        ReadColumn c;
        c.first = col.attribute("min").as_int() - 1;
        c.last = col.attribute("max").as_int() - 1;
        c.width = col.attribute("width").as_double();
        c.customWidth = col.attribute("customWidth").as_bool();
        c.style = col.attribute("style").as_int();
        c.hidden = col.attribute("hidden").as_bool();
        if (c.first >= 0 && c.last >= c.first)
            sheet->columns.push_back(c);
    }
    int rowIndex = -1;
    for (pugi::xml_node row : root.child("sheetData").children("row")) {
        // Rows and cells may leave out their positions: then they follow on.
        rowIndex = row.attribute("r") ? row.attribute("r").as_int() - 1 : rowIndex + 1;
        if (rowIndex < 0)
            continue;
        ReadRow info;
        info.height = row.attribute("ht").as_double();
        info.customHeight = row.attribute("customHeight").as_bool();
        if (row.attribute("customFormat").as_bool())
            info.style = row.attribute("s").as_int();
        if (info.height > 0 || info.style >= 0)
            sheet->rows[rowIndex] = info;
        int column = -1;
        for (pugi::xml_node c : row.children("c")) {
            ReadCell cell;
            int r = rowIndex;
            if (!c.attribute("r") || !parseCellName(utf8(c.attribute("r").value()), &r, &column))
                ++column;
            cell.row = r;
            cell.column = column;
            cell.style = c.attribute("s").as_int();
            cell.formula = utf8(c.child("f").child_value());
            const QString type = utf8(c.attribute("t").value());
            const pugi::xml_node v = c.child("v");
            if (type == QLatin1String("s")) {
                const int index = v.text().as_int(-1);
                if (v && index >= 0 && index < strings.size()) {
                    cell.type = ReadCell::Type::Text;
                    cell.text = strings.at(index);
                }
            } else if (type == QLatin1String("inlineStr")) {
                cell.type = ReadCell::Type::Text;
                cell.text = stringItemText(c.child("is"));
            } else if (type == QLatin1String("str") || type == QLatin1String("d")) {
                cell.type = ReadCell::Type::Text;
                cell.text = decodeXmlText(v.child_value());
            } else if (type == QLatin1String("b")) {
                cell.type = ReadCell::Type::Boolean;
                cell.number = v.text().as_int() != 0 ? 1 : 0;
            } else if (type == QLatin1String("e")) {
                cell.type = ReadCell::Type::Error;
                cell.text = utf8(v.child_value());
            } else if (v) {
                cell.type = ReadCell::Type::Number;
                cell.number = v.text().as_double();
            }
            sheet->cells.push_back(cell);
        }
    }
    // Files are written in order as a rule, but nothing makes them.
    std::stable_sort(sheet->cells.begin(), sheet->cells.end(), [](const ReadCell &a, const ReadCell &b) {
        return std::pair {a.row, a.column} < std::pair {b.row, b.column};
    });
    for (pugi::xml_node m : root.child("mergeCells").children("mergeCell")) {
        CellRange range;
        if (parseRange(utf8(m.attribute("ref").value()), &range))
            sheet->merges.push_back(range);
    }
    ReadPageSetup &page = sheet->page;
    const pugi::xml_node margins = root.child("pageMargins");
    page.marginLeft = mm(margins.attribute("left"));
    page.marginRight = mm(margins.attribute("right"));
    page.marginTop = mm(margins.attribute("top"));
    page.marginBottom = mm(margins.attribute("bottom"));
    page.headerMargin = mm(margins.attribute("header"));
    page.footerMargin = mm(margins.attribute("footer"));
    const pugi::xml_node setup = root.child("pageSetup");
    page.paper = setup.attribute("paperSize").as_int();
    page.landscape = qstrcmp(setup.attribute("orientation").value(), "landscape") == 0;
    if (setup.attribute("useFirstPageNumber").as_bool())
        page.firstPageNumber = setup.attribute("firstPageNumber").as_int(1);
    page.fitToPage = root.child("sheetPr").child("pageSetUpPr").attribute("fitToPage").as_bool();
    page.fitToWidth = setup.attribute("fitToWidth").as_int(1);
    page.fitToHeight = setup.attribute("fitToHeight").as_int(1);
    const pugi::xml_node headerFooter = root.child("headerFooter");
    page.header = decodeXmlText(headerFooter.child("oddHeader").child_value());
    page.footer = decodeXmlText(headerFooter.child("oddFooter").child_value());
    return true;
}

} // namespace

const ReadCell *ReadSheet::cell(int row, int column) const
{
    const auto found = std::lower_bound(cells.begin(), cells.end(), std::pair {row, column},
                                        [](const ReadCell &c, const std::pair<int, int> &at) {
                                            return std::pair {c.row, c.column} < at;
                                        });
    return found != cells.end() && found->row == row && found->column == column ? &*found : nullptr;
}

QString WorkbookStyles::numberFormat(int style) const
{
    if (style < 0 || style >= static_cast<int>(cellFormats.size()))
        return QStringLiteral("General");
    const int id = cellFormats[static_cast<size_t>(style)].numFmtId;
    const auto own = numberFormats.find(id);
    return own != numberFormats.end() ? own->second : builtInNumberFormat(id);
}

bool readWorkbook(const QString &path, WorkbookContents *contents, QString *error)
{
    XlsxPackage package;
    if (!package.open(path, error))
        return false;
    WorkbookContents read;
    if (!readStyles(package, &read.styles, error) || !readSharedStrings(package, &read.sharedStrings, error))
        return false;
    for (size_t i = 0; i < package.sheets().size(); ++i) {
        ReadSheet sheet;
        if (!readSheet(package, package.sheets()[i], read.sharedStrings, &sheet, error))
            return false;
        read.sheets.push_back(std::move(sheet));
    }
    // Print titles are names of the workbook, local to their sheet.
    for (const XlsxPackage::DefinedName &name : package.definedNames())
        for (size_t i = 0; i < package.sheets().size(); ++i)
            if (name.name == QLatin1String("_xlnm.Print_Titles") && name.localSheetId == package.sheets()[i].position)
                readPrintTitles(name.formula, read.sheets[i].name, &read.sheets[i].page);
    *contents = std::move(read);
    return true;
}

} // namespace Quadrel
