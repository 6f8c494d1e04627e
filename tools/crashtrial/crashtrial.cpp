// The crash-trial driver: scripts/crashtrials starts "run", kills it with
// SIGKILL at a random moment and then runs "check".
//
// run   loops over the work a user does with project files, through the
//       program's own session, quota entry, computations, imports, merges,
//       conversions and upgrades: open 试验.qdrp, set its sequence number,
//       enter quota rows, 造价计算, import a main material, apply its market
//       price, save, save as 试验-另存.qdrp, close; merge the two into
//       合并.qdrp; convert a 盛发 table into 盛发样例.qdrp (the last one
//       deleted first) and save it; build an old-format 旧格式.qdrp, open
//       it (the upgrade runs), save, close. Every completed step is
//       appended to crashtrial.log in the program folder.
// check prints one line per loss and exits 1 when there is one. A project
//       file must open as a project, pass PRAGMA integrity_check, hold a
//       committed state and open again in a fresh session (no lock-out).
//       Working copies must open and pass the check too: crash recovery
//       takes them. After the clean-up of the next start and of the next
//       merge, 我的工程 holds no file of ours but the projects above (with
//       SQLite's files), the program folder no temporary of a save, the
//       temporary folder no reader's scratch folder; and no file reader of
//       the trial still runs.
//
// Committed state: cycle n writes 试验序号 = n and n % 3 + 1 quota rows into
// item A1 of 试验.qdrp before it saves; a saved file therefore holds a
// sequence number with exactly its number of rows, never behind the last
// save the log confirms for that file and never beyond the last cycle begun.
// The item total (造价) of a saved 试验 file, and of each unit item of
// 合并.qdrp, is one the log records as computed in the cycle of its
// sequence number; its main material carries the market price of that
// cycle. 盛发样例.qdrp holds the converted quota rows of one cycle, all of
// them (quantity n, n % 3 + 1 rows); no 盛发样例(2).qdrp or other name ever.
// 旧格式.qdrp holds its sequence number, one quota row and either the old
// format it was built at (with that format's tables and columns) or the
// current one (with every table and column of the current format); once
// the log confirms its upgraded save, only the current format.
//
// Both refuse to run without QUADREL_HOME, so real user data is never
// touched.
#include "common/appstate.h"
#include "common/programfolder.h"
#include "engine/consumption.h"
#include "engine/feeformulas.h"
#include "engine/feeparents.h"
#include "engine/fullcomputation.h"
#include "engine/pricefileapply.h"
#include "engine/quotaentry.h"
#include "exchange/foreignconversion.h"
#include "exchange/foreignparadox.h"
#include "exchange/projectmerge.h"
#include "exchange/tableimport.h"
#include "platform/db/database.h"
#include "platform/tables/outsidereader.h"
#include "platform/tables/tablesource.h"
#include "platform/ui/prompter.h"
#include "projectfiles/itemtree.h"
#include "projectfiles/projectfileutil.h"
#include "projectfiles/projectschema.h"
#include "projectfiles/projectsession.h"
#include "projectfiles/workingcopies.h"
#include "settings/feerows/applysettings.h"
#include "settings/settingsmodel.h"
#include "support/projectfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <filesystem>

using namespace Quadrel;

