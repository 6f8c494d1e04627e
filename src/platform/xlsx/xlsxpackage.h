#pragma once

#include "platform/xlsx/workbookwriter.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}

namespace Quadrel {

// The parts of an .xlsx zip, held in memory, and where the workbook keeps
// its sheets, strings and styles.
class XlsxPackage
{
public:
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

    bool has(const QString &part) const { return m_parts.count(part) != 0; }
    // Every part of the zip, in name order.
    const std::map<QString, QByteArray> &parts() const { return m_parts; }
    QByteArray part(const QString &part) const;
    // Parses a part; false with a reason naming the part when it is not XML.
    bool parse(const QString &part, pugi::xml_document &document, QString *error) const;

    const std::vector<Sheet> &sheets() const { return m_sheets; }
    const std::vector<DefinedName> &definedNames() const { return m_definedNames; }
    QString stylesPath() const { return m_styles; }
    QString sharedStringsPath() const { return m_sharedStrings; }
    QString themePath() const { return m_theme; }

private:
    std::map<QString, QByteArray> m_parts;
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
// The opposite, for the characters XML cannot hold.
QString encodeXmlText(const QString &text);

// An element as XML text, without indentation.
QString xmlOf(pugi::xml_node node);
// The text of a shared or inline string item: plain, or the runs of rich
// text (phonetic guides left out).
QString stringItemText(pugi::xml_node item);

// "B3" → row 2, column 1. False for anything else.
bool parseCellName(const QString &name, int *row, int *column);
QString cellReference(int row, int column);
// "A1:C2" (or one cell) → a range.
bool parseRange(const QString &text, CellRange *range);

} // namespace Quadrel
