/*
 * Table model over a GridQuery. Rows are read whole into m_rows, with the last column as each
 * row's key. GridStyle is rebuilt by the styler after each change of rows and supplies colours,
 * shown values, markers and outline levels to data(). setQuery and reload reset the model. refresh
 * resets only when the keys differ, refreshRows rereads chosen rows and refreshAdded inserts a
 * block. A generation counter, raised by each, lets a load drop stale results. Edits go through
 * setData to the writer.
 */
#include "platform/grid/sqltablemodel.h"

#include "platform/numbers/numberformat.h"
#include "platform/numbers/rounding.h"
#include "platform/db/database.h"

#include <QBrush>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHash>

#include <algorithm>

#include <cmath>

namespace Quadrel {

namespace {

bool isNumberType(const QVariant &value)
{
    // Only stored numeric types count. A text holding digits does not, so it stays left aligned
    // and formats as text unless its column sets decimals.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

SqlTableModel::SqlTableModel(const Database &db, QObject *parent)
    : QAbstractTableModel(parent),
      m_db(db)
{
}

bool SqlTableModel::fail(const QString &text, QString *error)
{
    // Kept as the model's last error; the caller's error is filled only when it passed one.
    // Returning false lets callers return fail(…) directly.
    m_lastError = text;
    if (error)
        *error = text;
    return false;
}

// Reads every row of the query without touching the model, so a failed read leaves the shown rows
// as they were.
bool SqlTableModel::fetch(QVector<QVariantList> *rows, QString *error) const
{
    if (!m_query.isValid()) {
        if (error)
            *error = QStringLiteral("表格没有查询");
        return false;
    }
    QVariantList params;
    const QString sql = m_query.sql(&params);
    Statement statement = m_db.prepare(sql, error);
    if (!statement.isValid())
        return false;
    statement.bindAll(params);
    // A failed step ends the loop just like the end of the rows; errorString tells the two apart
    // afterwards.
    while (statement.next())
        rows->append(statement.row());
    if (!statement.errorString().isEmpty()) {
        if (error)
            *error = statement.errorString();
        return false;
    }
    return true;
}

bool SqlTableModel::setQuery(const GridQuery &query, QString *error)
{
    // Raised first, so that a load which began before this call and ends after it drops its rows.
    ++m_generation;
    // The old rows and style go in a reset of their own, so views show an empty grid even when the
    // load that follows fails.
    beginResetModel();
    m_query = query;
    m_rows.clear();
    m_rowOfKey.clear();
    m_style.clear();
    endResetModel();
    return load(error);
}

bool SqlTableModel::reload(QString *error)
{
    ++m_generation;
    return load(error);
}

bool SqlTableModel::load(QString *error)
{
    const quint64 generation = m_generation;
    QVector<QVariantList> rows;
    QString why;
    if (!fetch(&rows, &why))
        return fail(why, error);
    // A newer load (a writer or styler that reloaded meanwhile) wins.
    if (generation != m_generation)
        return true;
    beginResetModel();
    m_rows = std::move(rows);
    m_rowOfKey.clear();
    m_lastError.clear();
    // The styler runs inside the reset, so views read the new rows already styled.
    applyStyle();
    endResetModel();
    return true;
}

bool SqlTableModel::refresh(QString *error, bool *reset)
{
    if (reset)
        *reset = false;
    // Unlike load, refresh raises the generation itself; setQuery and reload raise it before
    // calling load.
    const quint64 generation = ++m_generation;
    QVector<QVariantList> rows;
    QString why;
    if (!fetch(&rows, &why))
        return fail(why, error);
    if (generation != m_generation)
        return true;
    // Rows count as the same when their number and every last-column key match in order. A
    // deleted, added or reordered row resets the whole model instead.
    bool sameRows = rows.size() == m_rows.size();
    for (int row = 0; sameRows && row < rows.size(); ++row)
        sameRows = rows.at(row).value(columnCount() - 1) == m_rows.at(row).value(columnCount() - 1);
    if (!sameRows) {
        if (reset)
            *reset = true;
        beginResetModel();
        m_rows = std::move(rows);
        m_rowOfKey.clear();
        m_lastError.clear();
        applyStyle();
        endResetModel();
        return true;
    }
    // With the same keys, only rows whose values differ are announced, through dataChanged instead
    // of a reset.
    QVector<int> changed;
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row) != m_rows.at(row))
            changed.append(row);
    }
    m_rows = std::move(rows);
    m_lastError.clear();
    showChangedRows(changed);
    return true;
}