namespace {

const QString kItem = QStringLiteral("A1");
const QString kSequenceKey = QStringLiteral("试验序号");
// The quota rows the trials enter, among the rows of 表三甲.
const QString kQuotaRows = QStringLiteral("定额编号 IN ('TXL1-002', 'TXL2-020', 'TXL3-010')");

QString mainProject()
{
    return programFile(QStringLiteral("我的工程/试验.qdrp"));
}

QString savedAsProject()
{
    return programFile(QStringLiteral("我的工程/试验-另存.qdrp"));
}

QString oldProject()
{
    return programFile(QStringLiteral("我的工程/旧格式.qdrp"));
}

QString mergedProject()
{
    return programFile(QStringLiteral("我的工程/合并.qdrp"));
}

const QString kConversionTitle = QStringLiteral("盛发样例");

QString convertedProject()
{
    return programFile(QStringLiteral("我的工程/") + kConversionTitle + QStringLiteral(".qdrp"));
}

// The main material the trials import and price.
const QString kMaterial = QStringLiteral("ZC-试验");

double marketPriceOfCycle(qint64 n)
{
    return 10.0 + double(n % 7);
}

// The 造价 of every unit item, in tree order, as exact text.
QStringList unitTotals(const Database &db)
{
    QStringList totals;
    for (const QVariantList &row :
         db.queryRows(QStringLiteral("SELECT 造价 FROM gcxx WHERE length(索引) = 6 ORDER BY 索引")))
        totals << QString::number(row.value(0).toDouble(), 'g', 17);
    return totals;
}

QString logPath()
{
    return programFile(QStringLiteral("crashtrial.log"));
}

// The old formats the upgrade trials cycle through.
QStringList oldFormats()
{
    QStringList formats = projectFormatVersions();
    formats.removeAll(currentProjectFormat());
    return formats;
}

int rowsOfCycle(qint64 n)
{
    return n == 0 ? 0 : int(n % 3) + 1;
}

void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// ---------------------------------------------------------------- the log

void logLine(const QString &line)
{
    QFile log(logPath());
    if (log.open(QIODevice::Append | QIODevice::Text))
        log.write((line + QLatin1Char('\n')).toUtf8());
}

struct Progress
{
    qint64 lastBegun = -1;           // the last cycle begun
    QMap<QString, qint64> saved;     // file name -> sequence number of its last confirmed save
    qint64 oldBuilt = -1;            // the cycle whose 旧格式.qdrp was last put in place
    qint64 oldUpgraded = -1;         // the cycle whose upgraded 旧格式.qdrp was last saved
    QMap<qint64, QSet<QString>> totals;   // cycle -> the item totals its computations gave
    qint64 merged = -1;              // the cycle of the last confirmed merge
    qint64 dropped = -1;             // the cycle that last deleted 盛发样例.qdrp
    qint64 converted = -1;           // the cycle of the last confirmed conversion
};

Progress readProgress()
{
    Progress progress;
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return progress;
    QTextStream in(&log);
    while (!in.atEnd()) {
        const QStringList words = in.readLine().split(QLatin1Char('\t'));
        if (words.size() < 2)
            continue;   // a line the kill cut short
        const qint64 n = words.last().toLongLong();
        if (words.first() == QLatin1String("begin"))
            progress.lastBegun = n;
        else if (words.first() == QLatin1String("saved") && words.size() == 3)
            progress.saved[words.at(1)] = n;
        else if (words.first() == QLatin1String("built"))
            progress.oldBuilt = n;
        else if (words.first() == QLatin1String("upgraded"))
            progress.oldUpgraded = n;
        else if (words.first() == QLatin1String("total") && words.size() == 3)
            progress.totals[words.at(1).toLongLong()].insert(words.at(2));
        else if (words.first() == QLatin1String("merged"))
            progress.merged = n;
        else if (words.first() == QLatin1String("dropped"))
            progress.dropped = n;
        else if (words.first() == QLatin1String("converted"))
            progress.converted = n;
    }
    return progress;
}

// ---------------------------------------------------------------- building files

// Builds a project at version with the unit item A1 under single item S1
// and the sequence number n beside path, then gives it path's name: a kill
// meanwhile leaves only the ".part" file.
bool buildProject(const QString &path, const QString &version, qint64 n, bool withQuotaRow, QString *error)
{
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));
    if (!QuadrelTest::createProjectAtVersion(part, version, error))
        return false;
    {
        Database db;
        if (!db.open(part, error))
            return false;
        Transaction transaction(db);
        bool ok = db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项工程')"), {}, error)
            && db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', ?, ?)"),
                       {kItem, QStringLiteral("[A1]光缆线路")}, error)
            && db.exec(QStringLiteral("INSERT INTO xtxx (mc, nr) VALUES (?, ?)"), {kSequenceKey, QString::number(n)}, error);
        if (ok && withQuotaRow)
            ok = db.exec(QStringLiteral("INSERT INTO b3j (项目编号, 定额编号, 定额编号1, 项目名称, 单位, 数量) "
                                        "VALUES (?, 'TXL1-002', 'TXL1-002', '光(电)缆工程施工测量', '100m', 5)"),
                         {kItem}, error);
        if (!ok || !transaction.commit(error))
            return false;
    }
    std::error_code failure;
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(path).toStdString(), failure);
    if (failure && error)
        *error = QString::fromStdString(failure.message());
    return !failure;
}

