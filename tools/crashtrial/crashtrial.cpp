// The crash-trial driver: scripts/crashtrials starts "run", kills it with
// SIGKILL at a random moment and then runs "check".
//
// run   loops over the work a user does with project files, through the
//       program's own session, quota entry and upgrades: open 试验.qdrp, set
//       its sequence number and enter quota rows, save, save as
//       试验-另存.qdrp, close; build an old-format 旧格式.qdrp, open it (the
//       upgrade runs), save, close. Every completed step is appended to
//       crashtrial.log in the program folder.
// check prints one line per loss and exits 1 when there is one. A project
//       file must open as a project, pass PRAGMA integrity_check, hold a
//       committed state and open again in a fresh session (no lock-out).
//       Working copies must open and pass the check too: crash recovery
//       takes them.
//
// Committed state: cycle n writes 试验序号 = n and n % 3 + 1 quota rows into
// item A1 of 试验.qdrp before it saves; a saved file therefore holds a
// sequence number with exactly its number of rows, never behind the last
// save the log confirms for that file and never beyond the last cycle begun.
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
#include "engine/feeparents.h"
#include "engine/quotaentry.h"
#include "platform/db/database.h"
#include "platform/ui/prompter.h"
#include "projectfiles/projectschema.h"
#include "projectfiles/projectsession.h"
#include "projectfiles/workingcopies.h"
#include "support/projectfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <filesystem>

using namespace Quadrel;

namespace {

const QString kItem = QStringLiteral("A1");
const QString kSequenceKey = QStringLiteral("试验序号");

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
        hooks.upgrade.makeAddrcj = [this] { return makeUpgradeAddrcjHook(m_state); };
        hooks.upgrade.sjfyb = [this](int which, QString *error) { return sjfyb(m_state, which, error); };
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
            if (!editSaveAndSaveAs(n, &error) || !upgradeOldProject(n, &error))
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
        if (!enterQuotaRows(rowsOfCycle(n), error))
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
            if (!addh(m_state, m_prompter, EntryAnchor {anchor}, QString::fromUtf8(codes[r]), 0, services, &outcome, error))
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
        for (const QString &name : expected) {
            if (!projects.exists(name))
                loss(name, QStringLiteral("is gone"));
        }
        for (const QString &name : projects.entryList({QStringLiteral("*.qdrp")}, QDir::Files)) {
            const QString path = projects.filePath(name);
            Database db;
            if (!checkReadable(path, &db))
                continue;
            if (name == QFileInfo(oldProject()).fileName())
                checkOldProject(name, db);
            else if (m_progress.saved.contains(name) || name == QFileInfo(savedAsProject()).fileName())
                checkSequencedProject(name, db);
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

    static int quotaRowsOf(const Database &db)
    {
        return db.queryValue(QStringLiteral("SELECT count(*) FROM b3j WHERE 项目编号 = ?"), {kItem}).toInt();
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