bool SqlTableModel::refreshRows(const QVector<QVector<GridFilter>> &rowSets, QString *error)
{
    // Each filter set picks rows to read again, and each row found replaces the held row with the
    // same key. A key that is not held means the rows have changed shape, so a full refresh takes
    // over.
    const int key = columnCount() - 1;
    QVector<int> changed;
    // Sets of one shape (a row by its key) share one statement, whose text
    // is made once: the values of a set follow the query's own.
    QVariantList ownParams;
    QHash<QString, QString> sqlOfShape;
    for (const QVector<GridFilter> &set : rowSets) {
        QString shape;
        for (const GridFilter &filter : set)
            shape += filter.field + QLatin1Char('\n') + QString::number(int(filter.op)) + QLatin1Char('\n');
        auto sql = sqlOfShape.find(shape);
        if (sql == sqlOfShape.end()) {
            // The picked query drops the limit, so a held row outside the first limit rows can
            // still be read. The query's own parameters are bound first because its filters come
            // first in the WHERE clause.
            GridQuery picked = m_query;
            picked.filters += set;
            picked.limit = 0;
            ownParams.clear();
            m_query.sql(&ownParams);
            sql = sqlOfShape.insert(shape, picked.sql(nullptr));
        }
        QVariantList params = ownParams;
        for (const GridFilter &filter : set) {
            if (filter.op == GridFilter::Op::Equals || filter.op == GridFilter::Op::Like)
                params.append(filter.value);
        }
        Statement statement = m_db.prepareCached(*sql, error);
        if (!statement.isValid())
            return fail(error ? *error : QString(), nullptr);
        statement.bindAll(params);
        while (statement.next()) {
            QVariantList values = statement.row();
            // Where each key stands is found once per load, not once per
            // edit: a long table is not gone through for a row or two.
            if (m_rowOfKey.isEmpty()) {
                m_rowOfKey.reserve(m_rows.size());
                for (int row = 0; row < m_rows.size(); ++row)
                    m_rowOfKey.insert(m_rows.at(row).value(key).toString(), row);
            }
            const auto found = m_rowOfKey.constFind(values.value(key).toString());
            // A row the model does not hold hands over to refresh, which resets or updates as the
            // keys require.
            if (found == m_rowOfKey.constEnd())
                return refresh(error);
            // Rows read back unchanged are not announced.
            if (m_rows.at(*found) != values) {
                m_rows[*found] = std::move(values);
                changed.append(*found);
            }
        }
        if (!statement.errorString().isEmpty())
            return fail(statement.errorString(), error);
    }
    // Raised so that a load which began earlier and ends later does not overwrite the rows just
    // read.
    ++m_generation;
    // Sorted and made unique, because several sets can pick the same row, and showChangedRows
    // needs ascending rows to group them.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    showChangedRows(changed);
    return true;
}

bool SqlTableModel::refreshAdded(const QVector<QVector<GridFilter>> &rowSets, QString *error)
{
    // Past this many rows after the added ones, one read of every row costs
    // less than reading each again by its key.
    constexpr int mostRowsAfter = 100;
    // With no rows held there is no order to compare against, so a full refresh does the work.
    if (!m_query.isValid() || m_rows.isEmpty())
        return refresh(error);
    const int key = columnCount() - 1;
    const GridColumn &keyColumn = m_query.columns.at(key);
    // Reads only the key column, with the query's own filters, order and limit, to see where new
    // rows stand among the held ones.
    GridQuery keys = m_query;
    keys.columns = {keyColumn};
    QVariantList params;
    Statement read = m_db.prepareCached(keys.sql(&params), error);
    if (!read.isValid())
        return fail(error ? *error : QString(), nullptr);
    read.bindAll(params);
    QVector<QVariant> now;
    now.reserve(m_rows.size() + 1);
    while (read.next())
        now.append(read.value(0));
    if (!read.errorString().isEmpty())
        return fail(read.errorString(), error);

    // The keys held must all stand in the same order; the others are added.
    int held = 0;
    int firstAdded = -1;
    int lastAdded = -1;
    for (int at = 0; at < now.size(); ++at) {
        if (held < m_rows.size() && m_rows.at(held).value(key) == now.at(at)) {
            ++held;
            continue;
        }
        // The added rows go in as one block.
        if (lastAdded >= 0 && lastAdded != at - 1)
            return refresh(error);
        if (firstAdded < 0)
            firstAdded = at;
        lastAdded = at;
    }
    // A held key that is missing or out of order means rows went away or moved, which only a full
    // refresh shows.
    if (held != m_rows.size())
        return refresh(error);
    // With no new keys, only the rows the sets name are read again.
    if (firstAdded < 0)
        return refreshRows(rowSets, error);

    QVector<QVariantList> added;
    for (int at = firstAdded; at <= lastAdded; ++at) {
        // Each added row is read by its key: the query's own filters plus an Equals on the key
        // field.
        GridQuery one = m_query;
        one.filters.append({keyColumn.field, GridFilter::Op::Equals, now.at(at)});
        QVariantList values;
        Statement row = m_db.prepareCached(one.sql(&values), error);
        if (!row.isValid())
            return fail(error ? *error : QString(), nullptr);
        row.bindAll(values);
        if (!row.next())
            return row.errorString().isEmpty() ? refresh(error) : fail(row.errorString(), error);
        added.append(row.row());
    }
    ++m_generation;
    // Inserted with beginInsertRows rather than a reset, so the rows already shown keep their
    // places in the views.
    beginInsertRows(QModelIndex(), firstAdded, lastAdded);
    for (int i = 0; i < added.size(); ++i)
        m_rows.insert(firstAdded + i, std::move(added[i]));
    // Where the keys stand, known already, moves with the rows.
    if (!m_rowOfKey.isEmpty()) {
        // Positions at or after the insertion point move down by the block size. For example, two
        // rows added at 2 move the key held at row 2 to row 4.
        for (int &row : m_rowOfKey) {
            if (row >= firstAdded)
                row += int(added.size());
        }
        for (int at = firstAdded; at <= lastAdded; ++at)
            m_rowOfKey.insert(m_rows.at(at).value(key).toString(), at);
    }
    m_lastError.clear();
    // The views read the new rows as they learn of them, in their style.
    applyStyle();
    endInsertRows();

    // The rows after the block are read again as well. More than mostRowsAfter of them cost a full
    // refresh; fewer are added to the caller's sets, one Equals set each.
    if (now.size() - 1 - lastAdded > mostRowsAfter)
        return refresh(error);
    QVector<QVector<GridFilter>> again = rowSets;
    for (int at = lastAdded + 1; at < now.size(); ++at)
        again.append({{keyColumn.field, GridFilter::Op::Equals, now.at(at)}});
    return refreshRows(again, error);
}