// ---------------------------------------------------------------- run

class Driver
{
public:
    Driver()
        : m_session(m_state, m_prompter)
    {
        SessionHooks hooks;
        // As the program: a save or close first brings the tables up to date.
        hooks.zjs = [this](QString *error) {
            return zjs(m_state.projectContext(), m_state.currentItemCode, m_state.exchangeRate, m_totals,
                       error);
        };
        hooks.upgrade.makeAddrcj = [this] { return makeUpgradeAddrcjHook(m_state.projectContext()); };
        hooks.upgrade.sjfyb = [this](FeeParentScope scope, QString *error) {
            return sjfyb(m_state.projectConnection, scope, m_state.currentItemCode, error);
        };
        m_session.setHooks(hooks);
        m_prompter.setDefaultAnswer(Prompter::Answer::No);
    }

    int run(qint64 cycles)
    {
        QString error;
        if (!seedProgramFolder(&error))
            return fail(error);
        QDir().mkpath(programFile(QStringLiteral("我的工程")));
        if (!QFileInfo::exists(mainProject())) {
            if (!buildProject(mainProject(), currentProjectFormat(), 0, false, &error))
                return fail(error);
            logLine(QStringLiteral("saved\t试验.qdrp\t0"));
        }
        qint64 n = readProgress().lastBegun + 1;
        if (n == 0)
            n = 1;
        for (qint64 done = 0; cycles < 0 || done < cycles; ++done, ++n) {
            logLine(QStringLiteral("begin\t%1").arg(n));
            if (!editSaveAndSaveAs(n, &error) || !merge(n, &error) || !convert(n, &error)
                || !upgradeOldProject(n, &error))
                return fail(error);
        }
        return 0;
    }

private:
    int fail(const QString &error)
    {
        say(QStringLiteral("crashtrial run: ") + error);
        const QStringList texts = m_prompter.texts();
        if (!texts.isEmpty())
            say(QStringLiteral("last message: ") + texts.last());
        return 2;
    }

    bool open(const QString &path, QString *error)
    {
        m_prompter.clear();
        m_state.openInPlace = false;
        if (m_session.opengcfile(path) != ProjectSession::OpenOutcome::Opened) {
            *error = QStringLiteral("cannot open ") + path;
            return false;
        }
        return true;
    }

    bool close(QString *error)
    {
        if (!m_session.closeProject()) {
            *error = QStringLiteral("cannot close ") + m_state.projectPath;
            return false;
        }
        return true;
    }

    bool editSaveAndSaveAs(qint64 n, QString *error)
    {
        if (!open(mainProject(), error))
            return false;
        Database &db = m_state.projectConnection;
        {
            Transaction transaction(db);
            if (!db.exec(QStringLiteral("DELETE FROM hlb WHERE bh IN (SELECT id FROM b3j WHERE 项目编号 = ?)"), {kItem}, error)
                || !db.exec(QStringLiteral("DELETE FROM b3j WHERE 项目编号 = ?"), {kItem}, error)
                || !db.exec(QStringLiteral("UPDATE xtxx SET nr = ? WHERE mc = ?"), {QString::number(n), kSequenceKey}, error)
                || !transaction.commit(error))
                return false;
            m_session.markChanged();
        }
        if (!setUpItem(error) || !enterQuotaRows(rowsOfCycle(n), error) || !computeImportAndPrice(n, error))
            return false;
        if (!m_session.save()) {
            *error = QStringLiteral("save failed");
            return false;
        }
        logLine(QStringLiteral("saved\t试验.qdrp\t%1").arg(n));
        if (!m_session.saveAsPath(savedAsProject())) {
            *error = QStringLiteral("save as failed");
            return false;
        }
        logLine(QStringLiteral("saved\t试验-另存.qdrp\t%1").arg(n));
        return close(error);
    }

