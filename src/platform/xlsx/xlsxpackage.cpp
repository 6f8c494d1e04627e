/*
 * Opens an .xlsx zip with libzip, indexes its entries by name, and follows the package's
 * relationships to the workbook part, then the workbook's own relationships to its worksheets,
 * styles, shared strings and theme. Parts are unpacked only when asked for. readPart reads a part
 * whole through a PartStream, checks it against a per-part bound and a total bound, and caches it
 * in m_parts. stream hands out a PartStream for pull parsing and keeps nothing. open resets all
 * state and must succeed before any read, since every read goes through m_archive and m_entries.
 * Free helpers convert cell names and ranges, escape and unescape Excel's _xHHHH_ text, and write
 * a new zip.
 */
#include "platform/xlsx/xlsxpackage.h"

#include "platform/base/errortext.h"
#include "platform/base/utf8.h"

#include <QFile>
#include <QIODevice>
#include <QVariant>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace Quadrel {

namespace {

// A workbook of ours is a few megabytes and the biggest sheet a user
// imports some tens; beyond these bounds a file is a zip bomb or no
// workbook anyone made. A part read whole is held (and parsed, several
// times its size); a streamed part is only read through.
constexpr qint64 maxPartSize = qint64(64) << 20;
// The sum of all parts cached in m_parts by readPart over the package's life; each read's bound
// shrinks by what is already held.
constexpr qint64 maxHeldSize = qint64(256) << 20;
// Each PartStream gets this bound; readPart's own lower bound stops a whole read first, so this
// one only limits stream().
constexpr qint64 maxStreamedSize = qint64(256) << 20;
// Passed only by stream(); readPart passes -1, so a part read whole is not checked for long runs.
constexpr qint64 maxXmlRun = qint64(4) << 20;
// A zip with more entries than this is rejected by open before any entry is looked at.
constexpr zip_int64_t maxParts = 10000;
constexpr qint64 readChunk = 64 * 1024;

// A dynamic Qt property set on a PartStream that crossed a bound. It lets code holding only a
// QIODevice* tell that case from a plain unpacking failure, through streamPastBound.
const char pastBoundProperty[] = "quadrelPastBound";

// The transitional relationship type; open also accepts the strict one below as naming the
// workbook.
const char officeDocumentType[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const char strictOfficeDocumentType[] = "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";

// Sets error only when a caller gave one, and returns false so that call sites can write return
// fail(...).
bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// "xl/workbook.xml" gives "xl/"; a name without a slash gives an empty folder, so targets resolve
// from the package root.
QString folderOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target taken relative to the part that names it.
QString resolveTarget(const QString &source, const QString &target)
{
    // A leading slash makes the target package-absolute; otherwise it joins the source's folder.
    // Empty pieces and "." are dropped, and ".." removes the previous piece, or nothing at the
    // root. Example: source "xl/drawings/d.xml" and target "../media/p.png" give
    // "xl/drawings/../media/p.png", which resolves to "xl/media/p.png".
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folderOf(source) + target;
    QStringList kept;
    for (const QString &piece : path.split(QLatin1Char('/'))) {
        if (piece == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
        } else if (!piece.isEmpty() && piece != QLatin1String("."))
            kept << piece;
    }
    return kept.join(QLatin1Char('/'));
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". Without a slash, slash is -1, so "a.xml"
// gives "_rels/a.xml.rels".
QString relsOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

} // namespace

// Owns the read-only zip handle. zip_discard closes it without writing anything back.
struct XlsxPackage::Archive
{
    zip_t *zip = nullptr;
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
};

namespace {

// One part of the zip as it unpacks, up to a bound: a read past it fails.
// An XML part fails as well where it runs on for longer than a bound
// without a "<": the parser holds a text or a tag whole, and no text of a
// cell (32,767 characters in Excel) comes near.
class PartStream : public QIODevice
{
public:
    // Takes ownership of file and closes it when destroyed. bound is the most bytes the part may
    // unpack to. A longestRun of -1 turns the run check off.
    PartStream(zip_file_t *file, qint64 bound, qint64 longestRun)
        : m_file(file),
          m_left(bound),
          m_longestRun(longestRun)
    {
    }
    ~PartStream() override
    {
        if (m_file)
            zip_fclose(m_file);
    }
    bool isSequential() const override { return true; }

protected:
    // A closed file, after a failure or a crossed bound, makes every later read fail at once.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (!m_file)
            return -1;
        // One byte beyond the bound tells a part that ends there from one
        // that goes on.
        const qint64 wanted = std::min(maxSize, m_left + 1);
        const zip_int64_t read = zip_fread(m_file, data, zip_uint64_t(wanted));
        if (read < 0) {
            setErrorString(QStringLiteral("无法解压"));
            return -1;
        }
        // Example: with a bound of 100 and 100 bytes already read, m_left is 0 and the next read
        // asks for one byte. Getting that byte means read > m_left, so the part fails; getting
        // none is a normal end.
        if (read > m_left || !runsWithin(data, read)) {
            setProperty(pastBoundProperty, true);
            setErrorString(QStringLiteral("过大"));
            zip_fclose(m_file);
            m_file = nullptr;
            return -1;
        }
        m_left -= read;
        return read;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Scans back from the end of the chunk to its last '<'. If one is found, the open run is only
    // the bytes after it; if not, the whole chunk adds to the run carried over from earlier reads.
    // Example: a run of 10 and then a chunk "abc" gives 13; a chunk "x<ab" gives 2.
    bool runsWithin(const char *data, qint64 size)
    {
        if (m_longestRun < 0)
            return true;
        // What is weighed is the run still open at the end of a read: the
        // text or tag a parser would be holding whole.
        const char *open = data + size;
        while (open > data && open[-1] != '<')
            --open;
        m_run = open > data ? data + size - open : m_run + size;
        return m_run <= m_longestRun;
    }

    zip_file_t *m_file;
    qint64 m_left;
    qint64 m_longestRun;
    qint64 m_run = 0;
};

} // namespace

// Defined out of line because Archive is an incomplete type in the header, and unique_ptr needs it
// complete where it is destroyed.
XlsxPackage::XlsxPackage() = default;
XlsxPackage::~XlsxPackage() = default;

QString XlsxPackage::pastBoundMessage() const
{
    return damagedFileMessage(m_path);
}

// The error is dropped, so a missing part, a failed read and an empty part all give an empty
// array.
QByteArray XlsxPackage::part(const QString &name) const
{
    QByteArray content;
    readPart(name, &content, nullptr);
    return content;
}

// A cached part is returned without being unpacked again or counted twice in m_held.
bool XlsxPackage::readPart(const QString &name, QByteArray *content, QString *error) const
{
    const auto held = m_parts.find(name);
    if (held != m_parts.end()) {
        *content = held->second;
        return true;
    }
    const auto entry = m_entries.find(name);
    if (entry == m_entries.end() || !m_archive)
        return fail(error, QStringLiteral("工作簿缺少[%1]").arg(name));
    std::unique_ptr<QIODevice> input = openPart(name, -1, error);
    if (!input)
        return false;
    QByteArray data;
    // Example: with 230 MB already held, a part may take only 26 MB more, under the 64 MB that
    // applies to a single part.
    const qint64 bound = std::min(maxPartSize, maxHeldSize - m_held);
    std::vector<char> buffer(readChunk);
    for (;;) {
        const qint64 read = input->read(buffer.data(), readChunk);
        if (read < 0) {
            // Tells a crossed bound, reported as a damaged file, from a part that libzip could not
            // unpack.
            if (streamPastBound(input.get()))
                return fail(error, pastBoundMessage());
            return fail(error, QStringLiteral("[%1]不是Excel工作簿(.xlsx)：[%2]无法解压").arg(m_path, name));
        }
        if (read == 0)
            break;
        // Checked before appending, so data never grows past the bound.
        if (data.size() + read > bound)
            return fail(error, pastBoundMessage());
        data.append(buffer.data(), read);
    }
    // Reached only on success, so a failed read leaves m_held and m_parts as they were.
    m_held += data.size();
    m_parts[name] = data;
    *content = data;
    return true;
}

// Goes through the parts in name order and stops at the first failure; parts read before it stay
// cached.
bool XlsxPackage::readAll(QString *error)
{
    for (const auto &entry : m_entries) {
        QByteArray content;
        if (!readPart(entry.first, &content, error))
            return false;
    }
    return true;
}

// Streamed parts are neither cached nor counted in m_held; each call opens the entry anew.
std::unique_ptr<QIODevice> XlsxPackage::stream(const QString &name, QString *error) const
{
    return openPart(name, maxXmlRun, error);
}

std::unique_ptr<QIODevice> XlsxPackage::openPart(const QString &name, qint64 longestRun, QString *error) const
{
    const auto entry = m_entries.find(name);
    if (entry == m_entries.end() || !m_archive) {
        fail(error, QStringLiteral("工作簿缺少[%1]").arg(name));
        return nullptr;
    }
    // Opens by the index recorded in open, not by name.
    zip_file_t *file = zip_fopen_index(m_archive->zip, zip_uint64_t(entry->second), 0);
    if (!file) {
        fail(error, QStringLiteral("[%1]不是Excel工作簿(.xlsx)：[%2]无法解压").arg(m_path, name));
        return nullptr;
    }
    auto device = std::make_unique<PartStream>(file, maxStreamedSize, longestRun);
    device->open(QIODevice::ReadOnly);
    return device;
}

bool XlsxPackage::streamPastBound(const QIODevice *stream)
{
    return stream && stream->property(pastBoundProperty).toBool();
}

// Goes through readPart, so the raw bytes stay cached after parsing. The parser's offset counts
// from 0 and is reported from 1.
bool XlsxPackage::parse(const QString &name, pugi::xml_document &document, QString *error) const
{
    QByteArray content;
    if (!readPart(name, &content, error))
        return false;
    const pugi::xml_parse_result parsed = document.load_buffer(content.constData(), static_cast<size_t>(content.size()),
                                                               pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        return fail(error, QStringLiteral("工作簿的[%1]无法读取：第%2个字符处格式错误").arg(name).arg(parsed.offset + 1));
    return true;
}

// Clears every field first, so a failed open leaves nothing of an earlier file behind.
bool XlsxPackage::open(const QString &path, QString *error)
{
    m_archive.reset();
    m_path = path;
    m_entries.clear();
    m_parts.clear();
    m_held = 0;
    m_sheets.clear();
    m_definedNames.clear();
    m_styles.clear();
    m_sharedStrings.clear();
    m_theme.clear();

    const QString notWorkbook = QStringLiteral("[%1]不是Excel工作簿(.xlsx)").arg(path);
    int code = 0;
    auto archive = std::make_unique<Archive>();
    archive->zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive->zip) {
        // libzip's own words are English; what the user can act on is which
        // of these it was.
        if (code == ZIP_ER_NOENT)
            return fail(error, QStringLiteral("文件不存在：%1").arg(path));
        if (code == ZIP_ER_OPEN || code == ZIP_ER_READ)
            return fail(error, QStringLiteral("无法读取文件：%1").arg(path));
        return fail(error, notWorkbook);
    }
    const zip_int64_t count = zip_get_num_entries(archive->zip, 0);
    // Several libzip error codes are reported only as "not a workbook".
    if (count > maxParts)
        return fail(error, notWorkbook);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive->zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0
            || !(stat.valid & ZIP_STAT_NAME))
            return fail(error, notWorkbook);
        const QString name = utf8(stat.name);
        // Names ending in '/' are directory entries and hold no part.
        if (!name.endsWith(QLatin1Char('/')))
            m_entries.emplace(name, i);
    }
    // m_archive is set only once every entry has been indexed; until then readPart and openPart
    // refuse to read.
    m_archive = std::move(archive);

