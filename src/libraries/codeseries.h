#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QStringList>

namespace Quadrel {

// Codes the program makes up for new rows: a fixed prefix and a number.
// The next code always follows the highest number in use, whatever order
// the rows stand in; codes whose rest is not a plain number are not part of
// the series. Prefixes compare without case, as codes do.

enum class SeriesWidth {
    // Exactly three digits (BC-, BCL-, BJX-): past 999 the lowest free
    // number is taken, and a full series gives no code.
    ThreeDigits,
    // At least three digits (BCZC, variants): 999 is followed by 1000.
    AtLeastThreeDigits,
};

// The next code of the series prefix among codes; empty when a three-digit
// series is full.
QString nextCodeInSeries(const QStringList &codes, const QString &prefix, SeriesWidth width);

// "BC-" + three digits: the next user quota item of the library (dek.编号).
QString nextUserQuotaCode(const Database &library, QString *error = nullptr);
// "BCL-" + three digits: the next user material (clk_yh, sharing its code
// space with clk).
QString nextUserMaterialCode(const Database &library, QString *error = nullptr);
// "BJX-" + three digits: the next user machine (jxk).
QString nextUserMachineCode(const Database &library, QString *error = nullptr);

// "BCZC" + at least three digits: the next supplementary material of an item
// (its 表四 master list b4).
QString nextSupplementaryMaterialCode(const Database &project, const QString &itemCode, QString *error = nullptr);

// baseCode + "-" + at least three digits: the next variant of a material in
// an item's consumption lists (hlb), leaving out the row exceptRowId (the
// row being given the code).
QString nextVariantCode(const Database &project, const QString &itemCode, const QString &baseCode,
                        qint64 exceptRowId, QString *error = nullptr);

} // namespace Quadrel
