// quadrel_fuzz_seeds FOLDER: writes the seed tables the fuzz targets start
// from where no fixture holds such a file: seed.db (Paradox), seed.dbf
// (dBase) and seed.xlsx, with the field kinds the readers tell apart (text,
// numbers, dates, yes/no, an empty record), as the table tests write them.
#include <QByteArray>
#include <QDir>
#include <QFile>

extern "C" {
#include <paradox.h>
}
#include <shapefil.h>
#include <xlsxwriter.h>

#include <cstdio>

namespace {

// Creates a non-indexed Paradox table with six fields, sets code page 936, and writes one filled
// record followed by one all-zero record.
bool writeParadox(const QByteArray &path)
{
    pxdoc_t *doc = PX_new();
    if (!doc)
        return false;
    const char *names[6] = {"Code", "Name", "Price", "Count", "Day", "Valid"};
    const char types[6] = {pxfAlpha, pxfAlpha, pxfNumber, pxfShort, pxfDate, pxfLogical};
    // Byte widths of the fields; their running sums give the record offsets used below (0, 12, 32,
    // 40, 42, 46), adding up to 47.
    const int lengths[6] = {12, 20, 8, 2, 4, 1};
    // pxlib frees the field list with the document: allocated through it.
    auto *fields = static_cast<pxfield_t *>(doc->malloc(doc, 6 * sizeof(pxfield_t), "fields"));
    for (int i = 0; i < 6; ++i)
        fields[i] = {PX_strdup(doc, names[i]), types[i], lengths[i], 0};
    if (PX_create_file(doc, fields, 6, path.constData(), pxfFileTypNonIndexDB) != 0)
        return false;
    PX_set_value(doc, "codepage", 936.0f);
    const int size = PX_get_recordsize(doc);
    QByteArray record(size, '\0');
    char *r = record.data();
    QByteArray code("TXL1-001"), name("\xcb\xae\xc4\xe0\xb5\xe7\xb8\xcb");   // 水泥电杆 in GBK
    PX_put_data_alpha(doc, r, 12, code.data());
    PX_put_data_alpha(doc, r + 12, 20, name.data());
    PX_put_data_double(doc, r + 32, 8, 0.05);
    PX_put_data_short(doc, r + 40, 2, 12);
    // The date field takes a day count: the Gregorian serial day number shifted down by a fixed
    // offset.
    PX_put_data_long(doc, r + 42, 4, int(PX_GregorianToSdn(2024, 1, 31) - 1721425));
    PX_put_data_byte(doc, r + 46, 1, 1);
    PX_put_record(doc, r);
    // Zeroing the buffer and writing it again adds the empty record the readers must tell apart.
    record.fill('\0');
    PX_put_record(doc, record.data());
    PX_close(doc);
    PX_delete(doc);
    return true;
}

bool writeDbf(const QByteArray &path)
{
    // Creates a dBase table with code page 936 and five fields. Record 0 gets one value of each
    // kind, and record 1 only nulls in its first two fields.
    DBFHandle dbf = DBFCreateEx(path.constData(), "936");
    if (!dbf)
        return false;
    DBFAddField(dbf, "NAME", FTString, 20, 0);
    DBFAddField(dbf, "PRICE", FTDouble, 12, 4);
    DBFAddField(dbf, "COUNT", FTInteger, 8, 0);
    // Date and logical fields are added through their native type codes D and L, with widths 8 and
    // 1.
    DBFAddNativeFieldType(dbf, "DAY", 'D', 8, 0);
    DBFAddNativeFieldType(dbf, "VALID", 'L', 1, 0);
    DBFWriteStringAttribute(dbf, 0, 0, "\xcb\xae\xc4\xe0\xb5\xe7\xb8\xcb");
    DBFWriteDoubleAttribute(dbf, 0, 1, 0.05);
    DBFWriteIntegerAttribute(dbf, 0, 2, 12);
    DBFWriteAttributeDirectly(dbf, 0, 3, const_cast<char *>("20240131"));
    DBFWriteLogicalAttribute(dbf, 0, 4, 'T');
    DBFWriteNULLAttribute(dbf, 1, 0);
    DBFWriteNULLAttribute(dbf, 1, 1);
    DBFClose(dbf);
    return true;
}

// Builds a workbook with a price sheet and a second sheet. The price sheet holds a bold header,
// text, a number, a boolean, a formula and a merged range.
bool writeXlsx(const QByteArray &path)
{
    lxw_workbook *book = workbook_new(path.constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, "价格");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    worksheet_write_string(sheet, 0, 0, "编号", bold);
    worksheet_write_string(sheet, 0, 1, "名称", nullptr);
    worksheet_write_string(sheet, 0, 2, "单价", nullptr);
    worksheet_write_string(sheet, 1, 0, "TXL1-001", nullptr);
    worksheet_write_string(sheet, 1, 1, "水泥电杆", nullptr);
    worksheet_write_number(sheet, 1, 2, 0.05, nullptr);
    worksheet_write_boolean(sheet, 2, 3, 1, nullptr);
    // 0.1 is stored as the formula's cached result, twice the 0.05 in C2, so readers that take
    // cached values see the same number.
    worksheet_write_formula_num(sheet, 3, 2, "=C2*2", nullptr, 0.1);
    worksheet_merge_range(sheet, 4, 0, 4, 2, "合计", nullptr);
    lxw_worksheet *second = workbook_add_worksheet(book, "Sheet2");
    worksheet_write_string(second, 2, 5, "_x0041_", nullptr);
    // libxlsxwriter writes the file only at workbook_close, so its result decides success.
    return workbook_close(book) == LXW_NO_ERROR;
}

} // namespace

int main(int argc, char **argv)
{
    // The only argument is the target folder; any other count prints the usage and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QFile::decodeName(argv[1]);
    QDir().mkpath(folder);
    const auto file = [&](const char *name) { return QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(name)); };
    // The writers run in order and stop at the first failure, which gives exit code 1.
    const bool ok = writeParadox(file("seed.db")) && writeDbf(file("seed.dbf")) && writeXlsx(file("seed.xlsx"));
    return ok ? 0 : 1;
}
