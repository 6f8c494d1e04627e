/*
 * Reads an .xlsx package into WorkbookContents: styles first, then shared strings, then each sheet
 * in the package's order, and last the print titles from the workbook's defined names. Shared
 * strings and sheets are parsed by XmlPull first; where it declines a part, the part is streamed
 * again and read by QXmlStreamReader. A declined sheet is reset and its budget rewound before that
 * second pass. One Budget, shared by styles and sheets, counts the kept style entries, rows,
 * columns, merges and cells; shared strings have their own limits. Each sheet's cells end sorted
 * by row and column, which ReadSheet::cell relies on.
 */
#include "platform/xlsx/workbookreader.h"

#include "platform/base/utf8.h"
#include "platform/xlsx/xlsxpackage.h"
#include "platform/xlsx/xmlpull.h"

#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>


namespace Quadrel {

namespace {

constexpr double mmPerInch = 25.4;

// Excel's built-in format codes, for ids a style uses without defining them in numFmts. An id not
// listed here reads as General.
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

// What a workbook may hold, counted over all its sheets: cells, and the rows,
// columns, merges and styles kept for them. An import of a hundred thousand
// rows of ten columns stays well inside; a few kilobytes of zip that
// unpack to millions of them are refused rather than held.
constexpr qint64 maxWorkbookItems = 1000000;
// The most cells a sheet's stated size reserves room for (5 MB).
constexpr qint64 maxReservedCells = 65536;
// Shared strings, by count and by their characters together.
constexpr qint64 maxSharedStrings = 1000000;
// 32 shifted left by 20 is 33,554,432 characters.
constexpr qint64 maxSharedCharacters = qint64(32) << 20;

// A number cell's value as QStringView::toDouble reads it. The plain
// decimals a sheet holds as a rule ("1234.56") are read by from_chars,
// which rounds to the nearest double as Qt does, at a fraction of its cost.
double numberValue(QStringView text)
{
    char plain[24];
    const qsizetype size = text.size();
    bool fast = size > 0 && size < qsizetype(sizeof plain);
    bool point = false;
    for (qsizetype i = 0; fast && i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= '0' && c <= '9') {
            plain[i] = char(c);
        } else if (c == '.' && !point && i > 0 && i + 1 < size) {
            plain[i] = '.';
            point = true;
        } else {
            fast = false;
        }
    }
    double value = 0;
    if (fast) {
        const auto [end, failure] = std::from_chars(plain, plain + size, value);
        if (failure == std::errc() && end == plain + size)
            return value;
    }
    return text.toDouble();
}

// The budget of one reading, and the reason when it ran out.
class Budget
{
public:
    explicit Budget(const XlsxPackage &package) : m_package(package) {}
    // One more item kept; false (with the reason set) once past the bound.
    bool take(QString *error)
    {
        // The count keeps rising past the bound, so every later take fails as well.
        if (++m_items <= maxWorkbookItems)
            return true;
        return pastBound(error);
    }
    // Where a reading that is to be done again started.
    qint64 mark() const { return m_items; }
    // Used by readSheet to give back the items a declined fast pass took, before the slow pass
    // counts them again.
    void rewind(qint64 mark) { m_items = mark; }
    bool pastBound(QString *error) const
    {
        if (error)
            *error = m_package.pastBoundMessage();
        return false;
    }

private:
    const XlsxPackage &m_package;
    qint64 m_items = 0;
};

using Xml = QXmlStreamReader;

// The sheets and the shared strings are read with either reader: XmlPull
// first, QXmlStreamReader where it declines. These give both the same calls.
QStringView attribute(const Xml &xml, QLatin1StringView name)
{
    return xml.attributes().value(name);
}

QStringView attribute(XmlPull &xml, QLatin1StringView name)
{
    return xml.attribute(name);
}

bool hasAttribute(const Xml &xml, QLatin1StringView name)
{
    return xml.attributes().hasAttribute(name);
}

bool hasAttribute(const XmlPull &xml, QLatin1StringView name)
{
    return xml.hasAttribute(name);
}

bool isNamed(const Xml &xml, QLatin1StringView name)
{
    return xml.name() == name;
}

bool isNamed(const XmlPull &xml, QLatin1StringView name)
{
    return xml.nameIs(name);
}

QString elementText(Xml &xml)
{
    return xml.readElementText(Xml::SkipChildElements);
}

QString elementText(XmlPull &xml)
{
    return xml.readElementText();
}

// The element's text into *text, whose room a pull reader uses again.
void elementTextInto(Xml &xml, QString *text)
{
    *text = xml.readElementText(Xml::SkipChildElements);
}

void elementTextInto(XmlPull &xml, QString *text)
{
    xml.readElementText(text);
}

bool declined(const Xml &)
{
    return false;
}

bool declined(const XmlPull &xml)
{
    return xml.declined();
}

// Attribute values as pugixml reads them: a number's leading part, a
// boolean by its first letter; 0 or false when missing.
template<typename Reader>
int attributeInt(Reader &xml, QLatin1StringView name, int missing = 0)
{
    const QStringView value = attribute(xml, name).trimmed();
    if (value.isEmpty())
        return missing;
    bool ok = false;
    const int whole = decimalInt(value, &ok);
    if (ok)
        return whole;
    const double number = value.toDouble(&ok);
    return ok && std::fabs(number) < 2147483647.0 ? int(number) : missing;
}

template<typename Reader>
double attributeDouble(Reader &xml, QLatin1StringView name)
{
    return attribute(xml, name).trimmed().toDouble();
}

template<typename Reader>
bool attributeBool(Reader &xml, QLatin1StringView name)
{
    const QStringView value = attribute(xml, name).trimmed();
    // Only the first character counts: "1", "true" and "yes" are true, while "0", "false", "no"
    // and a missing attribute are false.
    return !value.isEmpty() && QStringLiteral("1tTyY").contains(value.front());
}

// The current element and what it holds, as XML text without indentation.
QString elementXml(Xml &xml)
{
    // Copies the subtree until depth is back to zero. The comma expression reads on only while the
    // loop continues, so the reader stops on the subtree's own end element. The caller's next
    // readNextStartElement moves on from there.
    QString text;
    QXmlStreamWriter writer(&text);
    int depth = 0;
    do {
        if (xml.isStartElement()) {
            writer.writeStartElement(xml.qualifiedName().toString());
            for (const QXmlStreamAttribute &a : xml.attributes())
                writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            ++depth;
        } else if (xml.isEndElement()) {
            writer.writeEndElement();
            --depth;
        } else if (xml.isCharacters()) {
            writer.writeCharacters(xml.text().toString());
        }
    } while (depth > 0 && !xml.atEnd() && (xml.readNext(), true));
    return text;
}

// The text of a shared or inline string item (the reader at its start): a
// plain <t>, or the runs of rich text; phonetic guides are left out.
template<typename Reader>
QString streamedItemText(Reader &xml)
{
    // Only the first plain <t> is kept, and once one exists the runs are not used, so an item with
    // both gives the plain text.
    QString plain;
    bool hasPlain = false;
    QString runs;
    while (xml.readNextStartElement()) {
        if (isNamed(xml, QLatin1StringView("t")) && !hasPlain) {
            plain = decodeXmlText(elementText(xml));
            hasPlain = true;
        } else if (isNamed(xml, QLatin1StringView("r"))) {
            while (xml.readNextStartElement()) {
                if (isNamed(xml, QLatin1StringView("t")))
                    runs += decodeXmlText(elementText(xml));
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return hasPlain ? plain : runs;
}

// A streamed part read to its end: the reason when it was not XML, or
// past its bound.
bool finished(const Xml &xml, const QIODevice *stream, const XlsxPackage &package, const QString &part,
              QString *error)
{
    // A stream stopped past its bound reports the package's bound message, ahead of any XML error.
    if (XlsxPackage::streamPastBound(stream)) {
        if (error)
            *error = package.pastBoundMessage();
        return false;
    }
    if (!xml.hasError())
        return true;
    if (error)
        *error = QStringLiteral("工作簿的[%1]无法读取：第%2行格式错误").arg(part).arg(xml.lineNumber());
    return false;
}

bool readStyles(const XlsxPackage &package, WorkbookStyles *styles, Budget &budget, QString *error)
{
    const QString part = package.stylesPath();
    // A package without a styles part is no error: styles stay empty and numberFormat then answers
    // General for every style.
    if (part.isEmpty() || !package.has(part))
        return true;
    const std::unique_ptr<QIODevice> stream = package.stream(part, error);
    if (!stream)
        return false;
    Xml xml(stream.get());
    if (xml.readNextStartElement() && xml.name() == u"styleSheet") {
        while (xml.readNextStartElement()) {
            // The reader's own text of a name lasts only until it reads on.
            const QString list = xml.name().toString();
            // fonts, fills and borders are kept as raw element XML, while numFmts and cellXfs are
            // decoded. Any other child of styleSheet is skipped whole.
            QStringList *kept = list == u"fonts" ? &styles->fonts
                                : list == u"fills" ? &styles->fills
                                : list == u"borders" ? &styles->borders
                                                     : nullptr;
            if (!kept && list != u"numFmts" && list != u"cellXfs") {
                xml.skipCurrentElement();
                continue;
            }
            while (xml.readNextStartElement()) {
                // Every child of a read list costs one budget item, including children that end up
                // skipped.
                if (!budget.take(error))
                    return false;
                if (list == u"numFmts" && xml.name() == u"numFmt") {
                    styles->numberFormats[attributeInt(xml, QLatin1StringView("numFmtId"))] =
                        attribute(xml, QLatin1StringView("formatCode")).toString();
                    xml.skipCurrentElement();
                } else if (list == u"cellXfs" && xml.name() == u"xf") {
                    // The ids are read from the start element's attributes before elementXml moves
                    // the reader; the whole element is kept alongside them.
                    CellStyleXml xf {attributeInt(xml, QLatin1StringView("numFmtId")),
                                     attributeInt(xml, QLatin1StringView("fontId")),
                                     attributeInt(xml, QLatin1StringView("fillId")),
                                     attributeInt(xml, QLatin1StringView("borderId")), QString()};
                    xf.xml = elementXml(xml);
                    styles->cellFormats.push_back(xf);
                } else if (kept && xml.name() == QStringView(list).chopped(1)) {
                    kept->append(elementXml(xml));
                } else {
                    xml.skipCurrentElement();
                }
            }
        }
    }
    return finished(xml, stream.get(), package, part, error);
}

// The fast reader's answer for a part: false with the reason when it ran
// past a bound; true when it read the part, or declined it (then the part
// is read again by QXmlStreamReader).
bool fastFinished(const XmlPull &xml, const XlsxPackage &package, QString *error)
{
    if (!xml.pastBound())
        return true;
    if (error)
        *error = package.pastBoundMessage();
    return false;
}

template<typename Reader>
bool readStringItems(Reader &xml, const XlsxPackage &package, QStringList *strings, QString *error)
{
    qint64 characters = 0;
    if (xml.readNextStartElement() && isNamed(xml, QLatin1StringView("sst"))) {
        while (xml.readNextStartElement()) {
            if (!isNamed(xml, QLatin1StringView("si"))) {
                xml.skipCurrentElement();
                continue;
            }
            const QString text = streamedItemText(xml);
            // A decline partway through voids the whole result; the caller discards it and reads
            // the part again with the other reader.
            if (declined(xml))
                return false;
            characters += text.size();
            // The check comes before append, so with maxSharedStrings items already held the next
            // one fails. Characters are summed across all items.
            if (strings->size() >= maxSharedStrings || characters > maxSharedCharacters) {
                if (error)
                    *error = package.pastBoundMessage();
                return false;
            }
            strings->append(text);
        }
    }
    return true;
}

bool readSharedStrings(const XlsxPackage &package, QStringList *strings, QString *error)
{
    const QString part = package.sharedStringsPath();
    if (part.isEmpty() || !package.has(part))
        return true;
    std::unique_ptr<QIODevice> stream = package.stream(part, error);
    if (!stream)
        return false;
    {
        // The fast pass fills a local list, so a decline leaves *strings untouched for the second
        // pass.
        XmlPull fast(stream.get(), QLatin1StringView("sst"));
        QStringList read;
        const bool ok = readStringItems(fast, package, &read, error);
        if (!fastFinished(fast, package, error))
            return false;
        if (!fast.declined()) {
            *strings = std::move(read);
            return ok;
        }
    }
    // The part is streamed again from its start, because the first stream has been consumed.
    stream = package.stream(part, error);
    if (!stream)
        return false;
    Xml xml(stream.get());
    return readStringItems(xml, package, strings, error) && finished(xml, stream.get(), package, part, error);
}

template<typename Reader>
double mm(Reader &xml, QLatin1StringView inches)
{
    // Sheet margins are in inches, so 0.75 becomes 19.05 mm. A missing attribute gives -1, which
    // keeps it apart from a zero margin.
    return hasAttribute(xml, inches) ? attributeDouble(xml, inches) * mmPerInch : -1;
}

// "'Name'!$1:$3" or "Name!$1:$3", possibly with a column range after a
// comma: the rows repeated at the top of each page. A reference to another
// sheet is no print title of this one.
void readPrintTitles(const QString &formula, const QString &sheet, ReadPageSetup *page)
{
    // Each comma piece is checked on its own. Quoted names lose their quotes and doubled quotes,
    // so "'It''s'!$1:$3" names It's. A column range such as "$A:$B" fails toInt and is passed
    // over. The last row range that qualifies wins, stored zero-based: "$1:$3" gives rows 0 to 2.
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

// One <c> of a row (the reader at its start): its value read by its type.
// value: room for the text of its <v>, kept from cell to cell.
template<typename Reader>
ReadCell readCell(Reader &xml, const QStringList &strings, int rowIndex, int *column, QString &value)
{
    ReadCell cell;
    int r = rowIndex;
    // A cell without a usable r takes the column after the previous one. readSheetData starts
    // column at -1 for each row, so a row's first unnamed cell gets column 0. After a named cell,
    // later unnamed cells follow on from its column.
    if (!hasAttribute(xml, QLatin1StringView("r")) || !parseCellName(attribute(xml, QLatin1StringView("r")), &r, column))
        ++*column;
    cell.row = r;
    cell.column = *column;
    cell.style = attributeInt(xml, QLatin1StringView("s"));
    // The type read before the children: its value lasts only until then.
    enum class Type { Shared, Inline, Text, Boolean, Error, Other };
    const QStringView t = attribute(xml, QLatin1StringView("t"));
    // str and d cells keep their text as it is. A missing t, or any t not listed, is read as a
    // number.
    const Type type = t == u"s"                  ? Type::Shared
                      : t == u"inlineStr"        ? Type::Inline
                      : t == u"str" || t == u"d" ? Type::Text
                      : t == u"b"                ? Type::Boolean
                      : t == u"e"                ? Type::Error
                                                 : Type::Other;
    bool hasValue = false;
    QString inlineText;
    while (xml.readNextStartElement()) {
        // Only the first <v> and the first <f> with text are taken; a later duplicate is skipped.
        if (isNamed(xml, QLatin1StringView("v")) && !hasValue) {
            elementTextInto(xml, &value);
            hasValue = true;
        } else if (isNamed(xml, QLatin1StringView("f")) && cell.formula.isEmpty()) {
            cell.formula = elementText(xml);
        } else if (isNamed(xml, QLatin1StringView("is"))) {
            inlineText = streamedItemText(xml);
        } else {
            xml.skipCurrentElement();
        }
    }
    // The room holds the last cell's value where this one has none.
    const QStringView shown = hasValue ? QStringView(value) : QStringView();
    if (type == Type::Shared) {
        bool ok = false;
        const int index = decimalInt(shown.trimmed(), &ok);
        // A shared index that is missing, not a number or outside the table leaves the cell
        // untyped and textless, without failing the read.
        if (hasValue && ok && index >= 0 && index < strings.size()) {
            cell.type = ReadCell::Type::Text;
            cell.text = strings.at(index);
        }
    } else if (type == Type::Inline) {
        cell.type = ReadCell::Type::Text;
        cell.text = inlineText;
    } else if (type == Type::Text) {
        cell.type = ReadCell::Type::Text;
        cell.text = hasValue ? decodeXmlText(value) : QString();
    } else if (type == Type::Boolean) {
        cell.type = ReadCell::Type::Boolean;
        // Any non-zero integer reads as 1; a missing or non-numeric value reads as 0.
        cell.number = shown.trimmed().toInt() != 0 ? 1 : 0;
    } else if (type == Type::Error) {
        cell.type = ReadCell::Type::Error;
        cell.text = hasValue ? value : QString();
    } else if (hasValue) {
        cell.type = ReadCell::Type::Number;
        cell.number = numberValue(shown.trimmed());
    }
    return cell;
}

template<typename Reader>
bool readSheetData(Reader &xml, const QStringList &strings, ReadSheet *sheet, Budget &budget, QString *error)
{
    int rowIndex = -1;
    QString value;
    while (xml.readNextStartElement()) {
        if (!isNamed(xml, QLatin1StringView("row"))) {
            xml.skipCurrentElement();
            continue;
        }
        // Rows and cells may leave out their positions: then they follow on.
        rowIndex = hasAttribute(xml, QLatin1StringView("r")) ? attributeInt(xml, QLatin1StringView("r")) - 1
                                                            : rowIndex + 1;
        ReadRow info;
        info.height = attributeDouble(xml, QLatin1StringView("ht"));
        info.customHeight = attributeBool(xml, QLatin1StringView("customHeight"));
        // A row's style is taken only when customFormat is set on it.
        if (attributeBool(xml, QLatin1StringView("customFormat")))
            info.style = attributeInt(xml, QLatin1StringView("s"));
        // Row info is kept only when the height is positive or a style was taken; keeping it costs
        // one budget item.
        if (rowIndex >= 0 && (info.height > 0 || info.style >= 0)) {
            if (!budget.take(error))
                return false;
            sheet->rows[rowIndex] = info;
        }
        // Reset for each row, so unnamed cells count their columns again from the row's start.
        int column = -1;
        while (xml.readNextStartElement()) {
            if (!isNamed(xml, QLatin1StringView("c")) || rowIndex < 0) {
                xml.skipCurrentElement();
                continue;
            }
            // Each cell costs one budget item, the same as a kept row.
            if (!budget.take(error))
                return false;
            sheet->cells.push_back(readCell(xml, strings, rowIndex, &column, value));
        }
    }
    return true;
}

template<typename Reader>
bool readSheetParts(Reader &xml, const QStringList &strings, ReadSheet *sheet, Budget &budget, QString *error)
{
    ReadPageSetup &page = sheet->page;
    if (xml.readNextStartElement() && isNamed(xml, QLatin1StringView("worksheet"))) {
        while (xml.readNextStartElement()) {
            const auto part = [&xml](const char *name) { return isNamed(xml, QLatin1StringView(name)); };
            if (part("sheetData")) {
                if (!readSheetData(xml, strings, sheet, budget, error))
                    return false;
            } else if (part("dimension")) {
                // The cells' room taken at once, as far as the sheet's own
                // word for its size goes and within a bound, whatever a
                // file claims.
                CellRange used;
                // The reservation only sizes the vector. A range of 100,000 rows by 10 columns
                // gives 1,000,000 cells, but only 65,536 are reserved. A product of zero or below
                // reserves nothing.
                if (parseRange(attribute(xml, QLatin1StringView("ref")).toString(), &used)) {
                    const qint64 cells = (qint64(used.lastRow) - used.firstRow + 1)
                        * (qint64(used.lastColumn) - used.firstColumn + 1);
                    if (cells > 0)
                        sheet->cells.reserve(size_t(std::min(cells, maxReservedCells)));
                }
                xml.skipCurrentElement();
            } else if (part("cols")) {
                while (xml.readNextStartElement()) {
                    if (isNamed(xml, QLatin1StringView("col"))) {
                        ReadColumn c;
                        // min and max are one-based. A missing min becomes -1, so the col is
                        // dropped, and so is a col with max below min.
                        c.first = attributeInt(xml, QLatin1StringView("min")) - 1;
                        c.last = attributeInt(xml, QLatin1StringView("max")) - 1;
                        c.width = attributeDouble(xml, QLatin1StringView("width"));
                        c.customWidth = attributeBool(xml, QLatin1StringView("customWidth"));
                        c.style = attributeInt(xml, QLatin1StringView("style"));
                        c.hidden = attributeBool(xml, QLatin1StringView("hidden"));
                        if (c.first >= 0 && c.last >= c.first) {
                            if (!budget.take(error))
                                return false;
                            sheet->columns.push_back(c);
                        }
                    }
                    // Ends each child, including a <col> whose attributes were just read, before
                    // the next one is looked for.
                    xml.skipCurrentElement();
                }
            } else if (part("mergeCells")) {
                while (xml.readNextStartElement()) {
                    CellRange range;
                    if (isNamed(xml, QLatin1StringView("mergeCell"))
                        && parseRange(attribute(xml, QLatin1StringView("ref")).toString(), &range)) {
                        if (!budget.take(error))
                            return false;
                        sheet->merges.push_back(range);
                    }
                    xml.skipCurrentElement();
                }
            } else if (part("pageMargins")) {
                page.marginLeft = mm(xml, QLatin1StringView("left"));
                page.marginRight = mm(xml, QLatin1StringView("right"));
                page.marginTop = mm(xml, QLatin1StringView("top"));
                page.marginBottom = mm(xml, QLatin1StringView("bottom"));
                page.headerMargin = mm(xml, QLatin1StringView("header"));
                page.footerMargin = mm(xml, QLatin1StringView("footer"));
                xml.skipCurrentElement();
            } else if (part("pageSetup")) {
                page.paper = attributeInt(xml, QLatin1StringView("paperSize"));
                // Any orientation other than "landscape", including none, reads as portrait.
                page.landscape = attribute(xml, QLatin1StringView("orientation")) == u"landscape";
                // firstPageNumber is set only when useFirstPageNumber is on; otherwise it keeps
                // ReadPageSetup's value.
                if (attributeBool(xml, QLatin1StringView("useFirstPageNumber")))
                    page.firstPageNumber = attributeInt(xml, QLatin1StringView("firstPageNumber"), 1);
                // Missing fit counts read as 1.
                page.fitToWidth = attributeInt(xml, QLatin1StringView("fitToWidth"), 1);
                page.fitToHeight = attributeInt(xml, QLatin1StringView("fitToHeight"), 1);
                xml.skipCurrentElement();
            } else if (part("sheetPr")) {
                while (xml.readNextStartElement()) {
                    if (isNamed(xml, QLatin1StringView("pageSetUpPr")))
                        page.fitToPage = attributeBool(xml, QLatin1StringView("fitToPage"));
                    xml.skipCurrentElement();
                }
            } else if (part("headerFooter")) {
                while (xml.readNextStartElement()) {
                    if (isNamed(xml, QLatin1StringView("oddHeader")))
                        page.header = decodeXmlText(elementText(xml));
                    else if (isNamed(xml, QLatin1StringView("oddFooter")))
                        page.footer = decodeXmlText(elementText(xml));
                    else
                        xml.skipCurrentElement();
                }
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    return true;
}

bool readSheet(const XlsxPackage &package, const XlsxPackage::Sheet &ref, const QStringList &strings,
               ReadSheet *sheet, Budget &budget, QString *error)
{
    std::unique_ptr<QIODevice> stream = package.stream(ref.path, error);
    if (!stream)
        return false;
    // The mark lets a declined fast pass be undone: the sheet is reset and the items it took are
    // given back before the slow pass counts them again.
    const qint64 mark = budget.mark();
    bool read = false;
    {
        XmlPull fast(stream.get(), QLatin1StringView("worksheet"));
        const bool ok = readSheetParts(fast, strings, sheet, budget, error);
        if (!fastFinished(fast, package, error))
            return false;
        // A failed fast pass ends the read only when the reader did not decline; a decline, even
        // after a failure, falls through to QXmlStreamReader.
        if (!ok && !fast.declined())
            return false;
        read = !fast.declined();
    }
    if (!read) {
        *sheet = ReadSheet();
        budget.rewind(mark);
        stream = package.stream(ref.path, error);
        if (!stream)
            return false;
        Xml xml(stream.get());
        if (!readSheetParts(xml, strings, sheet, budget, error)
            || !finished(xml, stream.get(), package, ref.path, error))
            return false;
    }
    // The name comes from the package's sheet list, not from the sheet part.
    sheet->name = ref.name;
    // Files are written in order as a rule, but nothing makes them.
    if (!std::is_sorted(sheet->cells.begin(), sheet->cells.end(), [](const ReadCell &a, const ReadCell &b) {
            return std::pair {a.row, a.column} < std::pair {b.row, b.column};
        }))
        std::stable_sort(sheet->cells.begin(), sheet->cells.end(), [](const ReadCell &a, const ReadCell &b) {
        return std::pair {a.row, a.column} < std::pair {b.row, b.column};
    });
    return true;
}

} // namespace

const ReadCell *ReadSheet::cell(int row, int column) const
{
    // Binary search on (row, column), which works only because readSheet leaves the cells sorted.
    // It gives null when no cell sits at that position.
    const auto found = std::lower_bound(cells.begin(), cells.end(), std::pair {row, column},
                                        [](const ReadCell &c, const std::pair<int, int> &at) {
                                            return std::pair {c.row, c.column} < at;
                                        });
    return found != cells.end() && found->row == row && found->column == column ? &*found : nullptr;
}

QString WorkbookStyles::numberFormat(int style) const
{
    // A style outside cellFormats, which is every style of a workbook without styles, reads as
    // General. A numFmtId the workbook defines wins over the built-in table.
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
    Budget budget(package);
    // Styles and shared strings come before any sheet, because readCell resolves shared indices
    // against the finished table.
    if (!readStyles(package, &read.styles, budget, error) || !readSharedStrings(package, &read.sharedStrings, error))
        return false;
    // A failing sheet ends the whole read. contents is assigned only at the end, so on failure it
    // keeps what it held before.
    for (size_t i = 0; i < package.sheets().size(); ++i) {
        ReadSheet sheet;
        if (!readSheet(package, package.sheets()[i], read.sharedStrings, &sheet, budget, error))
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
