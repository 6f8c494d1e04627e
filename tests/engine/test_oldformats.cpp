// Project files of every stored format, written by hand (tests/projectfiles/
// fixtures), opened through the session with the engine's own conversions:
// what each format is upgraded to, and that an old file whose library is
// missing stays exactly as it was.

#include "entryfixture.h"

#include "common/programfolder.h"
#include "common/quotalibrary.h"
#include "engine/consumption.h"
#include "engine/feeparents.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/projectsession.h"
#include "support/projectfixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

using namespace Quadrel;
using namespace QuadrelTest;

namespace {

struct FormatCase
{
    const char *fixture;
    const char *version;     // 版本 as the file holds it
    bool copiesInstruments;  // A ran
    bool rebuildsLists;      // B ran
    bool rebuildsLinks;      // C ran
};

const FormatCase kFormats[] = {
    {"none", "", true, true, true},
    {"v25", "2.5", true, true, true},
    {"v3", "3", false, true, true},
    {"v4", "4", false, false, true},
    {"v5", "5", false, false, false},
};

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes of a database as its data stands: the header fields that only
// record how and how often SQLite wrote it (journal mode, change counter,
// the version that wrote it last) are blanked, since the working copy is
// switched to its log when it opens.
QByteArray dataBytesOf(const QString &path)
{
    QByteArray bytes = bytesOf(path);
    for (const auto &[offset, size] : {std::pair {18, 2}, std::pair {24, 4}, std::pair {92, 8}}) {
        if (bytes.size() >= offset + size)
            bytes.replace(offset, size, QByteArray(size, '\0'));
    }
    return bytes;
}

// A program folder with the shipped library "db" and a fee-rate tree whose
// VAT rates the test knows: 税金 9; 增值税率 监理 6 (a fee of 表五甲), 通信线路工程
// 9 (a kind of works: the 表五甲 rows of items of that kind still unrated) and
// (国内)需要安装的设备 13 (a 表一 row).
class FormatHome
{
public:
    FormatHome()
    {
        QString error;
        EXPECT_TRUE(seedProgramFolder(&error)) << qPrintable(error);
        Database library;
        EXPECT_TRUE(library.open(libraryPath(u("db")), &error)) << qPrintable(error);
        EXPECT_TRUE(library.exec(u("DELETE FROM feilv WHERE MainIndex IN ('税金', '增值税率')")));
        EXPECT_TRUE(library.exec(u("INSERT INTO feilv (PARENT, syid, 费率名称, 费率, 依据和算法, MainIndex) VALUES "
                                   "(0, '9901', '销项税额', 9, '', '税金'), "
                                   "(0, '9902', '建设工程监理费', 6, 'B5j', '增值税率'), "
                                   "(0, '9903', '通信线路工程', 9, 'B5j', '增值税率'), "
                                   "(0, '9904', '(国内)需要安装的设备', 13, 'B1', '增值税率')")));
    }

    QString file(const QString &relative) const { return m_home.file(relative); }
    QString libraryPath(const QString &name) const { return file(u("定额文件/") + name + u(".qdlb")); }

private:
    TestHome m_home;
};

// The session as the main window sets it up: the engine's addrcj and sjfyb,
// and a settings dialog that only records its caption.
struct Session
{
    Session()
    {
        state.defaultLibraryName = u("db");
        SessionHooks hooks;
        hooks.upgrade.makeAddrcj = [this] { return makeUpgradeAddrcjHook(state.projectContext()); };
        hooks.upgrade.sjfyb = [this](FeeParentScope scope, QString *error) {
            return sjfyb(state.projectConnection, scope, state.currentItemCode, error);
        };
        hooks.showSettingsDialog = [this](const SettingsDialogRequest &request) { dialogs.append(settingsModeCaption(request.mode)); };
        session.setHooks(hooks);
    }

    QVariant value(const QString &sql) const { return state.projectConnection.queryValue(sql); }
    // The first column of every row, blank-separated (text, so that failures
    // read).
    std::string column(const QString &sql) const
    {
        QStringList values;
        for (const QVariantList &row : state.projectConnection.queryRows(sql))
            values.append(row.value(0).toString());
        return values.join(QLatin1Char(' ')).toStdString();
    }

    AppState state;
    ScriptedPrompter prompter;
    ProjectSession session {state, prompter};
    QStringList dialogs;
};

QStringList questions(const ScriptedPrompter &prompter)
{
    QStringList asked;
    for (const ScriptedPrompter::Message &message : prompter.messages()) {
        if (message.kind == ScriptedPrompter::Kind::YesNo || message.kind == ScriptedPrompter::Kind::YesNoCancel)
            asked.append(message.text);
    }
    return asked;
}

void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.fixture;
}

