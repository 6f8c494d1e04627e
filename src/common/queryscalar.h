#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QVariantList>

namespace Quadrel {

// The first field of the first row of sql, as text, run on db (the library
// or the project connection). "0" when the connection is closed, there is no
// row or the query cannot run; empty for a NULL or empty field.
// Numbers come out as plain decimals ("2.5", "3", "7").
QString QueryScalar(const Database &db, const QString &sql, const QVariantList &params = {});

} // namespace Quadrel