    bool enterQuotaRows(int rows, QString *error)
    {
        m_state.currentItemCode = kItem;
        m_state.currentTableKey = QStringLiteral("but31");
        m_state.currentTableName = QStringLiteral("b3j");
        EntryServices services;
        services.dialog = [](const QuotaEntryDialogInput &) {
            QuotaEntryDialogResult result;
            result.accepted = true;
            result.quantity = QStringLiteral("2.5");
            return result;
        };
        static const char *const codes[] = {"TXL1-002", "TXL2-020", "TXL3-010"};
        qint64 anchor = 0;
        for (int r = 0; r < rows; ++r) {
            EntryOutcome outcome;
            if (!addh(m_state.projectContext(), m_prompter,
                      EntryTarget {m_state.currentItemCode, m_state.currentTableKey, m_state.projectLibraryName},
                      EntryAnchor {anchor}, QString::fromUtf8(codes[r]), EntryMode::Insert, services, &outcome, error))
                return false;
            if (!outcome.written) {
                *error = QStringLiteral("quota %1 was not entered").arg(QString::fromUtf8(codes[r]));
                return false;
            }
            anchor = outcome.rowId;
            m_session.markChanged();
        }
        return true;
    }

    // The settings dialog's OK for item A1, once: it generates the fee rows
    // that give the item a total.
    bool setUpItem(QString *error)
    {
        bool done = false;
        m_state.projectConnection.queryValue(QStringLiteral("SELECT 1 FROM b1 WHERE 项目编号 = ? LIMIT 1"), {kItem}, &done);
        if (done)
            return true;
        m_state.currentItemCode = kItem;
        m_state.currentItemName = QStringLiteral("[A1]光缆线路");
        SettingsModel model(m_state);
        if (!model.load(error))
            return false;
        // As a conversion confirms them: every generated table is written.
        model.setMode(SettingsMode::Import);
        SettingsApplyRequest request;
        request.mode = model.mode();
        request.values = model.values();
        request.flags = model.flags();
        request.dialogVisible = false;
        request.selectedItemCode = kItem;
        ItemTree items(m_state, m_prompter);
        if (!LoadFeeTotals(m_state.projectConnection, m_state.currentItemCode, m_totals, error)
            || !ApplySettings(m_state, items, m_totals, request, nullptr, error))
            return false;
        m_session.markChanged();
        return true;
    }

    // 造价计算, then the item's main material imported afresh and given the
    // cycle's market price; the item total that follows is logged.
    bool computeImportAndPrice(qint64 n, QString *error)
    {
        if (!computeCost(m_state.projectContext(), m_state.currentItemCode, m_state.exchangeRate, m_totals,
                         error))
            return false;
        m_session.markChanged();
        ImportOptions options;
        options.clear = true;
        const std::vector<QStringList> rows {{kMaterial, QStringLiteral("试验主材"), QStringLiteral("个"),
                                              QString::number(rowsOfCycle(n)), QStringLiteral("1")}};
        const QStringList mapping {QStringLiteral("编码"), QStringLiteral("材料名称"), QStringLiteral("单位"),
                                   QStringLiteral("数量"), QStringLiteral("单价")};
        if (importRows(m_state, m_totals, ImportTarget::Table4, mapping, rows, options, error) != 1)
            return false;
        m_session.markChanged();
        int updated = 0;
        if (!applyMarketPrices(m_state.projectContext(), m_totals, m_state.currentItemCode,
                               {{kMaterial, marketPriceOfCycle(n)}},
                               {{kMaterial, QStringLiteral("试验主材"), QString(), QStringLiteral("个"), 1.0}},
                               &updated, error))
            return false;
        if (updated != 1) {
            *error = QStringLiteral("the market price was not applied");
            return false;
        }
        m_session.markChanged();
        if (!zjs(m_state.projectContext(), m_state.currentItemCode, m_state.exchangeRate, m_totals, error))
            return false;
        logLine(QStringLiteral("total\t%1\t%2").arg(n).arg(unitTotals(m_state.projectConnection).value(0)));
        return true;
    }

    // hbgc of the two saved files into 合并.qdrp, replacing the last one.
    bool merge(qint64 n, QString *error)
    {
        QVector<MergeFile> files(2);
        if (!readMergeFile(mainProject(), &files[0], error) || !readMergeFile(savedAsProject(), &files[1], error))
            return false;
        if (!hbgc(files, QStringLiteral("合并工程"), mergedProject(), {}, error))
            return false;
        logLine(QStringLiteral("merged\t%1").arg(n));
        return true;
    }

