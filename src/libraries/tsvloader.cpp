/*
 * Fills existing tables of a database from tab-separated text files, each file named after its
 * table. loadTsvFile checks the table, decodes the file as UTF-8 and takes its first line with
 * content as the header of column names. It prepares one INSERT for those columns, then binds each
 * later line's unescaped fields by the column's declared type. loadTsvFolder loads the folder's
 * *.tsv files in name order inside one transaction. Every failure returns false with a message
 * naming the file path and, for a line, its number.
 */
#include "libraries/tsvloader.h"

#include "platform/base/errortext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QVector>

namespace Quadrel {

namespace {

enum class Affinity { Text, Number };

// The declared type decides how a field is read, by SQLite's own affinity
// rules: INT, REAL, FLOA or DOUB in the type make it a number column.
Affinity affinityOf(const QString &declaredType)
{
    const QString type = declaredType.toUpper();
    if (type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL"))
        || type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DOUB")))
        return Affinity::Number;
    return Affinity::Text;
}

// Keys are the column names exactly as declared, so a header name differing only in letter case
// counts as an unknown column.
QHash<QString, Affinity> columnAffinities(const Database &db, const QString &table)
{
    QHash<QString, Affinity> columns;
    const auto rows = db.queryRows(QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"),
                                   {table});
    for (const QVariantList &row : rows)
        columns.insert(row.value(0).toString(), affinityOf(row.value(1).toString()));
    return columns;
}

// The table as the schema spells it, compared exactly: a file named in other
// letter cases is a mistake to report, not a table to guess.
bool tableExists(const Database &db, const QString &table)
{
    return db.tables().contains(table);
}

} // namespace

QString unescapeTsvField(const QString &field, bool *isNull)
{
    // Only a whole field of \N is null; inside other text \N is kept as it stands.
    if (isNull)
        *isNull = field == QLatin1String("\\N");
    if (field == QLatin1String("\\N"))
        return QString();
    if (!field.contains(QLatin1Char('\\')))
        return field;
    QString text;
    text.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c == QLatin1Char('\\') && i + 1 < field.size()) {
            const QChar next = field.at(i + 1);
            if (next == QLatin1Char('t')) {
                text += QLatin1Char('\t');
                ++i;
                continue;
            }
            if (next == QLatin1Char('n')) {
                text += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (next == QLatin1Char('r')) {
                text += QLatin1Char('\r');
                ++i;
                continue;
            }
            if (next == QLatin1Char('\\')) {
                text += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

bool loadTsvFile(Database &db, const QString &path, QString *error)
{
    const QFileInfo info(path);
    // Messages carry the whole path: two libraries have files of the same name.
    const QString name = path;
    // The table is the file name up to its last suffix, so clk.tsv fills clk.
    const QString table = info.completeBaseName();
    if (!tableExists(db, table)) {
        setError(error, name + QStringLiteral(": unknown table ") + table);
        return false;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, name + QStringLiteral(": cannot read: ") + file.errorString());
        return false;
    }
    // A stateless decoder sees the whole file at once, so any invalid byte sequence sets hasError
    // and the file is refused rather than loaded with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString content = decoder(file.readAll());
    if (decoder.hasError()) {
        setError(error, name + QStringLiteral(": not UTF-8 text"));
        return false;
    }
    // A leading byte order mark would otherwise become part of the first header column's name.
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);

    const QHash<QString, Affinity> affinities = columnAffinities(db, table);
    QStringList header;
    QVector<Affinity> headerAffinity;
    Statement insert;

    const QStringList lines = content.split(QLatin1Char('\n'));
    for (int index = 0; index < lines.size(); ++index) {
        QString line = lines.at(index);
        // Files with CR LF line ends lose the CR, so they read the same as LF files.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Blank lines and lines starting with # are skipped both before and after the header.
        // index still counts them, so messages give the line as an editor numbers it.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString where = name + QLatin1Char(':') + QString::number(index + 1) + QStringLiteral(": ");
        const QStringList fields = line.split(QLatin1Char('\t'));

        // The first line kept is the header. Each name must be a column of the table and may
        // appear only once. The INSERT lists the names in header order, so a file may name a
        // subset of the columns in any order.
        if (header.isEmpty()) {
            QStringList quoted;
            QStringList marks;
            for (const QString &column : fields) {
                if (!affinities.contains(column)) {
                    setError(error, where + QStringLiteral("unknown column \"") + column
                                        + QStringLiteral("\" of table ") + table);
                    return false;
                }
                if (header.contains(column)) {
                    setError(error, where + QStringLiteral("column \"") + column
                                        + QStringLiteral("\" named twice"));
                    return false;
                }
                header.append(column);
                headerAffinity.append(affinities.value(column));
                quoted.append(quoteIdentifier(column));
                marks.append(QStringLiteral("?"));
            }
            QString message;
            insert = db.prepare(QStringLiteral("INSERT INTO ") + quoteIdentifier(table) + QStringLiteral(" (")
                                    + quoted.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                    + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                &message);
            if (!insert.isValid()) {
                setError(error, where + message);
                return false;
            }
            continue;
        }

        // Every data line needs exactly as many fields as the header; a line with a trailing tab
        // has one field more and is refused.
        if (fields.size() != header.size()) {
            setError(error, where + QStringLiteral("%1 fields where the header names %2")
                                        .arg(fields.size())
                                        .arg(header.size()));
            return false;
        }
        // The one prepared statement serves every line, reset before its values are bound again.
        insert.reset();
        for (int column = 0; column < fields.size(); ++column) {
            bool isNull = false;
            const QString value = unescapeTsvField(fields.at(column), &isNull);
            QVariant bound;
            if (isNull) {
                bound = QVariant();
            } else if (headerAffinity.at(column) == Affinity::Number) {
                // In a number column an empty field binds NULL; a text column binds the empty
                // string, and only \N gives NULL there.
                if (value.isEmpty()) {
                    bound = QVariant();
                } else {
                    bool isInteger = false;
                    // Integer parsing comes first, so 12 binds as an integer and 1.5, which fails
                    // it, binds as a double. Text that is neither stops the load.
                    const qlonglong integer = value.toLongLong(&isInteger);
                    bool isNumber = false;
                    const double number = value.toDouble(&isNumber);
                    if (isInteger)
                        bound = integer;
                    else if (isNumber)
                        bound = number;
                    else {
                        setError(error, where + QStringLiteral("column ") + header.at(column)
                                            + QStringLiteral(" needs a number, not \"") + value
                                            + QLatin1Char('"'));
                        return false;
                    }
                }
            } else {
                bound = value;
            }
            insert.bind(column + 1, bound);
        }
        QString message;
        if (!insert.exec(&message)) {
            setError(error, where + message);
            return false;
        }
    }
    // A file of only blank and comment lines has no header and is refused; a header with no data
    // lines loads nothing and succeeds.
    if (header.isEmpty()) {
        setError(error, name + QStringLiteral(": no header line"));
        return false;
    }
    return true;
}

bool loadTsvFolder(Database &db, const QString &folder, QString *error)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        setError(error, folder + QStringLiteral(": no such folder"));
        return false;
    }
    const QStringList files = dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        setError(error, folder + QStringLiteral(": no tsv files"));
        return false;
    }
    // Every failure below returns before commit, so the folder's rows are committed only when
    // every file has loaded.
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.errorString());
        return false;
    }
    for (const QString &file : files) {
        if (!loadTsvFile(db, dir.filePath(file), error))
            return false;
    }
    return transaction.commit(error);
}

} // namespace Quadrel
