/*
 * Writes a project read from another program into a newly created project file.
 * convertIntoNewProject picks a free file name, has the session create the project from the blank
 * template, and then calls writeForeignProject. That function works inside one project
 * transaction, plus one on the library connection when that connection is open. It appends the
 * item tree, the plain table rows and the materials, then runs the settings and computations for
 * each unit item. The helpers at the top build prepared INSERT statements from column lists and
 * read the other program's loosely typed values as text, flags and finite numbers. The shared
 * state's current item code and name change with each unit item and are put back only when the
 * write fails.
 */
#include "exchange/foreignconversion.h"

#include "common/formula.h"
#include "platform/numbers/numberformat.h"
#include "common/programfolder.h"
#include "engine/feeformulas.h"
#include "engine/feetotals.h"
#include "engine/fullcomputation.h"
#include "engine/materialtables.h"
#include "common/rowkinds.h"
#include "engine/shifttables.h"
#include "platform/db/database.h"
#include "projectfiles/itemtree.h"
#include "projectfiles/projectbrowser.h"
#include "projectfiles/projectfileutil.h"
#include "projectfiles/projectsession.h"
#include "projectfiles/workingcopies.h"
#include "settings/feerows/applysettings.h"
#include "settings/settingsmodel.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cmath>
#include <map>

namespace Quadrel {

namespace {

// Sets error when a sink was given and returns false, so callers can write return fail(...).
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Gives one placeholder per column for the VALUES list: 3 gives "?, ?, ?", and 0 gives an empty
// text.
QString marks(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("?");
    return list.join(QStringLiteral(", "));
}

QString columnList(const QStringList &columns)
{
    QStringList quoted;
    for (const QString &column : columns)
        quoted << quoteIdentifier(column);
    return quoted.join(QStringLiteral(", "));
}

Statement prepareInsert(Database &db, const QString &table, const QStringList &columns, QString *error)
{
    // Table and column names go through quoteIdentifier; values enter only through the bound
    // placeholders.
    return db.prepare(QStringLiteral("INSERT INTO ") + quoteIdentifier(table) + QStringLiteral(" (")
                          + columnList(columns) + QStringLiteral(") VALUES (") + marks(int(columns.size()))
                          + QStringLiteral(")"),
                      error);
}

bool insertRows(Database &db, const ForeignTableRows &rows, QString *error)
{
    // Nothing to write counts as success, so an empty entry in the table list does not stop the
    // conversion.
    if (rows.rows.empty() || rows.columns.isEmpty())
        return true;
    Statement insert = prepareInsert(db, rows.table, rows.columns, error);
    if (!insert.isValid())
        return false;
    for (const QVariantList &values : rows.rows) {
        // One statement serves all rows of the table and is reset before each row. Every row must
        // list its values in the order of columns, one value per column.
        insert.reset();
        insert.bindAll(values);
        if (!insert.exec(error))
            return false;
    }
    return true;
}

// A missing column, a Null, or an unreadable or infinite value all read as 0, so the VAT amounts
// are computed from 0 instead of failing.
double numberAt(const QStringList &columns, const QVariantList &values, const char *column)
{
    const int at = int(columns.indexOf(QString::fromUtf8(column)));
    if (at < 0)
        return 0;
    const QVariant value = values.value(at);
    if (value.isNull())
        return 0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0;
}

// Overwrites the value when the column is already present, otherwise appends both, so columns and
// values stay aligned by index.
void setValue(QStringList &columns, QVariantList &values, const QString &column, const QVariant &value)
{
    const int at = int(columns.indexOf(column));
    if (at >= 0) {
        values[at] = value;
    } else {
        columns << column;
        values << value;
    }
}

// b4 and the print tables: one statement per table and column set.
class MaterialWriter
{
public:
    MaterialWriter(AppState &state) : m_state(state), m_db(state.projectConnection) {}