    // The package's relationships name the workbook part.
    QString workbook;
    pugi::xml_document rels;
    // A broken _rels/.rels is not reported by itself; it ends in the "no workbook" failure below.
    // When several relationships name a workbook, the last one wins.
    if (has(QStringLiteral("_rels/.rels")) && parse(QStringLiteral("_rels/.rels"), rels, nullptr)) {
        for (pugi::xml_node rel : rels.child("Relationships").children("Relationship")) {
            const char *type = rel.attribute("Type").value();
            if (qstrcmp(type, officeDocumentType) == 0 || qstrcmp(type, strictOfficeDocumentType) == 0)
                workbook = resolveTarget(QString(), utf8(rel.attribute("Target").value()));
        }
    }
    if (workbook.isEmpty() || !has(workbook))
        return fail(error, notWorkbook + QStringLiteral("：其中没有工作簿"));

    // Sheet names keep the line breaks written into them, so that they can
    // be taken out rather than turn into blanks.
    pugi::xml_document book;
    QByteArray bookXml;
    if (!readPart(workbook, &bookXml, error))
        return false;
    // Loaded here rather than through parse() because of these flags. With attribute whitespace
    // conversion and end-of-line normalisation both off, tab, CR and LF in a sheet's name
    // attribute reach the caller unchanged.
    if (!book.load_buffer(bookXml.constData(), static_cast<size_t>(bookXml.size()),
                          pugi::parse_default & ~pugi::parse_wconv_attribute & ~pugi::parse_eol,
                          pugi::encoding_utf8))
        return fail(error, notWorkbook + QStringLiteral("：[%1]无法读取").arg(workbook));
    pugi::xml_document bookRels;
    // Relationships are keyed by Id, and a repeated Id keeps its last entry. The suffix tests
    // below match both transitional and strict type URIs, and for each kind the last one wins.
    std::map<QString, std::pair<QString, QString>> targets; // id → (type, part)
    if (has(relsOf(workbook))) {
        if (!parse(relsOf(workbook), bookRels, error))
            return false;
        for (pugi::xml_node rel : bookRels.child("Relationships").children("Relationship")) {
            const QString type = utf8(rel.attribute("Type").value());
            const QString target = resolveTarget(workbook, utf8(rel.attribute("Target").value()));
            targets[utf8(rel.attribute("Id").value())] = {type, target};
            if (type.endsWith(QLatin1String("/styles")))
                m_styles = target;
            else if (type.endsWith(QLatin1String("/sharedStrings")))
                m_sharedStrings = target;
            else if (type.endsWith(QLatin1String("/theme")))
                m_theme = target;
        }
    }
    const pugi::xml_node root = book.child("workbook");
    // Counts every sheet element, including those skipped below, so that position matches a
    // defined name's localSheetId.
    int position = -1;
    for (pugi::xml_node sheet : root.child("sheets").children("sheet")) {
        ++position;
        const pugi::xml_attribute id = sheet.attribute("r:id");
        const auto target = targets.find(utf8(id.value()));
        // Chart sheets and dialog sheets have no cells: only worksheets count.
        if (target == targets.end() || !target->second.first.endsWith(QLatin1String("/worksheet"))
            || !has(target->second.second))
            continue;
        m_sheets.push_back({utf8(sheet.attribute("name").value()), target->second.second, position});
    }
    for (pugi::xml_node name : root.child("definedNames").children("definedName")) {
        const pugi::xml_attribute local = name.attribute("localSheetId");
        // A missing or unreadable localSheetId becomes -1, meaning a workbook-wide name.
        m_definedNames.push_back({utf8(name.attribute("name").value()), local ? local.as_int(-1) : -1,
                                  utf8(name.child_value())});
    }
    if (m_sheets.empty())
        return fail(error, notWorkbook + QStringLiteral("：其中没有工作表"));
    return true;
}

