/*
 * Builds the databases the tests start from: a blank project at a chosen format version, a project
 * replayed from a SQL fixture script, and a small pre-VAT quota library. Each function creates the
 * file with Database::create, then fills it. The project and library builders wrap their writes in
 * a Transaction and reach commit only after every step has succeeded. Every function returns false
 * at the first failing step, leaving that step's message in the optional error string.
 */
#include "support/projectfixture.h"

#include "libraries/libraryschema.h"
#include "libraries/tsvloader.h"
#include "platform/db/database.h"
#include "projectfiles/projectschema.h"

#include <QFile>
#include <QVariantList>

using namespace Quadrel;

namespace QuadrelTest {

namespace {

// Runs one statement once per row, binding that row's values. It stops at the first row that
// fails, so later rows are not run. An empty row list runs nothing and returns true.
bool execAll(Database &db, const QString &sql, const QVector<QVariantList> &rows, QString *error)
{
    for (const QVariantList &row : rows) {
        if (!db.exec(sql, row, error))
            return false;
    }
    return true;
}

} // namespace

// An empty version writes no version row. The template's own 版本 row is deleted first, so such a
// project ends up with none.
bool createProjectAtVersion(const QString &path, const QString &version, QString *error)
{
    Database db;
    if (!db.create(path, error))
        return false;
    // Schema creation, the template rows and the version row all happen inside this one
    // transaction. commit is the last step, reached only when everything before it succeeded.
    Transaction transaction(db);
    // The blank project's rows are those the shipped template is built from;
    // only its version row is the current format's.
    if (!createProjectSchema(db, version, error)
        || !loadTsvFolder(db, QStringLiteral(QUADREL_TEST_DATA_DIR "/templates/空白工程"), error)
        || !db.exec(QStringLiteral("DELETE FROM xtxx WHERE mc=?"), {QStringLiteral("版本")}, error))
        return false;
    // When a version is given, the deleted template row is replaced with this one. For example,
    // "6" leaves exactly one row 版本 = 6 in xtxx.
    if (!version.isEmpty()
        && !db.exec(QStringLiteral("INSERT INTO xtxx (mc, nr) VALUES (?, ?)"), {QStringLiteral("版本"), version},
                    error))
        return false;
    return transaction.commit(error);
}

bool createProjectFromFixture(const QString &path, const QString &fixture, QString *error)
{
    QFile script(QStringLiteral(QUADREL_TEST_PROJECT_FIXTURES "/") + fixture + QStringLiteral(".sql"));
    // The script is opened before the database is created, so a missing fixture (for example "x"
    // looked up as x.sql in the fixture folder) reports its path and creates no file.
    if (!script.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("no fixture ") + script.fileName();
        return false;
    }
    Database db;
    // The script is read whole as UTF-8 and run without a surrounding transaction. Creation must
    // succeed first, or the script is never run.
    return db.create(path, error) && db.execScript(QString::fromUtf8(script.readAll()), error);
}

// A pre-VAT library holding two chapters with one section each, four quotas, three materials, two
// quota–material links, two machines or meters, two quota–machine links and four units.
bool createFamilyOneLibrary(const QString &path, QString *error)
{
    Database db;
    if (!db.create(path, error))
        return false;
    Transaction transaction(db);
    if (!createLibrarySchema(db, LibraryEra::PreVat, error))
        return false;
    // The inserts are chained with &&, so the first failure stops the rest and its error is the
    // one reported.
    const bool ok =
        execAll(db, QStringLiteral("INSERT INTO desyb (id, 内容, parent, 起始定额编号, 工作内容, 章号) VALUES (?, ?, ?, ?, ?, ?)"),
                {
                    {1, QStringLiteral("第一章 通信线路工程"), 1, QStringLiteral("XL"), QString(), QStringLiteral("XL")},
                    {2, QStringLiteral("第一节 施工测量"), 2, QStringLiteral("XL1"), QStringLiteral("核对图纸、复查路由。"),
                     QStringLiteral("XL1")},
                    {3, QStringLiteral("第二章 通信设备安装工程"), 1, QStringLiteral("SB"), QString(), QStringLiteral("SB")},
                    {4, QStringLiteral("第一节 安装机架"), 2, QStringLiteral("SB1"), QString(), QStringLiteral("SB1")},
                },
                error)
        && execAll(db, QStringLiteral("INSERT INTO dek (编号, 名称, 单位, 技工工日, 普工工日, 标志, 索引) VALUES (?, ?, ?, ?, ?, 1, ?)"),
                   {
                       {QStringLiteral("XL1-001"), QStringLiteral("直埋光(电)缆工程施工测量"), QStringLiteral("百米"), 0.6, 0.4,
                        QStringLiteral("XL1")},
                       {QStringLiteral("XL1-002"), QStringLiteral("架空光(电)缆工程施工测量"), QStringLiteral("百米"), 0.5, 0.3,
                        QStringLiteral("XL1")},
                       {QStringLiteral("SB1-001"), QStringLiteral("安装室内机架"), QStringLiteral("架"), 1.5, 0.0,
                        QStringLiteral("SB1")},
                       {QStringLiteral("SB1-002"), QStringLiteral("安装综合架"), QStringLiteral("架"), 2.0, 0.2,
                        QStringLiteral("SB1")},
                   },
                   error)
        && execAll(db, QStringLiteral("INSERT INTO clk (序号, 材料编号, 材料名称, 规格程式, 单位, 单价, type, 标志) VALUES (?, ?, ?, ?, ?, ?, ?, 1)"),
                   {
                       {QStringLiteral("0101"), QStringLiteral("GL001"), QStringLiteral("光缆"), QStringLiteral("GYTA-12"),
                        QStringLiteral("m"), 2.8, 2},
                       {QStringLiteral("0103"), QStringLiteral("GC001"), QStringLiteral("膨胀螺栓"), QStringLiteral("M12"),
                        QStringLiteral("套"), 1.2, 6},
                       {QStringLiteral("0107"), QStringLiteral("SB001"), QStringLiteral("综合机架"), QStringLiteral("2200mm"),
                        QStringLiteral("架"), 3200.0, 14},
                   },
                   error)
        && execAll(db, QStringLiteral("INSERT INTO dezck (定额编号, 材料编号, 材料名称, 规格程式, 单位, 数量, 单价, TYPE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {
                       {QStringLiteral("SB1-001"), QStringLiteral("GC001"), QStringLiteral("膨胀螺栓"), QStringLiteral("M12"),
                        QStringLiteral("套"), 4.04, 1.2, 6},
                       {QStringLiteral("SB1-002"), QStringLiteral("GC001"), QStringLiteral("膨胀螺栓"), QStringLiteral("M12"),
                        QStringLiteral("套"), 6.06, 1.2, 6},
                   },
                   error)
        && execAll(db, QStringLiteral("INSERT INTO jxk (机械编号, 机械名称, 单位, 台班单价, 备注, 标志) VALUES (?, ?, ?, ?, ?, 1)"),
                   {
                       {QStringLiteral("J001"), QStringLiteral("汽车式起重机(5t)"), QStringLiteral("台班"), 516.0,
                        QStringLiteral("机械费")},
                       {QStringLiteral("Y001"), QStringLiteral("光时域反射仪"), QStringLiteral("台班"), 153.0,
                        QStringLiteral("仪表费")},
                   },
                   error)
        && execAll(db, QStringLiteral("INSERT INTO dejxk (定额编号, 机械编号, 机械名称, 单位, 台班单价, 台班数量) VALUES (?, ?, ?, ?, ?, ?)"),
                   {
                       {QStringLiteral("XL1-001"), QStringLiteral("Y001"), QStringLiteral("光时域反射仪"), QStringLiteral("台班"),
                        153.0, 0.05},
                       {QStringLiteral("SB1-002"), QStringLiteral("J001"), QStringLiteral("汽车式起重机(5t)"),
                        QStringLiteral("台班"), 516.0, 0.1},
                   },
                   error)
        && execAll(db, QStringLiteral("INSERT INTO list_dw (单位) VALUES (?)"),
                   {{QStringLiteral("百米")}, {QStringLiteral("架")}, {QStringLiteral("套")}, {QStringLiteral("m")}}, error);
    // Nothing is committed if any insert failed, and Variants is not dropped.
    if (!ok)
        return false;
    // The oldest libraries have no edition record at all.
    if (!db.exec(QStringLiteral("DROP TABLE Variants"), {}, error))
        return false;
    return transaction.commit(error);
}

} // namespace QuadrelTest
