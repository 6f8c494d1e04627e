/*
 * Reads the 税金 tax rate from the library's feilv table as text, through QueryScalar.
 */
#include "settings/feerows/feerowphases.h"

#include "common/queryscalar.h"

namespace Quadrel {

QString settingsTaxRate(const AppState &state)
{
    return QueryScalar(state.libraryConnection, QStringLiteral("SELECT 费率 FROM feilv WHERE MainIndex=?"), {QStringLiteral("税金")});
}

} // namespace Quadrel