void SqlTableModel::showChangedRows(const QVector<int> &changed)
{
    // The styler is given every row, so the whole style is rebuilt before the signals, even for
    // one changed row.
    applyStyle();
    const int lastColumn = columnCount() - 1;
    // Consecutive rows are grouped into one dataChanged, which relies on changed being ascending.
    // For example, 3, 4, 5, 9 gives rows 3 to 5 and row 9.
    for (int i = 0; i < changed.size();) {
        int last = i;
        while (last + 1 < changed.size() && changed.at(last + 1) == changed.at(last) + 1)
            ++last;
        emit dataChanged(index(changed.at(i), 0), index(changed.at(last), lastColumn));
        i = last + 1;
    }
}

void SqlTableModel::clear()
{
    // Raised so that a load still finishing for the old query drops its rows.
    ++m_generation;
    beginResetModel();
    m_query = GridQuery();
    m_rows.clear();
    m_rowOfKey.clear();
    m_style.clear();
    endResetModel();
}

void SqlTableModel::setStyler(Styler styler)
{
    // The new styler takes effect at the next load, refresh, insert or restyle.
    m_styler = std::move(styler);
}

void SqlTableModel::applyStyle()
{
    // Cleared first, so the styler starts from an empty GridStyle and paints everything again.
    // With no styler, the grid shows no styling.
    m_style.clear();
    if (m_styler)
        m_styler(m_rows, m_style);
}

void SqlTableModel::restyle()
{
    applyStyle();
    // Every cell is announced as changed, since any of them may have a new style.
    if (!m_rows.isEmpty() && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant SqlTableModel::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    const QVariantList &values = m_rows.at(row);
    return column >= 0 && column < values.size() ? values.at(column) : QVariant();
}

QVariant SqlTableModel::rowId(int row) const
{
    // The row key is the last select column, the same one that refresh and refreshRows compare.
    return value(row, columnCount() - 1);
}

bool SqlTableModel::isColumnHidden(int column) const
{
    return column >= 0 && column < m_query.columns.size() && m_query.columns.at(column).hidden;
}

bool SqlTableModel::isCellEditable(int row, int column) const
{
    if (column < 0 || column >= m_query.columns.size() || row < 0 || row >= m_rows.size())
        return false;
    const GridColumn &spec = m_query.columns.at(column);
    if (!spec.editable || spec.hidden)
        return false;
    // m_rule, when set, can refuse single cells of an editable column; without one, every such
    // cell can be edited.
    return !m_rule || m_rule(row, column);
}

QString SqlTableModel::formatValue(const QVariant &value, const GridColumn &column)
{
    if (value.isNull() || !value.isValid())
        return QString();
    // Numeric types format as numbers. Other values do so only when the column has decimals and
    // the trimmed text parses; for example, " 12.5" with 2 decimals becomes "12.50".
    bool numeric = isNumberType(value);
    double number = 0;
    if (numeric) {
        number = value.toDouble();
    } else if (column.decimals >= 0) {
        // The grid formats typed numbers too, whatever type the field holds.
        number = value.toString().trimmed().toDouble(&numeric);
    }
    if (!numeric)
        return value.toString();
    if (column.decimals >= 0)
        return QString::number(roundHalfAway(number, column.decimals), 'f', column.decimals);
    // Without fixed decimals, floating values go through plainDecimal and integers print as they
    // are.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return plainDecimal(number);
    return value.toString();
}

int SqlTableModel::twipsToPixels(int twips, qreal dpi)
{
    // A twip is 1/1440 inch, so at 96 dpi 1440 twips give 96 pixels and 150 twips give 10.
    return int(std::lround(twips * dpi / 1440.0));
}

int SqlTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SqlTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_query.columnCount();
}

