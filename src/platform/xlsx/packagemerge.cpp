/*
 * Merges several xlsx packages into one new workbook file. Each input that opens has its styles
 * and shared strings pooled into one stylesheet and one string table; this gives index maps, and
 * remapSheet uses them to renumber that input's sheets, which must therefore be added before its
 * sheets are remapped. Parts that point at files which are not carried over are stripped. The
 * first sheet of a 编制说明 workbook is laid out line by line, and print titles and areas are renamed
 * to each sheet's new name. Finally the content types, relationships, workbook, styles, strings,
 * theme and sheets are written as a zip through a staged file.
 */
#include "platform/xlsx/workbookmerge.h"

#include "platform/base/utf8.h"
#include "platform/xlsx/explanationsheet.h"
#include "platform/xlsx/stagedfile.h"
#include "platform/xlsx/xlsxpackage.h"

#include <pugixml.hpp>

#include <QFileInfo>

#include <cstring>
#include <iterator>
#include <map>
#include <sstream>

namespace Quadrel {

namespace {

// The namespaces declared on the parts that are written; every name copied from the inputs under
// any other prefix is removed by dropPrefixed.
const char mainNamespace[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char relationshipNamespace[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char packageRelationships[] = "http://schemas.openxmlformats.org/package/2006/relationships";

// Excel's limit for a sheet name.
constexpr int maxSheetName = 31;

// Serializes the document as UTF-8 without indentation, so no whitespace is added between
// elements.
QByteArray saved(const pugi::xml_document &doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

// A copied style or string must not carry names of namespaces the merged
// part does not declare (extensions of later Excel versions).
void dropPrefixed(pugi::xml_node node)
{
    // The next attribute, and below it the next sibling, is read before removing the current one,
    // which removal would make unusable. Attributes holding a colon include both prefixed
    // attributes and xmlns:… declarations.
    for (pugi::xml_attribute a = node.first_attribute(); a;) {
        const pugi::xml_attribute next = a.next_attribute();
        if (std::strchr(a.name(), ':'))
            node.remove_attribute(a);
        a = next;
    }
    for (pugi::xml_node child = node.first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        // A prefixed element is removed with everything under it; any other element is searched in
        // turn.
        if (child.type() == pugi::node_element && std::strchr(child.name(), ':'))
            node.remove_child(child);
        else
            dropPrefixed(child);
        child = next;
    }
}

// XML fragments kept once each, in the order first met.
class Pool
{
public:
    // Equality is by exact XML text, so the same element with its attributes in another order
    // counts as a different item. Adding A, B and then A again gives 0, 1 and 0.
    int add(const QString &xml)
    {
        const auto found = m_index.find(xml);
        if (found != m_index.end())
            return found->second;
        m_items << xml;
        // The new item's index is the list size less one after appending.
        return m_index[xml] = m_items.size() - 1;
    }
    const QStringList &items() const { return m_items; }
    bool isEmpty() const { return m_items.isEmpty(); }

private:
    QStringList m_items;
    std::map<QString, int> m_index;
};

// Literal fragments pass through xmlOf like copied ones, so a workbook's identical fill or border
// produces the same text and reuses the seeded index.
QString fragment(const char *xml)
{
    pugi::xml_document doc;
    doc.load_string(xml);
    return xmlOf(doc.first_child());
}

class MergedStyles
{
public:
    // Seeding the pools here means fills 0 and 1 and border 0 are these fragments whatever the
    // inputs hold, and every workbook's own empty border or standard fills are deduplicated onto
    // them.
    MergedStyles()
    {
        // Excel expects these two fills first and reads border 0 as none.
        m_fills.add(fragment("<fill><patternFill patternType=\"none\"/></fill>"));
        m_fills.add(fragment("<fill><patternFill patternType=\"gray125\"/></fill>"));
        m_borders.add(fragment("<border><left/><right/><top/><bottom/><diagonal/></border>"));
    }

    // Takes a workbook's styles; returns its cell formats' new indices.
    std::vector<int> add(const XlsxPackage &package)
    {
        pugi::xml_document doc;
        // A package without styles, or one whose styles fail to parse, leaves the document empty:
        // every loop below then runs zero times and the workbook gets the single default format.
        if (!package.stylesPath().isEmpty())
            package.parse(package.stylesPath(), doc, nullptr);
        const pugi::xml_node root = doc.child("styleSheet");
        std::map<int, int> numberFormats;
        // Custom number formats are merged by their code. A new code takes the next id from 164,
        // the first custom id in SpreadsheetML, so the first distinct code gets 164 and the second
        // 165, and the same code in a later workbook reuses its id.
        for (pugi::xml_node f : root.child("numFmts").children("numFmt")) {
            const QString code = utf8(f.attribute("formatCode").value());
            auto found = m_numberFormatIds.find(code);
            if (found == m_numberFormatIds.end())
                found = m_numberFormatIds.emplace(code, 164 + static_cast<int>(m_numberFormatIds.size())).first;
            numberFormats[f.attribute("numFmtId").as_int()] = found->second;
        }
        // Position i in each vector is the workbook's own font, fill or border i, and the value is
        // that item's index in the merged pool.
        const std::vector<int> fonts = addAll(root.child("fonts"), "font", m_fonts);
        const std::vector<int> fills = addAll(root.child("fills"), "fill", m_fills);
        const std::vector<int> borders = addAll(root.child("borders"), "border", m_borders);
        // A workbook without fonts or cell formats gets a plain one.
        auto defaultFont = [this] { return m_fonts.add(fragment("<font><sz val=\"11\"/><name val=\"宋体\"/></font>")); };
        std::vector<int> formats;
        // An index outside the workbook's list, which includes every index of a workbook that
        // lists no fonts at all, takes the fallback.
        auto mapped = [](const std::vector<int> &map, int index, auto fallback) {
            return index >= 0 && index < static_cast<int>(map.size()) ? map[static_cast<size_t>(index)] : fallback();
        };
        auto none = [] { return 0; };
        for (pugi::xml_node xf : root.child("cellXfs").children("xf")) {
            pugi::xml_document copy;
            pugi::xml_node node = copy.append_copy(xf);
            dropPrefixed(node);
            const int numFmt = xf.attribute("numFmtId").as_int();
            const auto own = numberFormats.find(numFmt);
            // A format of the workbook's own that it does not list would take
            // another workbook's format of that number: General instead.
            setInt(node, "numFmtId", own != numberFormats.end() ? own->second : numFmt < 164 ? numFmt : 0);
            setInt(node, "fontId", mapped(fonts, xf.attribute("fontId").as_int(), defaultFont));
            setInt(node, "fillId", mapped(fills, xf.attribute("fillId").as_int(), none));
            setInt(node, "borderId", mapped(borders, xf.attribute("borderId").as_int(), none));
            // xml() writes only one cell style format, so every format points at entry 0.
            setInt(node, "xfId", 0);
            formats.push_back(m_formats.add(xmlOf(node)));
        }
        // Every workbook returns at least one format, which remapSheet relies on when it falls
        // back to styles.front().
        if (formats.empty())
            formats.push_back(m_formats.add(QStringLiteral(
                "<xf numFmtId=\"0\" fontId=\"%1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" />").arg(defaultFont())));
        return formats;
    }

    // The cell format style with wrapped text and no borders.
    int wrappedWithoutBorders(int style)
    {
        pugi::xml_document doc;
        // An index outside the pool yields no xf element, and the style is then returned
        // unchanged.
        doc.load_string(m_formats.items().value(style).toUtf8().constData());
        pugi::xml_node xf = doc.child("xf");
        if (!xf)
            return style;
        // Border 0 is the seeded empty border.
        setInt(xf, "borderId", 0);
        setInt(xf, "applyBorder", 1);
        setInt(xf, "applyAlignment", 1);
        pugi::xml_node alignment = xf.child("alignment");
        if (!alignment)
            alignment = xf.prepend_child("alignment");
        setInt(alignment, "wrapText", 1);
        // Going through the pool, the same source style always gives the same wrapped style, and
        // it is not added twice.
        return m_formats.add(xmlOf(xf));
    }

    QByteArray xml() const
    {
        // The parts are written in the order the file format requires: number formats, fonts,
        // fills, borders, cell style formats, cell formats, cell styles.
        QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                     "<styleSheet xmlns=\"%1\">").arg(utf8(mainNamespace));
        if (!m_numberFormatIds.empty()) {
            pugi::xml_document doc;
            pugi::xml_node list = doc.append_child("numFmts");
            list.append_attribute("count") = static_cast<unsigned>(m_numberFormatIds.size());
            // The number formats come out ordered by code, not by id.
            for (const auto &[code, id] : m_numberFormatIds) {
                pugi::xml_node f = list.append_child("numFmt");
                f.append_attribute("numFmtId") = id;
                f.append_attribute("formatCode") = code.toUtf8().constData();
            }
            out += xmlOf(list);
        }
        out += listXml(QStringLiteral("fonts"), m_fonts) + listXml(QStringLiteral("fills"), m_fills)
            + listXml(QStringLiteral("borders"), m_borders)
            + QStringLiteral("<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
                             "</cellStyleXfs>")
            + listXml(QStringLiteral("cellXfs"), m_formats)
            + QStringLiteral("<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
                             "</cellStyles></styleSheet>");
        return out.toUtf8();
    }

private:
    static void setInt(pugi::xml_node node, const char *name, int value)
    {
        pugi::xml_attribute a = node.attribute(name);
        if (!a)
            a = node.append_attribute(name);
        // The attribute is overwritten if present and added if not.
        a = value;
    }

    static std::vector<int> addAll(pugi::xml_node list, const char *item, Pool &pool)
    {
        std::vector<int> indices;
        // Each item is copied into its own document first, so dropPrefixed never changes the
        // parsed source.
        for (pugi::xml_node node : list.children(item)) {
            pugi::xml_document copy;
            pugi::xml_node mine = copy.append_copy(node);
            dropPrefixed(mine);
            indices.push_back(pool.add(xmlOf(mine)));
        }
        return indices;
    }

    static QString listXml(const QString &tag, const Pool &pool)
    {
        return QStringLiteral("<%1 count=\"%2\">").arg(tag).arg(pool.items().size()) + pool.items().join(QString())
            + QStringLiteral("</%1>").arg(tag);
    }

    std::map<QString, int> m_numberFormatIds; // code → id
    Pool m_fonts;
    Pool m_fills;
    Pool m_borders;
    Pool m_formats;
};

class MergedStrings
{
public:
    std::vector<int> add(const XlsxPackage &package)
    {
        std::vector<int> indices;
        pugi::xml_document doc;
        // A missing or unreadable string table gives an empty map, and remapSheet then clears
        // every shared-string cell of that workbook.
        if (package.sharedStringsPath().isEmpty() || !package.parse(package.sharedStringsPath(), doc, nullptr))
            return indices;
        for (pugi::xml_node si : doc.child("sst").children("si")) {
            pugi::xml_document copy;
            pugi::xml_node mine = copy.append_copy(si);
            dropPrefixed(mine);
            const int index = m_items.add(xmlOf(mine));
            // The text is stored only when the pool appended a new item, which keeps m_texts in
            // step with the pool's indices. It is read from the original item, not from the
            // stripped copy.
            if (index == static_cast<int>(m_texts.size()))
                m_texts.push_back(stringItemText(si));
            indices.push_back(index);
        }
        return indices;
    }

    QString text(int index) const
    {
        // An index outside the table reads as an empty text.
        return index >= 0 && index < static_cast<int>(m_texts.size()) ? m_texts[static_cast<size_t>(index)] : QString();
    }

    QByteArray xml() const
    {
        // Every item is unique, so count and uniqueCount are both the item count.
        return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                               "<sst xmlns=\"%1\" count=\"%2\" uniqueCount=\"%2\">")
                    .arg(utf8(mainNamespace))
                    .arg(m_items.items().size())
                + m_items.items().join(QString()) + QStringLiteral("</sst>"))
            .toUtf8();
    }

private:
    Pool m_items;
    std::vector<QString> m_texts;
};

// Parts of a sheet that point at other parts of its workbook (drawings,
// comments, tables, printer settings) or at its differential styles
// (conditional formats): they are not carried over.
const char *const droppedSheetParts[] = {"dimension", "drawing", "legacyDrawing", "legacyDrawingHF", "picture",
                                         "oleObjects", "controls", "tableParts", "webPublishItems", "extLst",
                                         "conditionalFormatting"};

// The elements a worksheet holds after its merges, in the file format's order.
const char *const afterMergeCells[] = {"phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks",
                                       "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks",
                                       "colBreaks", "customProperties", "cellWatches", "ignoredErrors",
                                       "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "picture",
                                       "oleObjects", "controls", "webPublishItems", "tableParts", "extLst"};

void setText(pugi::xml_node node, const char *name, const QString &value)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        a = node.append_attribute(name);
    a = value.toUtf8().constData();
}

void setNumber(pugi::xml_node node, const char *name, double value)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        a = node.append_attribute(name);
    a = value;
}

// Renumbers a sheet's styles and strings into the merged workbook's and
// writes every row and cell position out (the file may leave them implied).
void remapSheet(pugi::xml_node worksheet, const std::vector<int> &styles, const std::vector<int> &strings)
{
    // A style index outside the workbook's list takes its first merged format; MergedStyles::add
    // never returns an empty list.
    auto style = [&](int s) {
        return s >= 0 && s < static_cast<int>(styles.size()) ? styles[static_cast<size_t>(s)] : styles.front();
    };
    // Every occurrence of each part is removed, not just the first one.
    for (const char *name : droppedSheetParts)
        while (pugi::xml_node gone = worksheet.child(name))
            worksheet.remove_child(gone);
    // Only links with a relationship id point at other parts; links inside the workbook are kept,
    // and a hyperlinks element left empty is removed.
    if (pugi::xml_node links = worksheet.child("hyperlinks")) {
        for (pugi::xml_node link = links.first_child(); link;) {
            const pugi::xml_node next = link.next_sibling();
            if (link.attribute("r:id"))
                links.remove_child(link);
            link = next;
        }
        if (!links.first_child())
            worksheet.remove_child(links);
    }
    // With no pageSetup this runs on a null pugixml node and changes nothing.
    worksheet.child("pageSetup").remove_attribute("r:id");
    // No sheet stays selected here; the merge selects only the first sheet afterwards.
    for (pugi::xml_node view : worksheet.child("sheetViews").children("sheetView"))
        view.remove_attribute("tabSelected");
    for (pugi::xml_node col : worksheet.child("cols").children("col"))
        if (pugi::xml_attribute s = col.attribute("style"))
            s = style(s.as_int());
    int rowIndex = -1;
    for (pugi::xml_node row : worksheet.child("sheetData").children("row")) {
        // A row without r follows the one before it: after r="5" two rows without r become 6 and
        // 7, and a first row without r becomes 1.
        rowIndex = row.attribute("r") ? row.attribute("r").as_int() - 1 : rowIndex + 1;
        setNumber(row, "r", rowIndex + 1);
        if (pugi::xml_attribute s = row.attribute("s"))
            s = style(s.as_int());
        // Reset on each row, so the first cell without a position in a row is column A.
        int column = -1;
        for (pugi::xml_node c : row.children("c")) {
            int r = rowIndex;
            // The row parsed from the cell's own reference is thrown away, so every cell takes the
            // row of its row element; a missing or unreadable reference takes the column after the
            // previous cell.
            if (!c.attribute("r") || !parseCellName(utf8(c.attribute("r").value()), &r, &column))
                ++column;
            setText(c, "r", cellReference(rowIndex, column));
            // A cell without s reads as style 0 and so takes the workbook's first format after
            // mapping.
            setNumber(c, "s", style(c.attribute("s").as_int()));
            if (qstrcmp(c.attribute("t").value(), "s") == 0) {
                const int index = c.child("v").text().as_int(-1);
                // A shared-string index the workbook's table does not hold becomes an empty cell
                // with neither type nor value.
                if (index >= 0 && index < static_cast<int>(strings.size())) {
                    c.child("v").text() = strings[static_cast<size_t>(index)];
                } else {
                    c.remove_attribute("t");
                    c.remove_child("v");
                }
            }
        }
    }
}

// Zero-based, and meaningful only once remapSheet has written r on every row.
int rowOf(pugi::xml_node row)
{
    return row.attribute("r").as_int() - 1;
}

int columnOf(pugi::xml_node cell)
{
    int row = 0;
    int column = 0;
    // A reference that does not parse leaves the column at 0.
    parseCellName(utf8(cell.attribute("r").value()), &row, &column);
    return column;
}

// Reads shared strings from the merged table, so it must run after remapSheet. Inline strings and
// formula strings are read too; numbers, booleans and all other cells give an empty text.
QString cellText(pugi::xml_node c, const MergedStrings &strings)
{
    const char *type = c.attribute("t").value();
    if (qstrcmp(type, "s") == 0)
        return strings.text(c.child("v").text().as_int(-1));
    if (qstrcmp(type, "inlineStr") == 0)
        return stringItemText(c.child("is"));
    if (qstrcmp(type, "str") == 0)
        return decodeXmlText(c.child("v").child_value());
    return QString();
}

pugi::xml_node mergeCellsOf(pugi::xml_node worksheet)
{
    if (pugi::xml_node merges = worksheet.child("mergeCells"))
        return merges;
    // A new mergeCells element goes before the first later element the sheet has, or at the end if
    // it has none.
    for (const char *name : afterMergeCells)
        if (pugi::xml_node next = worksheet.child(name))
            return worksheet.insert_child_before("mergeCells", next);
    return worksheet.append_child("mergeCells");
}

// Rows below row move down by count, with their merges; merges over row go.
void openRowsBelow(pugi::xml_node worksheet, int row, int count)
{
    // Rows are renumbered where they stand and their cells' references rewritten; the row and
    // everything above it are left alone, so the caller's node for that row stays valid.
    for (pugi::xml_node r : worksheet.child("sheetData").children("row")) {
        const int index = rowOf(r);
        if (index <= row)
            continue;
        setNumber(r, "r", index + count + 1);
        for (pugi::xml_node c : r.children("c"))
            setText(c, "r", cellReference(index + count, columnOf(c)));
    }
    // With no mergeCells element the node is null and the loop does not run; a merge whose range
    // does not parse is left as it is.
    pugi::xml_node merges = worksheet.child("mergeCells");
    for (pugi::xml_node m = merges.first_child(); m;) {
        const pugi::xml_node next = m.next_sibling();
        CellRange range;
        if (parseRange(utf8(m.attribute("ref").value()), &range)) {
            if (range.firstRow <= row && range.lastRow >= row) {
                merges.remove_child(m);
            } else if (range.firstRow > row) {
                setText(m, "ref", cellReference(range.firstRow + count, range.firstColumn) + QLatin1Char(':')
                                      + cellReference(range.lastRow + count, range.lastColumn));
            }
        }
        m = next;
    }
}

// A 编制说明 sheet laid out line by line (ExplanationRule) in its XML.
void layOutExplanationXml(pugi::xml_node worksheet, MergedStyles &styles, const MergedStrings &strings)
{
    pugi::xml_node data = worksheet.child("sheetData");
    int shift = 0;
    for (int sourceRow = 0; sourceRow < ExplanationRule::rows; ++sourceRow) {
        const int row = sourceRow + shift;
        pugi::xml_node rowNode;
        // A linear scan: if two row elements share a number, the last one is used. A row with no
        // element is skipped.
        for (pugi::xml_node r : data.children("row"))
            if (rowOf(r) == row)
                rowNode = r;
        if (!rowNode)
            continue;
        pugi::xml_node longCell;
        QString text;
        for (pugi::xml_node c : rowNode.children("c")) {
            if (columnOf(c) >= ExplanationRule::columns)
                break;
            text = cellText(c, strings);
            // Unlike the layout in memory, any cell type that cellText reads counts here, such as
            // a shared string; cells are taken in document order up to column J.
            if (text.size() >= ExplanationRule::longText) {
                longCell = c;
                break;
            }
        }
        if (!longCell)
            continue;
        const QStringList lines = explanationLines(text);
        const int style = styles.wrappedWithoutBorders(longCell.attribute("s").as_int());
        openRowsBelow(worksheet, row, lines.size() - 1);
        // Only the A to C cells are removed from the text's row; its cells from column D onward
        // stay on the row of the first line.
        for (pugi::xml_node c = rowNode.first_child(); c;) {
            const pugi::xml_node next = c.next_sibling();
            if (qstrcmp(c.name(), "c") == 0 && columnOf(c) < ExplanationRule::mergedColumns)
                rowNode.remove_child(c);
            c = next;
        }
        pugi::xml_node merges = mergeCellsOf(worksheet);
        pugi::xml_node lineRow = rowNode;
        // The first line reuses the text's row; each further line gets a new row element after the
        // previous one, filling the numbers openRowsBelow left free.
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                lineRow = data.insert_child_after("row", lineRow);
                setNumber(lineRow, "r", row + i + 1);
            }
            // spans would no longer match the row's cells, and the height is marked custom so that
            // the line's height is kept.
            lineRow.remove_attribute("spans");
            setNumber(lineRow, "ht", explanationLineHeight(lines.at(i)));
            setNumber(lineRow, "customHeight", 1);
            pugi::xml_node before = lineRow.first_child();
            for (int column = 0; column < ExplanationRule::mergedColumns; ++column) {
                // The new cells go before the row's first existing cell, so A to C come ahead of
                // any cells kept from column D onward.
                pugi::xml_node c = before ? lineRow.insert_child_before("c", before) : lineRow.append_child("c");
                setText(c, "r", cellReference(row + i, column));
                setNumber(c, "s", style);
                if (column == 0) {
                    // The line is written inline rather than as a shared string, so the merged
                    // string table is not changed.
                    setText(c, "t", QStringLiteral("inlineStr"));
                    pugi::xml_node t = c.append_child("is").append_child("t");
                    t.append_attribute("xml:space") = "preserve";
                    t.text() = encodeXmlText(lines.at(i)).toUtf8().constData();
                }
            }
            setText(merges.append_child("mergeCell"), "ref",
                    cellReference(row + i, 0) + QLatin1Char(':')
                        + cellReference(row + i, ExplanationRule::mergedColumns - 1));
        }
        // Only a row element numbered exactly row plus the line count, the old row below the text
        // now shifted, gets its A to C cells restyled; if no such element exists nothing changes.
        const pugi::xml_node below = lineRow.next_sibling("row");
        if (below && rowOf(below) == row + lines.size())
            for (pugi::xml_node c : below.children("c"))
                if (columnOf(c) < ExplanationRule::mergedColumns)
                    setNumber(c, "s", styles.wrappedWithoutBorders(c.attribute("s").as_int()));
        // The count is recomputed from every child, the merges just appended included.
        setNumber(merges, "count", static_cast<double>(std::distance(merges.begin(), merges.end())));
        shift += lines.size() - 1;
        ++sourceRow; // the row below the text belongs to its block
    }
}

QString quotedSheetName(const QString &name)
{
    // Apostrophes are doubled inside the quotes: O'Neil becomes 'O''Neil'.
    return QLatin1Char('\'') + QString(name).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// A print title or area names its sheet: each reference is given the sheet's
// name in the merged workbook.
QString renamedReference(const QString &formula, const QString &sheet)
{
    QStringList pieces;
    QString piece;
    bool quoted = false;
    // Commas inside a quoted sheet name do not split the reference.
    for (const QChar c : formula) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char(',') && !quoted) {
            pieces << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces << piece;
    for (QString &p : pieces) {
        const int bang = p.lastIndexOf(QLatin1Char('!'));
        // Everything up to the last '!' is replaced: "Sheet1!$1:$2,Sheet1!$A:$A" for sheet 预算
        // becomes "'预算'!$1:$2,'预算'!$A:$A". A piece with no '!' gets the prefix as well.
        p = quotedSheetName(sheet) + QLatin1Char('!') + p.mid(bang + 1);
    }
    return pieces.join(QLatin1Char(','));
}

struct MergedSheet
{
    QString name;
    QByteArray xml;
};

QByteArray workbookXml(const std::vector<MergedSheet> &sheets, const QStringList &definedNames)
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    pugi::xml_node book = doc.append_child("workbook");
    book.append_attribute("xmlns") = mainNamespace;
    book.append_attribute("xmlns:r") = relationshipNamespace;
    book.append_child("bookViews").append_child("workbookView").append_attribute("activeTab") = 0;
    pugi::xml_node list = book.append_child("sheets");
    for (size_t i = 0; i < sheets.size(); ++i) {
        pugi::xml_node sheet = list.append_child("sheet");
        sheet.append_attribute("name") = sheets[i].name.toUtf8().constData();
        // sheetId and r:id count from 1 in list order, matching the workbook relationships, which
        // list the sheets first.
        sheet.append_attribute("sheetId") = static_cast<unsigned>(i + 1);
        sheet.append_attribute("r:id") = QStringLiteral("rId%1").arg(i + 1).toUtf8().constData();
    }
    if (!definedNames.isEmpty()) {
        pugi::xml_node names = book.append_child("definedNames");
        for (const QString &name : definedNames) {
            pugi::xml_document one;
            // Each defined name arrives as XML text and is parsed back to be copied into the list.
            one.load_string(name.toUtf8().constData());
            names.append_copy(one.first_child());
        }
    }
    return saved(doc);
}

QByteArray relationshipsXml(const std::vector<std::pair<QString, QString>> &targets)
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node list = doc.append_child("Relationships");
    list.append_attribute("xmlns") = packageRelationships;
    for (size_t i = 0; i < targets.size(); ++i) {
        pugi::xml_node rel = list.append_child("Relationship");
        // Ids count from rId1 in the order the targets are given.
        rel.append_attribute("Id") = QStringLiteral("rId%1").arg(i + 1).toUtf8().constData();
        rel.append_attribute("Type") = targets[i].first.toUtf8().constData();
        rel.append_attribute("Target") = targets[i].second.toUtf8().constData();
    }
    return saved(doc);
}

