#pragma once

#include "platform/xlsx/workbookwriter.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace Quadrel {

// What an .xlsx file holds, read without a spreadsheet program: cells with
// their values, the styles as they stand in the file (enough to copy them),
// merges, widths, heights and page setup. Rows and columns count from 0.

struct ReadCell
{
    enum class Type { Blank, Text, Number, Boolean, Error };

    int row = 0;
    int column = 0;
    Type type = Type::Blank;
    QString text;       // Text and Error; a formula's text result
    double number = 0;  // Number; Boolean as 1 or 0
    int style = 0;      // index into WorkbookStyles::cellFormats
    QString formula;    // without the leading "="; empty for a plain value
};

struct ReadColumn
{
    int first = 0;
    int last = 0;
    double width = 0; // as the file stores it (character units with padding)
    bool customWidth = false;
    int style = 0;
    bool hidden = false;
};

struct ReadRow
{
    double height = 0; // points; 0 when the file gives none
    bool customHeight = false;
    int style = -1;    // -1: the row carries no style of its own
};

struct ReadPageSetup
{
    int paper = 0;          // Excel's paper code; 0 when the file gives none
    bool landscape = false;
    double marginLeft = -1; // millimetres; -1 when the file gives none
    double marginRight = -1;
    double marginTop = -1;
    double marginBottom = -1;
    double headerMargin = -1;
    double footerMargin = -1;
    QString header;         // odd pages, with Excel's & codes
    QString footer;
    int firstPageNumber = 0; // 0: the file leaves it to Excel
    bool fitToPage = false;  // printed fitted to fitToWidth × fitToHeight pages
    int fitToWidth = 1;      // as Excel reads a missing value
    int fitToHeight = 1;
    int repeatFirstRow = -1;
    int repeatLastRow = -1;
};

struct ReadSheet
{
    QString name;
    std::vector<ReadCell> cells; // by row, then column
    std::vector<CellRange> merges;
    std::vector<ReadColumn> columns;
    std::map<int, ReadRow> rows;
    ReadPageSetup page;

    // The cell at row, column, or nullptr.
    const ReadCell *cell(int row, int column) const;
};

struct CellStyleXml
{
    int numFmtId = 0;
    int fontId = 0;
    int fillId = 0;
    int borderId = 0;
    QString xml; // the whole <xf> element
};

struct WorkbookStyles
{
    std::map<int, QString> numberFormats; // the file's own formats by id
    QStringList fonts;                    // each <font> element as XML
    QStringList fills;
    QStringList borders;
    std::vector<CellStyleXml> cellFormats;

    // The number format code of a cell style: the file's own or Excel's
    // built-in one ("0.00" for id 2); "General" when there is none.
    QString numberFormat(int style) const;
};

struct WorkbookContents
{
    std::vector<ReadSheet> sheets; // in the workbook's order
    QStringList sharedStrings;
    WorkbookStyles styles;
};

// Reads path. False with a reason, and contents untouched, when the file is
// not a workbook: not a zip, a zip without a workbook, or a part that is not
// well-formed XML.
bool readWorkbook(const QString &path, WorkbookContents *contents, QString *error = nullptr);

} // namespace Quadrel
