/*
 * Turns file values into the text forms TableSource promises, lays sheet cells out as a TableData,
 * and picks an opener by file extension. Readers format their values with these helpers, and
 * spreadsheet readers hand their cells to sheetTable. openTableSource reads .xlsx in this process
 * and sends every other kind to the reader program, while openTableSourceInProcess opens each kind
 * directly.
 */
#include "platform/tables/tablesource.h"

#include "platform/tables/tabletext.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <cmath>

namespace Quadrel {

TableSource::~TableSource() = default;

QHash<QString, int> mappedColumns(const QStringList &mapping)
{
    QHash<QString, int> columns;
    for (int c = 0; c < mapping.size(); ++c) {
        // Names are trimmed, so padded names still match; a later column naming the same field
        // replaces the earlier one through insert.
        const QString field = mapping.at(c).trimmed();
        if (!field.isEmpty() && field != QStringLiteral("无"))
            columns.insert(field, c);
    }
    return columns;
}

int sheetColumnIndex(const QString &letters)
{
    // Three letters keep the index below 18278, so the sum cannot overflow.
    if (letters.isEmpty() || letters.size() > 3)
        return -1;
    int index = 0;
    for (const QChar c : letters) {
        // Only uppercase letters count: "a" or "A1" gives -1.
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return -1;
        // Letters count from 1 (A=1 … Z=26): "AA" gives 1×26+1 = 27, returned as 26.
        index = index * 26 + (c.unicode() - 'A' + 1);
    }
    return index - 1;
}

namespace TableText {

namespace {

// How many decimals the value's exact decimal expansion has: a double is a
// whole number times a power of two, and 2^-k has k decimals.
int exactDecimals(double value)
{
    int exponent = 0;
    // frexp splits |value| into a fraction in [0.5, 1) and a power of two; scaling the fraction by
    // 2^53 makes the mantissa an integer without loss.
    const double fraction = std::frexp(std::fabs(value), &exponent);
    auto whole = quint64(std::ldexp(fraction, 53));
    if (whole == 0)
        return 0;
    // Dropping the mantissa's trailing zero bits leaves an odd integer times 2^exponent: for 0.25
    // the fraction is 0.5 and exponent -1, whole is 2^52, and the exponent becomes -1 - 1 = -2, so
    // two decimals.
    exponent -= 53 - __builtin_ctzll(whole);
    return exponent < 0 ? -exponent : 0;
}

} // namespace

QString numberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    // Zero, -0 included, is written "0" before log10 is taken, which has no finite value at zero.
    if (value == 0)
        return QStringLiteral("0");
    // Decimals enough for 15 significant digits, then the zeros dropped:
    // 0.05 has its first digit at 10^-2, so 16 decimals, "0.0500000000000000".
    const int firstDigit = int(std::floor(std::log10(std::fabs(value))));
    // Large values clamp at 0 decimals and tiny ones at 100: 12345.678 starts at 10^4 and gets 10
    // decimals.
    const int decimals = std::clamp(14 - firstDigit, 0, 100);
    // Written exactly, as QString::number writes it, without its general
    // formatter: a workbook of prices has this for every number it holds.
    // A value exactly halfway between two texts goes away from zero, as
    // Qt's does, where to_chars would go to the even digit.
    double written = value;
    // Only when the exact expansion ends one digit past those kept is the value a true tie; moving
    // it one step away from zero makes to_chars round it outward. 100000000000000.5 keeps 0
    // decimals and has 1 exact, so it is written 100000000000001 and not 100000000000000.
    if (exactDecimals(value) == decimals + 1)
        written = std::nextafter(value, value < 0 ? -HUGE_VAL : HUGE_VAL);
    // Room for a double's up to 309 integer digits, or for sign, "0." and 100 decimals.
    char digits[512];
    const auto [end, failure] = std::to_chars(digits, digits + sizeof digits, written, std::chars_format::fixed, decimals);
    if (failure != std::errc())
        return QString();
    std::string_view text(digits, size_t(end - digits));
    // Zeros are trimmed only after a point, so 1200 keeps its zeros.
    if (text.find('.') != std::string_view::npos) {
        while (text.back() == '0')
            text.remove_suffix(1);
        if (text.back() == '.')
            text.remove_suffix(1);
    }
    // A tiny negative rounded to no digits trims to "-0" and is written "0".
    if (text == "-0")
        return QStringLiteral("0");
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString decimalText(const QByteArray &stored)
{
    QByteArray text = stored.trimmed();
    int digits = 0;
    int points = 0;
    // Only digits, points and a minus in first place pass; anything else, such as "1e5" or "12,5",
    // is returned merely trimmed.
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else if (!(c == '-' && i == 0))
            return QString::fromLatin1(text);
    }
    // Text with no digit ("-", ".") or more than one point is also left as it is.
    if (digits == 0 || points > 1)
        return QString::fromLatin1(text);
    if (points == 1) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    const bool negative = text.startsWith('-');
    QByteArray magnitude = negative ? text.mid(1) : text;
    // A bare leading point gets its 0: "-.5" becomes "0.5" under the sign.
    if (magnitude.startsWith('.'))
        magnitude.prepend('0');
    // Leading zeros go except the one before a point: "00.50", already chopped to "00.5", becomes
    // "0.5", and "007" becomes "7".
    while (magnitude.size() > 1 && magnitude.startsWith('0') && magnitude.at(1) != '.')
        magnitude.remove(0, 1);
    // Any spelling of zero, "-0.00" included, ends as "0".
    if (magnitude.isEmpty() || magnitude == "0")
        return QStringLiteral("0");
    return QString::fromLatin1(negative ? QByteArray("-") + magnitude : magnitude);
}

QString columnLetters(int index)
{
    QString letters;
    // Bijective base 26 with no zero digit: index 26 gives n = 27, last letter A from 26 % 26,
    // then n = 1 gives the first A, "AA". A negative index gives an empty string.
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(QLatin1Char(char('A' + (n - 1) % 26))));
    return letters;
}

