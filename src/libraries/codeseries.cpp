/*
 * Works out the next code of a prefix-plus-number series from the codes already stored. Each
 * public next function selects the stored codes that start with its prefix through an escaped
 * LIKE, collects them with queryCodes and hands them to nextCodeInSeries. A failed query gives an
 * empty code with the error set. The library series BC-, BCL- and BJX- are capped at three digits,
 * and nextOrFull reports a full series as an error. The project series BCZC and the variants grow
 * past 999.
 */
#include "libraries/codeseries.h"

#include "platform/base/errortext.h"

#include <QSet>

namespace Quadrel {

namespace {

constexpr qint64 ThreeDigitLimit = 999;

// The number after prefix, or -1 when the rest is not a plain number.
qint64 seriesNumber(const QString &code, const QString &prefix)
{
    // A code equal to the bare prefix, or one that merely shares its start, is not part of the
    // series.
    if (!code.startsWith(prefix, Qt::CaseInsensitive) || code.size() == prefix.size())
        return -1;
    const QString rest = code.mid(prefix.size());
    // Only ASCII digits pass, so signs, spaces and full-width digits are rejected before the
    // conversion. A number too long for qint64 fails the conversion and also gives -1.
    for (const QChar c : rest) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    bool ok = false;
    const qint64 number = rest.toLongLong(&ok);
    return ok ? number : -1;
}

QString codeFor(const QString &prefix, qint64 number)
{
    // A field width of 3 pads 7 to "007" but leaves 1000 as "1000". The prefix is written as
    // given, not in the case of the stored codes.
    return prefix + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

QStringList queryCodes(const Database &db, const QString &sql, const QVariantList &values, QString *error)
{
    QString message;
    const auto rows = db.queryRows(sql, values, &message);
    // A failure is recognised by a non-empty message, not by the rows returned.
    if (!message.isEmpty()) {
        setError(error, message);
        return {};
    }
    QStringList codes;
    codes.reserve(rows.size());
    for (const QVariantList &row : rows)
        codes.append(row.value(0).toString());
    return codes;
}

QString likePrefix(const QString &prefix)
{
    // With ESCAPE '\\' in each query, a % or _ inside the prefix matches literally, and only the
    // appended % is a wildcard.
    return escapeLike(prefix) + QLatin1Char('%');
}

// For BC- the message reads 编号BC-001至BC-999已全部使用.
QString nextOrFull(const QStringList &codes, const QString &prefix, SeriesWidth width, QString *error)
{
    const QString code = nextCodeInSeries(codes, prefix, width);
    if (code.isEmpty()) {
        setError(error, QStringLiteral("编号") + prefix + QStringLiteral("001至") + prefix
                          + QStringLiteral("999已全部使用"));
        return QString();
    }
    return code;
}

} // namespace

QString nextCodeInSeries(const QStringList &codes, const QString &prefix, SeriesWidth width)
{
    // Highest starts at 0, so an empty list or a list with no numbered code yields number 001.
    qint64 highest = 0;
    QSet<qint64> used;
    for (const QString &code : codes) {
        const qint64 number = seriesNumber(code, prefix);
        if (number < 0)
            continue;
        used.insert(number);
        highest = qMax(highest, number);
    }
    // Gaps below the highest number are not filled: BC-001 and BC-005 give BC-006. Once the
    // highest number reaches 999, or a stray BC-1000 pushes it past 999, the search scans from 1
    // for the lowest unused number.
    if (width == SeriesWidth::AtLeastThreeDigits || highest < ThreeDigitLimit)
        return codeFor(prefix, highest + 1);
    for (qint64 number = 1; number <= ThreeDigitLimit; ++number) {
        if (!used.contains(number))
            return codeFor(prefix, number);
    }
    return QString();
}

QString nextUserQuotaCode(const Database &library, QString *error)
{
    const QString prefix = QStringLiteral("BC-");
    QString message;
    const QStringList codes = queryCodes(library, QStringLiteral("SELECT 编号 FROM dek WHERE 编号 LIKE ? ESCAPE '\\'"),
                                         {likePrefix(prefix)}, &message);
    if (!message.isEmpty()) {
        setError(error, message);
        return QString();
    }
    return nextOrFull(codes, prefix, SeriesWidth::ThreeDigits, error);
}

QString nextUserMaterialCode(const Database &library, QString *error)
{
    const QString prefix = QStringLiteral("BCL-");
    QString message;
    // The numbered parameter ?1 appears in both halves of the UNION, so one bound value filters
    // both tables.
    const QStringList codes =
        queryCodes(library,
                   QStringLiteral("SELECT 材料编号 FROM clk_yh WHERE 材料编号 LIKE ?1 ESCAPE '\\' "
                                  "UNION ALL SELECT 材料编号 FROM clk WHERE 材料编号 LIKE ?1 ESCAPE '\\'"),
                   {likePrefix(prefix)}, &message);
    if (!message.isEmpty()) {
        setError(error, message);
        return QString();
    }
    return nextOrFull(codes, prefix, SeriesWidth::ThreeDigits, error);
}

QString nextUserMachineCode(const Database &library, QString *error)
{
    const QString prefix = QStringLiteral("BJX-");
    QString message;
    const QStringList codes = queryCodes(
        library, QStringLiteral("SELECT 机械编号 FROM jxk WHERE 机械编号 LIKE ? ESCAPE '\\'"), {likePrefix(prefix)},
        &message);
    if (!message.isEmpty()) {
        setError(error, message);
        return QString();
    }
    return nextOrFull(codes, prefix, SeriesWidth::ThreeDigits, error);
}

QString nextSupplementaryMaterialCode(const Database &project, const QString &itemCode, QString *error)
{
    const QString prefix = QStringLiteral("BCZC");
    QString message;
    const QStringList codes = queryCodes(
        project, QStringLiteral("SELECT 材料编号 FROM b4 WHERE 项目编号=? AND 材料编号 LIKE ? ESCAPE '\\'"),
        {itemCode, likePrefix(prefix)}, &message);
    if (!message.isEmpty()) {
        setError(error, message);
        return QString();
    }
    // This series has no upper limit, so no "full" error can arise here.
    return nextCodeInSeries(codes, prefix, SeriesWidth::AtLeastThreeDigits);
}

QString nextVariantCode(const Database &project, const QString &itemCode, const QString &baseCode,
                        qint64 exceptRowId, QString *error)
{
    // Example: baseCode "C1" with stored codes C1-001 and C1-002 gives C1-003. Leaving out
    // exceptRowId keeps the row's own current code from raising the count.
    const QString prefix = baseCode + QLatin1Char('-');
    QString message;
    const QStringList codes = queryCodes(
        project,
        QStringLiteral("SELECT 材料编号 FROM hlb WHERE 项目编号=? AND id<>? AND 材料编号 LIKE ? ESCAPE '\\'"),
        {itemCode, exceptRowId, likePrefix(prefix)}, &message);
    if (!message.isEmpty()) {
        setError(error, message);
        return QString();
    }
    return nextCodeInSeries(codes, prefix, SeriesWidth::AtLeastThreeDigits);
}

} // namespace Quadrel