    // A 盛发 project table of n % 3 + 1 quota rows of quantity n, converted
    // into a new 盛发样例.qdrp and saved. The user deletes the last one first
    // and declined the recovery of a copy a kill left of it.
    bool convert(qint64 n, QString *error)
    {
        cleanupWorkingCopies(QStringList {workingCopyPath(convertedProject(), QStringLiteral("qdrp"))});
        logLine(QStringLiteral("dropped\t%1").arg(n));
        removeDatabaseFile(convertedProject());

        TableData table;
        table.columns = QStringList {QStringLiteral("表格编号"), QStringLiteral("定额编号"), QStringLiteral("表三项目名称"),
                                     QStringLiteral("表三单位"), QStringLiteral("表三数量"), QStringLiteral("表三单位技工"),
                                     QStringLiteral("表三单位普工"), QStringLiteral("新建工程"), QStringLiteral("项目名称"),
                                     QStringLiteral("b2fymc")};
        table.rows.push_back({QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                              QStringLiteral("y"), QStringLiteral("试验转换"), QStringLiteral("SF01")});
        for (int r = 0; r < rowsOfCycle(n); ++r)
            table.rows.push_back({QStringLiteral("表三甲"), QStringLiteral("TXL1-002"), QStringLiteral("光(电)缆工程施工测量"),
                                  QStringLiteral("100m"), QString::number(n), QStringLiteral("1"), QStringLiteral("1"),
                                  QString(), QString(), QString()});
        ForeignProject project;
        if (!readForeignParadoxProject(table, kConversionTitle, &project, error))
            return false;
        m_prompter.clear();
        if (!convertIntoNewProject(m_state, m_session, m_prompter, project)) {
            *error = QStringLiteral("conversion failed");
            return false;
        }
        if (m_state.projectPath != convertedProject()) {
            *error = QStringLiteral("converted into ") + m_state.projectPath;
            return false;
        }
        if (!m_session.save()) {
            *error = QStringLiteral("save of the converted project failed");
            return false;
        }
        logLine(QStringLiteral("converted\t%1").arg(n));
        return close(error);
    }

    bool upgradeOldProject(qint64 n, QString *error)
    {
        const QStringList formats = oldFormats();
        if (!buildProject(oldProject(), formats.at(int(n % formats.size())), n, true, error))
            return false;
        logLine(QStringLiteral("built\t%1").arg(n));
        if (!open(oldProject(), error))
            return false;
        if (m_state.projectConnection.queryValue(QStringLiteral("SELECT nr FROM xtxx WHERE mc = '版本' ORDER BY id")).toString()
            != currentProjectFormat()) {
            *error = QStringLiteral("the old-format project was not upgraded");
            return false;
        }
        if (!m_session.save()) {
            *error = QStringLiteral("save of the upgraded project failed");
            return false;
        }
        logLine(QStringLiteral("upgraded\t%1").arg(n));
        return close(error);
    }

    AppState m_state;
    ScriptedPrompter m_prompter;
    ProjectSession m_session;
    FeeTotals m_totals;
};

// ---------------------------------------------------------------- check

using Shape = QMap<QString, QStringList>;

Shape shapeOf(const Database &db)
{
    Shape shape;
    for (const QString &table : db.tables())
        shape.insert(table.toLower(), db.tableColumns(table));
    return shape;
}

// True when every table and column of wanted is in found (exactly when
// exact).
bool shapeHolds(const Shape &found, const Shape &wanted, bool exact)
{
    if (exact)
        return found == wanted;
    for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it) {
        const QStringList columns = found.value(it.key());
        for (const QString &column : it.value()) {
            if (!columns.contains(column, Qt::CaseInsensitive))
                return false;
        }
    }
    return true;
}

