#include "platform/tables/outsidereader.h"

#include "platform/base/errortext.h"
#include "platform/db/database.h"
#include "platform/jet/jetdatabase.h"
#include "platform/tables/tabletext.h"
#include "platform/ui/prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <limits>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUADREL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUADREL_ADDRESS_SANITIZER 1
#endif
#endif

namespace Quadrel {

namespace {

// The reader's exit code for a file its readers refused with a reason (the
// reason on its standard output); anything else but 0 is a reader that
// failed.
constexpr int kRefusedExit = 2;
constexpr int kReaderNotStarted = -2;

OutsideReaderLimits currentLimits;
Prompter *readerPrompter = nullptr;

// What the reader may hand back for tables read as text: far more than the
// text of maxTableCells cells a sound file gives, far less than the memory.
constexpr qint64 maxTablesScratchBytes = qint64(128) << 20;

// The scratch folders of the readers: "quadrel-reader-" + the program's
// process id + "-" + six letters, in the temporary folder.
const QString kReaderFolderPrefix = QStringLiteral("quadrel-reader-");

QString tableOfPosition(int position)
{
    return QStringLiteral("\"~table%1\"").arg(position);
}

bool writeTextTables(const QString &path, Database &scratch, QString *error)
{
    std::unique_ptr<TableSource> source = TableText::openTableSourceInProcess(path, error);
    if (!source)
        return false;
    Transaction transaction(scratch);
    if (!scratch.execScript(QStringLiteral("CREATE TABLE \"~tables\" (position INTEGER, name TEXT, "
                                           "spreadsheet INTEGER, rowcount INTEGER, error TEXT);"
                                           "CREATE TABLE \"~columns\" (tableposition INTEGER, position INTEGER, "
                                           "name TEXT);"),
                            error))
        return false;
    const QStringList names = source->tableNames();
    for (int t = 0; t < names.size(); ++t) {
        TableData table;
        QString why;
        const bool read = source->readTable(t, &table, &why);
        if (!scratch.exec(QStringLiteral("INSERT INTO \"~tables\" VALUES (?, ?, ?, ?, ?)"),
                          {t, names.at(t), source->isSpreadsheet() ? 1 : 0, qint64(read ? table.rows.size() : 0),
                           read ? QVariant() : QVariant(why.isEmpty() ? damagedFileMessage(path) : why)},
                          error))
            return false;
        if (!read)
            continue;
        const int columns = int(table.columns.size());
        QStringList definitions;
        QStringList marks;
        for (int c = 0; c < columns; ++c) {
            if (!scratch.exec(QStringLiteral("INSERT INTO \"~columns\" VALUES (?, ?, ?)"),
                              {t, c, table.columns.at(c)}, error))
                return false;
            definitions.append(QStringLiteral("c%1 TEXT").arg(c));
            marks.append(QStringLiteral("?"));
        }
        if (columns == 0)
            continue;
        if (!scratch.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(tableOfPosition(t), definitions.join(u',')), {},
                          error))
            return false;
        Statement insert = scratch.prepare(
            QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(tableOfPosition(t), marks.join(u',')), error);
        if (!insert.isValid())
            return false;
        for (const QStringList &row : table.rows) {
            QVariantList values;
            for (int c = 0; c < columns; ++c)
                values.append(c < row.size() ? row.at(c) : QString());
            insert.reset();
            insert.bindAll(values);
            if (!insert.exec(error))
                return false;
        }
    }
    return transaction.commit(error);
}

// The database in memory written to a new file at once, without journal or
// waits for the disk: the program reads it as soon as the reader ends.
bool writeScratchFile(const Database &memory, const QString &path, QString *error)
{
    sqlite3 *file = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &file,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr);
    bool ok = opened == SQLITE_OK
              && sqlite3_exec(file, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr)
                     == SQLITE_OK;
    if (ok) {
        sqlite3_backup *backup = sqlite3_backup_init(file, "main", memory.handle(), "main");
        ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        if (backup)
            sqlite3_backup_finish(backup);
    }
    if (!ok)
        setError(error, QStringLiteral("无法写入%1：%2").arg(path, QString::fromUtf8(sqlite3_errmsg(file))));
    sqlite3_close(file);
    return ok;
}