QByteArray encodingOfCodePage(int codePage)
{
    switch (codePage) {
    case 936:
    case 54936:
        return QByteArrayLiteral("GB18030");
    case 950:
        return QByteArrayLiteral("Big5");
    case 932:
        return QByteArrayLiteral("Shift_JIS");
    case 949:
        return QByteArrayLiteral("windows-949");
    case 65001:
        return QByteArrayLiteral("UTF-8");
    case 437:
    case 850:
    case 852:
    case 866:
        return QByteArrayLiteral("IBM") + QByteArray::number(codePage);
    default:
        if (codePage >= 1250 && codePage <= 1258)
            return QByteArrayLiteral("windows-") + QByteArray::number(codePage);
        // Code page 0 and every unlisted page fall back to GB18030.
        return QByteArrayLiteral("GB18030");
    }
}

QString decode(const QByteArray &bytes, const QByteArray &encoding)
{
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder("GB18030");
    return decoder.decode(bytes);
}

bool sheetTable(const std::vector<SheetCell> &cells, TableData *table)
{
    // Two passes: the first finds the last row and the sorted distinct columns, the second places
    // each text. With no usable cell lastRow stays -1, giving a table with no columns and no rows.
    int lastRow = -1;
    // The columns in use, in order; a sheet has a few of them and many rows.
    std::vector<int> used;
    for (const SheetCell &cell : cells) {
        if (cell.text.isEmpty() || cell.row < 0 || cell.column < 0)
            continue;
        lastRow = std::max(lastRow, cell.row);
        // Sorted insertion keeps used ascending without duplicates, so columns come out left to
        // right.
        const auto at = std::lower_bound(used.begin(), used.end(), cell.column);
        if (at == used.end() || *at != cell.column)
            used.insert(at, cell.column);
    }
    // The product is taken in 64 bits so a huge row index cannot overflow; one cell at row 1999999
    // alone makes exactly 2000000 cells and passes, while a second column there is refused.
    if (qint64(lastRow + 1) * qint64(used.size()) > maxTableCells)
        return false;
    TableData read;
    for (int column : used)
        read.columns.append(columnLetters(column));
    QStringList emptyRow;
    emptyRow.resize(used.size());
    // Rows start at 0 even when the first value is further down, so leading empty rows are kept.
    read.rows.assign(size_t(lastRow + 1), emptyRow);
    for (const SheetCell &cell : cells) {
        if (cell.text.isEmpty() || cell.row < 0 || cell.column < 0)
            continue;
        const auto at = std::lower_bound(used.begin(), used.end(), cell.column);
        // Every column was added in the first pass, so lower_bound finds its exact slot; a
        // position given twice keeps the later text.
        read.rows[size_t(cell.row)][int(at - used.begin())] = cell.text;
    }
    *table = std::move(read);
    return true;
}

} // namespace TableText

namespace {

using Opener = std::unique_ptr<TableSource> (*)(const QString &, QString *);

// The opener of path's extension; nullptr with error set for another
// extension or a missing file. The outside readers run in the reader program
// unless inProcess.
Opener openerOf(const QString &path, bool inProcess, QString *error)
{
    const QFileInfo info(path);
    // The extension is compared in lowercase, so "Book.XLSX" opens as .xlsx, which is read in this
    // process either way.
    const QString suffix = info.suffix().toLower();
    Opener open = nullptr;
    if (suffix == QLatin1String("xlsx"))
        open = TableText::openXlsxSource;
    else if (suffix == QLatin1String("xls"))
        open = inProcess ? TableText::openXlsSource : TableText::openOutsideSource;
    else if (suffix == QLatin1String("dbf"))
        open = inProcess ? TableText::openDbfSource : TableText::openOutsideSource;
    else if (suffix == QLatin1String("db"))
        open = inProcess ? TableText::openParadoxSource : TableText::openOutsideSource;
    else if (suffix == QLatin1String("mdb"))
        open = inProcess ? TableText::openAccessSource : TableText::openOutsideSource;
    // The extension is judged first, so a missing file with an unknown extension reports the
    // extension.
    if (!open) {
        if (error)
            *error = QStringLiteral("不是数据表文件(.xlsx、.xls、.dbf、.db或.mdb)：%1").arg(path);
        return nullptr;
    }
    // isFile is false for a directory as well as for a missing path.
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("文件不存在：%1").arg(path);
        return nullptr;
    }
    return open;
}

} // namespace

std::unique_ptr<TableSource> openTableSource(const QString &path, QString *error)
{
    const Opener open = openerOf(path, false, error);
    return open ? open(path, error) : nullptr;
}

std::unique_ptr<TableSource> TableText::openTableSourceInProcess(const QString &path, QString *error)
{
    const Opener open = openerOf(path, true, error);
    return open ? open(path, error) : nullptr;
}

} // namespace Quadrel