class Checker
{
public:
    int check()
    {
        QTemporaryDir references;
        for (const QString &format : projectFormatVersions()) {
            const QString path = references.filePath(QStringLiteral("v%1.qdrp").arg(format));
            Database db;
            QString error;
            if (!QuadrelTest::createProjectAtVersion(path, format, &error) || !db.open(path, &error))
                return fatal(error);
            m_shapes.insert(format, shapeOf(db));
        }
        m_progress = readProgress();

        // Working copies first: reopening the projects below discards them.
        const QDir folder(programFolder());
        for (const QString &name : folder.entryList({QStringLiteral("~$*.qdrp")}, QDir::Files))
            checkReadable(folder.filePath(name), nullptr);
        const QDir projects(programFile(QStringLiteral("我的工程")));
        // A file a completed save or build left must still be there.
        QStringList expected = m_progress.saved.keys();
        if (m_progress.oldBuilt >= 0)
            expected.append(QFileInfo(oldProject()).fileName());
        if (m_progress.merged >= 0)
            expected.append(QFileInfo(mergedProject()).fileName());
        if (m_progress.converted > m_progress.dropped)
            expected.append(QFileInfo(convertedProject()).fileName());
        for (const QString &name : expected) {
            if (!projects.exists(name))
                loss(name, QStringLiteral("is gone"));
        }
        checkNoStrayFiles(projects);
        for (const QString &name : projects.entryList({QStringLiteral("*.qdrp")}, QDir::Files)) {
            const QString path = projects.filePath(name);
            Database db;
            if (!checkReadable(path, &db))
                continue;
            if (name == QFileInfo(oldProject()).fileName())
                checkOldProject(name, db);
            else if (m_progress.saved.contains(name) || name == QFileInfo(savedAsProject()).fileName())
                checkSequencedProject(name, db);
            else if (name == QFileInfo(mergedProject()).fileName())
                checkMergedProject(name, db);
            else if (name == QFileInfo(convertedProject()).fileName())
                checkConvertedProject(name, db);
            db.close();
            checkOpensAgain(path);
        }
        std::printf("%d\n", m_losses);
        return m_losses == 0 ? 0 : 1;
    }

private:
    int fatal(const QString &error)
    {
        say(QStringLiteral("crashtrial check: ") + error);
        return 2;
    }

    void loss(const QString &path, const QString &what)
    {
        ++m_losses;
        say(QStringLiteral("LOSS %1: %2").arg(QFileInfo(path).fileName(), what));
    }

    // Opens as a project and passes the integrity check, as the program
    // sees it: a journal left by the kill is rolled back first.
    bool checkReadable(const QString &path, Database *out)
    {
        settleInterruptedWrite(path);
        Database local;
        Database &db = out ? *out : local;
        QString error;
        if (!db.open(path, &error, Database::Access::ReadOnly) || !isProjectDatabase(db)) {
            loss(path, QStringLiteral("does not open as a project ") + error);
            return false;
        }
        const QString integrity = db.queryValue(QStringLiteral("PRAGMA integrity_check")).toString();
        if (integrity != QLatin1String("ok")) {
            loss(path, QStringLiteral("integrity check: ") + integrity);
            return false;
        }
        return true;
    }

    static qint64 sequenceOf(const Database &db, bool *found)
    {
        return db.queryValue(QStringLiteral("SELECT nr FROM xtxx WHERE mc = ? ORDER BY id"), {kSequenceKey}, found)
            .toLongLong();
    }

    // The settings' OK adds rows of its own to 表三甲; only quota rows count.
    static int quotaRowsOf(const Database &db)
    {
        return db.queryValue(QStringLiteral("SELECT count(*) FROM b3j WHERE 项目编号 = ? AND ") + kQuotaRows, {kItem})
            .toInt();
    }

    void checkSequencedProject(const QString &name, const Database &db)
    {
        bool found = false;
        const qint64 n = sequenceOf(db, &found);
        const int rows = quotaRowsOf(db);
        const qint64 confirmed = m_progress.saved.value(name, -1);
        if (!found)
            loss(name, QStringLiteral("no sequence number"));
        else if (rows != rowsOfCycle(n))
            loss(name, QStringLiteral("half a cycle: sequence %1 with %2 quota rows").arg(n).arg(rows));
        else if (n < confirmed)
            loss(name, QStringLiteral("sequence %1 is behind the confirmed save %2").arg(n).arg(confirmed));
        else if (n > qMax<qint64>(m_progress.lastBegun, 0))
            loss(name, QStringLiteral("sequence %1 was never begun").arg(n));
        else if (n > 0)
            checkTotals(name, db, n, 1);
    }

