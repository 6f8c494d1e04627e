#pragma once

#include "platform/xlsx/workbookwriter.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class QIODevice;

namespace pugi {
class xml_document;
class xml_node;
}

namespace Quadrel {

// The parts of an .xlsx zip and where the workbook keeps its sheets,
// strings and styles. A part is read when it is first asked for and then
// kept in memory.
//
// A workbook comes from outside: a few kilobytes of zip may unpack to
// gigabytes. What the package holds is bounded by what parts really unpack
// to, never by the sizes the zip announces: a part read whole may unpack to
// at most 64 MB and all of them together to 256 MB, and a part read as a
// stream (a sheet's cells) to 256 MB, never more than 4 MB of it without a
// "<" (one text or tag held whole by a parser). A part past its bound fails
// with damagedFileMessage.
class XlsxPackage
{
public:
    XlsxPackage();
    ~XlsxPackage();
    XlsxPackage(const XlsxPackage &) = delete;
    XlsxPackage &operator=(const XlsxPackage &) = delete;

    struct Sheet
    {
        QString name;
        QString path; // part name, "xl/worksheets/sheet1.xml"
        int position = 0; // among all sheets of the workbook (localSheetId)
    };
    struct DefinedName
    {
        QString name;
        int localSheetId = -1;
        QString formula;
    };

    // False with a reason when path is not a zip or holds no workbook.
    bool open(const QString &path, QString *error = nullptr);

    bool has(const QString &part) const { return m_entries.count(part) != 0; }
    // Reads every part (a workbook written anew takes them all); false with
    // a reason when one cannot be read.
    bool readAll(QString *error = nullptr);
    // The parts read so far, in name order: every part after readAll.
    const std::map<QString, QByteArray> &parts() const { return m_parts; }
    // The part read whole; empty when missing or unreadable.
    QByteArray part(const QString &part) const;
    bool readPart(const QString &part, QByteArray *content, QString *error) const;
    // Parses a part; false with a reason naming the part when it is not XML.
    bool parse(const QString &part, pugi::xml_document &document, QString *error) const;
    // An XML part as it unpacks, read as a stream without holding it;
    // nullptr with a reason when missing. A stream that passes the bound,
    // or runs on for more than 4 MB without a "<", fails its read and tells
    // so by streamPastBound.
    std::unique_ptr<QIODevice> stream(const QString &part, QString *error) const;
    static bool streamPastBound(const QIODevice *stream);
    // damagedFileMessage for this package's file.
    QString pastBoundMessage() const;

    const std::vector<Sheet> &sheets() const { return m_sheets; }
    const std::vector<DefinedName> &definedNames() const { return m_definedNames; }
    QString stylesPath() const { return m_styles; }
    QString sharedStringsPath() const { return m_sharedStrings; }
    QString themePath() const { return m_theme; }

private:
    // longestRun: the most bytes allowed without a "<"; -1 for any.
    std::unique_ptr<QIODevice> openPart(const QString &part, qint64 longestRun, QString *error) const;

    struct Archive;
    std::unique_ptr<Archive> m_archive;
    QString m_path;
    std::map<QString, qint64> m_entries;   // part → its index in the zip
    mutable std::map<QString, QByteArray> m_parts;
    mutable qint64 m_held = 0;
    std::vector<Sheet> m_sheets;
    std::vector<DefinedName> m_definedNames;
    QString m_styles;
    QString m_sharedStrings;
    QString m_theme;
};

// Writes parts (name, content) as a zip to path, replacing what is there.
bool writeZip(const QString &path, const std::vector<std::pair<QString, QByteArray>> &parts,
              QString *error = nullptr);

// Text from an XML text node: Excel writes characters XML cannot hold as
// _xHHHH_ (a carriage return as _x000D_).
QString decodeXmlText(const char *text);
QString decodeXmlText(const QString &text);
// The opposite, for the characters XML cannot hold.
QString encodeXmlText(const QString &text);

// An element as XML text, without indentation.
QString xmlOf(pugi::xml_node node);
// The text of a shared or inline string item: plain, or the runs of rich
// text (phonetic guides left out).
QString stringItemText(pugi::xml_node item);

// A whole number as QStringView::toInt reads it; plain digits, the most
// of what a workbook holds (row numbers, styles, string indexes), without
// its general parser.
int decimalInt(QStringView text, bool *ok);

// "B3" → row 2, column 1. False for anything else.
bool parseCellName(QStringView name, int *row, int *column);
QString cellReference(int row, int column);
// "A1:C2" (or one cell) → a range.
bool parseRange(const QString &text, CellRange *range);

} // namespace Quadrel
