/*
 * Loads an .xlsx template, edits one worksheet in memory and writes a complete new workbook.
 * open() reads every part through XlsxPackage and picks the sheet named by the workbook's active
 * tab. It parses that sheet, the styles and the shared strings into Data. The cell and row methods
 * read and edit the sheet tree in place. borderedStyle() and footerStyle() append new fonts,
 * borders and cell formats to the styles tree, caching each new format index by the style it was
 * made from. save() serialises the two edited trees, copies every other part unchanged apart from
 * calculation-chain entries, zips them under a scratch name and renames that over the destination.
 */
#include "platform/xlsx/templateworkbook.h"

#include "platform/base/errortext.h"
#include "platform/xlsx/xlsxpackage.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUuid>

#include <pugixml.hpp>

#include <cstdio>
#include <sstream>

namespace Quadrel {

namespace {

// Uses raw formatting, so no indentation or line breaks are added to text nodes.
QByteArray xmlBytes(const pugi::xml_document &document)
{
    std::ostringstream out;
    document.save(out, "", pugi::format_raw);
    return QByteArray::fromStdString(out.str());
}

// Writes the number with ten fixed decimals, then trims trailing zeros and any bare point. For
// example, 2.5 becomes "2.5000000000" and then "2.5", and 3 becomes "3.0000000000", then "3.",
// then "3".
QString plainNumber(double value)
{
    QString text = QString::number(value, 'f', 10);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

// Appends node as the last child of list and raises its count attribute.
int appendCounted(pugi::xml_node list, pugi::xml_node node)
{
    // The returned index is the count of all children minus one. That is the position of the copy
    // just appended, which callers store as a font, border or format id.
    list.append_copy(node);
    int count = 0;
    for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling())
        ++count;
    list.attribute("count") ? list.attribute("count").set_value(count) : list.append_attribute("count").set_value(count);
    return count - 1;
}

// The content types and workbook relations without the calculation chain.
QByteArray withoutCalcChain(const QByteArray &xml)
{
    // Unparsable input is passed through unchanged rather than dropped.
    pugi::xml_document document;
    if (!document.load_buffer(xml.constData(), size_t(xml.size())))
        return xml;
    pugi::xml_node root = document.first_child();
    // The next sibling is saved before any removal, so the walk carries on after a node is cut
    // out.
    for (pugi::xml_node node = root.first_child(); node;) {
        pugi::xml_node next = node.next_sibling();
        // PartName is present on content-type Overrides and Target on relationships, so joining
        // the two lets one test cover both files.
        const QString target = QString::fromUtf8(node.attribute("PartName").value())
                               + QString::fromUtf8(node.attribute("Target").value());
        if (target.contains(QLatin1String("calcChain")))
            root.remove_child(node);
        node = next;
    }
    return xmlBytes(document);
}

} // namespace

// State shared by all TemplateWorkbook methods. bordered and footer map a base style index to the
// derived format index already made for it. borderId is -1 until the thin border is added once.
struct TemplateWorkbook::Data
{
    XlsxPackage package;
    QString sheetPath;
    pugi::xml_document sheet;
    pugi::xml_document styles;
    QStringList sharedStrings;
    QMap<int, int> bordered;
    QMap<int, int> footer;
    int borderId = -1;

    pugi::xml_node sheetData() { return sheet.child("worksheet").child("sheetData"); }

    // Row and column are 1-based here, while cellReference takes 0-based values. This method only
    // finds cells and returns an empty node when the cell is absent, so read-only callers never
    // add cells.
    pugi::xml_node findCell(int row, int column) const
    {
        const std::string ref = cellReference(row - 1, column - 1).toStdString();
        pugi::xml_node data = sheet.child("worksheet").child("sheetData");
        for (pugi::xml_node r = data.child("row"); r; r = r.next_sibling("row")) {
            if (r.attribute("r").as_int() != row)
                continue;
            for (pugi::xml_node c = r.child("c"); c; c = c.next_sibling("c")) {
                if (ref == c.attribute("r").value())
                    return c;
            }
        }
        return pugi::xml_node();
    }

    // The row, made (in row order) when missing.
    pugi::xml_node rowOf(int row)
    {
        // Rows are assumed to be in ascending r order. A missing row goes before the first
        // higher-numbered row, or at the end, so the order is kept.
        pugi::xml_node data = sheetData();
        pugi::xml_node rowNode;
        for (pugi::xml_node r = data.child("row"); r; r = r.next_sibling("row")) {
            const int n = r.attribute("r").as_int();
            if (n == row) {
                rowNode = r;
                break;
            }
            if (n > row) {
                rowNode = data.insert_child_before("row", r);
                rowNode.append_attribute("r").set_value(row);
                break;
            }
        }
        if (!rowNode) {
            rowNode = data.append_child("row");
            rowNode.append_attribute("r").set_value(row);
        }
        return rowNode;
    }