bool writeJetCatalogue(const QStringList &names, Database &scratch, QString *error)
{
    if (!scratch.exec(QStringLiteral("CREATE TABLE \"~jettables\" (position INTEGER, name TEXT)"), {}, error))
        return false;
    for (int i = 0; i < names.size(); ++i) {
        if (!scratch.exec(QStringLiteral("INSERT INTO \"~jettables\" VALUES (?, ?)"), {i, names.at(i)}, error))
            return false;
    }
    return true;
}

// A reader that went wrong in a way no limit caught must not hand the
// program triggers or views: its scratch file holds tables alone.
bool onlyTables(const Database &scratch)
{
    bool found = false;
    scratch.queryValue(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type NOT IN ('table', 'index') LIMIT 1"), {},
                       &found);
    return !found;
}

// The scratch file copied into memory as data.
std::unique_ptr<Database> copyScratch(const QString &scratchPath, QString *error)
{
    Database scratch;
    auto memory = std::make_unique<Database>();
    if (!scratch.open(scratchPath, error, Database::Access::ReadOnly) || !onlyTables(scratch)
        || !memory->openMemory(error))
        return nullptr;
    sqlite3_backup *backup = sqlite3_backup_init(memory->handle(), "main", scratch.handle(), "main");
    const bool copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    if (backup)
        sqlite3_backup_finish(backup);
    if (!copied) {
        setError(error, memory->errorString());
        return nullptr;
    }
    return memory;
}

enum class ReaderWait { Ended, TimedOut, Stopped };

// Waits for the reader up to its time limit. On the window's thread the
// event loop turns, so the window is painted, but the user's clicks and keys
// wait: nothing else starts while a file is read. With a prompter the
// reading that takes more than a moment shows its box, whose 取消 the user
// may press.
ReaderWait waitForReader(QProcess &process, int milliseconds, const QString &path)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return process.waitForFinished(milliseconds) ? ReaderWait::Ended : ReaderWait::TimedOut;
    if (process.state() == QProcess::NotRunning)
        return ReaderWait::Ended;
    if (readerPrompter) {
        const std::unique_ptr<Canceller> step =
            readerPrompter->cancellableStep(QStringLiteral("正在读取文件：") + QDir::toNativeSeparators(path));
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            process.waitForFinished(20);
            if (process.state() == QProcess::NotRunning)
                return ReaderWait::Ended;
            if (clock.elapsed() >= milliseconds)
                return ReaderWait::TimedOut;
            if (step->stopRequested())
                return ReaderWait::Stopped;
        }
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milliseconds);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return process.state() == QProcess::NotRunning ? ReaderWait::Ended : ReaderWait::TimedOut;
}

QStringList jetCatalogue(const Database &database)
{
    QStringList names;
    for (const QVariantList &row :
         database.queryRows(QStringLiteral("SELECT name FROM \"~jettables\" ORDER BY position")))
        names.append(row.value(0).toString());
    return names;
}

// The tables of a source as the reader wrote them, held in memory.
class ReadTableSource : public TableSource
{
public:
    struct Table
    {
        QString name;
        QString error;
        TableData data;
    };

    ReadTableSource(bool spreadsheet, std::vector<Table> tables)
        : m_spreadsheet(spreadsheet), m_tables(std::move(tables))
    {
    }

    QStringList tableNames() const override
    {
        QStringList names;
        for (const Table &table : m_tables)
            names.append(table.name);
        return names;
    }

    bool isSpreadsheet() const override { return m_spreadsheet; }

    bool readTable(int index, TableData *out, QString *error) override
    {
        if (index < 0 || index >= int(m_tables.size())) {
            setError(error, QStringLiteral("没有第%1个数据表").arg(index + 1));
            return false;
        }
        const Table &table = m_tables[size_t(index)];
        if (!table.error.isEmpty()) {
            setError(error, table.error);
            return false;
        }
        if (out)
            *out = table.data;
        return true;
    }

private:
    bool m_spreadsheet = false;
    std::vector<Table> m_tables;
};

} // namespace

