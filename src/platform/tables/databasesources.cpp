// Database files as tables: dBase (shapelib), Paradox (pxlib) and Access
// (platform/jet). Each file is checked before its library reads it: the
// libraries trust the header they are given.

#include "platform/jet/jetdatabase.h"
#include "platform/base/errortext.h"
#include "platform/tables/tabletext.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QtEndian>

#include <cmath>

// pxlib's header declares its functions without C linkage for C++.
extern "C" {
#include <paradox.h>
}
#include <shapefil.h>

namespace Quadrel {
namespace TableText {

namespace {

// Each dBase or Paradox file holds one table, so only index 0 is accepted. The message counts from
// one, so index 1 reports 没有第2个数据表.
bool checkIndex(int index, QString *error)
{
    if (index == 0)
        return true;
    setError(error, QStringLiteral("没有第%1个数据表").arg(index + 1));
    return false;
}

// Returns up to size bytes from the start of the file, plus its total length. If the file cannot
// be opened it returns an empty array and leaves *fileSize untouched, so callers start it at 0 and
// test the head's length.
QByteArray fileHead(const QString &path, int size, qint64 *fileSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    *fileSize = file.size();
    // A file shorter than size yields fewer bytes, which the checks below treat as not a table.
    return file.read(size);
}

// ---------------------------------------------------------------- dBase

// The dBase language driver ids of the code pages that matter here.
int codePageOfLanguageDriver(int id)
{
    // Ids missing from the list give 0, which is handed on to encodingOfCodePage like any other
    // page.
    switch (id) {
    case 0x01: return 437;
    case 0x02: return 850;
    case 0x03: case 0x57: case 0x58: case 0x59: return 1252;
    case 0x13: case 0x7B: return 932;
    case 0x4D: case 0x7A: return 936;
    case 0x4E: case 0x79: return 949;
    case 0x4F: case 0x78: return 950;
    case 0x64: return 852;
    case 0x65: return 866;
    case 0xC8: return 1250;
    case 0xC9: return 1251;
    default: return 0;
    }
}

// The encoding of a dBase file's text: its language driver id, else its .cpg
// file, else GB18030.
QByteArray dbfEncoding(DBFHandle handle)
{
    const QByteArray codePage = QByteArray(DBFGetCodePage(handle)).trimmed();
    // The id after the prefix is read as a decimal number: "LDID/77" gives 77, which is 0x4D and
    // so code page 936.
    if (codePage.startsWith("LDID/"))
        return encodingOfCodePage(codePageOfLanguageDriver(codePage.mid(5).toInt()));
    if (codePage.isEmpty())
        return encodingOfCodePage(0);
    bool number = false;
    const int page = codePage.toInt(&number);
    if (number)
        return encodingOfCodePage(page);
    const QByteArray upper = codePage.toUpper();
    // Accepts names like "CP936" or "cp1252" once upper-cased. The number must parse and be
    // positive; otherwise the name falls through to the checks below.
    if (upper.startsWith("CP") && upper.mid(2).toInt(&number) > 0 && number)
        return encodingOfCodePage(upper.mid(2).toInt());
    if (upper == "GBK" || upper == "GB2312" || upper == "GB18030")
        return QByteArrayLiteral("GB18030");
    if (upper == "UTF-8" || upper == "UTF8")
        return QByteArrayLiteral("UTF-8");
    // Any other name is passed on unchanged as the encoding name that decode receives.
    return codePage;
}

struct DbfCloser
{
    // Lets DbfFile close the shapelib handle when it leaves scope, on every early return as well.
    void operator()(DBFInfo *handle) const { DBFClose(handle); }
};
using DbfFile = std::unique_ptr<DBFInfo, DbfCloser>;

// A dBase header: version byte, record count, header and record length;
// the records must all be in the file.
bool checkDbf(const QString &path, QString *error)
{
    qint64 size = 0;
    // The first 32 bytes hold the version, the record count at offset 4 and the header and record
    // lengths at 8 and 10, all little-endian.
    const QByteArray head = fileHead(path, 32, &size);
    if (head.size() < 32) {
        setError(error, QStringLiteral("不是dBase数据表：%1").arg(path));
        return false;
    }
    const uchar version = uchar(head.at(0));
    const quint32 records = qFromLittleEndian<quint32>(head.constData() + 4);
    const quint16 headerLength = qFromLittleEndian<quint16>(head.constData() + 8);
    const quint16 recordLength = qFromLittleEndian<quint16>(head.constData() + 10);
    // The masked test takes any version whose low three bits are 3, e.g. 0x83 & 0x07 = 3,
    // alongside the listed bytes.
    const bool knownVersion = (version & 0x07) == 0x03 || version == 0x02 || version == 0x04 || version == 0x05
                              || version == 0x30 || version == 0x31 || version == 0xF5;
    if (!knownVersion || headerLength < 65 || recordLength < 2) {
        setError(error, QStringLiteral("不是dBase数据表：%1").arg(path));
        return false;
    }
    // The lengths are widened to 64 bits so the product cannot overflow. E.g. a 97-byte header
    // with 10 records of 50 bytes needs a file of at least 97 + 10 × 50 = 597 bytes.
    if (size < qint64(headerLength) + qint64(records) * recordLength) {
        setError(error, QStringLiteral("dBase数据表已损坏或不完整：%1").arg(path));
        return false;
    }
    return true;
}

DbfFile openDbf(const QString &path, QString *error)
{
    if (!checkDbf(path, error))
        return nullptr;
    // Reached only after the header passed checkDbf. shapelib's own open can still fail, and the
    // null result then carries the same message.
    DbfFile file(DBFOpen(QFile::encodeName(path).constData(), "rb"));
    if (!file)
        setError(error, QStringLiteral("不是dBase数据表：%1").arg(path));
    return file;
}

QString dbfValue(DBFHandle handle, int record, int field, char type, const QByteArray &encoding)
{
    // NULL fields give an empty string, as do failed reads and unusable values below.
    if (DBFIsAttributeNULL(handle, record, field))
        return QString();
    const char *raw = DBFReadStringAttribute(handle, record, field);
    if (!raw)
        return QString();
    const QByteArray stored(raw);
    switch (type) {
    case 'N':
    case 'F':
        // Numeric and float fields are stored as text and normalised by decimalText.
        return decimalText(stored);
    case 'D': {
        // An eight-digit yyyyMMdd value is rewritten with dashes; a blank or invalid one gives an
        // empty string.
        const QDate date = QDate::fromString(QString::fromLatin1(stored.trimmed()), QStringLiteral("yyyyMMdd"));
        return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    case 'L': {
        // Only the first non-blank character counts. T or Y give "1" and F or N give "0"; a blank
        // value, or any other character such as '?', gives an empty string.
        const char c = stored.trimmed().isEmpty() ? '?' : stored.trimmed().toUpper().at(0);
        return c == 'T' || c == 'Y' ? QStringLiteral("1") : c == 'F' || c == 'N' ? QStringLiteral("0") : QString();
    }
    case 'M':
        // A block number of a memo file this reader does not open.
        return QString();
    default:
        // Character and other fields are decoded with the file's encoding and trimmed of their
        // padding.
        return decode(stored, encoding).trimmed();
    }
}

class DbfSource : public TableSource
{
public:
    // Only the path is kept; the file is opened anew on every readTable call.
    explicit DbfSource(QString path) : m_path(std::move(path)) {}

    // The one table is named after the file name up to its last dot.
    QStringList tableNames() const override { return {QFileInfo(m_path).completeBaseName()}; }
    bool isSpreadsheet() const override { return false; }

    bool readTable(int index, TableData *out, QString *error) override
    {
        if (!checkIndex(index, error))
            return false;
        // openDbf runs checkDbf again on each read, not only when the source was created.
        DbfFile file = openDbf(m_path, error);
        if (!file)
            return false;
        DBFHandle handle = file.get();
        const QByteArray encoding = dbfEncoding(handle);
        TableData table;
        const int fields = DBFGetFieldCount(handle);
        QByteArray types;
        for (int f = 0; f < fields; ++f) {
            // One byte longer than the name length shapelib reads, and zero-filled so the name
            // ends in a NUL.
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            DBFGetFieldInfo(handle, f, name, nullptr, nullptr);
            table.columns.append(decode(QByteArray(name), encoding).trimmed());
            // types holds one native type byte per field, indexed by the same f in the record
            // loop.
            types.append(DBFGetNativeFieldType(handle, f));
        }
        const int records = DBFGetRecordCount(handle);
        for (int r = 0; r < records; ++r) {
            // Deleted records are left out, so the table can have fewer rows than the record
            // count.
            if (DBFIsRecordDeleted(handle, r))
                continue;
            QStringList row;
            for (int f = 0; f < fields; ++f)
                row.append(dbfValue(handle, r, f, types.at(f), encoding));
            table.rows.push_back(row);
        }
        // out may be null, in which case the call only proves the table can be read.
        if (out)
            *out = std::move(table);
        return true;
    }

private:
    QString m_path;
};

// -------------------------------------------------------------- Paradox

struct ParadoxCloser
{
    // Closes the open file, then frees the document; both run on every early return of readTable.
    void operator()(pxdoc_t *doc) const
    {
        PX_close(doc);
        PX_delete(doc);
    }
};
using ParadoxFile = std::unique_ptr<pxdoc_t, ParadoxCloser>;

// pxlib's own words (English) are kept for a debugger; the user is told
// which file failed.
void collectParadoxError(pxdoc_t *, int, const char *message, void *data)
{
    // data is the QString pointer given to PX_new3. Only the first message is kept, so later
    // errors do not overwrite the first cause.
    auto *text = static_cast<QString *>(data);
    if (text->isEmpty())
        *text = QString::fromUtf8(message);
}

pxdoc_t *newParadoxDoc(QString *failure)
{
    // The lambda runs once per process, on the first call, so pxlib is booted before any document
    // is created. Function-local statics are initialised thread-safely.
    static const bool booted = [] {
        PX_boot();
        return true;
    }();
    Q_UNUSED(booted);
    // failure becomes the handler's data pointer, so it must outlive the returned document. The
    // callers therefore declare it before the ParadoxFile that owns the document.
    return PX_new3(collectParadoxError, nullptr, nullptr, nullptr, failure);
}

// A Paradox table header: a data file type, a known block size, a header
// inside the file and every block the header counts in it.
bool checkParadox(const QString &path, QString *error)
{
    qint64 size = 0;
    // The first 0x58 bytes hold the record size at 0, the header size at 2, the file type at 4,
    // the block size in kilobytes at 5 and the block count at 0x0C.
    const QByteArray head = fileHead(path, 0x58, &size);
    if (head.size() < 0x58) {
        setError(error, QStringLiteral("不是Paradox数据表：%1").arg(path));
        return false;
    }
    const quint16 recordSize = qFromLittleEndian<quint16>(head.constData());
    const quint16 headerSize = qFromLittleEndian<quint16>(head.constData() + 2);
    const uchar fileType = uchar(head.at(4));
    const uchar blockKilobytes = uchar(head.at(5));
    const quint16 fileBlocks = qFromLittleEndian<quint16>(head.constData() + 0x0C);
    const bool knownBlock = blockKilobytes == 1 || blockKilobytes == 2 || blockKilobytes == 3
                            || blockKilobytes == 4 || blockKilobytes == 8 || blockKilobytes == 16
                            || blockKilobytes == 32;
    if ((fileType != 0 && fileType != 2) || !knownBlock || recordSize == 0 || headerSize < 0x58) {
        setError(error, QStringLiteral("不是Paradox数据表：%1").arg(path));
        return false;
    }
    // E.g. a 2048-byte header with 3 blocks of 2 KB needs 2048 + 3 × 2 × 1024 = 8192 bytes. The
    // product is formed in 64 bits.
    if (size < qint64(headerSize) + qint64(fileBlocks) * blockKilobytes * 1024) {
        setError(error, QStringLiteral("Paradox数据表已损坏或不完整：%1").arg(path));
        return false;
    }
    return true;
}

// The one length pxlib's readers take for a field of fixed size; 0 for a
// field whose length the table chooses. pxlib copies as many bytes as it is
// told into a number of the type's size: a longer length overwrites its stack.
int fixedParadoxLength(int type)
{
    // Alpha and other fields whose length the table chooses fall to default and return 0, so for
    // them only a positive length is required.
    switch (type) {
    case pxfLogical:
        return 1;
    case pxfShort:
        return 2;
    case pxfLong:
    case pxfAutoInc:
    case pxfDate:
    case pxfTime:
        return 4;
    case pxfNumber:
    case pxfCurrency:
    case pxfTimestamp:
        return 8;
    case pxfBCD:
        return 17;
    default:
        return 0;
    }
}

// Every field has its type's length and all of them fit in the record the
// reader fills, so no field is read past the record's bytes.
bool paradoxFieldsFit(pxdoc_t *doc, const QString &path, QString *error)
{
    const int fieldCount = PX_get_num_fields(doc);
    const pxfield_t *fields = PX_get_fields(doc);
    const int recordSize = PX_get_recordsize(doc);
    // A negative count, a missing field array or a non-positive record size all count as a damaged
    // file.
    if (fieldCount < 0 || (fieldCount > 0 && !fields) || recordSize <= 0) {
        setError(error, damagedFileMessage(path));
        return false;
    }
    qint64 total = 0;
    for (int f = 0; f < fieldCount; ++f) {
        const int length = fields[f].px_flen;
        const int fixed = fixedParadoxLength(fields[f].px_ftype);
        // E.g. a pxfLong field declared 8 bytes long is refused, since 8 differs from its fixed
        // length of 4.
        if (length <= 0 || (fixed != 0 && length != fixed)) {
            setError(error, damagedFileMessage(path));
            return false;
        }
        total += length;
    }
    // E.g. fields of 4, 8 and 20 bytes need 32, so a 30-byte record is refused. The sum is 64-bit,
    // so many long fields cannot wrap it.
    if (total > recordSize) {
        setError(error, damagedFileMessage(path));
        return false;
    }
    return true;
}

class ParadoxSource : public TableSource
{
public:
    explicit ParadoxSource(QString path) : m_path(std::move(path)) {}

    QStringList tableNames() const override { return {QFileInfo(m_path).completeBaseName()}; }
    bool isSpreadsheet() const override { return false; }

    bool readTable(int index, TableData *out, QString *error) override
    {
        // The header is checked again on every read, before pxlib opens the file.
        if (!checkIndex(index, error) || !checkParadox(m_path, error))
            return false;
        QString failure;
        // failure is declared before file, so it is destroyed after the document whose error
        // handler writes into it.
        ParadoxFile file(newParadoxDoc(&failure));
        if (!file || PX_open_file(file.get(), QFile::encodeName(m_path).constData()) < 0) {
            setError(error, QStringLiteral("不是Paradox数据表：%1").arg(m_path));
            return false;
        }
        pxdoc_t *doc = file.get();
        if (!paradoxFieldsFit(doc, m_path, error))
            return false;
        // Alpha fields are read as the bytes stored and decoded here, by the
        // table's own code page (936 for Chinese tables).
        const QByteArray encoding = encodingOfCodePage(doc->px_head->px_doscodepage);
        const int fieldCount = PX_get_num_fields(doc);
        pxfield_t *fields = PX_get_fields(doc);
        TableData table;
        for (int f = 0; f < fieldCount; ++f)
            table.columns.append(decode(QByteArray(fields[f].px_fname), encoding).trimmed());
        const int recordSize = PX_get_recordsize(doc);
        // One buffer of the record size, reused for every record.
        QByteArray record(recordSize, '\0');
        const int records = PX_get_num_records(doc);
        for (int r = 0; r < records; ++r) {
            if (!PX_get_record(doc, r, record.data())) {
                // A record that cannot be read fails the whole table; the message counts records
                // from one.
                setError(error, QStringLiteral("无法读取%2的第%1条记录").arg(r + 1).arg(m_path));
                return false;
            }
            QStringList row;
            int offset = 0;
            for (int f = 0; f < fieldCount; ++f) {
                // Fields lie back to back in the record, so each starts at the sum of the lengths
                // before it. paradoxFieldsFit has shown that this sum stays within recordSize.
                row.append(value(doc, fields[f], record.data() + offset, encoding));
                offset += fields[f].px_flen;
            }
            table.rows.push_back(row);
        }
        if (out)
            *out = std::move(table);
        return true;
    }

private:
    // Turns one field's bytes into text. Every failed read returns an empty string for that cell;
    // the row is still kept.
    static QString value(pxdoc_t *doc, const pxfield_t &field, char *data, const QByteArray &encoding)
    {
        const int length = field.px_flen;
        // readTable has refused such a table; a length pxlib would copy past
        // its number must never reach it.
        const int fixed = fixedParadoxLength(field.px_ftype);
        if (length <= 0 || (fixed != 0 && length != fixed))
            return QString();
        switch (field.px_ftype) {
        case pxfAlpha: {
            // The field's bytes up to the first NUL, decoded here: pxlib
            // would only recode through iconv when told the target.
            const QByteArray bytes(data, int(qstrnlen(data, uint(length))));
            return decode(bytes, encoding).trimmed();
        }
        case pxfShort: {
            short number = 0;
            // The field's length is passed along with the target number, which is why the length
            // check above must hold first.
            return PX_get_data_short(doc, data, length, &number) > 0 ? QString::number(number) : QString();
        }
        case pxfLong:
        case pxfAutoInc: {
            long number = 0;
            return PX_get_data_long(doc, data, length, &number) > 0 ? QString::number(number) : QString();
        }
        case pxfNumber:
        case pxfCurrency: {
            double number = 0;
            return PX_get_data_double(doc, data, length, &number) > 0 ? numberText(number) : QString();
        }
        case pxfLogical: {
            char flag = 0;
            return PX_get_data_byte(doc, data, length, &flag) > 0 ? (flag ? QStringLiteral("1") : QStringLiteral("0"))
                                                                  : QString();
        }
        case pxfDate: {
            // Days since 1 January of year 1.
            long days = 0;
            if (PX_get_data_long(doc, data, length, &days) <= 0)
                return QString();
            return dayText(days);
        }
        case pxfTime: {
            long milliseconds = 0;
            if (PX_get_data_long(doc, data, length, &milliseconds) <= 0)
                return QString();
            // The value is read as milliseconds, added to midnight and shown as HH:mm:ss.
            return QTime(0, 0).addMSecs(int(milliseconds)).toString(QStringLiteral("HH:mm:ss"));
        }
        case pxfTimestamp: {
            // Milliseconds since 1 January of year 1.
            double milliseconds = 0;
            if (PX_get_data_double(doc, data, length, &milliseconds) <= 0)
                return QString();
            // Rounds to the nearest second before splitting. E.g. 86401499.6 ms gives 86401 s, so
            // days = 1 and rest = 1, shown as 00:00:01 after that day's date.
            const double seconds = std::floor(milliseconds / 1000.0 + 0.5);
            // floor keeps rest between 0 and 86399 for negative counts too: -1 s gives days = -1
            // and rest = 86399.
            const long days = long(std::floor(seconds / 86400.0));
            const int rest = int(seconds - double(days) * 86400.0);
            const QString time = QTime(0, 0).addSecs(rest).toString(QStringLiteral("HH:mm:ss"));
            return dayText(days) + QLatin1Char(' ') + time;
        }
        case pxfBCD: {
            char *text = nullptr;
            // BCD fields are decoded using px_fdc, the field's decimal count, into text that pxlib
            // allocates.
            if (PX_get_data_bcd(doc, reinterpret_cast<unsigned char *>(data), field.px_fdc, &text) <= 0 || !text)
                return QString();
            const QString number = decimalText(QByteArray(text));
            // The text is copied into number first and only then released with the document's own
            // free function.
            doc->free(doc, text);
            return number;
        }
        default:
            // Memos, pictures and bytes live in a .mb file this reader does
            // not open.
            return QString();
        }
    }

    // Turns a day count from year 1 into yyyy-MM-dd, or into an empty string when the resulting
    // date is invalid.
    static QString dayText(long days)
    {
        int year = 0;
        int month = 0;
        int day = 0;
        // Adds a fixed offset so the count becomes the serial day number that PX_SdnToGregorian
        // converts.
        PX_SdnToGregorian(days + 1721425, &year, &month, &day);
        const QDate date(year, month, day);
        return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }

    QString m_path;
};

// --------------------------------------------------------------- Access

QString accessValue(const QVariant &value)
{
    // Missing and null values give empty cells.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::Double:
        // Doubles go through numberText, as Paradox numbers do. Byte arrays are left blank, and
        // every other type uses QVariant's own text.
        return numberText(value.toDouble());
    case QMetaType::QByteArray:
        return QString();
    default:
        return value.toString();
    }
}

class AccessSource : public TableSource
{
public:
    // names is the table list read when the source was opened; index i in readTable reads
    // m_names[i].
    AccessSource(QString path, QStringList names) : m_path(std::move(path)), m_names(std::move(names)) {}