    // The cell, made (in row and column order) when missing.
    pugi::xml_node cell(int row, int column)
    {
        pugi::xml_node rowNode = rowOf(row);
        // A row's own span hint would no longer hold.
        rowNode.remove_attribute("spans");
        const std::string ref = cellReference(row - 1, column - 1).toStdString();
        for (pugi::xml_node c = rowNode.child("c"); c; c = c.next_sibling("c")) {
            // parseCellName yields a 0-based column, hence the +1 when comparing with the 1-based
            // column argument.
            int r = 0;
            int col = 0;
            parseCellName(QString::fromUtf8(c.attribute("r").value()), &r, &col);
            if (col + 1 == column)
                return c;
            if (col + 1 > column) {
                pugi::xml_node made = rowNode.insert_child_before("c", c);
                made.append_attribute("r").set_value(ref.c_str());
                return made;
            }
        }
        pugi::xml_node made = rowNode.append_child("c");
        made.append_attribute("r").set_value(ref.c_str());
        return made;
    }

    // Removes value, formula, inline string and type, but keeps the style attribute s, so a
    // cleared cell keeps its template format.
    static void dropValue(pugi::xml_node c)
    {
        c.remove_child("v");
        c.remove_child("f");
        c.remove_child("is");
        c.remove_attribute("t");
    }
};

TemplateWorkbook::TemplateWorkbook() : d(std::make_unique<Data>()) {}

TemplateWorkbook::~TemplateWorkbook() = default;

bool TemplateWorkbook::open(const QString &path, QString *error)
{
    // Replacing Data discards any workbook opened before, including its cached derived styles.
    d = std::make_unique<Data>();
    // The filled workbook is written anew with every part of the template.
    if (!d->package.open(path, error) || !d->package.readAll(error))
        return false;
    if (d->package.sheets().empty()) {
        setError(error, path + QStringLiteral(": no sheet"));
        return false;
    }
    int active = 0;
    pugi::xml_document workbook;
    for (const auto &part : d->package.parts()) {
        if (part.first.endsWith(QLatin1String("workbook.xml"))
            && d->package.parse(part.first, workbook, nullptr)) {
            // The active tab defaults to 0. An index outside the sheet list also falls back to the
            // first sheet.
            active = workbook.child("workbook").child("bookViews").child("workbookView").attribute("activeTab").as_int(0);
            break;
        }
    }
    if (active < 0 || active >= int(d->package.sheets().size()))
        active = 0;
    d->sheetPath = d->package.sheets().at(active).path;
    if (!d->package.parse(d->sheetPath, d->sheet, error))
        return false;
    if (!d->package.stylesPath().isEmpty() && !d->package.parse(d->package.stylesPath(), d->styles, error))
        return false;
    if (!d->package.sharedStringsPath().isEmpty()) {
        pugi::xml_document strings;
        if (!d->package.parse(d->package.sharedStringsPath(), strings, error))
            return false;
        // Shared strings are kept in file order, so a cell's v index selects its text directly.
        for (pugi::xml_node item : strings.child("sst").children("si"))
            d->sharedStrings.append(stringItemText(item));
    }
    return true;
}

QString TemplateWorkbook::text(int row, int column) const
{
    const pugi::xml_node c = d->findCell(row, column);
    if (!c)
        return QString();
    const QString type = QString::fromUtf8(c.attribute("t").value());
    // A missing or out-of-range index gives -1 or a too-large value, and QStringList::value then
    // returns an empty string.
    if (type == QLatin1String("s"))
        return d->sharedStrings.value(c.child("v").text().as_int(-1));
    if (type == QLatin1String("inlineStr"))
        return stringItemText(c.child("is"));
    return decodeXmlText(c.child("v").text().get());
}

void TemplateWorkbook::setText(int row, int column, const QString &text)
{
    pugi::xml_node c = d->cell(row, column);
    Data::dropValue(c);
    // Empty text leaves the cell with no value, but the cell node and its style stay.
    if (text.isEmpty())
        return;
    // Text is written as an inline string, so the shared string table is never changed.
    c.append_attribute("t").set_value("inlineStr");
    pugi::xml_node t = c.append_child("is").append_child("t");
    t.append_attribute("xml:space").set_value("preserve");
    t.text().set(encodeXmlText(text).toUtf8().constData());
}

void TemplateWorkbook::setNumber(int row, int column, double value)
{
    pugi::xml_node c = d->cell(row, column);
    Data::dropValue(c);
    // With no t attribute, the cell is read as a number.
    c.append_child("v").text().set(plainNumber(value).toUtf8().constData());
}

void TemplateWorkbook::clear(int row, int column)
{
    // Unlike the setters, clear() does not create a missing cell or row.
    if (pugi::xml_node c = d->findCell(row, column))
        Data::dropValue(c);
}

int TemplateWorkbook::style(int row, int column) const
{
    const pugi::xml_node c = d->findCell(row, column);
    return c ? c.attribute("s").as_int(0) : 0;
}

namespace {

// The cell format of a style index; empty when there is none.
pugi::xml_node cellFormat(const pugi::xml_document &styles, int style)
{
    // A style index is the position of an xf element under cellXfs. The result is empty when the
    // index runs past the list.
    pugi::xml_node xf = styles.child("styleSheet").child("cellXfs").first_child();
    for (int i = 0; i < style && xf; ++i)
        xf = xf.next_sibling();
    return xf;
}

} // namespace

bool TemplateWorkbook::wraps(int style) const
{
    return cellFormat(d->styles, style).child("alignment").attribute("wrapText").as_bool();
}

int TemplateWorkbook::decimals(int style) const
{
    const pugi::xml_node sheet = d->styles.child("styleSheet");
    const pugi::xml_node xf = cellFormat(d->styles, style);
    if (!xf)
        return -1;
    // Ids 1 and 3 are taken as whole-number formats and 2 and 4 as two-place formats. A numFmt
    // entry with the same id overrides them. Any other id with no entry leaves the code empty and
    // yields -1.
    const int id = xf.attribute("numFmtId").as_int(0);
    QString code;
    if (id == 1 || id == 3)
        code = QStringLiteral("0");
    else if (id == 2 || id == 4)
        code = QStringLiteral("0.00");
    for (pugi::xml_node format : sheet.child("numFmts").children("numFmt")) {
        if (format.attribute("numFmtId").as_int(-1) == id)
            code = QString::fromUtf8(format.attribute("formatCode").value());
    }
    // Positive numbers show as the first section says.
    code = code.section(QLatin1Char(';'), 0, 0);
    if (!code.contains(QLatin1Char('0')))
        return -1;
    // For example, "#,##0.00_)" has its point at index 5, followed by two zeros, so the result is
    // 2. A code with zeros but no point gives 0.
    const int point = code.indexOf(QLatin1Char('.'));
    if (point < 0)
        return 0;
    int places = 0;
    while (point + 1 + places < code.size() && code.at(point + 1 + places) == QLatin1Char('0'))
        ++places;
    return places;
}

double TemplateWorkbook::columnWidth(int column) const
{
    for (pugi::xml_node col = d->sheet.child("worksheet").child("cols").child("col"); col;
         col = col.next_sibling("col")) {
        // A col element covers the 1-based columns min through max, and is used only when it
        // carries a width.
        if (col.attribute("min").as_int() <= column && column <= col.attribute("max").as_int()
            && col.attribute("width"))
            return col.attribute("width").as_double();
    }
    const pugi::xml_node format = d->sheet.child("worksheet").child("sheetFormatPr");
    // When neither a col entry nor a sheet default exists, a fixed width of 8.43 is returned.
    return format.attribute("defaultColWidth") ? format.attribute("defaultColWidth").as_double() : 8.43;
}

void TemplateWorkbook::setRowHeight(int row, double points)
{
    pugi::xml_node r = d->rowOf(row);
    for (const char *name : {"ht", "customHeight"}) {
        if (!r.attribute(name))
            r.append_attribute(name);
    }
    r.attribute("ht").set_value(points);
    // customHeight is set so the given height is kept instead of being fitted to the content.
    r.attribute("customHeight").set_value(1);
}

void TemplateWorkbook::setStyle(int row, int column, int style)
{
    pugi::xml_node c = d->cell(row, column);
    if (!c.attribute("s"))
        c.append_attribute("s");
    c.attribute("s").set_value(style);
}

// Each base style gets at most one bordered variant. Later calls return the cached index. An index
// with no cell format is returned unchanged.
int TemplateWorkbook::borderedStyle(int base)
{
    const auto found = d->bordered.constFind(base);
    if (found != d->bordered.cend())
        return found.value();
    pugi::xml_node sheet = d->styles.child("styleSheet");
    pugi::xml_node xfs = sheet.child("cellXfs");
    pugi::xml_node source = xfs.first_child();
    for (int i = 0; i < base && source; ++i)
        source = source.next_sibling();
    if (!source)
        return base;
    // The thin four-sided border is appended to the borders list only once per opened workbook,
    // and all bordered variants share it.
    if (d->borderId < 0) {
        pugi::xml_document border;
        pugi::xml_node b = border.append_child("border");
        for (const char *side : {"left", "right", "top", "bottom"}) {
            pugi::xml_node edge = b.append_child(side);
            edge.append_attribute("style").set_value("thin");
            edge.append_child("color").append_attribute("indexed").set_value(64);
        }
        b.append_child("diagonal");
        d->borderId = appendCounted(sheet.child("borders"), b);
    }
    // Calling footerStyle() here may itself append a font and a format. The bordered variant takes
    // only the font id from that 9-point format.
    const int font = footerStyle(base); // the 9-point variant's font
    pugi::xml_node fontXf = xfs.first_child();
    for (int i = 0; i < font && fontXf; ++i)
        fontXf = fontXf.next_sibling();
    pugi::xml_document copy;
    pugi::xml_node xf = copy.append_copy(source);
    const auto set = [&xf](const char *name, const char *value) {
        if (!xf.attribute(name))
            xf.append_attribute(name);
        xf.attribute(name).set_value(value);
    };
    set("borderId", QByteArray::number(d->borderId).constData());
    set("applyBorder", "1");
    set("fontId", fontXf.attribute("fontId").value());
    set("applyFont", "1");
    // The copy goes at the end of cellXfs, so existing style indices used by cells stay valid.
    const int made = appendCounted(xfs, xf);
    d->bordered.insert(base, made);
    return made;
}

int TemplateWorkbook::footerStyle(int base)
{
    const auto found = d->footer.constFind(base);
    if (found != d->footer.cend())
        return found.value();
    pugi::xml_node sheet = d->styles.child("styleSheet");
    pugi::xml_node xfs = sheet.child("cellXfs");
    pugi::xml_node fonts = sheet.child("fonts");
    pugi::xml_node source = xfs.first_child();
    for (int i = 0; i < base && source; ++i)
        source = source.next_sibling();
    // With no matching format or no fonts list, the base index itself is returned and nothing is
    // added.
    if (!source || !fonts)
        return base;
    pugi::xml_node font = fonts.first_child();
    // A fontId past the end of the fonts list leaves font empty, and a new bare font element is
    // used as the starting point.
    for (int i = 0; i < source.attribute("fontId").as_int(0) && font; ++i)
        font = font.next_sibling();
    pugi::xml_document fontCopy;
    pugi::xml_node small = font ? fontCopy.append_copy(font) : fontCopy.append_child("font");
    small.remove_child("sz");
    // Any old size is replaced by sz 9, placed first among the font's children.
    small.prepend_child("sz").append_attribute("val").set_value(9);
    const int fontId = appendCounted(fonts, small);
    pugi::xml_document copy;
    pugi::xml_node xf = copy.append_copy(source);
    if (!xf.attribute("fontId"))
        xf.append_attribute("fontId");
    xf.attribute("fontId").set_value(fontId);
    if (!xf.attribute("applyFont"))
        xf.append_attribute("applyFont");
    xf.attribute("applyFont").set_value(1);
    // Wrapping is turned off in the footer variant, so its text stays on one line.
    if (pugi::xml_node alignment = xf.child("alignment"))
        alignment.remove_attribute("wrapText");
    const int made = appendCounted(xfs, xf);
    d->footer.insert(base, made);
    return made;
}

bool TemplateWorkbook::save(const QString &path, QString *error)
{
    // The sheet's stated extent would be stale; Excel works it out itself.
    d->sheet.child("worksheet").remove_child("dimension");
    std::vector<std::pair<QString, QByteArray>> parts;
    for (const auto &part : d->package.parts()) {
        // Parts keep their package order, and each edited part is swapped in at its own position.
        if (part.first == d->sheetPath)
            parts.emplace_back(part.first, xmlBytes(d->sheet));
        else if (part.first == d->package.stylesPath() && d->styles.first_child())
            parts.emplace_back(part.first, xmlBytes(d->styles));
        else if (part.first.startsWith(QLatin1String("xl/calcChain")))
            continue; // cell formulas may have gone; Excel rebuilds the chain
        else if (part.first == QLatin1String("[Content_Types].xml") || part.first == QLatin1String("xl/_rels/workbook.xml.rels"))
            parts.emplace_back(part.first, withoutCalcChain(part.second));
        else
            parts.emplace_back(part.first, part.second);
    }
    // The scratch file sits in the destination's folder, and a fresh UUID keeps repeated saves
    // from sharing a name.
    const QString scratch = QFileInfo(path).absolutePath() + QStringLiteral("/~$fill-")
                            + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".xlsx");
    if (!writeZip(scratch, parts, error)) {
        QFile::remove(scratch);
        return false;
    }
    // The existing file is removed before std::rename moves the scratch file into its place.
    QFile::remove(path);
    if (std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(scratch);
        setError(error, QStringLiteral("无法写入") + path);
        return false;
    }
    return true;
}

} // namespace Quadrel