    bool write(const std::vector<ForeignMaterial> &materials, QString *error)
    {
        // VAT amounts are written only in the VAT layout, and only when the project's b4 has a 税率
        // column.
        const bool vat = m_state.isVatLayout() && m_db.hasColumn(QStringLiteral("b4"), QStringLiteral("税率"));
        const QString codeColumn = QStringLiteral("材料编号");
        // The codes the materials bring, by item: a code looked up by name
        // must not pair a material with another one's print row.
        QHash<QString, QSet<QString>> used;
        // The first pass collects every code the materials bring, per item, before any look-up.
        // This way a looked-up code cannot claim a code that a later material of the same item
        // carries itself.
        for (const ForeignMaterial &m : materials) {
            const int at = int(m.columns.indexOf(codeColumn));
            const QString code = at >= 0 ? m.values.value(at).toString() : QString();
            if (!code.isEmpty())
                used[m.itemCode].insert(code);
        }
        Statement lookUp;
        // The look-up is prepared only when the library is open and has dezck; otherwise lookUp
        // stays invalid and the materials keep the codes they came with.
        if (m_state.libraryConnection.isOpen() && m_state.libraryConnection.hasTable(QStringLiteral("dezck")))
            lookUp = m_state.libraryConnection.prepare(
                QStringLiteral("SELECT 材料编号 FROM dezck WHERE 材料名称=? ORDER BY id LIMIT 1"), error);

        for (const ForeignMaterial &m : materials) {
            QStringList columns = m.columns;
            QVariantList values = m.values;
            if (m.lookUpCode && lookUp.isValid() && !m.name.isEmpty()) {
                lookUp.reset();
                lookUp.bind(1, m.name);
                // The dezck row with the lowest id and exactly this name wins; no match gives an
                // empty code, which changes nothing.
                const QString code = lookUp.next() ? lookUp.value(0).toString() : QString();
                const int at = int(columns.indexOf(codeColumn));
                const QString own = at >= 0 ? values.value(at).toString() : QString();
                // A found code is used only if it differs from the material's own code and is not
                // yet used in the item. Using it reserves it, so a second material of the same
                // name in that item keeps its own code.
                if (!code.isEmpty() && code != own && !used[m.itemCode].contains(code)) {
                    setValue(columns, values, codeColumn, code);
                    used[m.itemCode].insert(code);
                }
            }
            if (vat) {
                // A converted material is priced without tax, as one typed in.
                const double price = numberAt(columns, values, "单价");
                const double quantity = numberAt(columns, values, "数量");
                // The rate is forced to 0, and the four amounts come from vatAmounts with rate 0.
                // Because the print row reuses these columns, b4 and the print row carry the same
                // figures.
                const VatAmounts amounts = vatAmounts(price, 0, quantity);
                setValue(columns, values, QStringLiteral("税率"), 0.0);
                setValue(columns, values, QStringLiteral("增值税"), amounts.vat);
                setValue(columns, values, QStringLiteral("含税价"), amounts.withTax);
                setValue(columns, values, QStringLiteral("合计_增值税"), amounts.totalVat);
                setValue(columns, values, QStringLiteral("合计_含税价"), amounts.totalWithTax);
            }
            // The b4 row is inserted first. The print row then takes the same columns and values,
            // plus sort1 and the print-only columns, so those columns never reach b4.
            if (!insert(QStringLiteral("b4"), columns, values, error))
                return false;
            const int sourceAt = int(columns.indexOf(QStringLiteral("SOURCE")));
            setValue(columns, values, QStringLiteral("sort1"),
                     printSort1ForSource(sourceAt >= 0 ? values.value(sourceAt).toString() : QString()));
            for (int i = 0; i < m.printColumns.size(); ++i)
                setValue(columns, values, m.printColumns.at(i), m.printValues.value(i));
            if (!insert(m.printTable, columns, values, error))
                return false;
        }
        return true;
    }

private:
    bool insert(const QString &table, const QStringList &columns, const QVariantList &values, QString *error)
    {
        // The cache key is the table and its column list joined by newlines. Materials with the
        // same table and column set share one prepared statement; a different set prepares a new
        // one.
        const QString key = table + QLatin1Char('\n') + columns.join(QLatin1Char('\n'));
        auto found = m_statements.find(key);
        if (found == m_statements.end()) {
            Statement statement = prepareInsert(m_db, table, columns, error);
            if (!statement.isValid())
                return false;
            found = m_statements.emplace(key, std::move(statement)).first;
        }
        Statement &statement = found->second;
        statement.reset();
        statement.bindAll(values);
        return statement.exec(error);
    }