// Nothing reaches the disk before zip_close, which writes every added part at once.
bool writeZip(const QString &path, const std::vector<std::pair<QString, QByteArray>> &parts, QString *error)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, code);
        const QString text = utf8(zip_error_strerror(&reason));
        zip_error_fini(&reason);
        return fail(error, text);
    }
    for (const auto &[name, data] : parts) {
        // The source only borrows data: parts outlive zip_close below.
        zip_source_t *source = zip_source_buffer(archive, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        // zip_file_add takes over the source only when it succeeds, so a failed add frees it here.
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source)
                zip_source_free(source);
            // The message is taken before zip_discard frees the archive it lives in.
            const QString text = utf8(zip_strerror(archive));
            zip_discard(archive);
            return fail(error, text);
        }
    }
    // A failed zip_close leaves the archive open, so it still has to be discarded.
    if (zip_close(archive) != 0) {
        const QString text = utf8(zip_strerror(archive));
        zip_discard(archive);
        return fail(error, text);
    }
    return true;
}

QString decodeXmlText(const char *text)
{
    return decodeXmlText(QString::fromUtf8(text));
}

// Example: "a_x000D_b" gives 'a', U+000D and 'b'. A pattern whose four characters are not hex,
// such as "_xZZZZ_", is copied unchanged. Each escape yields one UTF-16 unit.
QString decodeXmlText(const QString &s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('_') && i + 6 < s.size() && s.at(i + 1) == QLatin1Char('x')
            && s.at(i + 6) == QLatin1Char('_')) {
            bool ok = false;
            const ushort code = s.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += s.at(i);
    }
    return out;
}

