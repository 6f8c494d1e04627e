#pragma once

#include <QFont>

namespace Quadrel {

class SqlTableModel;

// The widest text column shows in its rows, in pixels of font: values as the
// grid formats them, rows the styling makes bold measured bold. A grid sizes
// its amount columns by it, so a total of seven digits is never cut to "…".
int widestShownText(const SqlTableModel &model, int column, const QFont &font);

} // namespace Quadrel
