// Damaged files from outside, taken through the commands that read them: the
// user gets "文件已损坏或格式不对" naming the file within seconds, the
// window keeps being painted and nothing is written. The damaged files are
// copies of the fixtures with a byte or two changed here.

#include "conversionfixture.h"

#include "exchange/foreignjet.h"
#include "exchange/foreignparadox.h"
#include "exchange/ui/frmex.h"
#include "libraries/pricetable.h"
#include "net/nethelpers.h"
#include "platform/tables/outsidereader.h"
#include "platform/tables/tabletext.h"
#include "support/hostileworkbooks.h"
#include "support/peakmemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <csignal>
#include <sys/types.h>

// Texts in failure messages as text, not as bytes (test_foreignjet.cpp).
void PrintTo(const QString &text, std::ostream *os);

using namespace Quadrel;
using namespace ConversionTest;

namespace {

// Ends the test program when a read does not come back: a reader that loops
// in this process fails its test instead of hanging the run.
class HangGuard
{
public:
    explicit HangGuard(const char *what, int seconds = 30)
    {
        m_thread = std::thread([this, what, seconds] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_released; })) {
                std::fprintf(stderr, "%s did not come back within %d s\n", what, seconds);
                std::_Exit(3);
            }
        });
    }
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_released = false;
    std::thread m_thread;
};

// Limits low enough that a reader that hangs fails in a few seconds, and a
// temporary folder of the test's own so that the reader's scratch files can
// be counted.
class OutsideFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(h.seeded);
        ASSERT_TRUE(temp.isValid());
        m_limits = outsideReaderLimits();
        setOutsideReaderLimits({kSeconds, qint64(512) << 20});
        m_tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        QDir().mkpath(h.home.file(u("我的工程")));
    }
    void TearDown() override
    {
        setOutsideReaderLimits(m_limits);
        if (m_tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmpdir);
        qunsetenv("QUADREL_TABLEREADER_FAULT");
    }

    // A copy of from at name in the program folder with the bytes changed.
    QString damagedCopy(const QString &from, const QString &name, const std::vector<std::pair<qint64, int>> &bytes)
    {
        const QString path = h.home.file(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(from, path));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        for (const auto &[offset, value] : bytes) {
            EXPECT_LT(offset, file.size());
            file.seek(offset);
            file.write(QByteArray(1, char(value)));
        }
        return path;
    }

    QString shengfaTable()
    {
        const QString path = h.home.file(u("盛发原样.db"));
        QString error;
        EXPECT_TRUE(writeShengfaTable(path, shengfaRows(), &error)) << qPrintable(error);
        return path;
    }

    QStringList myProjects() const { return QDir(h.home.file(u("我的工程"))).entryList(QDir::Files); }
    QStringList scratchLeft() const { return QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    static constexpr int kSeconds = 3;
    ConversionHome h;
    QTemporaryDir temp;

private:
    OutsideReaderLimits m_limits;
    QByteArray m_tmpdir;
};

// What the user reads about a file that could not be read.
QString damaged(const QString &path)
{
    return u("文件已损坏或格式不对：") + path;
}

QString jetFixture()
{
    return QStringLiteral(QUADREL_SHARED_FIXTURES "/jet/DateTestDatabase.mdb");
}

} // namespace

// The 盛发 table (60 fields in records of 746 bytes) with its header
// changed: byte 217, the length of field 49 (a number, 8 bytes), made 10
// has pxlib copy 10 bytes into an 8-byte double; byte 199, the length of
// field 40 (text, 8 bytes), made 30 has the fields outrun the record by 22
// bytes; byte 40 made 0x62 sends pxlib's open round for ever. The command
// names the damaged file, makes no project, and leaves no scratch file.
TEST_F(OutsideFiles, DamagedShengfaTableIsNamedAndNoProjectIsMade)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<qint64, int>> bytes;
    };
    const Case cases[] = {
        {"盛发短整数.db", {{217, 10}, {7910, 110}}},
        {"盛发超长.db", {{199, 30}}},
        {"盛发打不开.db", {{40, 0x62}}},
    };
    const QString sound = shengfaTable();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = damagedCopy(sound, u(c.name), c.bytes);
        h.prompter.clear();
        h.dialogs.queuePath(path);
        {
            // The reader's time limit ends a read that loops; the guard only
            // ends a test that would otherwise never come back.
            HangGuard guard(c.name);
            EXPECT_FALSE(ImportForeignParadoxProject(h.state, h.session, h.dialogs, h.prompter));
        }
        EXPECT_EQ(h.prompter.texts(), QStringList {damaged(path)});
        EXPECT_FALSE(h.state.projectConnection.isOpen());
        EXPECT_TRUE(myProjects().isEmpty()) << qPrintable(myProjects().join(u(",")));
        EXPECT_TRUE(scratchLeft().isEmpty()) << qPrintable(scratchLeft().join(u(",")));
    }
}

