/*
 * Runs a single-value query and writes its field as text. A closed connection and a missing row
 * both give "0", while a NULL field gives empty text.
 */
#include "common/queryscalar.h"

#include "platform/numbers/numberformat.h"

namespace Quadrel {

namespace {

QString scalarText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
        return plainDecimal(value.toDouble());
    case QMetaType::LongLong:
        // Integers take QString::number, so large values keep every digit instead of passing
        // through a double.
        return QString::number(value.toLongLong());
    case QMetaType::QByteArray:
        // Blob fields are read as UTF-8 text.
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

} // namespace

QString QueryScalar(const Database &db, const QString &sql, const QVariantList &params)
{
    if (!db.isOpen())
        return QStringLiteral("0");
    bool found = false;
    const QVariant value = db.queryValue(sql, params, &found);
    if (!found)
        return QStringLiteral("0");
    return scalarText(value);
}

} // namespace Quadrel