    // The totals of a file whose sequence number is n were computed in
    // cycle n; the market price is that of cycle n.
    void checkTotals(const QString &name, const Database &db, qint64 n, int units)
    {
        const QStringList totals = unitTotals(db);
        if (totals.size() != units) {
            loss(name, QStringLiteral("%1 unit items instead of %2").arg(totals.size()).arg(units));
            return;
        }
        for (const QString &total : totals) {
            if (!m_progress.totals.value(n).contains(total))
                loss(name, QStringLiteral("the total %1 was never computed in cycle %2").arg(total).arg(n));
        }
        const QVector<QVariantList> prices =
            db.queryRows(QStringLiteral("SELECT 单价 FROM b4 WHERE 材料编号 = ? ORDER BY id"), {kMaterial});
        if (prices.size() != units)
            loss(name, QStringLiteral("%1 rows of the main material instead of %2").arg(prices.size()).arg(units));
        for (const QVariantList &price : prices) {
            if (price.value(0).toDouble() != marketPriceOfCycle(n))
                loss(name, QStringLiteral("the main material costs %1, not the price of cycle %2")
                               .arg(price.value(0).toString())
                               .arg(n));
        }
    }

    void checkMergedProject(const QString &name, const Database &db)
    {
        bool found = false;
        const qint64 n = sequenceOf(db, &found);
        const int rows = db.queryValue(QStringLiteral("SELECT count(*) FROM b3j WHERE ") + kQuotaRows).toInt();
        if (!found || n < m_progress.merged || n > m_progress.lastBegun)
            loss(name, QStringLiteral("sequence %1 is not of a merge since the confirmed one (%2)").arg(n).arg(m_progress.merged));
        else if (rows != 2 * rowsOfCycle(n))
            loss(name, QStringLiteral("%1 quota rows instead of %2").arg(rows).arg(2 * rowsOfCycle(n)));
        else
            checkTotals(name, db, n, 2);
    }

    void checkConvertedProject(const QString &name, const Database &db)
    {
        const QVariantList row = db.queryRows(QStringLiteral("SELECT count(*), min(数量), max(数量) FROM b3j WHERE 定额编号 = 'TXL1-002'")).value(0);
        const int rows = row.value(0).toInt();
        const qint64 n = row.value(1).toLongLong();
        if (rows == 0)
            loss(name, QStringLiteral("holds no converted quota row"));
        else if (row.value(2).toLongLong() != n || rows != rowsOfCycle(n))
            loss(name, QStringLiteral("half a conversion: %1 rows of quantities %2 to %3").arg(rows).arg(n).arg(row.value(2).toString()));
        else if (n > m_progress.lastBegun || (m_progress.converted > m_progress.dropped && n < m_progress.converted))
            loss(name, QStringLiteral("the conversion of cycle %1 is not the last one confirmed (%2)").arg(n).arg(m_progress.converted));
    }