// The lengths are checked in this process before pxlib gets them, whatever
// process reads: the two tables whose lengths lie are refused by the reader
// itself, the sound one reads.
TEST_F(OutsideFiles, ParadoxLengthsAreCheckedBeforePxlibReads)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<qint64, int>> bytes;
        bool readable;
    };
    const Case cases[] = {
        {"原样.db", {}, true},
        {"短整数.db", {{217, 10}, {7910, 110}}, false},
        {"超长.db", {{199, 30}}, false},
    };
    const QString sound = shengfaTable();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = damagedCopy(sound, u(c.name), c.bytes);
        QString error;
        HangGuard guard(c.name);
        std::unique_ptr<TableSource> source = TableText::openTableSourceInProcess(path, &error);
        ASSERT_TRUE(source) << qPrintable(error);
        TableData table;
        EXPECT_EQ(source->readTable(0, &table, &error), c.readable);
        if (c.readable) {
            EXPECT_EQ(table.columns, shengfaColumns());
            EXPECT_EQ(table.rows.size(), shengfaRows().size());
        } else {
            EXPECT_EQ(error, damaged(path));
            EXPECT_TRUE(table.rows.empty());
        }
    }
}

// The Access file with byte 151354 cleared sends libmdb's catalogue reader
// round for ever, allocating as it goes. Each command that reads Access
// files names the file within seconds and keeps nothing.
TEST_F(OutsideFiles, DamagedAccessFileIsNamedByEveryCommandThatReadsIt)
{
    if (!QFileInfo::exists(jetFixture()))
        GTEST_SKIP() << "no shared fixture " << qPrintable(jetFixture());
    const QString path = damagedCopy(jetFixture(), u("hygysdb.mdb"), {{151354, 0x00}});
    const QString message = damaged(path);

    struct Case
    {
        const char *command;
        std::function<QString()> run;   // the message the user gets
    };
    const Case cases[] = {
        {"黄叶通信转换",
         [&] {
             h.prompter.clear();
             h.dialogs.queuePath(path);
             EXPECT_FALSE(ImportForeignJetProject(h.state, h.session, h.dialogs, h.prompter));
             return h.prompter.texts().join(u("|"));
         }},
        {"导入mdb、Excel数据文件",
         [&] {
             Frmex window(h.state, h.prompter);
             QString error;
             EXPECT_FALSE(window.openFile(path, &error));
             return error;
         }},
        {"选择价格表生成材料",
         [&] {
             QString error;
             EXPECT_FALSE(openPriceTable(path, &error));
             return error;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        QString shown;
        {
            HangGuard guard(c.command);
            shown = c.run();
        }
        EXPECT_EQ(shown, message);
        EXPECT_FALSE(h.state.projectConnection.isOpen());
        EXPECT_TRUE(myProjects().isEmpty()) << qPrintable(myProjects().join(u(",")));
        EXPECT_TRUE(scratchLeft().isEmpty()) << qPrintable(scratchLeft().join(u(",")));
    }
}

// However the reader fails (an abort, a crash, a hang, memory without end),
// a file of each kind opened in the import window gives the message, the
// event loop turns while the program waits, and the scratch folder goes.
// The reader fails before it reads: the files only need their extensions.
// Which limit stops the reader is shown by the limits each case runs under,
// not by the clock: the reader that hangs has only the time limit to stop
// it; the others run with a time limit far beyond the guard's, so that only
// their fault, or the memory limit, can have stopped them.
TEST_F(OutsideFiles, ReaderThatFailsGivesTheMessageAndTheWindowKeepsTurning)
{
    struct Case
    {
        const char *fault;
        const char *file;
        bool hangs;   // stopped by the time limit, the event loop seen turning meanwhile
    };
    const Case cases[] = {
        {"abort", "价格.xls", false},
        {"crash", "材料.dbf", false},
        {"hang", "hygysdb.mdb", true},
        {"allocate", "盛发.db", false},
    };
    constexpr int guardSeconds = 120;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        setOutsideReaderLimits({c.hangs ? kSeconds : 10 * guardSeconds, qint64(512) << 20});
        const QString path = h.home.file(u(c.file));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x01'));
        file.close();
        qputenv("QUADREL_TABLEREADER_FAULT", c.fault);
        Frmex window(h.state, h.prompter);
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(100);
        QString error;
        {
            HangGuard guard(c.fault, guardSeconds);
            EXPECT_FALSE(window.openFile(path, &error));
        }
        EXPECT_EQ(error, damaged(path));
        if (c.hangs)
            EXPECT_GT(ticks, 0);
        EXPECT_TRUE(scratchLeft().isEmpty()) << qPrintable(scratchLeft().join(u(",")));
    }
    setOutsideReaderLimits({kSeconds, qint64(512) << 20});
    qunsetenv("QUADREL_TABLEREADER_FAULT");
    const QString sound = shengfaTable();
    Frmex window(h.state, h.prompter);
    QString error;
    EXPECT_TRUE(window.openFile(sound, &error)) << qPrintable(error);
    EXPECT_TRUE(scratchLeft().isEmpty()) << qPrintable(scratchLeft().join(u(",")));
}

namespace {

// The processes whose parent is parent and whose name begins as name does
// (the kernel keeps 15 characters of it), from /proc.
QList<qint64> childProcesses(qint64 parent, const QString &name)
{
    QList<qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromLatin1(stat.readAll());
        const int open = int(line.indexOf(QLatin1Char('(')));
        const int close = int(line.lastIndexOf(QLatin1Char(')')));
        if (open < 0 || close < open)
            continue;
        const QStringList after = line.mid(close + 2).split(QLatin1Char(' '));
        // The state, then the parent; a dead child waiting to be reaped is gone.
        if (after.value(1).toLongLong() == parent && after.value(0) != QLatin1String("Z")
            && name.startsWith(line.mid(open + 1, close - open - 1)))
            children.append(pid);
    }
    return children;
}

bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QString line = QString::fromLatin1(stat.readAll());
    return line.mid(line.lastIndexOf(QLatin1Char(')')) + 2, 1) != QLatin1String("Z");
}