QByteArray contentTypesXml(size_t sheetCount, bool theme)
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>");
    if (theme)
        xml += QStringLiteral("<Override PartName=\"/xl/theme/theme1.xml\" "
                              "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>");
    // The sheet part names sheet1 to sheetN match those written in the zip and in the workbook
    // relationships.
    for (size_t i = 1; i <= sheetCount; ++i)
        xml += QStringLiteral("<Override PartName=\"/xl/worksheets/sheet%1.xml\" "
                              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>")
                   .arg(i);
    return (xml + QStringLiteral("</Types>")).toUtf8();
}

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

QString cleanSheetName(const QString &name)
{
    QString clean;
    for (const QChar c : name) {
        // Line breaks are dropped; the characters Excel forbids in a name, and other control
        // characters, become underscores: "a/b" becomes "a_b".
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            continue;
        if (QStringLiteral("[]:*?/\\").contains(c) || c.unicode() < 0x20)
            clean += QLatin1Char('_');
        else
            clean += c;
    }
    // Excel refuses an apostrophe at either end of a name.
    while (clean.startsWith(QLatin1Char('\'')))
        clean.remove(0, 1);
    // Leading apostrophes are stripped before the name is cut to length, and trailing ones after,
    // since the cut can leave one at the end. A name left empty becomes "Sheet".
    clean = clean.left(maxSheetName);
    while (clean.endsWith(QLatin1Char('\'')))
        clean.chop(1);
    return clean.isEmpty() ? QStringLiteral("Sheet") : clean;
}