class OldFormat : public ::testing::TestWithParam<FormatCase>
{
};

} // namespace

TEST_P(OldFormat, OpensUpgradedToTheVatLayoutWithItsRowsAndTheConversionsItsVersionAsks)
{
    const FormatCase &c = GetParam();
    FormatHome home;
    const QString path = home.file(u("我的工程/旧工程.qdrp"));
    QString error;
    ASSERT_TRUE(createProjectFromFixture(path, QString::fromLatin1(c.fixture), &error)) << qPrintable(error);

    Session s;
    ASSERT_EQ(s.session.opengcfile(path), ProjectSession::OpenOutcome::Opened);
    EXPECT_TRUE(s.prompter.texts().isEmpty()) << qPrintable(s.prompter.texts().join(QLatin1Char('\n')));
    const Database &db = s.state.projectConnection;

    // The shipped library is of the VAT era: every stored format ends at 6,
    // and the settings dialog regenerates the fee rows once.
    EXPECT_EQ(s.column(u("SELECT nr FROM xtxx WHERE mc = '版本'")), "6");
    EXPECT_EQ(s.state.vatMode, u("营改增"));
    EXPECT_TRUE(s.state.hasConsumptionList);
    EXPECT_EQ(s.dialogs, QStringList {u("升级营改增取费")});

    // The consumption list as 2.5 made it, then 系数 and 税率; the columns of
    // formats 4, 5 and 6 at the ends of their tables.
    EXPECT_EQ(db.tableColumns(u("hlb")),
              (QStringList {u("id"), u("bh"), u("项目编号"), u("材料编号"), u("材料名称"), u("规格程式"), u("单位"),
                            u("单价"), u("数量"), u("类别"), u("来源"), u("输出"), u("备注"), u("系数"), u("税率")}));
    EXPECT_EQ(db.tableColumns(u("b3y")).last(), u("机械编号"));
    EXPECT_EQ(db.tableColumns(u("b3b")).last(), u("机械编号"));
    EXPECT_EQ(db.tableColumns(u("B5j")).mid(14), (QStringList {u("base"), u("合计_增值税"), u("税率"), u("合计_含税价")}));
    EXPECT_EQ(db.tableColumns(u("b1")).mid(17), (QStringList {u("总价值_增值税"), u("税率"), u("总价值_含税价")}));
    for (const QString &table : {u("b4"), u("B4j"), u("B4j_JL"), u("B4j_XY"), u("B4j_BX"), u("B4y_ZC"), u("B4y"), u("B4y_BX")})
        EXPECT_EQ(db.tableColumns(table).mid(db.tableColumns(table).size() - 5),
                  (QStringList {u("增值税"), u("税率"), u("含税价"), u("合计_增值税"), u("合计_含税价")}))
            << qPrintable(table);
    EXPECT_EQ(db.tableColumns(u("B5y")).mid(14),
              (QStringList {u("单价_增值税"), u("税率"), u("单价_含税价"), u("合计_增值税"), u("合计_含税价")}));

    // The rows of the file, with their values.
    EXPECT_EQ(s.column(u("SELECT 项目名称 || '=' || 造价 FROM gcxx ORDER BY 索引")),
              "光缆工程=0.0 单项工程=0.0 [A1]光缆线路=18500.5 [A2]管道光缆=2300.0");
    EXPECT_EQ(s.state.currentItemCode, u("A1"));
    EXPECT_EQ(s.column(u("SELECT 定额编号 || '*' || 数量 || '=' || 结算技工 FROM b3j ORDER BY id")),
              "TXL1-001*2.5=1.4 TXL3-001*3.0=18.96 TXL1-005*4.0=0.08 补1*1.0=0.5 TXL1-001*1.2=0.67");
    EXPECT_EQ(s.column(u("SELECT nr FROM xtxx WHERE mc = '定额库'")), "db");
    EXPECT_EQ(s.column(u("SELECT 材料编号 || '@' || 单价 || '/' || SOURCE FROM b4")), "GL001@2.0/局领主材");
    EXPECT_EQ(s.column(u("SELECT 记录号 || ':' || 计算式 || '=' || 工程量 FROM gcl")), "2:1.2+1.8=3.0");
    EXPECT_EQ(s.column(u("SELECT 合计 FROM b2 ORDER BY id")), "15000 12000 11000 4000 2000 1600");
    EXPECT_EQ(s.column(u("SELECT count(*) FROM bgset")), "15");

    // A: the instrument of 表三乙 reaches 表三丙 once, with its values; the
    // machine does not; 表三乙 keeps both.
    EXPECT_EQ(s.column(u("SELECT 机械名称 || '*' || 数量 || '@' || 单位单价 || '=' || 结算合价 FROM b3b")),
              "光时域反射仪*4.0@153.0=30.6");
    EXPECT_EQ(s.column(u("SELECT count(*) FROM b3y")), "2");

    // B: the consumption lines of every library row without lines, from the
    // shipped library (dezck / dejxk consumption per quota unit); a material
    // priced in the item's 表四 takes that price, category and source. Row 3
    // keeps its hand line alone (a file without a list at all gets the
    // library's 光时域反射仪 there), the hand row 4 gets nothing. A format-4
    // file keeps its lists as they are: its coefficient 2 and the A2 row
    // without lines.
    const QString handLine = u("3 BCZC001 0.5@120 x1 光缆/自购主材/0");
    const QStringList rebuilt {
        u("1 TXY018 0.05@119 x1 仪表费//1"), u("1 TXY019 0.05@157 x1 仪表费//1"),
        u("2 GC001 1.02@6.8 x1 钢材及其它/自购主材/0"), u("2 GC020 2060@0.22 x1 钢材及其它/自购主材/0"),
        u("2 GL001 1007@2 x1 光缆/局领主材/0"), u("2 SL001 25@2.2 x1 塑料及塑料制品/自购主材/0"),
        QString::fromLatin1(c.version).isEmpty() ? u("3 TXY001 0.05@153 x1 仪表费//1") : handLine,
        u("5 TXY018 0.05@119 x1 仪表费//1"), u("5 TXY019 0.05@157 x1 仪表费//1"),
    };
    const QStringList kept {
        u("1 TXY018 0.05@119 x2 仪表费//1"), u("1 TXY019 0.05@157 x1 仪表费//1"),
        u("2 GC020 2060@0.22 x1 钢材及其它/自购主材/0"), u("2 GL001 1007@2 x1 光缆/局领主材/0"), handLine,
    };
    QStringList lines;
    for (const QVariantList &line : db.queryRows(u("SELECT bh, 材料编号, 数量, 单价, 系数, 类别, 来源, 输出 FROM hlb "
                                                   "ORDER BY bh, 材料编号")))
        lines.append(u("%1 %2 %3@%4 x%5 %6/%7/%8")
                         .arg(line.value(0).toString(), line.value(1).toString())
                         .arg(line.value(2).toDouble())
                         .arg(line.value(3).toDouble())
                         .arg(line.value(4).toDouble())
                         .arg(line.value(5).toString(), line.value(6).toString(), line.value(7).toString()));
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(),
              (c.rebuildsLists ? rebuilt : kept).join(QLatin1Char('\n')).toStdString());
    // What 表四 and 表三丙 will draw from these lines, 数量 × 系数 × the row's 数量:
    // 激光测距仪 rebuilt 0.05 × 1 × 2.5 + 0.05 × 1 × 1.2 = 0.185 台班, kept
    // 0.05 × 2 × 2.5 = 0.25; 光缆 1007 × 3 = 3021 m either way (the 表四 row).
    const auto drawn = [&db](const char *code) {
        return db.queryValue(u("SELECT sum(h.数量 * h.系数 * b.数量) FROM hlb h JOIN b3j b ON b.id = h.bh "
                               "WHERE h.材料编号 = ?"),
                             {u(code)})
            .toDouble();
    };
    EXPECT_NEAR(drawn("TXY018"), c.rebuildsLists ? 0.185 : 0.25, 1e-9);
    EXPECT_NEAR(drawn("GL001"), 3021, 1e-9);

    // C: the parent links by sort and subsort, per item. 表二: 直接费 (subsort
    // 1) under the row of sort 1, and so on. 表五甲: the subsort-1 rows under
    // the item's option-0 row, 勘察费 (subsort 4) under 勘察设计费 (sort 4).
    // A format-5 file keeps its links, 勘察费's cleared one included.
    EXPECT_EQ(s.column(u("SELECT base FROM b2 ORDER BY id")), c.rebuildsLinks ? "0 1 2 3 0 5" : "0 0 0 0 0 0");
    EXPECT_EQ(s.column(u("SELECT base FROM B5j ORDER BY id")), c.rebuildsLinks ? "0 1 1 1 4 0 6" : "0 1 1 1 0 0 6");

    // D on every unit item: 表一 takes 税金 9, its (国内)需要安装的设备 row 13.
    // 表五甲 is rated by the 增值税率 rows: 监理 6 wherever it stands; the other
    // counted rows 9 in A1, a 通信线路工程, and 0 in A2, a 通信管道工程 without a
    // rate of its own; the option-0 row (subsort 0) is no counted row: 0.
    EXPECT_EQ(s.column(u("SELECT 项目编号 || ':' || 税率 FROM b1 ORDER BY id")), "A1:9.0 A1:13.0 A1:9.0 A2:9.0");
    EXPECT_EQ(s.column(u("SELECT 费用名称 || ':' || 税率 FROM B5j ORDER BY id")),
              "工程建设其他费:0.0 建设工程监理费:6.0 项目建设管理费:9.0 勘察设计费:9.0 勘察费:9.0 "
              "工程建设其他费:0.0 建设工程监理费:6.0");
}