// Escapes control characters other than tab and newline, including CR, as _xHHHH_. An underscore
// that would otherwise read as an escape is itself escaped, so decoding gives the text back.
// Example: "_x0041_" becomes "_x005F_x0041_", which decodes to "_" followed by the literal
// "x0041_".
QString encodeXmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool underscoreEscape = c == QLatin1Char('_') && i + 6 < text.size()
            && text.at(i + 1) == QLatin1Char('x') && text.at(i + 6) == QLatin1Char('_');
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n')) || underscoreEscape)
            out += QStringLiteral("_x") + QString::number(c.unicode(), 16).rightJustified(4, QLatin1Char('0')).toUpper()
                + QLatin1Char('_');
        else
            out += c;
    }
    return out;
}

// format_raw with an empty indent writes the element on one line, exactly as its nodes are.
QString xmlOf(pugi::xml_node node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return QString::fromStdString(out.str());
}

// A plain <t> child is used if present; otherwise the <t> of every <r> run is joined. Other
// children, such as phonetic runs, are ignored.
QString stringItemText(pugi::xml_node item)
{
    if (pugi::xml_node t = item.child("t"))
        return decodeXmlText(t.child_value());
    QString text;
    for (pugi::xml_node run : item.children("r"))
        text += decodeXmlText(run.child("t").child_value());
    return text;
}

