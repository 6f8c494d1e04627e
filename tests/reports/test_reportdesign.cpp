// Storing a designed template: which template file a save may replace, bg
// written by id in one transaction, the bound lookup at opening, and the
// check of an edited detail query.
#include "reportproject.h"

#include "platform/ui/prompter.h"
#include "reports/reportdesign.h"
#include "reports/reportfolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace ReportTest;

namespace {

// A file that cannot be opened reads as empty bytes, so files() checks existence first to tell
// "missing" from "empty".
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are created first so the 外部 folder outside the template folder can be written;
// the result is true only when every byte was written.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A small valid template whose title names what it is.
ReportTemplate titled(const QString &title)
{
    // The query has the one-table, ordered form that the design check accepts, so the template
    // counts as valid.
    ReportTemplate report;
    ReportTextBox box;
    box.text = title;
    box.rect = QRectF(0, 0, 100, 8);
    report.title.height = 10;
    report.title.boxes.append(box);
    report.query = u("select 序号,定额编号 from b3j order by sort");
    return report;
}

class ReportDesignTest : public ::testing::Test
{
protected:
    // The fixture is a template inside the folder, a non-template file beside it with the same
    // stem, and a template outside the folder, so each path case has a real target.
    void SetUp() override
    {
        ASSERT_TRUE(p.ready) << p.error.toStdString();
        // The template folder with a template, a text file beside it, and a
        // template outside the folder.
        ASSERT_TRUE(writeAll(reportTemplateFolder() + u("/表X.qdrt"), titled(u("旧模板")).toText()));
        ASSERT_TRUE(writeAll(reportTemplateFolder() + u("/表X.txt"), "not a template"));
        ASSERT_TRUE(writeAll(p.home.file(u("外部/外部.qdrt")), titled(u("外部模板")).toText()));
    }

    // Uses EXPECT rather than ASSERT because gtest ASSERT macros only work in functions returning
    // void. Kind 1 is a report entry; 2 is the folder entry used by the opening test.
    qint64 addEntry(const QString &name, const QString &path, const QString &bg = QString(), int kind = 1)
    {
        EXPECT_TRUE(p.state.projectConnection.exec(u("INSERT INTO bb (syid, lb, mc, path, bg) VALUES ('99', ?, ?, ?, ?)"),
                                                   {kind, name, path, bg}, &p.error))
            << p.error.toStdString();
        return p.state.projectConnection.lastInsertId();
    }

    // Reads bg by id; a null value or a missing row both come back as an empty string.
    QString bg(qint64 id)
    {
        return p.state.projectConnection.queryValue(u("SELECT bg FROM bb WHERE id=?"), {id}).toString();
    }

    // Every file a save could touch, with its bytes.
    QHash<QString, QByteArray> files()
    {
        // The two "缺少" paths are included so that a save which creates a file would show up as a
        // changed value instead of "<missing>".
        QHash<QString, QByteArray> all;
        for (const QString &path : QStringList {reportTemplateFolder() + u("/表X.qdrt"), reportTemplateFolder() + u("/表X.txt"),
                                    p.home.file(u("外部/外部.qdrt")), reportTemplateFolder() + u("/缺少.qdrt"),
                                    p.home.file(u("外部/缺少.qdrt"))})
            all.insert(path, QFileInfo::exists(path) ? readAll(path) : QByteArray("<missing>"));
        return all;
    }

    ReportProject p;
    ScriptedPrompter prompter;
};

} // namespace