TEST_P(OldFormat, WithItsLibraryMissingOpensAsItWasAndSaysWhichLibrary)
{
    const FormatCase &c = GetParam();
    FormatHome home;
    const QString path = home.file(u("我的工程/旧工程.qdrp"));
    const QString missing = u("通信定额2008版");
    QString error;
    ASSERT_TRUE(createProjectFromFixture(path, QString::fromLatin1(c.fixture), &error)) << qPrintable(error);
    {
        Database file;
        ASSERT_TRUE(file.open(path, &error));
        ASSERT_TRUE(file.exec(u("UPDATE xtxx SET nr = ? WHERE mc = '定额库'"), {missing}));
    }
    const QByteArray before = bytesOf(path);

    // The library of the start-up stays open; the upgrade must not use it.
    Session s;
    ASSERT_TRUE(SelectQuotaLibrary(s.state, u("db"), &error)) << qPrintable(error);
    ProjectLoadResult loaded;
    s.session.hooks().projectOpened = [&loaded](const ProjectLoadResult &result) { loaded = result; };
    ASSERT_EQ(s.session.opengcfile(path), ProjectSession::OpenOutcome::Opened);
    // Formats before 5 would be upgraded whatever the library: they say so.
    // Whether a 5 goes on to 6 depends on the library's edition, which
    // nobody can tell without it: the plain library message.
    const bool heldBack = QString::fromLatin1(c.version) != QLatin1String("5");
    EXPECT_EQ(s.prompter.texts().join(QLatin1Char('\n')).toStdString(),
              (heldBack ? upgradeNeedsLibraryMessage(missing) : libraryOpenFailedMessage(missing)).toStdString());
    EXPECT_TRUE(s.prompter.texts().value(0).contains(u("定额库[通信定额2008版]")));
    EXPECT_EQ(loaded.upgradeHeldBack, heldBack);
    EXPECT_FALSE(loaded.libraryOpened);

    // Open at its version, not one byte written to the working copy.
    EXPECT_EQ(s.column(u("SELECT nr FROM xtxx WHERE mc = '版本'")), std::string(c.version));
    EXPECT_TRUE(s.state.vatMode.isEmpty());
    EXPECT_EQ(s.state.hasConsumptionList, !QString::fromLatin1(c.version).isEmpty());
    EXPECT_TRUE(s.dialogs.isEmpty());
    EXPECT_EQ(dataBytesOf(s.state.workingCopyPath), dataBytesOf(path));

    // Nothing changed, so closing asks nothing and the file stays as it was.
    ASSERT_TRUE(s.session.closeProject());
    EXPECT_TRUE(questions(s.prompter).isEmpty()) << qPrintable(questions(s.prompter).join(QLatin1Char('\n')));
    EXPECT_EQ(bytesOf(path), before);

    // With the library in place the next opening upgrades it.
    ASSERT_TRUE(QFile::copy(home.libraryPath(u("db")), home.libraryPath(missing)));
    s.prompter.clear();
    ASSERT_EQ(s.session.opengcfile(path), ProjectSession::OpenOutcome::Opened);
    EXPECT_TRUE(s.prompter.texts().isEmpty()) << qPrintable(s.prompter.texts().join(QLatin1Char('\n')));
    EXPECT_EQ(s.column(u("SELECT nr FROM xtxx WHERE mc = '版本'")), "6");
    EXPECT_EQ(s.column(u("SELECT count(*) FROM hlb WHERE bh = 2")), c.rebuildsLists ? "4" : "2");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OldFormat, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase> &info) {
                             return std::string(info.param.fixture);
                         });