QString uniqueSheetName(const QString &wanted, QStringList *taken)
{
    const QString base = cleanSheetName(wanted);
    QString name = base;
    // Names are compared without case. The base is shortened so the suffix still fits in 31
    // characters: a second 预算 becomes 预算(2) and a third 预算(3). The chosen name is added to taken.
    for (int n = 2; taken->contains(name, Qt::CaseInsensitive); ++n) {
        const QString suffix = QStringLiteral("(%1)").arg(n);
        name = base.left(maxSheetName - suffix.size()) + suffix;
    }
    *taken << name;
    return name;
}

bool mergeWorkbookFiles(const QStringList &inputs, const QString &output, QStringList *merged, QString *error)
{
    MergedStyles styles;
    MergedStrings strings;
    std::vector<MergedSheet> sheets;
    QStringList definedNames;
    QStringList taken;
    QStringList used;
    QString firstProblem;
    // Theme colours and fonts of the styles refer to the first workbook's theme.
    QByteArray theme;
    for (const QString &input : inputs) {
        XlsxPackage package;
        QString problem;
        // An input that fails to open, or a sheet that fails to parse, is skipped; only the first
        // problem is kept, and it is reported only if no sheet is merged at all.
        if (!package.open(input, &problem)) {
            if (firstProblem.isEmpty())
                firstProblem = problem;
            continue;
        }
        // Only the first input that has a theme supplies one.
        if (theme.isEmpty() && !package.themePath().isEmpty())
            theme = package.part(package.themePath());
        // Both maps must be built before this package's sheets are remapped.
        const std::vector<int> styleMap = styles.add(package);
        const std::vector<int> stringMap = strings.add(package);
        const bool explanation = isExplanationWorkbook(QFileInfo(input).completeBaseName());
        bool first = true;
        bool tookSheet = false;
        for (const XlsxPackage::Sheet &ref : package.sheets()) {
            pugi::xml_document doc;
            if (!package.parse(ref.path, doc, &problem) || !doc.child("worksheet")) {
                if (firstProblem.isEmpty())
                    firstProblem = problem;
                continue;
            }
            pugi::xml_node worksheet = doc.child("worksheet");
            remapSheet(worksheet, styleMap, stringMap);
            // The explanation layout runs after remapping, since it reads the merged strings and
            // derives merged styles. It applies to the first sheet that parsed, because a sheet
            // that fails does not clear first.
            if (explanation && first)
                layOutExplanationXml(worksheet, styles, strings);
            first = false;
            const QString name = uniqueSheetName(ref.name, &taken);
            for (const XlsxPackage::DefinedName &defined : package.definedNames()) {
                // Only the print titles and areas local to this sheet are carried over, and each
                // is given the sheet's position in the merged list.
                if (defined.localSheetId != ref.position || !defined.name.startsWith(QLatin1String("_xlnm.Print_")))
                    continue;
                pugi::xml_document one;
                pugi::xml_node node = one.append_child("definedName");
                node.append_attribute("name") = defined.name.toUtf8().constData();
                node.append_attribute("localSheetId") = static_cast<unsigned>(sheets.size());
                node.text() = renamedReference(defined.formula, name).toUtf8().constData();
                definedNames << xmlOf(node);
            }
            sheets.push_back({name, saved(doc)});
            tookSheet = true;
        }
        // used lists only the inputs that gave at least one sheet.
        if (tookSheet)
            used << input;
    }
    if (sheets.empty())
        return fail(error, firstProblem.isEmpty() ? QStringLiteral("没有可合并的工作表") : firstProblem);
    // The first sheet is selected only if it has a sheetView element.
    if (pugi::xml_document first; first.load_buffer(sheets.front().xml.constData(),
                                                    static_cast<size_t>(sheets.front().xml.size()))) {
        // One selected sheet: several would open grouped, and an edit would
        // reach them all.
        pugi::xml_node view = first.child("worksheet").child("sheetViews").child("sheetView");
        if (view) {
            view.append_attribute("tabSelected") = 1;
            sheets.front().xml = saved(first);
        }
    }

    std::vector<std::pair<QString, QByteArray>> parts;
    // The theme's content type and relationship are written only when a theme part is written.
    parts.emplace_back(QStringLiteral("[Content_Types].xml"), contentTypesXml(sheets.size(), !theme.isEmpty()));
    parts.emplace_back(QStringLiteral("_rels/.rels"),
                       relationshipsXml({{QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/"
                                                         "relationships/officeDocument"),
                                          QStringLiteral("xl/workbook.xml")}}));
    QStringList names;
    std::vector<std::pair<QString, QString>> bookTargets;
    const QString relationshipBase = utf8(relationshipNamespace) + QLatin1Char('/');
    // The sheets take relationship ids rId1 to rIdN, ahead of styles, strings and theme, which
    // keeps them in step with the r:id values in workbookXml.
    for (size_t i = 0; i < sheets.size(); ++i)
        bookTargets.emplace_back(relationshipBase + QStringLiteral("worksheet"),
                                 QStringLiteral("worksheets/sheet%1.xml").arg(i + 1));
    bookTargets.emplace_back(relationshipBase + QStringLiteral("styles"), QStringLiteral("styles.xml"));
    bookTargets.emplace_back(relationshipBase + QStringLiteral("sharedStrings"), QStringLiteral("sharedStrings.xml"));
    if (!theme.isEmpty())
        bookTargets.emplace_back(relationshipBase + QStringLiteral("theme"), QStringLiteral("theme/theme1.xml"));
    parts.emplace_back(QStringLiteral("xl/workbook.xml"), workbookXml(sheets, definedNames));
    parts.emplace_back(QStringLiteral("xl/_rels/workbook.xml.rels"), relationshipsXml(bookTargets));
    parts.emplace_back(QStringLiteral("xl/styles.xml"), styles.xml());
    parts.emplace_back(QStringLiteral("xl/sharedStrings.xml"), strings.xml());
    if (!theme.isEmpty())
        parts.emplace_back(QStringLiteral("xl/theme/theme1.xml"), theme);
    for (size_t i = 0; i < sheets.size(); ++i)
        parts.emplace_back(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), sheets[i].xml);

    // The zip is written at the staged file's path and committed to output only after every part
    // has been written.
    StagedFile target(output);
    if (!target.open(error) || !writeZip(target.path(), parts, error) || !target.commit(error))
        return false;
    // merged is filled only on success.
    if (merged)
        *merged = used;
    return true;
}

} // namespace Quadrel