QString outsideKindName(OutsideKind kind)
{
    switch (kind) {
    case OutsideKind::Tables:
        return QStringLiteral("tables");
    case OutsideKind::JetNames:
        return QStringLiteral("jetnames");
    case OutsideKind::Jet:
        return QStringLiteral("jet");
    }
    return QString();
}

bool outsideKindOfName(const QString &name, OutsideKind *kind)
{
    for (OutsideKind candidate : {OutsideKind::Tables, OutsideKind::JetNames, OutsideKind::Jet}) {
        if (outsideKindName(candidate) == name) {
            *kind = candidate;
            return true;
        }
    }
    return false;
}

bool readOutsideTables(OutsideKind kind, const QString &path, const QString &scratchPath, const QStringList &tables,
                       QString *error)
{
    // Built in memory and written out whole at the end: a file written
    // step by step waits for the disk at every commit, and the scratch file
    // needs no journal (a reader that dies leaves nothing to keep).
    Database scratch;
    if (!scratch.openMemory(error))
        return false;
    bool written = false;
    switch (kind) {
    case OutsideKind::Tables:
        written = writeTextTables(path, scratch, error);
        break;
    case OutsideKind::JetNames:
    case OutsideKind::Jet: {
        QString failure;
        const QStringList names = jetTableNames(path, &failure);
        if (!failure.isEmpty()) {
            setError(error, failure);
            return false;
        }
        written = (kind == OutsideKind::JetNames || copyJetTables(path, tables, scratch, error))
                  && writeJetCatalogue(names, scratch, error);
        break;
    }
    }
    return written && writeScratchFile(scratch, scratchPath, error);
}

OutsideReaderLimits outsideReaderLimits()
{
    return currentLimits;
}

void setOutsideReaderLimits(const OutsideReaderLimits &limits)
{
    currentLimits = limits;
}

QString outsideReaderProgram()
{
    const QString name = QStringLiteral("quadrel_tablereader");
    if (QCoreApplication::instance()) {
        const QFileInfo beside(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name);
        if (beside.isFile() && beside.isExecutable())
            return beside.absoluteFilePath();
    }
    const QString share = qEnvironmentVariable("QUADREL_SHARE");
    if (!share.isEmpty()) {
        const QFileInfo staged(share + QStringLiteral("/../../bin/") + name);
        if (staged.isFile() && staged.isExecutable())
            return staged.absoluteFilePath();
    }
    return QString();
}