TEST_F(ReportDesignTest, ASaveReplacesOnlyAnExistingTemplateFileAndAlwaysWritesBg)
{
    const QString inFolder = reportTemplateFolder() + u("/表X.qdrt");
    const QString outside = p.home.file(u("外部/外部.qdrt"));
    const struct
    {
        const char *name;
        QString path;
        QString replaced; // the file a Yes replaces; empty: no question at all
    } cases[] = {
        {"relative and present", u("表X.qdrt"), inFolder},
        {"relative with backslashes from Windows", u(".\\表X.qdrt"), inFolder},
        {"relative and missing", u("缺少.qdrt"), QString()},
        {"absolute and present", outside, outside},
        {"absolute and missing", p.home.file(u("外部/缺少.qdrt")), QString()},
        {"relative, leaving the folder", u("../外部/外部.qdrt"), QString()},
        {"a file that is no template", u("表X.txt"), QString()},
        {"a path from another computer", u("D:\\旧电脑\\报表文件\\表X.qdrt"), QString()},
    };
    // Every path case runs once with Yes and once with No, which makes 16 saves from a fresh entry
    // each time.
    for (const auto &c : cases) {
        for (const Prompter::Answer answer : {Prompter::Answer::Yes, Prompter::Answer::No}) {
            SCOPED_TRACE(std::string(c.name) + (answer == Prompter::Answer::Yes ? " / Yes" : " / No"));
            // Each round adds its own entry and deletes it at the end, so the bb lookups never see
            // an entry left from an earlier round.
            const qint64 id = addEntry(u("表X"), c.path);
            const QHash<QString, QByteArray> before = files();
            const quint64 changes = p.state.projectChangeCount;
            prompter.clear();
            prompter.queueAnswer(answer);
            const ReportTemplate edited = titled(u("新模板"));
            QString error;
            ASSERT_EQ(SaveReportTemplate(p.state, prompter, id, edited, &error), ReportSaveStatus::Saved)
                << error.toStdString();

            // bg always receives the edited text, whatever the path case or the answer.
            EXPECT_EQ(bg(id).toUtf8(), edited.toText());
            EXPECT_GT(quint64(p.state.projectChangeCount), changes); // closing the project asks to save it
            // A question is asked only when replaced is set; otherwise the queued answer stays
            // unused and the prompter shows no text.
            EXPECT_EQ(prompter.texts(),
                      c.replaced.isEmpty() ? QStringList() : QStringList {replaceTemplateFileQuestion()});
            const QHash<QString, QByteArray> after = files();
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                // Only the replaced file, and only under Yes, may change; every other watched path
                // must keep its bytes or stay missing.
                const bool replaced = answer == Prompter::Answer::Yes && it.key() == c.replaced;
                EXPECT_EQ(after.value(it.key()), replaced ? edited.toText() : it.value()) << it.key().toStdString();
            }
            // Put the files back for the next case.
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                if (it.value() != "<missing>")
                    writeAll(it.key(), it.value());
            }
            p.state.projectConnection.exec(u("DELETE FROM bb WHERE id=?"), {id});
        }
    }
}

// The apostrophe in the name only works if the name lookup passes it as a bound value; the save
// goes by id, so the other entry's bg stays empty.
TEST_F(ReportDesignTest, AnEntryWhoseNameHasAQuoteIsFoundAndSavedById)
{
    const qint64 other = addEntry(u("表X"), u("表X.qdrt"));
    const qint64 id = addEntry(u("张三's 表"), u("缺少.qdrt"));
    ReportForDesign design;
    ASSERT_EQ(openReportForDesign(p.state.projectConnection, u("张三's 表"), &design), ReportDesignOpen::Opened);
    EXPECT_EQ(design.id, id);
    // Its file is missing: an empty template for this entry, with the reason.
    EXPECT_TRUE(design.report.detail.columns.isEmpty());
    EXPECT_TRUE(design.report.title.boxes.isEmpty());
    EXPECT_FALSE(design.loadError.isEmpty());

    // A null error pointer is accepted by the save.
    ASSERT_EQ(SaveReportTemplate(p.state, prompter, design.id, titled(u("引号")), nullptr), ReportSaveStatus::Saved);
    EXPECT_EQ(bg(id).toUtf8(), titled(u("引号")).toText());
    EXPECT_TRUE(bg(other).isEmpty());
}

