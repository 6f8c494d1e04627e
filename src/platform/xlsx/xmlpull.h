#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstring>
#include <string>
#include <vector>

class QIODevice;

namespace Quadrel {

// A pull reader for the bulk parts of a workbook (a sheet's cells, the
// shared strings), with the calls of QXmlStreamReader the workbook reader
// uses and the same answers, at a fraction of its cost: it reads UTF-8
// bytes in place and decodes only what is asked for.
//
// It takes on only plainly written XML: UTF-8, no document type, no
// processing instruction after the declaration, ASCII names, nothing but
// blanks after the root. On anything else it stops and says so
// (declined()), and the part
// is read again by QXmlStreamReader, which then gives its own answer for
// it, a malformed file's message included. What it accepts, it reads as
// QXmlStreamReader does; it never accepts what QXmlStreamReader refuses.
// It holds no more than one tag or one run of text at a time (the part's
// stream bounds those), and declines a comment, a CDATA section or the text
// of one element that runs past a few megabytes.
class XmlPull
{
public:
    // root: the local name of the part's root element; a part with another
    // root is declined.
    XmlPull(QIODevice *device, QLatin1StringView root);

    // As QXmlStreamReader's: true at the next child of the current element,
    // false at its end, at the end of the document or once declined.
    bool readNextStartElement();
    void skipCurrentElement();
    // The text of the current element, its children's left out
    // (QXmlStreamReader::SkipChildElements).
    QString readElementText();
    // The same into *text, in the room it has where it holds it alone.
    void readElementText(QString *text);

    // The local name of the element just started (false for any name once
    // it has ended).
    bool nameIs(QLatin1StringView local) const
    {
        return m_localSize == size_t(local.size()) && m_localAt + m_localSize <= m_openNames.size()
            && std::memcmp(m_openNames.data() + m_localAt, local.data(), m_localSize) == 0;
    }
    bool hasAttribute(QLatin1StringView qualified) const { return find(qualified) != nullptr; }
    // An attribute's value; empty when missing. The view lasts until the
    // next call.
    QStringView attribute(QLatin1StringView qualified);

    bool declined() const { return m_declined && !m_pastBound; }
    // The part ran past its bound before its end was read.
    bool pastBound() const { return m_pastBound; }

private:
    enum class Token { StartElement, EndElement, Characters, EndDocument, Stopped };
    struct Attribute
    {
        size_t name = 0;
        size_t nameSize = 0;
        size_t local = 0; // where the local name starts in the name
        size_t value = 0;
        size_t valueSize = 0;
    };
    struct Prefix
    {
        std::string name;
        int depth = 0;
    };

    Token readNext(std::string *text);
    Token decline();
    Token closeElement();
    Token finish();
    // At least one byte more at m_end; false at the end of the part.
    bool more();
    bool startDocument();
    Token startTag(size_t end, bool *ok);
    Token endTag(size_t end);
    bool skipMarkup(const char *close, size_t closeSize, size_t from, size_t *end);
    enum class Text { Content, Value, Raw };
    bool text(const char *begin, const char *end, std::string *out, Text kind);
    const Attribute *find(QLatin1StringView qualified) const;
    bool declared(const std::string &prefix) const;

    QIODevice *m_device;
    QLatin1StringView m_root;
    std::vector<char> m_buffer;
    size_t m_at = 0;  // the next byte to read
    size_t m_end = 0; // the end of the bytes read so far
    bool m_atEnd = false;
    bool m_started = false;
    bool m_declined = false;
    bool m_pastBound = false;
    bool m_done = false;         // past the root's end
    bool m_pendingEnd = false;   // the end of an empty-element tag, still to report
    Token m_token = Token::Stopped;

    // The qualified names of the open elements, one after the other, and
    // where each starts; the started element's local name lies at
    // m_localAt. One buffer for all, as a sheet opens and closes an element
    // for every cell and value.
    std::string m_openNames;
    std::vector<size_t> m_openStarts;
    size_t m_localAt = 0;
    size_t m_localSize = 0;
    std::string m_attributeText;         // names and decoded values of its attributes
    std::vector<Attribute> m_attributes;
    std::vector<Prefix> m_prefixes;      // declared namespace prefixes, by depth
    // A UTF-8 run as text, into *out's own room where it is all ASCII.
    static void toText(const char *utf8, size_t size, QString *out);

    QString m_value;
    std::string m_text; // an element's text being read
};

} // namespace Quadrel
