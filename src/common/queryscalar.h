#pragma once

#include "common/appstate.h"

#include <QString>
#include <QVariantList>

namespace Quadrel {

// The first field of the first row of sql, as text, run on the library
// connection (which 0) or the project connection (any other which). "0" when
// there is no row or the query cannot run; empty for a NULL or empty field.
// Numbers come out as plain decimals ("2.5", "3", "7").
QString QueryScalar(const AppState &state, int which, const QString &sql, const QVariantList &params = {});

} // namespace Quadrel