    // What the program would find of its own after the clean-up of its next
    // start and of the next merge: in 我的工程 the projects, SQLite's files
    // beside them and the driver's own ".part"; in the program folder no
    // temporary of a save; no scratch folder of a reader; and no reader
    // still running for a driver that is gone.
    void checkNoStrayFiles(const QDir &projects)
    {
        removeAbandonedSaveTemporaries(programFolder());
        removeAbandonedSaveTemporaries(projects.absolutePath());
        removeStaleReaderFolders();
        removeAbandonedMergeFiles(projects.absolutePath());
        QStringList known;
        QStringList ours;
        for (const QString &path : {mainProject(), savedAsProject(), oldProject(), mergedProject(), convertedProject()})
            known << QFileInfo(path).fileName();
        // The driver builds its own files under ".part" first.
        for (const QString &path : {mainProject(), oldProject()})
            ours << QFileInfo(path).fileName() + QStringLiteral(".part");
        static const QRegularExpression companion(QStringLiteral("(-journal|-wal|-shm)$"));
        for (QString name : projects.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QString shown = name;
            name.remove(companion);
            if (!known.contains(name) && !ours.contains(name))
                loss(shown, QStringLiteral("is a stray file"));
        }
        const QDir folder(programFolder());
        for (const QString &name : folder.entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden | QDir::System))
            loss(name, QStringLiteral("is a stray file of the program folder"));
        const QDir temporary(QDir::tempPath());
        for (const QString &name : temporary.entryList({QStringLiteral("quadrel-reader-*")}, QDir::Dirs | QDir::Hidden))
            loss(name, QStringLiteral("is the scratch folder of a reader whose program is gone"));
        checkNoReaderOutlivesItsProgram();
    }

    // The readers of this trial name their scratch files in its temporary
    // folder; the driver is dead, so none may run any more. A reader killed
    // with its program may take a moment to go.
    void checkNoReaderOutlivesItsProgram()
    {
        const QByteArray scratch = QFile::encodeName(QDir::tempPath());
        const auto readers = [&scratch] {
            QStringList found;
            for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
                QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
                if (!commandLine.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray arguments = commandLine.readAll();
                const QByteArray state = stat.readAll();
                const bool dead = state.mid(state.lastIndexOf(')') + 2, 1) == "Z";
                if (!dead && arguments.contains("quadrel_tablereader") && arguments.contains(scratch))
                    found << entry;
            }
            return found;
        };
        QStringList running = readers();
        for (int wait = 0; wait < 50 && !running.isEmpty(); ++wait) {
            QThread::msleep(20);
            running = readers();
        }
        for (const QString &pid : running)
            loss(QStringLiteral("quadrel_tablereader ") + pid, QStringLiteral("outlived its program"));
    }

    void checkOldProject(const QString &name, const Database &db)
    {
        bool found = false;
        const qint64 n = sequenceOf(db, &found);
        const QString version = db.queryValue(QStringLiteral("SELECT nr FROM xtxx WHERE mc = '版本' ORDER BY id")).toString();
        const QStringList formats = oldFormats();
        const bool current = version == currentProjectFormat();
        if (!found || n < m_progress.oldBuilt || n > m_progress.lastBegun)
            loss(name, QStringLiteral("sequence %1 is not the last one built (%2)").arg(n).arg(m_progress.oldBuilt));
        else if (!current && version != formats.at(int(n % formats.size())))
            loss(name, QStringLiteral("format \"%1\" is neither the one built nor the current one").arg(version));
        else if (!shapeHolds(shapeOf(db), m_shapes.value(version), !current))
            loss(name, QStringLiteral("tables and columns do not match format \"%1\"").arg(version));
        else if (!current && n == m_progress.oldUpgraded)
            loss(name, QStringLiteral("the confirmed upgrade of cycle %1 is gone").arg(n));
        else if (quotaRowsOf(db) != 1)
            loss(name, QStringLiteral("%1 quota rows instead of 1").arg(quotaRowsOf(db)));
    }

    // A fresh run of the program opens the project: no lock-out.
    void checkOpensAgain(const QString &path)
    {
        AppState state;
        ScriptedPrompter prompter;
        prompter.setDefaultAnswer(Prompter::Answer::No);
        ProjectSession session(state, prompter);
        const ProjectSession::OpenOutcome outcome = session.opengcfile(path);
        if (outcome != ProjectSession::OpenOutcome::Opened) {
            const QStringList texts = prompter.texts();
            const QFileInfo lock(workingCopyLockPath(workingCopyPath(path, QFileInfo(path).suffix())));
            loss(path, QStringLiteral("does not open again: ") + (texts.isEmpty() ? QString() : texts.last())
                           + (lock.exists() ? QStringLiteral(" (its lock file holds %1 bytes)").arg(lock.size()) : QString()));
            return;
        }
        session.closeProject();
    }

    QMap<QString, Shape> m_shapes;
    Progress m_progress;
    int m_losses = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (qEnvironmentVariableIsEmpty("QUADREL_HOME")) {
        say(QStringLiteral("crashtrial: set QUADREL_HOME to a scratch folder"));
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QUADREL_SHARE"))
        qputenv("QUADREL_SHARE", QByteArray(QUADREL_CRASHTRIAL_SHARE_DIR));
    if (arguments.value(1) == QLatin1String("run"))
        return Driver().run(arguments.size() > 2 ? arguments.at(2).toLongLong() : -1);
    if (arguments.value(1) == QLatin1String("check"))
        return Checker().check();
    say(QStringLiteral("usage: quadrel_crashtrial run [cycles] | check"));
    return 2;
}