    QStringList tableNames() const override { return m_names; }
    bool isSpreadsheet() const override { return false; }

    bool readTable(int index, TableData *out, QString *error) override
    {
        // Unlike the single-table files, any index within the name list is valid.
        if (index < 0 || index >= m_names.size()) {
            setError(error, QStringLiteral("没有第%1个数据表").arg(index + 1));
            return false;
        }
        TableData table;
        std::vector<QVariantList> rows;
        // readJetTable fills the column names directly and returns one QVariantList per row, which
        // is converted below.
        if (!readJetTable(m_path, m_names.at(index), &table.columns, &rows, error))
            return false;
        for (const QVariantList &values : rows) {
            QStringList row;
            for (const QVariant &value : values)
                row.append(accessValue(value));
            table.rows.push_back(row);
        }
        if (out)
            *out = std::move(table);
        return true;
    }

private:
    QString m_path;
    QStringList m_names;
};

} // namespace

std::unique_ptr<TableSource> openDbfSource(const QString &path, QString *error)
{
    // The DbfFile returned here is discarded at once, which closes the file. It only proves the
    // file opens; readTable opens it again.
    if (!openDbf(path, error))
        return nullptr;
    return std::make_unique<DbfSource>(path);
}

std::unique_ptr<TableSource> openParadoxSource(const QString &path, QString *error)
{
    if (!checkParadox(path, error))
        return nullptr;
    QString failure;
    // Opens the file once to prove pxlib accepts it. The document is freed when file leaves scope,
    // and ParadoxSource reopens the file on each read.
    ParadoxFile file(newParadoxDoc(&failure));
    if (!file || PX_open_file(file.get(), QFile::encodeName(path).constData()) < 0) {
        setError(error, QStringLiteral("不是Paradox数据表：%1").arg(path));
        return nullptr;
    }
    return std::make_unique<ParadoxSource>(path);
}

std::unique_ptr<TableSource> openAccessSource(const QString &path, QString *error)
{
    QString failure;
    const QStringList names = jetTableNames(path, &failure);
    // Any message from jetTableNames fails the open, even if some names came back.
    if (!failure.isEmpty()) {
        setError(error, failure);
        return nullptr;
    }
    // libmdb reads what it can of a damaged file; a table list it could not
    // read comes back empty.
    if (names.isEmpty()) {
        setError(error, QStringLiteral("Access数据库中没有数据表或已损坏：%1").arg(path));
        return nullptr;
    }
    return std::make_unique<AccessSource>(path, names);
}

} // namespace TableText
} // namespace Quadrel
