#pragma once

#include "platform/grid/gridquery.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace Quadrel {

struct AppState;
class Database;

// What decides a table's layout besides its key: the project's edition and
// VAT mode, and the item whose rows are shown.
struct ViewContext
{
    QString editionFamily;      // EditionFamily: "" telecom, "1" oldest rules, "2" broadcast
    QString vatMode;            // VatMode: "营改增" in the VAT layout
    QString quotaStandardCode;  // QuotaStandardCode: "#3" adds 吨位 and 运距 to 表三乙
    QString itemCode;           // CurrentItemCode

    bool vat() const;
    bool familyOne() const { return editionFamily == QLatin1String("1"); }
    static ViewContext of(const AppState &state);
};

// The library list the panel below the grid shows with a table.
enum class LibraryList { None, Machines, Materials };

// One estimate table as the grid shows it (CurrentTableQuery and its layout).
struct TableView
{
    QString key;                // CurrentTableKey: but11 … but52
    QString table;              // CurrentTableName
    GridQuery query;            // select list, item filter and order; column n = field n
    int headerHeight = 300;     // twips
    bool outline = false;       // loadtree: levels from the second-last column, tree in column 1
    LibraryList libraryList = LibraryList::None;
    ViewContext context;

    bool isValid() const { return query.isValid(); }
};

// The fifteen table keys, in the order of the bars.
const QStringList &tableKeys();
// The table a key shows, or empty for any other key (reports, bands).
QString tableForKey(const QString &key);
// True for the 表四 keys but41 … but48.
bool isMaterialKey(const QString &key);

// The view of a table key for a project; invalid for any other key.
TableView tableView(const QString &key, const ViewContext &context);

// The filter on the item: equal to the code, whatever characters it holds,
// and no row at all without a code.
GridFilter itemFilter(const QString &itemCode);

// loadbg: the view of key for the open project. Before 表三乙 or 表三丙 is
// shown its detail rows of quantity 0 are deleted (of that table only).
// Returns false, changing nothing, for a key that names no table; otherwise
// sets CurrentTableName. A failed clean-up is reported in error and the
// table is shown all the same.
bool loadbg(AppState &state, const QString &key, TableView *view, QString *error = nullptr);

// Whether a cell of the loaded rows may be edited: the column's own flag,
// then the row kinds whose cells are computed (structure rows of 表三甲,
// generated rows of 表三乙/丙 and 表四, the total rows of 表五).
bool isCellEditable(const TableView &view, const QVector<QVariantList> &rows, int row, int column);

// The ids of an item's 表三甲 rows the computations write (MainSORT not 0:
// chapter, subtotal, total and adjustment rows). An edit in 表三甲 changes
// its own row and these only, so the grid repaints just them.
QVector<qint64> computedQuotaRowIds(const Database &db, const QString &itemCode, QString *error = nullptr);

} // namespace Quadrel