TEST_F(ReportDesignTest, OpeningReadsStoredTextThenTheFileAndLeavesFoldersAlone)
{
    // The four entries cover full template text in bg, a short leftover in bg, stored text that is
    // not a valid template, and a folder entry with kind 2.
    const qint64 stored = addEntry(u("存储"), u("表X.qdrt"), QString::fromUtf8(titled(u("工程中的")).toText()));
    const qint64 file = addEntry(u("文件"), u("表X.qdrt"), u("短"));
    addEntry(u("坏的"), u("表X.qdrt"), u("{\"format\": \"qdrt\", \"page\": 5}"));
    addEntry(u("文件夹"), QString(), QString(), 2);
    ReportForDesign design;
    ASSERT_EQ(openReportForDesign(p.state.projectConnection, u("存储"), &design), ReportDesignOpen::Opened);
    EXPECT_EQ(design.id, stored);
    // value(0) returns a default box when the list is empty, so a wrong result shows as a failed
    // comparison instead of a crash.
    EXPECT_EQ(design.report.title.boxes.value(0).text, u("工程中的"));
    // A few characters of bg are a leftover: the file.
    ASSERT_EQ(openReportForDesign(p.state.projectConnection, u("文件"), &design), ReportDesignOpen::Opened);
    EXPECT_EQ(design.id, file);
    EXPECT_EQ(design.report.title.boxes.value(0).text, u("旧模板"));
    // Stored text that is no template: empty, never the report read before.
    ASSERT_EQ(openReportForDesign(p.state.projectConnection, u("坏的"), &design), ReportDesignOpen::Opened);
    EXPECT_TRUE(design.report.title.boxes.isEmpty());
    EXPECT_FALSE(design.loadError.isEmpty());
    // A folder entry and an unknown name are reported by status rather than opened.
    EXPECT_EQ(openReportForDesign(p.state.projectConnection, u("文件夹"), &design), ReportDesignOpen::Folder);
    EXPECT_EQ(openReportForDesign(p.state.projectConnection, u("没有"), &design), ReportDesignOpen::NotFound);
}

TEST_F(ReportDesignTest, AFailedWriteOfBgIsReportedAndChangesNothing)
{
    const qint64 id = addEntry(u("表X"), u("表X.qdrt"));
    const QHash<QString, QByteArray> before = files();
    // The project read-only from here on: the update of bg fails.
    const QString path = p.state.projectConnection.path();
    p.state.projectConnection.close();
    ASSERT_TRUE(p.state.projectConnection.open(path, &p.error, Database::Access::ReadOnly));
    // Yes is queued so the template file would be replaced if the save went ahead; the unchanged
    // files() show that it did not.
    prompter.queueAnswer(Prompter::Answer::Yes);
    const quint64 changes = p.state.projectChangeCount;
    QString error;
    EXPECT_EQ(SaveReportTemplate(p.state, prompter, id, titled(u("新模板")), &error), ReportSaveStatus::ProjectFailed);
    EXPECT_TRUE(error.startsWith(u("报表模板保存到工程失败"))) << error.toStdString();
    EXPECT_EQ(files(), before);
    // A failed save must not count as a project change, so closing does not ask to save.
    EXPECT_EQ(quint64(p.state.projectChangeCount), changes);
    EXPECT_TRUE(bg(id).isEmpty());
}

TEST_F(ReportDesignTest, OnlyAQueryOfTheFormTheItemFilterNeedsIsAccepted)
{
    // One row lets each accepted query really run against b3j.
    p.insert("b3j", row({{"定额编号", u("TXL1-001")}, {"sort", 1}}));
    const struct
    {
        const char *query;
        bool accepted;
    } cases[] = {
        {"select 序号,定额编号,项目名称 from b3j order by SUBSORT,sort,id", true},
        {"SELECT 定额编号 FROM B3J", true},
        {"select 单价*汇率 as 折合 from B4y order by sort;", true},
        {"delete from b3j", false},
        {"select 定额编号 from b3j; delete from b3j", false},
        {"attach database 'x.db' as x", false},
        {"select 定额编号 from b3j where 数量>0", false},
        // Run fine once filtered, but are no longer "one table" the filter
        // was made for.
        {"select b3j.定额编号 from b3j join gcl on gcl.id=b3j.id", false},
        {"select 定额编号 from (select * from b3j)", false},
        {"select 定额编号 from 没有的表", false},
        {"select 定额编号", false},
    };
    // The snapshot taken before the loop proves that checking "delete from b3j" and the other
    // refused queries changed no rows.
    const QVector<QVariantList> rows = p.snapshot("b3j");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        QString reason;
        // A reason is given exactly when the query is refused.
        EXPECT_EQ(checkReportQuery(p.state, u(c.query), &reason), c.accepted) << reason.toStdString();
        EXPECT_EQ(reason.isEmpty(), c.accepted);
    }
    EXPECT_EQ(p.snapshot("b3j"), rows);
    // The fields offered for a query are all of its table's columns, not only the selected 序号.
    EXPECT_EQ(reportQueryFields(p.state.projectConnection, u("select 序号 from b3j order by sort")),
              p.state.projectConnection.tableColumns(u("b3j")));
}
