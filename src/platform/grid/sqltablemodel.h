#pragma once

#include "platform/grid/gridquery.h"
#include "platform/grid/gridstyle.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>

#include <functional>

namespace Quadrel {

class Database;

// A grid's rows from one database query. The model holds the query object
// and rebuilds its SQL with bound values; grid column n is field n of the
// select list. It never writes the database: a cell edit is handed to the
// cell writer, which stores it (or refuses it).
class SqlTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        OutlineLevelRole = Qt::UserRole + 1,  // int, -1 without outline
        MarkerRole,                           // QString, e.g. "bookmark"
        FontWeightRole,                       // int QFont::Weight, 0 = default
        WidthRole,                            // header: width in twips, 0 = default
        AutoSizeRole,                         // header: sized to content
        HiddenRole                            // header: column hidden
    };

    // Restyles the rows after every load (colours, shown values, outline).
    using Styler = std::function<void(const QVector<QVariantList> &rows, GridStyle &style)>;
    // Stores an edited cell. May replace value with what was stored (a
    // formula evaluated to its number). False refuses the edit; error says why.
    using CellWriter = std::function<bool(int row, int column, QVariant &value, QString *error)>;
    // Whether a cell may be edited, beyond its column's own flag.
    using CellRule = std::function<bool(int row, int column)>;

    explicit SqlTableModel(const Database &db, QObject *parent = nullptr);

    // Replaces the query and loads its rows. A query that fails leaves the
    // grid empty with the new captions, and says why.
    bool setQuery(const GridQuery &query, QString *error = nullptr);
    const GridQuery &query() const { return m_query; }
    // Reads the rows of the current query again. A failure keeps the rows
    // shown before.
    bool reload(QString *error = nullptr);
    // Reads the rows again and tells the views only about the rows whose
    // values changed, so an edit repaints what it changed and nothing is
    // laid out again. Rows added, removed or reordered reset the grid as
    // reload() does (reset, when given, says whether they did). A failure
    // keeps the rows shown before.
    bool refresh(QString *error = nullptr, bool *reset = nullptr);
    // refresh() for the rows an edit can have changed when the caller knows
    // them: each filter list picks rows (with the query's own filters), and
    // only those rows are read again. A picked row the grid does not hold
    // makes it a full refresh.
    bool refreshRows(const QVector<QVector<GridFilter>> &rowSets, QString *error = nullptr);
    // refreshRows() after writes that may also have added rows: only the
    // keys of the query are read again (its key field alone), to find where
    // the added rows stand; they are read and put in their place (the views
    // learn of rows inserted, not of a new table), and of the rows held,
    // those rowSets pick and those after the added ones are read again.
    // Rows that went, or came in another order, make it a full refresh().
    // A failure keeps the rows shown before.
    bool refreshAdded(const QVector<QVector<GridFilter>> &rowSets, QString *error = nullptr);
    // No query, no rows.
    void clear();
    // Counts every load; results of a load that a newer one overtook are
    // dropped.
    quint64 generation() const { return m_generation; }
    QString lastError() const { return m_lastError; }

    // The styler runs from the next load on; restyle() applies it at once.
    void setStyler(Styler styler);
    void restyle();
    const GridStyle &style() const { return m_style; }
    void setCellWriter(CellWriter writer) { m_writer = std::move(writer); }
    void setCellRule(CellRule rule) { m_rule = std::move(rule); }

    const QVector<QVariantList> &rows() const { return m_rows; }
    QVariant value(int row, int column) const;
    // The row's key: its last field (id in every estimate table).
    QVariant rowId(int row) const;
    int columnOf(const QString &title) const { return m_query.columnOf(title); }
    bool isColumnHidden(int column) const;
    bool isCellEditable(int row, int column) const;

    // The text a value is shown as in a column.
    static QString formatValue(const QVariant &value, const GridColumn &column);
    static int twipsToPixels(int twips, qreal dpi = 96.0);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    bool fetch(QVector<QVariantList> *rows, QString *error) const;
    bool load(QString *error);
    void showChangedRows(const QVector<int> &changed);
    void applyStyle();
    bool fail(const QString &text, QString *error);

    const Database &m_db;
    GridQuery m_query;
    QVector<QVariantList> m_rows;
    // Each row's key (its last field as text) and where it stands; built
    // when first needed after the rows were replaced.
    QHash<QString, int> m_rowOfKey;
    GridStyle m_style;
    Styler m_styler;
    CellWriter m_writer;
    CellRule m_rule;
    quint64 m_generation = 0;
    QString m_lastError;
};

} // namespace Quadrel