// Nine digits at most always fit an int, since 999,999,999 is below 2^31. Longer input or any
// non-digit falls back to toInt. Example: "-42" gives sign 1, value 42, result -42. An empty or
// lone "-" also goes to toInt, which reports failure.
int decimalInt(QStringView text, bool *ok)
{
    const qsizetype sign = !text.isEmpty() && text.front() == u'-' ? 1 : 0;
    if (text.size() > sign && text.size() - sign <= 9) {
        int value = 0;
        qsizetype i = sign;
        for (; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                break;
            value = value * 10 + (c - u'0');
        }
        if (i == text.size()) {
            *ok = true;
            return sign ? -value : value;
        }
    }
    return text.toInt(ok);
}

// Example: "$AB$12" skips the '$', reads A as 1 and B as 1*26+2, so 28, and gives column 27 and
// row 11. A column past 16384 or a row outside 1..1048576 fails. '+' is refused by hand because
// toInt's fallback would accept "+3". letters marks where the column letters start, so a name with
// no letter fails.
bool parseCellName(QStringView name, int *row, int *column)
{
    // A few letters outside ASCII have a capital in A-Z (ı, ſ): QChar's own
    // rule for those.
    const auto upper = [&name](int i) {
        const char16_t c = name.at(i).unicode();
        return c < 0x80 ? QChar(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) : name.at(i).toUpper();
    };
    int i = 0;
    int col = 0;
    while (i < name.size() && name.at(i) == QLatin1Char('$'))
        ++i;
    const int letters = i;
    while (i < name.size() && upper(i) >= QLatin1Char('A') && upper(i) <= QLatin1Char('Z')) {
        col = col * 26 + (upper(i).unicode() - 'A' + 1);
        if (col > 16384)
            return false;
        ++i;
    }
    if (i == letters)
        return false;
    if (i < name.size() && name.at(i) == QLatin1Char('$'))
        ++i;
    bool ok = false;
    const int r = decimalInt(name.mid(i), &ok);
    if (!ok || r < 1 || r > 1048576 || name.mid(i).startsWith(QLatin1Char('+')))
        return false;
    *row = r - 1;
    *column = col - 1;
    return true;
}

// Bijective base 26: column 27 gives c = 28, so (28-1)%26 = 1 is 'B', then c = 27/26 = 1 is 'A',
// giving "AB". The row is written 1-based.
QString cellReference(int row, int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar('A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

// More than one colon fails. A single cell gives a one-cell range. The two ends are not put in
// order.
bool parseRange(const QString &text, CellRange *range)
{
    const QStringList ends = text.split(QLatin1Char(':'));
    if (ends.size() > 2)
        return false;
    CellRange r;
    if (!parseCellName(ends.first(), &r.firstRow, &r.firstColumn))
        return false;
    r.lastRow = r.firstRow;
    r.lastColumn = r.firstColumn;
    if (ends.size() == 2 && !parseCellName(ends.last(), &r.lastRow, &r.lastColumn))
        return false;
    *range = r;
    return true;
}

} // namespace Quadrel