QVariant SqlTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_query.columns.size())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    const GridColumn &spec = m_query.columns.at(column);
    const QVariant raw = value(row, column);

    switch (role) {
    case Qt::DisplayRole: {
        QVariant shown;
        // A shown value replaces the stored one even in a check column. Otherwise a check column
        // shows only its box, with no text.
        if (m_style.shownValue(row, column, &shown))
            return formatValue(shown, spec);
        if (spec.check)
            return QVariant();
        return formatValue(raw, spec);
    }
    case Qt::EditRole:
        // Editors get the stored value, unformatted and without any shown-value replacement.
        return raw;
    case Qt::CheckStateRole:
        if (!spec.check)
            return QVariant();
        // The check state comes from isYesValue, so 1, "1" and -3 are all checked.
        return isYesValue(raw) ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole: {
        const QColor color = m_style.background(row, column);
        return color.isValid() ? QVariant(QBrush(color)) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor color = m_style.foreground(row, column);
        return color.isValid() ? QVariant(QBrush(color)) : QVariant();
    }
    case Qt::FontRole: {
        const int weight = m_style.fontWeight(row, column);
        // Fonts need the application's font database; without a GUI
        // application the weight role carries the same information.
        if (weight == 0 || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return QVariant();
        QFont font;
        font.setWeight(QFont::Weight(weight));
        return font;
    }
    case FontWeightRole:
        // A plain integer role, so widestShownText can measure bold rows without a GUI font.
        return m_style.fontWeight(row, column);
    case Qt::TextAlignmentRole: {
        if (spec.alignment)
            return QVariant::fromValue(spec.alignment);
        // Without a set alignment, the stored value's type decides: numbers go right, everything
        // else left, and both are vertically centred.
        const bool numeric = isNumberType(raw);
        return QVariant::fromValue(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
    }
    case MarkerRole: {
        const QString marker = m_style.marker(row, column);
        return marker.isEmpty() ? QVariant() : QVariant(marker);
    }
    case OutlineLevelRole:
        // Every row reads -1 when no outline column is set.
        return m_style.hasOutline() ? m_style.outlineLevel(row) : -1;
    default:
        return QVariant();
    }
}

QVariant SqlTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections past the columns fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_query.columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn &spec = m_query.columns.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return spec.title();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    // These roles pass the ColumnLayout settings to the view: width in twips, auto size and
    // hidden.
    case WidthRole:
        return spec.width;
    case AutoSizeRole:
        return spec.autoSize;
    case HiddenRole:
        return spec.hidden;
    default:
        return QVariant();
    }
}

Qt::ItemFlags SqlTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without a writer every cell is read-only. A check column becomes user-checkable instead of
    // editable, so its box toggles and no editor opens.
    if (m_writer && isCellEditable(index.row(), index.column()))
        result |= m_query.columns.at(index.column()).check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return result;
}

bool SqlTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_writer || !isCellEditable(index.row(), index.column()))
        return false;
    const GridColumn &spec = m_query.columns.at(index.column());
    QVariant stored;
    // A check column takes only CheckStateRole and stores 1 or 0. Other columns take only EditRole
    // and store the value as given.
    if (role == Qt::CheckStateRole && spec.check)
        stored = value.toInt() == Qt::Checked ? 1 : 0;
    else if (role == Qt::EditRole && !spec.check)
        stored = value;
    else
        return false;

    // Taken before the writer runs, so a writer that reloads shows up as a changed generation.
    const quint64 generation = m_generation;
    QString why;
    if (!m_writer(index.row(), index.column(), stored, &why))
        return fail(why, nullptr);
    // A writer that reloaded the grid has shown the stored row already.
    if (generation == m_generation && index.row() < m_rows.size()) {
        // The value goes into the held row without being read back. The style is then rebuilt and
        // the whole row announced.
        m_rows[index.row()][index.column()] = stored;
        applyStyle();
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    }
    return true;
}

} // namespace Quadrel