    AppState &m_state;
    Database &m_db;
    // Holds the prepared statements for the lifetime of this writer, one per key.
    std::map<QString, Statement> m_statements;
};

// The settings' OK in mode "导入工程" from code, then 表三乙/丙, 表四 and the
// full computation of the item.
bool setUpUnitItem(AppState &state, Prompter &prompter, const ForeignUnitItem &unit, QString *error)
{
    // The shared state's current item becomes this unit and stays so after success;
    // writeForeignProject restores it only on failure.
    state.currentItemCode = unit.code;
    state.currentItemName = unit.name;
    SettingsModel model(state);
    if (!model.load(error))
        return false;
    model.setMode(SettingsMode::Import);
    // settings is optional; without it the model keeps what load gave it in import mode.
    if (unit.settings)
        unit.settings(model);
    SettingsApplyRequest request;
    request.mode = model.mode();
    request.values = model.values();
    request.flags = model.flags();
    // The settings are applied as if OK had been pressed, with no dialog on screen.
    request.dialogVisible = false;
    request.selectedItemCode = unit.code;
    ItemTree items(state, prompter);
    FeeTotals totals;
    if (!LoadFeeTotals(state.projectConnection, unit.code, totals, error))
        return false;
    // The steps run in this order, and && stops at the first failure, returning its error without
    // running the rest.
    return ApplySettings(state, items, totals, request, nullptr, error)
        && rejxb(state.projectContext(), unit.code, totals, error)
        && rcj(state.projectContext(), unit.code, totals, error)
        && jsall(state.projectContext(), unit.code, state.exchangeRate, totals, error);
}

} // namespace

QString foreignText(const ForeignRecord &record, const char *column)
{
    // Records are keyed by lower-case column names, so the name is lowered before the look-up.
    const QVariant value = record.value(QString::fromUtf8(column).toLower());
    if (!value.isValid() || value.isNull())
        return QString();
    // A double is written out through plainDecimal rather than through QVariant's own text
    // conversion.
    if (value.typeId() == QMetaType::Double)
        return plainDecimal(value.toDouble());
    return value.toString();
}

bool hasForeignValue(const ForeignRecord &record, const char *column)
{
    return !foreignText(record, column).isEmpty();
}

std::optional<bool> foreignFlag(const ForeignRecord &record, const char *column)
{
    // true and false match in any case after trimming. Any other finite number is true when it is
    // nonzero, so both 1 and -1 read as true.
    const QString text = foreignText(record, column).trimmed().toLower();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    double number = 0;
    if (text.isEmpty() || !toFiniteNumber(text, &number))
        return std::nullopt;
    return number != 0;
}

std::optional<double> foreignNumber(const ForeignRecord &record, const char *column)
{
    double number = 0;
    const QString text = foreignText(record, column).trimmed();
    if (text.isEmpty() || !toFiniteNumber(text, &number))
        return std::nullopt;
    return number;
}

QString foreignChildIndex(const QString &parentIndex, int number)
{
    // Numbers outside 1 to 99 give an empty text, which writeForeignProject reports as too many
    // children. For example, parent "0102" with 12 gives "010212".
    if (number < 1 || number > 99)
        return QString();
    return parentIndex + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

QString foreignCategoryOrDefault(const QString &category)
{
    // The match is exact, text for text; any name not among the known categories falls back to
    // categoryName(6).
    for (const MaterialCategory &known : materialCategories()) {
        if (known.name == category)
            return category;
    }
    return categoryName(6);
}

bool writeForeignProject(AppState &state, Prompter &prompter, const ForeignProject &project, QString *error)
{
    QString failure;
    // Fails before any state is changed if the project library cannot be opened for the settings.
    if (!openProjectLibraryForSettings(state, &failure))
        return fail(error, failure);
    Database &db = state.projectConnection;
    const QString previousCode = state.currentItemCode;
    const QString previousName = state.currentItemName;
    // rollBack puts the previous current item back and returns false with the failure text.
    auto rollBack = [&] {
        state.currentItemCode = previousCode;
        state.currentItemName = previousName;
        return fail(error, failure);
    };

    Transaction projectTransaction(db);
    std::optional<Transaction> libraryTransaction;
    // The library gets a transaction of its own only when its connection is open.
    if (state.libraryConnection.isOpen())
        libraryTransaction.emplace(state.libraryConnection);
    // Returns before any state has changed, so nothing needs restoring.
    if (!projectTransaction.isActive())
        return fail(error, db.errorString());

    // The tree under the template's own project root.
    const QString root = db.queryValue(QStringLiteral("SELECT 索引 FROM gcxx WHERE length(索引)=2 ORDER BY 索引, id LIMIT 1"))
                             .toString();
    // The root is the first two-character 索引 in gcxx, ordered by index and then by id; an empty
    // result gives "01".
    const QString rootIndex = root.isEmpty() ? QStringLiteral("01") : root;
    Statement insertItem = db.prepare(
        QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称, 造价) VALUES (?, ?, ?, 0)"), &failure);
    if (!insertItem.isValid())
        return rollBack();
    // Singles are numbered from 1 under the root, and units from 1 under their single, so the
    // 100th of either stops the write.
    int s = 0;
    for (const ForeignSingleItem &single : project.singles) {
        const QString singleIndex = foreignChildIndex(rootIndex, ++s);
        if (singleIndex.isEmpty()) {
            failure = QStringLiteral("单项工程超过99个");
            return rollBack();
        }
        insertItem.reset();
        // A single item has no item code, so it is bound with an empty text; 造价 starts at 0 for
        // singles and units alike.
        insertItem.bindAll({singleIndex, QString(), single.name});
        if (!insertItem.exec(&failure))
            return rollBack();
        int m = 0;
        for (const ForeignUnitItem &unit : single.units) {
            const QString unitIndex = foreignChildIndex(singleIndex, ++m);
            if (unitIndex.isEmpty()) {
                failure = QStringLiteral("单位工程超过99个");
                return rollBack();
            }
            insertItem.reset();
            insertItem.bindAll({unitIndex, unit.code, unit.name});
            if (!insertItem.exec(&failure))
                return rollBack();
        }
    }

    // Plain rows and then materials are written after the whole tree, in the order the project
    // lists them.
    for (const ForeignTableRows &rows : project.tables) {
        if (!insertRows(db, rows, &failure))
            return rollBack();
    }
    MaterialWriter materials(state);
    if (!materials.write(project.materials, &failure))
        return rollBack();

    // firstName keeps the first unit's name, even if that name is empty, and loadlist receives it
    // after the commit.
    QString firstName;
    for (const ForeignSingleItem &single : project.singles) {
        for (const ForeignUnitItem &unit : single.units) {
            if (firstName.isEmpty())
                firstName = unit.name;
            // Settings and computations run for each unit in tree order, and each run leaves that
            // unit as the state's current item.
            if (!setUpUnitItem(state, prompter, unit, &failure))
                return rollBack();
        }
    }

    // Only the project commit decides the result. A failed library commit is shown, but the
    // conversion still returns true.
    if (!projectTransaction.commit(&failure))
        return rollBack();
    if (libraryTransaction && !libraryTransaction->commit(&failure))
        prompter.exclamation(failure);
    loadlist(state, firstName);
    return true;
}

QString foreignProjectTarget(const QString &title, const QString &extension)
{
    const QString folder = programFile(QStringLiteral("我的工程"));
    const QDir dir(folder);
    QString candidate = dir.filePath(title + QLatin1Char('.') + extension);
    // Both the file and its working copy are checked, numbering from 2: when "A.qdrp" exists, the
    // next names tried are "A(2).qdrp", then "A(3).qdrp".
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo::exists(workingCopyPath(candidate, extension)); ++n)
        candidate = dir.filePath(title + QStringLiteral("(%1).").arg(n) + extension);
    return candidate;
}

bool convertIntoNewProject(AppState &state, ProjectSession &session, Prompter &prompter, const ForeignProject &project)
{
    // Without a project extension in the state, "qdrp" is used both for the target and for the
    // blank template.
    const QString extension = state.projectExtension.isEmpty() ? QStringLiteral("qdrp") : state.projectExtension;
    NewProjectPlan plan;
    plan.target = foreignProjectTarget(project.title, extension);
    plan.name = QFileInfo(plan.target).completeBaseName();
    plan.templatePath = programFile(QStringLiteral("模板文件/空白工程.") + extension);
    // Makes the target's folder before the session creates the project there.
    QDir().mkpath(QFileInfo(plan.target).absolutePath());
    // The session asks about the open project first; Cancel stops here with
    // nothing written.
    if (!session.createProject(plan))
        return false;
    QString error;
    // After the new project exists, a failed write is shown here with its error on a second line
    // when there is one, and false is returned.
    if (!writeForeignProject(state, prompter, project, &error)) {
        QString message = QStringLiteral("转换没有完成，工程中没有写入转换的数据。");
        if (!error.isEmpty())
            message += QLatin1Char('\n') + error;
        prompter.exclamation(message);
        return false;
    }
    return true;
}

} // namespace Quadrel
