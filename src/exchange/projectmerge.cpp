#include "exchange/projectmerge.h"

#include "common/appstate.h"
#include "common/fileutil.h"
#include "engine/consumption.h"
#include "engine/feeparents.h"
#include "platform/base/errortext.h"
#include "projectfiles/filelock.h"
#include "projectfiles/itemcopy.h"
#include "projectfiles/itemtree.h"
#include "projectfiles/itemsettings.h"
#include "projectfiles/projectfileutil.h"
#include "projectfiles/projectschema.h"
#include "projectfiles/projectsession.h"
#include "projectfiles/projectupgrade.h"
#include "projectfiles/settingcodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <memory>

namespace Quadrel {

namespace {

// The new file of a merge is built as "~$merge-" + a UUID + ".qdrp" beside
// its target, copied there through the temporary "." + "~" + that name + "."
// + six letters or digits (as every copy of a file is); either may have
// the journal, log and shared memory SQLite keeps beside it. Nothing else
// ever matches. Group 1 is the file, group 2 the companion's ending.
const QRegularExpression &mergeScratchName()
{
    static const QRegularExpression name([]() -> QString {
        const QString file =
            QStringLiteral("~\\$merge-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.qdrp");
        return QStringLiteral("^(") + file + QStringLiteral("|\\.~") + file
               + QStringLiteral("\\.[A-Za-z0-9]{6})(-journal|-wal|-shm)?$");
    }());
    return name;
}

QString newMergeScratch(const QString &folder)
{
    return folder + QStringLiteral("/~$merge-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
           + QStringLiteral(".qdrp");
}

// A file in WAL mode keeps its log and shared memory beside it after a
// read-only connection closes, since only a writer may remove them. Opened
// and closed read and write, SQLite takes them away (unless another program
// uses them); the file's contents stay as they are.
void releaseReadFile(const QString &path)
{
    settleInterruptedWrite(path);
}

// Two digits for a level of 索引: 1 → "01", 12 → "12".
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The name after the first "]", the whole name when it has none.
QString afterBracket(const QString &name)
{
    const int at = name.indexOf(QLatin1Char(']'));
    return at < 0 ? name : name.mid(at + 1);
}

int versionRank(const Database &db)
{
    const QString version = inspectProjectUpgrade(db, false).plan.fromVersion;
    return projectFormatVersions().indexOf(version);
}

// A source opened read-only, or its upgraded temporary copy.
struct OpenSource
{
    Database db;
    std::unique_ptr<QTemporaryDir> scratch;
};

bool openSource(const MergeFile &file, int firstRank, const SourceUpgrade &upgrade, OpenSource *source,
                QString *error)
{
    if (!source->db.open(file.path, error, Database::Access::ReadOnly))
        return false;
    if (!upgrade || versionRank(source->db) >= firstRank)
        return true;
    // An older file is upgraded in a copy; the file itself stays as it is.
    source->db.close();
    source->scratch = std::make_unique<QTemporaryDir>();
    const QString copy = source->scratch->filePath(QStringLiteral("source.qdrp"));
    if (!source->scratch->isValid() || !QFile::copy(file.path, copy)) {
        setError(error, QStringLiteral("无法复制") + file.path);
        return false;
    }
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The upgrade writes the copy: the file's own triggers go before they
    // could act on its rows.
    return source->db.open(copy, error) && removeForeignSchemaObjects(source->db, error) && upgrade(source->db, error);
}

// The attached source's tables (merge_source) with their columns, read once
// a source: the source changes from file to file under one name.
using SourceTables = QHash<QString, QStringList>;

// The columns of table that both files have, in the new file's spelling;
// id only when asked for.
QStringList sharedColumns(const Database &db, const SourceTables &sourceTables, const QString &table, bool withId = false)
{
    const QStringList source = sourceTables.value(table.toLower());
    QStringList shared;
    for (const QString &column : db.tableColumns(table)) {
        if (!withId && column.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0)
            continue;
        for (const QString &other : source) {
            if (other.compare(column, Qt::CaseInsensitive) == 0) {
                shared << column;
                break;
            }
        }
    }
    return shared;
}

// Only a real table of the source is read; a view of the name is not data.
bool sourceHasTable(const SourceTables &sourceTables, const QString &table)
{
    return sourceTables.contains(table.toLower());
}

bool hasIdColumn(const QStringList &columns)
{
    for (const QString &column : columns) {
        if (column.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Every row of the attached source (merge_source) whose item temp.merge_codes
// names goes into the same table of db under the item's new code, one
// statement a table. Rows keep their ids shifted past the new file's own, so
// a consumption line's 表三甲 row (hlb.bh) and a fee row's parent (base of 表二
// and 表五甲) move by the same shift; a link to a row that was not copied
// stays as it was.
bool copyUnitRows(Database &db, const SourceTables &sourceTables, QString *error)
{
    qint64 quotaShift = 0;
    const QString copied = QStringLiteral(" IN (SELECT id FROM merge_source.%1 WHERE 项目编号 IN (SELECT old FROM temp.merge_codes))");
    for (const QString &table : itemTables(ItemTableRole::Copied)) {
        if (!db.hasTable(table) || !sourceHasTable(sourceTables, table))
            continue;
        const QStringList columns = sharedColumns(db, sourceTables, table);
        bool itemColumn = false;
        for (const QString &column : columns)
            itemColumn = itemColumn || sameName(column, QStringLiteral("项目编号"));
        if (!itemColumn)
            continue;
        const bool ids = hasIdColumn(db.tableColumns(table)) && hasIdColumn(sourceTables.value(table.toLower()));
        const qint64 shift =
            ids ? db.queryValue(QStringLiteral("SELECT ifnull(max(id),0) FROM ") + quoteIdentifier(table)).toLongLong() : 0;
        const QString source = QStringLiteral("merge_source.") + quoteIdentifier(table);
        QStringList into;
        QStringList values;
        if (ids) {
            into << QStringLiteral("id");
            values << QStringLiteral("s.id+") + QString::number(shift);
        }
        for (const QString &column : columns) {
            const QString name = quoteIdentifier(column);
            into << name;
            if (sameName(column, QStringLiteral("项目编号"))) {
                values << QStringLiteral("m.new");
            } else if (sameName(table, QStringLiteral("hlb")) && sameName(column, QStringLiteral("bh"))) {
                values << QStringLiteral("CASE WHEN s.bh") + copied.arg(QStringLiteral("b3j")) + QStringLiteral(" THEN s.bh+")
                              + QString::number(quotaShift) + QStringLiteral(" ELSE s.bh END");
            } else if (ids && sameName(column, QStringLiteral("base"))
                       && (sameName(table, QStringLiteral("b2")) || sameName(table, QStringLiteral("B5j")))) {
                values << QStringLiteral("CASE WHEN s.base") + copied.arg(quoteIdentifier(table))
                              + QStringLiteral(" THEN s.base+") + QString::number(shift) + QStringLiteral(" ELSE s.base END");
            } else {
                values << QStringLiteral("s.") + name;
            }
        }
        if (!db.exec(QStringLiteral("INSERT INTO ") + quoteIdentifier(table) + QStringLiteral(" (") + into.join(QStringLiteral(", "))
                         + QStringLiteral(") SELECT ") + values.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + source
                         + QStringLiteral(" s JOIN temp.merge_codes m ON m.old=s.项目编号 ORDER BY s.rowid"),
                     {}, error))
            return false;
        if (sameName(table, QStringLiteral("b3j")))
            quotaShift = shift;
    }
    return true;
}

// The tables holding rows of an item, the item tree and the take-off lines
// on 表三甲 rows among them: of these only the ticked units' rows reach the
// new file (of the take-off lines none), never the rest of the first file's
// items.
bool holdsItemRows(const QString &table)
{
    static const QStringList tables = itemTables(ItemTableRole::Item) << QStringLiteral("gcl");
    for (const QString &name : tables) {
        if (sameName(table, name))
            return true;
    }
    return false;
}

// What the first file holds beside its items (系统信息, the report list and
// table settings) goes into the new file row for row, ids kept: the tables
// of the new file that hold no item rows and are not the item tree.
bool copyProjectRows(Database &db, const SourceTables &sourceTables, QString *error)
{
    const QVector<QVariantList> tables = db.queryRows(
        QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    for (const QVariantList &row : tables) {
        const QString table = row.value(0).toString();
        if (holdsItemRows(table) || !sourceHasTable(sourceTables, table))
            continue;
        const QString columns = [&] {
            QStringList quoted;
            for (const QString &column : sharedColumns(db, sourceTables, table, true))
                quoted << quoteIdentifier(column);
            return quoted.join(QStringLiteral(", "));
        }();
        if (columns.isEmpty())
            continue;
        if (!db.exec(QStringLiteral("INSERT INTO main.") + quoteIdentifier(table) + QStringLiteral(" (") + columns
                         + QStringLiteral(") SELECT ") + columns + QStringLiteral(" FROM merge_source.")
                         + quoteIdentifier(table),
                     {}, error))
            return false;
    }
    return true;
}

// A source the merge reads must have every table and column its format
// has; one that lacks any would give a new project with rows missing or
// filed under no item.
bool checkSourceColumns(const Database &source, const SourceTables &sourceTables, const QString &path, QString *error)
{
    const QStringList missing =
        missingProjectColumns(sourceTables, inspectProjectUpgrade(source, false).plan.fromVersion);
    if (missing.isEmpty())
        return true;
    setError(error, mergeSourceDamagedMessage(path) + QStringLiteral("\n缺少：") + missing.join(QStringLiteral("、")));
    return false;
}

} // namespace

bool readMergeFile(const QString &path, MergeFile *file, QString *error)
{
    if (!isProjectFile(path)) {
        setError(error, path);
        return false;
    }
    QString readError;
    QVector<ItemNode> rows;
    {
        Database db;
        if (!db.open(path, error, Database::Access::ReadOnly))
            return false;
        rows = readItemListing(db, &readError).nodes;
    }
    releaseReadFile(path);
    if (!readError.isEmpty()) {
        setError(error, readError);
        return false;
    }
    MergeFile result;
    result.path = path;
    result.title = FileTitle(path);
    for (const ItemNode &row : rows) {
        const int length = row.index.length();
        MergeNode node;
        node.kind = length == 2 ? MergeNode::Kind::File : length == 4 ? MergeNode::Kind::Single : MergeNode::Kind::Unit;
        node.code = row.code;
        node.name = node.kind == MergeNode::Kind::File ? result.title : row.name;
        result.nodes.append(node);
    }
    *file = result;
    return true;
}

QString mergeTargetPath(const QString &folder, const QString &name, const QString &extension)
{
    const QString file = pathComponent(name);
    if (file.isEmpty())
        return QString();
    return QDir(folder).filePath(file + QLatin1Char('.') + extension);
}

bool planMerge(const QVector<MergeFile> &files, MergePlan *plan, QString *error)
{
    MergePlan result;
    QHash<QString, int> singleByName;
    const auto singleFor = [&](const QString &name) {
        const auto found = singleByName.constFind(name);
        if (found != singleByName.cend())
            return found.value();
        MergePlan::Single single;
        single.code = twoDigits(result.singles.size() + 1);
        single.index = QStringLiteral("01") + single.code;
        single.name = name;
        result.singles.append(single);
        singleByName.insert(name, result.singles.size() - 1);
        return int(result.singles.size() - 1);
    };
    for (int f = 0; f < files.size(); ++f) {
        const MergeNode *ownSingle = nullptr;
        for (const MergeNode &node : files.at(f).nodes) {
            if (node.kind == MergeNode::Kind::File)
                continue;
            if (node.kind == MergeNode::Kind::Single) {
                ownSingle = &node;
                if (node.ticked)
                    singleFor(node.name);
                continue;
            }
            if (!node.ticked)
                continue;
            if (!ownSingle) {
                setError(error, projectMergeFailedMessage(QStringLiteral("[") + files.at(f).title + QStringLiteral("]")
                                                          + node.name + QStringLiteral("不在单项工程之下")));
                return false;
            }
            const int s = singleFor(ownSingle->name);
            MergePlan::Unit unit;
            const int u = result.units.size() + 1;
            unit.file = f;
            unit.sourceCode = node.code;
            unit.index = result.singles.at(s).index + twoDigits(u);
            unit.code = QStringLiteral("%1").arg(u, 3, 10, QLatin1Char('0'));
            unit.itemName = afterBracket(node.name);
            unit.name = QLatin1Char('[') + unit.code + QLatin1Char(']') + unit.itemName;
            result.units.append(unit);
        }
    }
    if (result.singles.size() > 99 || result.units.size() > 99) {
        setError(error, mergeTooManyItemsMessage());
        return false;
    }
    *plan = result;
    return true;
}

SourceUpgrade upgradeWithLibrary(const AppState &state)
{
    if (!state.libraryConnection.isOpen())
        return SourceUpgrade();
    const QString library = state.libraryConnection.path();
    const QString family = state.editionFamily;
    const bool vatEra = state.isVatEraLibrary();
    const Configuration config = state.config;
    return [library, family, vatEra, config](Database &copy, QString *error) {
        AppState scratch(config);
        scratch.editionFamily = family;
        if (!scratch.libraryConnection.open(library, error, Database::Access::ReadOnly))
            return false;
        scratch.projectConnection = std::move(copy);
        UpgradeHooks hooks;
        hooks.makeAddrcj = [&scratch] { return makeUpgradeAddrcjHook(scratch.projectContext()); };
        hooks.sjfyb = [&scratch](FeeParentScope scope, QString *e) {
            return sjfyb(scratch.projectConnection, scope, scratch.currentItemCode, e);
        };
        const bool ok = upgradeProject(scratch, vatEra, hooks, nullptr, error);
        copy = std::move(scratch.projectConnection);
        return ok;
    };
}

bool hbgc(const QVector<MergeFile> &files, const QString &rootName, const QString &target,
          const SourceUpgrade &upgrade, QString *error)
{
    if (files.isEmpty()) {
        setError(error, projectMergeFailedMessage(QString()));
        return false;
    }
    MergePlan plan;
    if (!planMerge(files, &plan, error))
        return false;
    // However the merge ends, its sources are left as they were found.
    struct ReleaseSources
    {
        const QVector<MergeFile> &files;
        ~ReleaseSources()
        {
            for (const MergeFile &file : files)
                releaseReadFile(file.path);
        }
    } releaseSources {files};

    // The new file takes the format and layout of the first file, built
    // from the program's own tables: nothing of a source but its rows (no
    // trigger, view or table definition) reaches it.
    QString version;
    bool vatLayout = false;
    QString reason;
    {
        Database first;
        if (!first.open(files.first().path, &reason, Database::Access::ReadOnly)) {
            setError(error, projectMergeFailedMessage(files.first().path + QLatin1Char('\n') + reason));
            return false;
        }
        const UpgradeResult found = inspectProjectUpgrade(first, false);
        version = found.plan.fromVersion;
        vatLayout = !found.vatMode.isEmpty();
        if (!projectFormatVersions().contains(version)) {
            setError(error, projectMergeFailedMessage(mergeSourceDamagedMessage(files.first().path)));
            return false;
        }
    }
    const int firstRank = int(projectFormatVersions().indexOf(version));

    const QString folder = QFileInfo(target).absolutePath();
    removeAbandonedMergeFiles(folder);
    const QString scratch = newMergeScratch(folder);
    // An empty file is an empty database: made so, the scratch file costs no
    // write to disk of its own before the rows go in.
    {
        QFile empty(scratch);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            setError(error, projectMergeFailedMessage(QStringLiteral("无法写入") + scratch));
            return false;
        }
    }
    // Held until it has its name or is gone: the clean-up of another running
    // program leaves it alone.
    FileLock hold;
    const auto fail = [&](const QString &why) {
        removeDatabaseFile(scratch);
        hold.release();
        setError(error, projectMergeFailedMessage(why));
        return false;
    };
    if (!hold.tryLock(scratch, FileLock::Create::Never))
        return fail(QStringLiteral("无法写入") + scratch);

    {
        Database db;
        if (!db.open(scratch, &reason))
            return fail(reason);
        // The scratch file becomes the project only by the rename at the
        // end; a failure deletes it. So it keeps no journal and waits for no
        // disk.
        if (!db.exec(QStringLiteral("PRAGMA journal_mode=OFF"), {}, &reason)
            || !db.exec(QStringLiteral("PRAGMA synchronous=OFF"), {}, &reason)
            || !createProjectSchema(db, version, &reason))
            return fail(reason);
        {
            Transaction transaction(db);
            if (!transaction.isActive())
                return fail(db.errorString());
            bool ok = insertItemNode(db, QStringLiteral("01"), QStringLiteral("00"), rootName, &reason);
            for (const MergePlan::Single &single : plan.singles) {
                if (ok)
                    ok = insertItemNode(db, single.index, single.code, single.name, &reason);
            }
            if (!ok || !db.exec(QStringLiteral("CREATE TEMP TABLE merge_codes (old TEXT PRIMARY KEY, new TEXT)"), {},
                                &reason)
                || !transaction.commit(&reason))
                return fail(reason);
        }

        // File by file: the source is attached and every table takes its
        // ticked units' rows in one statement.
        for (int f = 0; f < files.size(); ++f) {
            QVector<const MergePlan::Unit *> units;
            for (const MergePlan::Unit &unit : plan.units) {
                if (unit.file == f)
                    units.append(&unit);
            }
            // The first file is read even without a ticked unit: the new
            // project holds its settings.
            if (units.isEmpty() && f > 0)
                continue;
            OpenSource source;
            if (!openSource(files.at(f), firstRank, upgrade, &source, &reason))
                return fail(files.at(f).path + QLatin1Char('\n') + reason);
            if (!db.exec(QStringLiteral("ATTACH DATABASE ? AS merge_source"), {source.db.path()}, &reason))
                return fail(files.at(f).path + QLatin1Char('\n') + reason);
            const SourceTables sourceTables = projectTableColumns(db, QStringLiteral("merge_source"));
            if (!checkSourceColumns(source.db, sourceTables, files.at(f).path, &reason)) {
                db.exec(QStringLiteral("DETACH DATABASE merge_source"));
                return fail(reason);
            }
            bool ok = true;
            {
                Transaction transaction(db);
                ok = transaction.isActive() && db.exec(QStringLiteral("DELETE FROM temp.merge_codes"), {}, &reason)
                     && (f > 0 || copyProjectRows(db, sourceTables, &reason));
                for (const MergePlan::Unit *unit : units) {
                    ok = ok
                         && insertItemNode(db, unit->index, unit->code, unit->name, &reason)
                         && db.exec(QStringLiteral("INSERT INTO temp.merge_codes (old, new) VALUES (?, ?)"),
                                    {unit->sourceCode, unit->code}, &reason);
                }
                ok = ok && copyUnitRows(db, sourceTables, &reason);
                for (const MergePlan::Unit *unit : units) {
                    ok = ok && storeItemCost(db, unit->code, vatLayout, &reason)
                         && nameCopiedItemSettings(db, unit->code, unit->itemName, &reason);
                }
                ok = ok && transaction.commit(&reason);
            }
            db.exec(QStringLiteral("DETACH DATABASE merge_source"));
            if (!ok)
                return fail(reason);
        }
        db.close();
    }

    // The whole new file takes the target's name in one step, replacing the
    // old one only then: a kill before leaves the old file as it was.
    if (std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(QStringLiteral("无法写入") + target);
    return true;
}

int removeAbandonedMergeFiles(const QString &folder)
{
    return removeAbandonedFiles(folder, mergeScratchName());
}

QString mergeNameMissingMessage()
{
    return QStringLiteral("提示!请录入工程名称");
}

QString mergeTargetIsSourceMessage()
{
    return QStringLiteral("合并后的工程不能与所选工程或已打开的工程同名，请另取工程名称！");
}

QString mergeReplaceQuestion(const QString &path)
{
    return QStringLiteral("工程文件[") + path + QStringLiteral("]已经存在，是否替换？");
}

QString projectMergeFailedMessage(const QString &reason)
{
    return reason.isEmpty() ? QStringLiteral("合并工程失败！") : QStringLiteral("合并工程失败！\n") + reason;
}

QString mergeSourceDamagedMessage(const QString &path)
{
    return QStringLiteral("文件已损坏或格式不对：") + path;
}

QString mergeTooManyItemsMessage()
{
    return QStringLiteral("合并后的工程最多可有99个单项工程和99个单位工程！");
}

} // namespace Quadrel
