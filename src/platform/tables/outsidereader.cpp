#include "platform/tables/outsidereader.h"

#include "platform/base/errortext.h"
#include "platform/db/database.h"
#include "platform/jet/jetdatabase.h"
#include "platform/tables/tabletext.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>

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

// The scratch file copied into memory as data: a reader that went wrong in
// a way no limit caught must not hand the program triggers or views.
std::unique_ptr<Database> copyScratch(const QString &scratchPath, QString *error)
{
    Database scratch;
    auto memory = std::make_unique<Database>();
    if (!scratch.open(scratchPath, error, Database::Access::ReadOnly) || !memory->openMemory(error))
        return nullptr;
    sqlite3_backup *backup = sqlite3_backup_init(memory->handle(), "main", scratch.handle(), "main");
    const bool copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    if (backup)
        sqlite3_backup_finish(backup);
    if (!copied) {
        setError(error, memory->errorString());
        return nullptr;
    }
    const QVector<QVariantList> extras = memory->queryRows(
        QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view')"));
    for (const QVariantList &extra : extras) {
        const QString drop = extra.value(0).toString() == QLatin1String("view") ? QStringLiteral("DROP VIEW %1")
                                                                                : QStringLiteral("DROP TRIGGER %1");
        if (!memory->exec(drop.arg(quoteIdentifier(extra.value(1).toString())), {}, error))
            return nullptr;
    }
    return memory;
}

// Waits for the reader up to its time limit. On the window's thread the
// event loop turns, so the window is painted, but the user's clicks and keys
// wait: nothing else starts while a file is read.
bool waitForReader(QProcess &process, int milliseconds)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return process.waitForFinished(milliseconds);
    if (process.state() == QProcess::NotRunning)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milliseconds);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return process.state() == QProcess::NotRunning;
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

QString damagedFileMessage(const QString &path)
{
    return QStringLiteral("文件已损坏或格式不对：%1").arg(QDir::toNativeSeparators(path));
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
    process.setChildProcessModifier([memory] {
        // Only system calls here: this runs in the child between fork and
        // exec. A reader that aborts leaves no core file behind.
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
    if (!waitForReader(process, std::max(limits.seconds, 1) * 1000)) {
        process.kill();
        process.waitForFinished();
        return kReaderFailed;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return kReaderFailed;
    return process.exitCode();
}

} // namespace

void setOutsideReaderRunner(OutsideReaderRunner runner)
{
    currentRunner = std::move(runner);
}

std::unique_ptr<Database> runOutsideReader(OutsideKind kind, const QString &path, const QStringList &tables,
                                           QString *error)
{
    // The folder goes with everything SQLite put beside the scratch file.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/quadrel-reader-XXXXXX"));
    if (!folder.isValid()) {
        setError(error, QStringLiteral("无法创建临时文件夹：%1").arg(folder.errorString()));
        return nullptr;
    }
    const QString scratchPath = folder.filePath(QStringLiteral("tables.sqlite"));
    const QString reasonPath = folder.filePath(QStringLiteral("reason.txt"));
    const QStringList arguments = QStringList {outsideKindName(kind), path, scratchPath} + tables;
    QString startError;
    const int exit = currentRunner ? currentRunner(arguments, reasonPath, currentLimits)
                                   : runReaderProgram(arguments, reasonPath, currentLimits, &startError);
    if (exit == kReaderNotStarted) {
        setError(error, startError.isEmpty() ? damagedFileMessage(path) : startError);
        return nullptr;
    }
    if (exit == kRefusedExit) {
        QFile reasonFile(reasonPath);
        const QString reason =
            reasonFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(reasonFile.read(4096)).trimmed() : QString();
        setError(error, reason.isEmpty() ? damagedFileMessage(path) : reason);
        return nullptr;
    }
    std::unique_ptr<Database> copy;
    if (exit == 0)
        copy = copyScratch(scratchPath, nullptr);
    if (!copy)
        setError(error, damagedFileMessage(path));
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

std::unique_ptr<TableSource> openOutsideSource(const QString &path, QString *error)
{
    std::unique_ptr<Database> read = runOutsideReader(OutsideKind::Tables, path, {}, error);
    if (!read)
        return nullptr;
    const QVector<QVariantList> catalogue = read->queryRows(
        QStringLiteral("SELECT position, name, spreadsheet, rowcount, error FROM \"~tables\" ORDER BY position"));
    bool spreadsheet = false;
    std::vector<ReadTableSource::Table> tables;
    for (const QVariantList &entry : catalogue) {
        const int position = entry.value(0).toInt();
        ReadTableSource::Table table;
        table.name = entry.value(1).toString();
        spreadsheet = entry.value(2).toInt() != 0;
        table.error = entry.value(4).toString();
        if (table.error.isEmpty()) {
            for (const QVariantList &column :
                 read->queryRows(QStringLiteral("SELECT name FROM \"~columns\" WHERE tableposition = ? "
                                                "ORDER BY position"),
                                 {position}))
                table.data.columns.append(column.value(0).toString());
            if (table.data.columns.isEmpty()) {
                table.data.rows.assign(size_t(std::clamp<qint64>(entry.value(3).toLongLong(), 0, 1 << 20)),
                                       QStringList());
            } else {
                Statement rows =
                    read->prepare(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(tableOfPosition(position)));
                while (rows.isValid() && rows.next()) {
                    QStringList row;
                    for (int c = 0; c < rows.columnCount(); ++c)
                        row.append(rows.value(c).toString());
                    table.data.rows.push_back(row);
                }
            }
        }
        tables.push_back(std::move(table));
    }
    if (catalogue.isEmpty()) {
        // Every source has a table; a reader that wrote none went wrong.
        setError(error, damagedFileMessage(path));
        return nullptr;
    }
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