// The soft limit of a process's processor time, from /proc: -1 without one.
qint64 processorLimit(qint64 pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return -2;
    for (const QByteArray &line : limits.readAll().split('\n')) {
        if (line.startsWith("Max cpu time")) {
            const QList<QByteArray> words = line.mid(12).simplified().split(' ');
            bool number = false;
            const qint64 seconds = words.value(0).toLongLong(&number);
            return number ? seconds : -1;
        }
    }
    return -2;
}

const QString readerName = QStringLiteral("quadrel_tablereader");

} // namespace

// A workbook costs the program what its cells cost, never what the sheet
// or the zip claim: the program's peak memory (the system's count, from
// /proc) stays within a bound of 200 MB while the import window opens
// workbooks that cost 2 to 6 GB before, and a workbook past the bounds gets
// the damaged-file message.
TEST_F(OutsideFiles, HostileWorkbooksCostWhatTheirCellsCost)
{
    constexpr qint64 bound = qint64(200) << 20;
    const struct
    {
        const char *name;
        void (*write)(const QString &path);
        bool opens;
        int columns;  // of the first sheet as the grid shows it
        int rows;     // the grid's rows, 设置 among them
    } cases[] = {
        // 2,000 cells in column XFD: one column, 2,000 rows.
        {"far column.xlsx", QuadrelTest::writeFarColumnWorkbook, true, 1, 2001},
        // Two gigabytes of parts no sheet needs or that hold no cell.
        {"bomb.xlsx", QuadrelTest::writeBombWorkbook, true, 2, 3},
        {"many strings.xlsx", QuadrelTest::writeManyStringsWorkbook, false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = h.home.file(u(c.name));
        c.write(path);
        EXPECT_LT(QFileInfo(path).size(), qint64(3) << 20);
        h.prompter.clear();
        Frmex window(h.state, h.prompter);
        ScriptedFileDialogs dialogs;
        dialogs.queuePath(path);
        ASSERT_TRUE(QuadrelTest::resetPeakMemory());
        const qint64 before = QuadrelTest::residentMemory();
        {
            HangGuard guard(c.name, 120);
            EXPECT_EQ(window.chooseFile(dialogs), c.opens);
        }
        const qint64 peak = QuadrelTest::peakMemory();
        ASSERT_GT(before, 0);
        EXPECT_LT(peak - before, bound) << (peak - before) / (1 << 20) << " MB";
        if (c.opens) {
            EXPECT_TRUE(h.prompter.texts().isEmpty()) << qPrintable(h.prompter.texts().join(u("|")));
            EXPECT_EQ(window.grid()->columnCount(), c.columns);
            EXPECT_EQ(window.grid()->rowCount(), c.rows);
        } else {
            EXPECT_EQ(h.prompter.texts(), QStringList {u("无法读取数据文件！\n") + damaged(path)});
        }
    }
    // The far column's cells are where the file has them.
    Frmex window(h.state, h.prompter);
    QString error;
    ASSERT_TRUE(window.openFile(h.home.file(u("far column.xlsx")), &error)) << qPrintable(error);
    EXPECT_EQ(window.grid()->model()->headerData(0, Qt::Horizontal).toString(), u("XFD"));
    EXPECT_EQ(window.grid()->rowCells(0), QStringList {u("1")});
    EXPECT_EQ(window.grid()->rowCells(1999), QStringList {u("2000")});
}

// A file that hangs the reader: after a moment the box of the long step
// shows and the user stops it; the reader is gone at once, not at its time
// limit, and so is its scratch folder.
TEST_F(OutsideFiles, TheUserStopsAReaderThatHangs)
{
    setOutsideReaderLimits({600, qint64(512) << 20});
    setOutsideReaderPrompter(&h.prompter);
    h.prompter.stopStepsAfter(500);
    const QString path = h.home.file(u("材料.dbf"));
    QuadrelTest::writeBytes(path, QByteArray(4096, '\x01'));
    qputenv("QUADREL_TABLEREADER_FAULT", "hang");
    Frmex window(h.state, h.prompter);
    ScriptedFileDialogs dialogs;
    dialogs.queuePath(path);
    {
        HangGuard guard("the stopped reader", 120);
        EXPECT_FALSE(window.chooseFile(dialogs));
    }
    setOutsideReaderPrompter(nullptr);
    EXPECT_EQ(h.prompter.texts(), QStringList {u("无法读取数据文件！\n") + readerStoppedMessage(path)});
    ASSERT_EQ(h.prompter.steps().size(), 1);
    EXPECT_TRUE(h.prompter.steps().first().stopped);
    EXPECT_TRUE(childProcesses(QCoreApplication::applicationPid(), readerName).isEmpty());
    EXPECT_TRUE(scratchLeft().isEmpty()) << qPrintable(scratchLeft().join(u(",")));
}

// A reader that keeps the processor busy ends by its own processor limit,
// whoever waits for it: here the program would wait ten minutes.
TEST_F(OutsideFiles, AReaderThatSpinsEndsByItsOwnProcessorLimit)
{
    OutsideReaderLimits limits {600, qint64(512) << 20};
    limits.cpuSeconds = 1;
    setOutsideReaderLimits(limits);
    const QString path = h.home.file(u("价格.xls"));
    QuadrelTest::writeBytes(path, QByteArray(4096, '\x01'));
    qputenv("QUADREL_TABLEREADER_FAULT", "spin");
    Frmex window(h.state, h.prompter);
    QString error;
    {
        HangGuard guard("the spinning reader", 120);
        EXPECT_FALSE(window.openFile(path, &error));
    }
    EXPECT_EQ(error, damaged(path));
    EXPECT_TRUE(scratchLeft().isEmpty()) << qPrintable(scratchLeft().join(u(",")));
}

// The program killed while its reader hangs on a Paradox table: the reader
// dies with it (it has its own processor limit too), and the next start
// takes away the scratch folder it left.
TEST_F(OutsideFiles, AReaderDiesWithItsProgram)
{
    const QString path = h.home.file(u("盛发.db"));
    QuadrelTest::writeBytes(path, QByteArray(4096, '\x01'));
    // The program: this test program, opening the table in the import
    // window (main.cpp).
    QProcess program;
    program.setProgram(QCoreApplication::applicationFilePath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUADREL_TEST_IMPORT_AND_WAIT"), path);
    environment.insert(QStringLiteral("QUADREL_TABLEREADER_FAULT"), QStringLiteral("hang"));
    environment.insert(QStringLiteral("TMPDIR"), temp.path());
    program.setProcessEnvironment(environment);
    program.start();
    ASSERT_TRUE(program.waitForStarted());
    const qint64 programId = program.processId();
    QList<qint64> readers;
    ASSERT_TRUE(QuadrelTest::waitFor(
        [&] {
            readers = childProcesses(programId, readerName);
            return !readers.isEmpty();
        },
        60000));
    const qint64 reader = readers.first();
    // The program's limit of 30 seconds is the reader's own as well.
    EXPECT_EQ(processorLimit(reader), 30);

    ::kill(pid_t(programId), SIGKILL);
    ASSERT_TRUE(program.waitForFinished());
    // The reader sleeps: neither its clock nor its processor limit would
    // end it for a long while.
    EXPECT_TRUE(QuadrelTest::waitFor([&] { return !running(reader); }, 20000));
    if (running(reader))
        ::kill(pid_t(reader), SIGKILL);

    // The program's own: its toolkit keeps a runtime folder there too.
    const auto readerFolders = [this] {
        return QDir(temp.path()).entryList({u("quadrel-reader-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    };
    ASSERT_EQ(readerFolders().size(), 1) << qPrintable(scratchLeft().join(u(",")));
    EXPECT_TRUE(readerFolders().first().startsWith(u("quadrel-reader-%1-").arg(programId)));
    EXPECT_EQ(removeStaleReaderFolders(), 1);
    EXPECT_TRUE(readerFolders().isEmpty());
}

