/*
 * A pull parser over a part's byte stream that reads the plain XML of a worksheet itself. It keeps
 * a sliding buffer, m_buffer, in which m_at is the next unread byte and m_end the end of what has
 * been read, refilled by more(). readNext yields start tags, end tags and text one at a time,
 * checking names, attributes, namespace prefixes, references and UTF-8 as it goes. On anything
 * malformed or not taken on it declines, and every later call returns Stopped. Open element names
 * sit in one string with their start offsets in m_openStarts, and namespace declarations sit in
 * m_prefixes by depth; both unwind as elements close.
 */
#include "platform/xlsx/xmlpull.h"

#include "platform/xlsx/xlsxpackage.h"

#include <QIODevice>

#include <cstring>

namespace Quadrel {

namespace {

// Each refill asks for this many bytes; the buffer grows to hold the unread bytes plus one chunk.
constexpr size_t readChunk = 64 * 1024;
// The most one comment, CDATA section or element's text may hold here; a
// tag or a run of text is bounded before, by the part's stream.
constexpr size_t maxToken = size_t(8) << 20;

// XML's four whitespace characters; no other blank is taken as one.
bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// ASCII only, so an element or attribute name with any other letter makes the parser decline.
bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// ':' is let through here; startTag's name reader decides where a colon may stand.
bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// One UTF-8 character of at least two bytes that XML allows, at p: its
// length, or 0.
size_t utf8Length(const char *at, const char *stop)
{
    // Lead bytes C2..DF take 2 bytes, E0..EF 3 and F0..F4 4; C0, C1, stray continuation bytes and
    // F5 and up give 0. E0 needs a second byte of at least A0 and F0 one of at least 90, or the
    // form is overlong. F4 needs at most 8F, or the character lies beyond U+10FFFF. A character
    // cut off by stop also gives 0. Example: C3 A9 gives 2.
    const auto *p = reinterpret_cast<const unsigned char *>(at);
    const auto *end = reinterpret_cast<const unsigned char *>(stop);
    const auto continuation = [&](size_t i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    const unsigned char c = p[0];
    if (c >= 0xC2 && c <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F))
            return 0; // overlong, or a surrogate
        if (c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE)
            return 0; // U+FFFE, U+FFFF
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

// The first c in [begin, end), or nullptr. The runs between tags are a few
// bytes as a rule, too short for memchr to pay.
const char *findByte(const char *begin, const char *end, char c)
{
    for (const char *p = begin; p < end; ++p)
        if (*p == c)
            return p;
    return nullptr;
}

// Compares a name of known length byte by byte with a Latin-1 view; a different length fails at
// once.
bool equal(const char *a, size_t size, QLatin1StringView b)
{
    if (size != size_t(b.size()))
        return false;
    for (size_t i = 0; i < size; ++i)
        if (a[i] != b.data()[i])
            return false;
    return true;
}

// Example: U+00E9 gives C3 A9. The code point must already be valid; referenceValue's allowed
// check makes sure of that.
void appendUtf8(std::string *out, char32_t code)
{
    if (code < 0x80) {
        out->push_back(char(code));
    } else if (code < 0x800) {
        out->push_back(char(0xC0 | (code >> 6)));
        out->push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back(char(0xE0 | (code >> 12)));
        out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(char(0x80 | (code & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (code >> 18)));
        out->push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(char(0x80 | (code & 0x3F)));
    }
}

// The character a reference between '&' and ';' stands for; 0 for one
// that is not taken on.
char32_t referenceValue(const char *name, size_t size)
{
    const auto is = [&](const char *word) { return size == std::strlen(word) && std::memcmp(name, word, size) == 0; };
    if (is("lt"))
        return '<';
    if (is("gt"))
        return '>';
    if (is("amp"))
        return '&';
    if (is("quot"))
        return '"';
    if (is("apos"))
        return '\'';
    // The five named references are the only ones read; any other name gives 0. At most 9
    // characters keeps the digits within char32_t: 8 decimal digits, or 7 hex digits after "#x".
    if (size < 2 || name[0] != '#' || size > 9)
        return 0;
    const bool hex = name[1] == 'x';
    size_t i = hex ? 2 : 1;
    // "&#;" and "&#x;" have no digits and give 0.
    if (i == size)
        return 0;
    char32_t code = 0;
    for (; i < size; ++i) {
        const char c = name[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return 0;
        code = code * (hex ? 16 : 10) + char32_t(digit);
    }
    // The characters XML allows, so "&#0;" or a reference to a surrogate gives 0 and fails like an
    // unknown one.
    const bool allowed = code == '\t' || code == '\n' || code == '\r' || (code >= 0x20 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD)
        || (code >= 0x10000 && code <= 0x10FFFF);
    return allowed ? code : 0;
}

} // namespace

// root is the local name the first element must have; any other makes the parser decline.
XmlPull::XmlPull(QIODevice *device, QLatin1StringView root) : m_device(device), m_root(root) {}

// Sets m_declined, after which readNext returns Stopped for good and more() reads nothing.
XmlPull::Token XmlPull::decline()
{
    m_declined = true;
    return m_token = Token::Stopped;
}

// Moves the unread bytes to the front before reading, so absolute positions and pointers into
// m_buffer taken before a call no longer hold. Callers keep offsets from m_at instead.
bool XmlPull::more()
{
    if (m_atEnd || m_declined)
        return false;
    if (m_at > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_at, m_end - m_at);
        m_end -= m_at;
        m_at = 0;
    }
    // More than maxToken unread bytes means one token is still open that long; the parser declines
    // instead of growing further.
    if (m_end > maxToken) {
        decline();
        return false;
    }
    if (m_buffer.size() < m_end + readChunk)
        m_buffer.resize(m_end + readChunk);
    const qint64 read = m_device->read(m_buffer.data() + m_end, qint64(readChunk));
    // A read of 0 only marks the end, and the caller decides whether that is an error. A failed
    // read ends in a decline, and m_pastBound records whether a bound was crossed.
    if (read <= 0) {
        m_atEnd = true;
        // A part past its bound ends the reading with that; any other
        // failure is QXmlStreamReader's to tell.
        if (read < 0)
            m_pastBound = XlsxPackage::streamPastBound(m_device);
        if (read < 0)
            decline();
        return false;
    }
    m_end += size_t(read);
    return true;
}

// Without a leading "<?xml" it returns true and leaves everything to readNext. "<?xml" followed by
// a non-space, such as "<?xml-stylesheet", returns false.
bool XmlPull::startDocument()
{
    while (m_end - m_at < 6 && more()) {
    }
    const char *at = m_buffer.data() + m_at;
    const size_t held = m_end - m_at;
    // Skips a leading byte order mark, then makes sure six bytes still follow when the part has
    // them.
    if (held >= 3 && std::memcmp(at, "\xEF\xBB\xBF", 3) == 0) {
        m_at += 3;
        while (m_end - m_at < 6 && more()) {
        }
    }
    if (m_end - m_at < 6 || std::memcmp(m_buffer.data() + m_at, "<?xml", 5) != 0)
        return true;
    if (!isSpace(m_buffer[m_at + 5]))
        return false;
    size_t end = 0;
    if (!skipMarkup("?>", 2, 5, &end))
        return false;
    // Only the declaration as writers write it: version 1.0, UTF-8.
    const char *p = m_buffer.data() + m_at + 5;
    // end is the position of the closing '>', so stop points at the '?' of "?>".
    const char *stop = m_buffer.data() + end - 1;
    // Reads one pseudo-attribute. If it is absent, the result is !needed and p stays where it was,
    // so the next one can be tried. If it is present but malformed, or accept rejects its value,
    // the result is false. The three must come in the order version, encoding, standalone.
    const auto pseudo = [&](const char *name, bool needed, auto accept) {
        const char *start = p;
        if (p == stop || !isSpace(*p))
            return !needed;
        while (p < stop && isSpace(*p))
            ++p;
        const size_t length = std::strlen(name);
        if (size_t(stop - p) < length || std::memcmp(p, name, length) != 0) {
            p = start;
            return !needed;
        }
        p += length;
        while (p < stop && isSpace(*p))
            ++p;
        if (p == stop || *p != '=')
            return false;
        ++p;
        while (p < stop && isSpace(*p))
            ++p;
        if (p == stop || (*p != '"' && *p != '\''))
            return false;
        const char quote = *p++;
        const char *value = p;
        while (p < stop && *p != quote)
            ++p;
        if (p == stop)
            return false;
        const QLatin1StringView text(value, p - value);
        ++p;
        return accept(text);
    };
    const bool ok = pseudo("version", true, [](QLatin1StringView v) { return v == QLatin1StringView("1.0"); })
        && pseudo("encoding", false,
                  [](QLatin1StringView v) { return v.compare(QLatin1StringView("utf-8"), Qt::CaseInsensitive) == 0; })
        && pseudo("standalone", false, [](QLatin1StringView v) {
               return v == QLatin1StringView("yes") || v == QLatin1StringView("no");
           });
    while (p < stop && isSpace(*p))
        ++p;
    // Anything left before "?>", such as a misspelt or repeated pseudo-attribute, is refused.
    if (!ok || p != stop)
        return false;
    m_at = end + 1;
    return true;
}

// Finds close after m_at + from, reading on as needed: its last byte's
// position in *end. The characters before it are checked.
bool XmlPull::skipMarkup(const char *close, size_t closeSize, size_t from, size_t *end)
{
    // scanned is the offset from which close is searched. After a refill the search resumes
    // closeSize - 1 bytes back, so a close split across two reads is still found and no byte is
    // tested twice. Example: for "]]>" with 100 bytes held, it resumes at 98.
    size_t scanned = from;
    for (;;) {
        const char *begin = m_buffer.data() + m_at;
        const size_t held = m_end - m_at;
        for (size_t i = scanned; i + closeSize <= held; ++i) {
            if (std::memcmp(begin + i, close, closeSize) == 0) {
                if (!text(begin + from, begin + i, nullptr, Text::Raw))
                    return false;
                *end = m_at + i + closeSize - 1;
                return true;
            }
        }
        scanned = held >= closeSize ? held - closeSize + 1 : 0;
        scanned = std::max(scanned, from);
        if (!more())
            return false;
    }
}

// Checks (and with out, decodes) text from begin to end: character data,
// an attribute's value, or (raw) a comment's or CDATA section's, which
// need only hold characters XML allows.
bool XmlPull::text(const char *begin, const char *end, std::string *out, Text kind)
{
    const bool inAttribute = kind == Text::Value;
    // run is the start of bytes not yet copied to out. Plain bytes are appended in runs by flush;
    // references, CR and blanks inside a value are written one at a time.
    const char *run = begin;
    const auto flush = [&](const char *to) {
        if (out)
            out->append(run, size_t(to - run));
    };
    for (const char *p = begin; p < end;) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            const size_t length = utf8Length(p, end);
            if (!length)
                return false;
            p += length;
            continue;
        }
        // In raw text '&', '<' and '>' are ordinary characters; only invalid UTF-8 and control
        // characters are refused.
        if (c >= 0x20 && ((c != '&' && c != '<' && c != '>') || kind == Text::Raw)) {
            ++p;
            continue;
        }
        if (c == '>') {
            // "]]>" may not stand in text.
            if (!inAttribute && p - begin >= 2 && p[-1] == ']' && p[-2] == ']')
                return false;
            ++p;
            continue;
        }
        // Tab, LF and CR fall through to be handled below; any other control character fails.
        if (c == '<' || (c < 0x20 && c != '\n' && c != '\t' && c != '\r'))
            return false;
        flush(p);
        if (c == '&') {
            // A reference must end with ';' before end. An unknown name, such as "&nbsp;", or a
            // missing ';' fails the whole text.
            const char *semicolon = static_cast<const char *>(std::memchr(p + 1, ';', size_t(end - p - 1)));
            const char32_t code = semicolon ? referenceValue(p + 1, size_t(semicolon - p - 1)) : 0;
            if (!code)
                return false;
            if (out)
                appendUtf8(out, code);
            p = semicolon + 1;
        } else if (c == '\r') {
            // Line ends read as "\n", as XML has them; in a value, every
            // blank as a space.
            if (out)
                out->push_back(inAttribute ? ' ' : '\n');
            ++p;
            if (p < end && *p == '\n')
                ++p;
        } else {
            if (out)
                out->push_back(inAttribute ? ' ' : char(c));
            ++p;
        }
        run = p;
    }
    flush(end);
    return true;
}

// The empty name stands for a default namespace declaration. Every declaration still in scope is
// searched, at any depth.
bool XmlPull::declared(const std::string &prefix) const
{
    for (const Prefix &p : m_prefixes)
        if (p.name == prefix)
            return true;
    return false;
}

// end is the absolute position of the tag's '>'. A '/' just before it marks an empty element.
XmlPull::Token XmlPull::startTag(size_t end, bool *ok)
{
    *ok = false;
    const char *tag = m_buffer.data();
    size_t p = m_at + 1;
    const bool empty = tag[end - 1] == '/';
    const size_t stop = empty ? end - 1 : end;
    // Returns the name's length, or 0. A colon at the start or end, a second colon, or a colon not
    // followed by a name start gives 0. *colon receives the colon's absolute position.
    const auto name = [&](size_t *colon) -> size_t {
        const size_t start = p;
        *colon = 0;
        if (p >= stop || !isNameStart(tag[p]))
            return 0;
        while (p < stop && isNameChar(tag[p])) {
            if (tag[p] == ':') {
                if (*colon || p == start || p + 1 >= stop || !isNameStart(tag[p + 1]))
                    return 0;
                *colon = p;
            }
            ++p;
        }
        return p - start;
    };
    size_t colon = 0;
    const size_t nameStart = p;
    const size_t nameSize = name(&colon);
    // The name must follow '<' at once, so "< a>" declines.
    if (!nameSize)
        return decline();
    const std::string_view qualified(tag + nameStart, nameSize);
    const size_t prefixSize = colon ? colon - nameStart : 0;

    m_attributeText.clear();
    m_attributes.clear();
    // The depth the new element will have once pushed; namespace declarations made on this tag are
    // stored with it.
    const int depth = int(m_openStarts.size()) + 1;
    while (p < stop) {
        // Each attribute must follow whitespace, so `<a b="1"c="2">` declines.
        if (!isSpace(tag[p]))
            return decline();
        while (p < stop && isSpace(tag[p]))
            ++p;
        if (p == stop)
            break;
        size_t attributeColon = 0;
        const size_t attributeStart = p;
        const size_t attributeSize = name(&attributeColon);
        if (!attributeSize)
            return decline();
        while (p < stop && isSpace(tag[p]))
            ++p;
        if (p == stop || tag[p] != '=')
            return decline();
        ++p;
        while (p < stop && isSpace(tag[p]))
            ++p;
        if (p == stop || (tag[p] != '"' && tag[p] != '\''))
            return decline();
        const char quote = tag[p++];
        const size_t valueStart = p;
        while (p < stop && tag[p] != quote)
            ++p;
        if (p == stop)
            return decline();
        const size_t valueEnd = p++;
        const std::string_view attribute(tag + attributeStart, attributeSize);
        const size_t attributePrefix = attributeColon ? attributeColon - attributeStart : 0;
        // The test on 'x' is a cheap first check. "xmlns" declares the default namespace and
        // "xmlns:p" declares p.
        if (tag[attributeStart] == 'x' && (attribute == "xmlns" || attribute.substr(0, attributePrefix) == "xmlns")) {
            // A namespace declaration: it names no attribute.
            const std::string declaredName(attribute.substr(attributePrefix ? attributePrefix + 1 : attribute.size()));
            // The xml and xmlns prefixes cannot be bound, and a prefix cannot be bound to an empty
            // value; only the default namespace may be empty. The value is checked but not kept.
            if (declaredName == "xml" || declaredName == "xmlns" || (!declaredName.empty() && valueEnd == valueStart)
                || !text(tag + valueStart, tag + valueEnd, nullptr, Text::Value))
                return decline();
            for (const Prefix &known : m_prefixes)
                if (known.depth == depth && known.name == declaredName)
                    return decline();
            // Pushed before the prefix checks below, so the element and its attributes may use
            // prefixes declared on the same tag.
            m_prefixes.push_back({declaredName, depth});
            continue;
        }
        // Stored as offsets into m_attributeText rather than pointers, since later appends may
        // move its storage. local is the local name's offset within the name, or 0 without a
        // prefix.
        Attribute kept;
        kept.name = m_attributeText.size();
        kept.nameSize = attributeSize;
        kept.local = attributePrefix ? attributePrefix + 1 : 0;
        m_attributeText.append(attribute);
        kept.value = m_attributeText.size();
        if (!text(tag + valueStart, tag + valueEnd, &m_attributeText, Text::Value))
            return decline();
        kept.valueSize = m_attributeText.size() - kept.value;
        m_attributes.push_back(kept);
    }
    // Prefixes in use are declared; no two attributes share a local name
    // (a stricter rule than XML's, which looks at namespaces).
    for (const Attribute &a : m_attributes) {
        const char *name = m_attributeText.data() + a.name;
        if (a.local) {
            const std::string prefix(name, a.local - 1);
            if (prefix != "xml" && !declared(prefix))
                return decline();
        }
        const std::string_view local(name + a.local, a.nameSize - a.local);
        // Each attribute is compared only with those before it, so every pair is tested once.
        for (const Attribute &b : m_attributes) {
            if (&b == &a)
                break;
            if (local == std::string_view(m_attributeText.data() + b.name + b.local, b.nameSize - b.local))
                return decline();
        }
    }
    if (prefixSize) {
        const std::string prefix(qualified.substr(0, prefixSize));
        if (prefix == "xml" || prefix == "xmlns" || !declared(prefix))
            return decline();
    }
    const size_t localOffset = prefixSize ? prefixSize + 1 : 0;
    // A part of another kind is QXmlStreamReader's to read (it stops there,
    // its verdict on the bytes it decoded ahead still to come).
    if (m_openStarts.empty()
        && QLatin1StringView(qualified.data() + localOffset, qsizetype(nameSize - localOffset)) != m_root)
        return decline();
    // m_openNames is the concatenation of the open qualified names. Example: "worksheet" then
    // "sheetData" gives "worksheetsheetData" with starts {0, 9}. m_localAt and m_localSize locate
    // the current element's local name in it.
    m_openStarts.push_back(m_openNames.size());
    m_openNames.append(qualified);
    m_localAt = m_openStarts.back() + localOffset;
    m_localSize = nameSize - localOffset;
    // An empty element yields StartElement now and its EndElement on the next readNext.
    m_pendingEnd = empty;
    m_at = end + 1;
    *ok = true;
    return m_token = Token::StartElement;
}

// end is the position of '>'. Whitespace before it is allowed, as in "</row >". The name, prefix
// included, must equal the innermost open name.
XmlPull::Token XmlPull::endTag(size_t end)
{
    const char *tag = m_buffer.data();
    size_t last = end;
    while (last > m_at + 2 && isSpace(tag[last - 1]))
        --last;
    if (m_openStarts.empty()
        || std::string_view(tag + m_at + 2, last - m_at - 2)
            != std::string_view(m_openNames).substr(m_openStarts.back()))
        return decline();
    m_at = end + 1;
    return closeElement();
}

// Drops the innermost name and every namespace declared deeper than what remains open. Closing the
// root goes to finish.
XmlPull::Token XmlPull::closeElement()
{
    m_openNames.resize(m_openStarts.back());
    m_openStarts.pop_back();
    while (!m_prefixes.empty() && m_prefixes.back().depth > int(m_openStarts.size()))
        m_prefixes.pop_back();
    if (m_openStarts.empty())
        return finish();
    return m_token = Token::EndElement;
}

// QXmlStreamReader decodes the part a block ahead of what it reads, and
// fails on bytes after the root that are not UTF-8; those are left to it,
// as is anything but blanks after the root.
XmlPull::Token XmlPull::finish()
{
    // m_done makes the next readNext return EndDocument. Bytes still buffered must all be
    // whitespace. If the device is not at its end, any further byte, even a blank, or a failed
    // read makes the parser decline.
    m_done = true;
    for (size_t i = m_at; i < m_end; ++i)
        if (!isSpace(m_buffer[i]))
            return decline();
    if (!m_atEnd) {
        char probe = 0;
        if (m_device->read(&probe, 1) != 0)
            return decline();
    }
    return m_token = Token::EndElement;
}

// The checks run in order: decline, a pending empty-element end, document end, then the
// declaration on the first call. Text tokens append decoded bytes to collected without clearing
// it, so a caller can gather several tokens.
XmlPull::Token XmlPull::readNext(std::string *collected)
{
    if (m_declined)
        return Token::Stopped;
    if (m_pendingEnd) {
        m_pendingEnd = false;
        return closeElement();
    }
    if (m_done)
        return m_token = Token::EndDocument;
    if (!m_started) {
        m_started = true;
        if (!startDocument())
            return decline();
    }
    for (;;) {
        // A stream that ends before the root closes, or an empty part, declines.
        if (m_at == m_end && !more())
            return decline(); // the document ends inside it
        if (m_buffer[m_at] != '<') {
            size_t scanned = 0;
            const char *lt = nullptr;
            // Each refill is searched only from the bytes not yet scanned. Offsets from m_at stay
            // right because more() moves the unread bytes to the front and sets m_at to 0.
            while (!(lt = findByte(m_buffer.data() + m_at + scanned, m_buffer.data() + m_end, '<'))) {
                scanned = m_end - m_at;
                if (!more())
                    return decline();
            }
            const char *begin = m_buffer.data() + m_at;
            const size_t next = size_t(lt - m_buffer.data());
            // Before the root, which the declaration check leaves as the only place, text may only
            // be whitespace. Text after the root is checked by finish.
            if (m_openStarts.empty()) {
                for (const char *p = begin; p < lt; ++p)
                    if (!isSpace(*p))
                        return decline();
                m_at = next;
                continue;
            }
            // Text runs up to the next '<' and comes as one token; comments and CDATA sections
            // still split an element's text into several tokens.
            if (!text(begin, lt, collected, Text::Content))
                return decline();
            m_at = next;
            return m_token = Token::Characters;
        }
        // Reads ahead so that up to nine bytes are there to match "<![CDATA[".
        while (m_end - m_at < 9 && more()) {
        }
        const char *at = m_buffer.data() + m_at;
        const size_t held = m_end - m_at;
        if (held < 2)
            return decline();
        if (at[1] == '/') {
            // An end tag holds no quoted values, so its first '>' ends it.
            const char *close = findByte(at, at + held, '>');
            while (!close) {
                const size_t scanned = m_end - m_at;
                if (!more())
                    return decline();
                close = findByte(m_buffer.data() + m_at + scanned, m_buffer.data() + m_end, '>');
            }
            return endTag(size_t(close - m_buffer.data()));
        }
        if (at[1] == '!') {
            size_t end = 0;
            if (held >= 4 && std::memcmp(at, "<!--", 4) == 0) {
                // No "--" inside a comment.
                if (!skipMarkup("--", 2, 4, &end))
                    return decline();
                // skipMarkup stops at the first "--". The next byte must then be '>', so "--"
                // inside a comment declines. after is kept relative to m_at because more() may
                // move the buffer.
                const size_t after = end + 1 - m_at;
                if (m_at + after >= m_end && !more())
                    return decline();
                if (m_buffer[m_at + after] != '>')
                    return decline();
                m_at += after + 1;
                continue;
            }
            // CDATA is accepted only inside an element; before the root it falls through to a
            // decline.
            if (held >= 9 && std::memcmp(at, "<![CDATA[", 9) == 0 && !m_openStarts.empty()) {
                if (!skipMarkup("]]>", 3, 9, &end))
                    return decline();
                const char *begin = m_buffer.data() + m_at + 9;
                // stop points at the first ']' of "]]>". CR LF becomes one LF, and a lone CR
                // becomes LF. skipMarkup has already checked the characters as raw text.
                const char *stop = m_buffer.data() + end - 2;
                // Verbatim, line ends aside.
                for (const char *p = begin; collected && p < stop; ++p) {
                    if (*p != '\r')
                        collected->push_back(*p);
                    else if (p + 1 == stop || p[1] != '\n')
                        collected->push_back('\n');
                }
                m_at = end + 1;
                return m_token = Token::Characters;
            }
            return decline();
        }
        // Processing instructions, and any "<!" other than a comment or CDATA such as a DOCTYPE,
        // decline.
        if (at[1] == '?')
            return decline();
        // A start tag: its end is the first '>' outside a quoted value.
        char quote = 0;
        // i and quote survive refills, and stay right because they count from m_at. A '<' inside
        // quotes passes here; text() later refuses it in the value.
        size_t i = 1;
        for (;;) {
            const char *tag = m_buffer.data() + m_at;
            const size_t size = m_end - m_at;
            for (; i < size; ++i) {
                const char c = tag[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                } else if (c == '<') {
                    return decline();
                }
            }
            if (i < size)
                break;
            if (!more())
                return decline();
        }
        bool ok = false;
        // startTag takes the absolute position of the '>'.
        const Token token = startTag(m_at + i, &ok);
        return ok ? token : decline();
    }
}

// Skips text and returns true at the next start tag. It returns false at any end tag, so a caller
// looping on it walks the children of the current element and stops at that element's end.
bool XmlPull::readNextStartElement()
{
    for (;;) {
        switch (readNext(nullptr)) {
        case Token::StartElement:
            return true;
        case Token::EndElement:
        case Token::EndDocument:
        case Token::Stopped:
            return false;
        case Token::Characters:
            break;
        }
    }
}

// Must be called right after a StartElement. Nested start tags raise the count until the matching
// end; for an empty element, the pending end brings it to 0 at once.
void XmlPull::skipCurrentElement()
{
    int depth = 1;
    while (depth) {
        switch (readNext(nullptr)) {
        case Token::StartElement:
            ++depth;
            break;
        case Token::EndElement:
            --depth;
            break;
        case Token::EndDocument:
        case Token::Stopped:
            return;
        case Token::Characters:
            break;
        }
    }
}

QString XmlPull::readElementText()
{
    QString text;
    readElementText(&text);
    return text;
}

// ASCII bytes map one to one onto QChars, filled into out's existing storage; any other byte sends
// the whole text through fromUtf8.
void XmlPull::toText(const char *utf8, size_t size, QString *out)
{
    bool ascii = true;
    for (size_t i = 0; i < size && ascii; ++i)
        ascii = static_cast<unsigned char>(utf8[i]) < 0x80;
    if (!ascii) {
        *out = QString::fromUtf8(utf8, qsizetype(size));
        return;
    }
    out->resize(qsizetype(size));
    QChar *to = out->data();
    for (size_t i = 0; i < size; ++i)
        to[i] = QLatin1Char(utf8[i]);
}

void XmlPull::readElementText(QString *out)
{
    // No text is a null string, as QXmlStreamReader gives it.
    if (m_token != Token::StartElement) {
        *out = QString();
        return;
    }
    // m_text is reused so that its storage carries over from call to call.
    std::string &text = m_text;
    text.clear();
    for (;;) {
        // Text from Characters tokens and CDATA gathers in m_text. A child element is skipped
        // whole and its text is not collected. More than maxToken gathered in total declines. A
        // decline mid-way still returns what was gathered.
        switch (readNext(&text)) {
        case Token::StartElement:
            skipCurrentElement();
            break;
        case Token::Characters:
            if (text.size() > maxToken) {
                decline();
                *out = QString();
                return;
            }
            break;
        case Token::EndElement:
        case Token::EndDocument:
        case Token::Stopped:
            if (text.empty())
                *out = QString();
            else
                toText(text.data(), text.size(), out);
            return;
        }
    }
}

// Matches the name as written in the tag, prefix included, such as "r:id", not by namespace.
// Attributes last only until the next start tag clears them.
const XmlPull::Attribute *XmlPull::find(QLatin1StringView qualified) const
{
    for (const Attribute &a : m_attributes)
        if (equal(m_attributeText.data() + a.name, a.nameSize, qualified))
            return &a;
    return nullptr;
}

// Returns a view of m_value, which the next call overwrites; a missing attribute gives a null
// view. The value was decoded when the tag was read.
QStringView XmlPull::attribute(QLatin1StringView qualified)
{
    const Attribute *a = find(qualified);
    if (!a)
        return QStringView();
    toText(m_attributeText.data() + a->value, a->valueSize, &m_value);
    return m_value;
}

} // namespace Quadrel