namespace {

OutsideReaderRunner currentRunner;

// The exit of a reading the user stopped.
constexpr int kReaderStopped = -3;

// The reader program, started with the limits as the child's own resource
// limits and waited for up to its time limit.
int runReaderProgram(const QStringList &arguments, const QString &reasonPath, const OutsideReaderLimits &limits,
                     QString *error)
{
    const QString program = outsideReaderProgram();
    if (program.isEmpty()) {
        setError(error, QStringLiteral("找不到读取数据文件的程序quadrel_tablereader"));
        return kReaderNotStarted;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The reason goes to a file of the scratch folder, not through a pipe
    // the program would have to keep reading: a reader that writes without
    // end fills at most its file size limit, then dies.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(reasonPath);
    process.setStandardErrorFile(QProcess::nullDevice());
    const rlim_t memory = rlim_t(std::max<qint64>(limits.memoryBytes, 0));
    const rlim_t cpu = rlim_t(std::max(limits.cpuSeconds > 0 ? limits.cpuSeconds : limits.seconds, 1));
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([memory, cpu, parent] {
        // Only system calls here: this runs in the child between fork and
        // exec. The reader dies with the program: a program killed while a
        // file hangs the reader leaves no reader running on. A program gone
        // before this line was reached has a reader that ends at once.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        // Its own processor time: past it the kernel ends the reader,
        // whoever still waits for it. A reader that aborts leaves no core
        // file behind.
        const rlimit time {cpu, cpu + 1};
        setrlimit(RLIMIT_CPU, &time);
        const rlimit noCore {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // Its files (the scratch file, the reason) get the memory's budget.
        if (memory > 0) {
            const rlimit size {memory, memory};
            setrlimit(RLIMIT_FSIZE, &size);
        }
#ifndef QUADREL_ADDRESS_SANITIZER
        // AddressSanitizer reserves terabytes of address space up front.
        if (memory > 0) {
            const rlimit space {memory, memory};
            setrlimit(RLIMIT_AS, &space);
        }
#else
        (void)memory;
#endif
    });
    process.start();
    if (!process.waitForStarted()) {
        setError(error, QStringLiteral("无法启动读取数据文件的程序%1：%2").arg(program, process.errorString()));
        return kReaderNotStarted;
    }
    const ReaderWait waited = waitForReader(process, std::max(limits.seconds, 1) * 1000, arguments.value(1));
    if (waited != ReaderWait::Ended) {
        process.kill();
        process.waitForFinished();
        return waited == ReaderWait::Stopped ? kReaderStopped : kReaderFailed;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return kReaderFailed;
    return process.exitCode();
}

// Runs the reader on path and hands its scratch file to take while the
// scratch folder lasts; take's failure is the file's damage.
bool runReader(OutsideKind kind, const QString &path, const QStringList &tables, QString *error,
               const std::function<bool(const QString &scratchPath)> &take)
{
    // The folder goes with everything SQLite put beside the scratch file. Its
    // name carries the program's process id: the start-up after a program
    // that died finds what it left.
    QTemporaryDir folder(QDir::tempPath() + QLatin1Char('/') + kReaderFolderPrefix
                         + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    if (!folder.isValid()) {
        setError(error, QStringLiteral("无法创建临时文件夹：%1").arg(folder.errorString()));
        return false;
    }
    const QString scratchPath = folder.filePath(QStringLiteral("tables.sqlite"));
    const QString reasonPath = folder.filePath(QStringLiteral("reason.txt"));
    const QStringList arguments = QStringList {outsideKindName(kind), path, scratchPath} + tables;
    QString startError;
    const int exit = currentRunner ? currentRunner(arguments, reasonPath, currentLimits)
                                   : runReaderProgram(arguments, reasonPath, currentLimits, &startError);
    if (exit == kReaderNotStarted) {
        setError(error, startError.isEmpty() ? damagedFileMessage(path) : startError);
        return false;
    }
    if (exit == kReaderStopped) {
        setError(error, readerStoppedMessage(path));
        return false;
    }
    if (exit == kRefusedExit) {
        QFile reasonFile(reasonPath);
        const QString reason =
            reasonFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(reasonFile.read(4096)).trimmed() : QString();
        setError(error, reason.isEmpty() ? damagedFileMessage(path) : reason);
        return false;
    }
    if (exit != 0 || !take(scratchPath)) {
        setError(error, damagedFileMessage(path));
        return false;
    }
    return true;
}

} // namespace

void setOutsideReaderRunner(OutsideReaderRunner runner)
{
    currentRunner = std::move(runner);
}

void setOutsideReaderPrompter(Prompter *prompter)
{
    readerPrompter = prompter;
}

QString readerStoppedMessage(const QString &path)
{
    return QStringLiteral("已停止读取文件：%1").arg(QDir::toNativeSeparators(path));
}

int removeStaleReaderFolders()
{
    static const QRegularExpression name(QStringLiteral("^") + QRegularExpression::escape(kReaderFolderPrefix)
                                         + QStringLiteral("([0-9]+)-[A-Za-z0-9]{6}$"));
    const QDir temporary(QDir::tempPath());
    int removed = 0;
    for (const QString &entry : temporary.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort)) {
        const QRegularExpressionMatch match = name.match(entry);
        if (!match.hasMatch())
            continue;
        const QString path = temporary.filePath(entry);
        // The temporary folder is everybody's: only folders of this user, and
        // of a program no longer running, are ours to take away.
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::getuid())
            continue;
        bool number = false;
        const qlonglong owner = match.captured(1).toLongLong(&number);
        if (!number || owner <= 0 || owner > std::numeric_limits<pid_t>::max() || pid_t(owner) == ::getpid())
            continue;
        if (::kill(pid_t(owner), 0) == 0 || errno != ESRCH)
            continue;
        if (QDir(path).removeRecursively())
            ++removed;
    }
    return removed;
}

std::unique_ptr<Database> runOutsideReader(OutsideKind kind, const QString &path, const QStringList &tables,
                                           QString *error)
{
    std::unique_ptr<Database> copy;
    if (!runReader(kind, path, tables, error, [&copy](const QString &scratchPath) {
            copy = copyScratch(scratchPath, nullptr);
            return copy != nullptr;
        }))
        return nullptr;
    return copy;
}

int outsideReaderMain(const QStringList &arguments)
{
    OutsideKind kind = OutsideKind::Tables;
    if (arguments.size() < 4 || !outsideKindOfName(arguments.at(1), &kind))
        return 1;
    QString error;
    if (readOutsideTables(kind, arguments.at(2), arguments.at(3), arguments.mid(4), &error))
        return 0;
    const QByteArray reason = error.toUtf8();
    fwrite(reason.constData(), 1, size_t(reason.size()), stdout);
    fflush(stdout);
    return kRefusedExit;
}

namespace TableText {

namespace {

// The tables a reader wrote, read straight from its scratch file: bounded
// by its size and by maxTableCells, never copied whole into memory.
bool readScratchTables(const QString &scratchPath, const QString &path, bool *spreadsheet,
                       std::vector<ReadTableSource::Table> *tables)
{
    if (QFileInfo(scratchPath).size() > maxTablesScratchBytes)
        return false;
    Database read;
    if (!read.open(scratchPath, nullptr, Database::Access::ReadOnly) || !onlyTables(read))
        return false;
    const QVector<QVariantList> catalogue = read.queryRows(
        QStringLiteral("SELECT position, name, spreadsheet, rowcount, error FROM \"~tables\" ORDER BY position"));
    // Every source has a table; a reader that wrote none went wrong.
    if (catalogue.isEmpty())
        return false;
    for (const QVariantList &entry : catalogue) {
        const int position = entry.value(0).toInt();
        ReadTableSource::Table table;
        table.name = entry.value(1).toString();
        *spreadsheet = entry.value(2).toInt() != 0;
        table.error = entry.value(4).toString();
        if (table.error.isEmpty()) {
            for (const QVariantList &column :
                 read.queryRows(QStringLiteral("SELECT name FROM \"~columns\" WHERE tableposition = ? "
                                               "ORDER BY position"),
                                {position}))
                table.data.columns.append(column.value(0).toString());
            const qint64 rows = entry.value(3).toLongLong();
            if (rows < 0 || rows * std::max<qint64>(table.data.columns.size(), 1) > maxTableCells) {
                table.error = damagedFileMessage(path);
                table.data = TableData();
            } else if (table.data.columns.isEmpty()) {
                table.data.rows.assign(size_t(rows), QStringList());
            } else {
                Statement statement =
                    read.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(tableOfPosition(position)));
                while (statement.isValid() && statement.next() && qint64(table.data.rows.size()) < rows) {
                    QStringList row;
                    for (int c = 0; c < statement.columnCount(); ++c)
                        row.append(statement.value(c).toString());
                    table.data.rows.push_back(row);
                }
            }
        }
        tables->push_back(std::move(table));
    }
    return true;
}

} // namespace

std::unique_ptr<TableSource> openOutsideSource(const QString &path, QString *error)
{
    bool spreadsheet = false;
    std::vector<ReadTableSource::Table> tables;
    if (!runReader(OutsideKind::Tables, path, {}, error, [&](const QString &scratchPath) {
            return readScratchTables(scratchPath, path, &spreadsheet, &tables);
        }))
        return nullptr;
    return std::make_unique<ReadTableSource>(spreadsheet, std::move(tables));
}

} // namespace TableText

QStringList accessTableNames(const QString &mdbPath, QString *error)
{
    std::unique_ptr<Database> read = runOutsideReader(OutsideKind::JetNames, mdbPath, {}, error);
    return read ? jetCatalogue(*read) : QStringList();
}

std::unique_ptr<Database> openAccessAsDatabase(const QString &mdbPath, const QStringList &tables, QString *error)
{
    std::unique_ptr<Database> read = runOutsideReader(OutsideKind::Jet, mdbPath, tables, error);
    if (read && !read->exec(QStringLiteral("DROP TABLE \"~jettables\""), {}, error))
        return nullptr;
    return read;
}

} // namespace Quadrel
