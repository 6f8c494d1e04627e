/*
 * Checks the report template's text format. A save and load, or toText and loadFromText, must give
 * back the same text, including keys the reader does not know. Every refused input must leave the
 * template as it was, with a message naming the JSON path of the fault or the line and column
 * where parsing stopped. The fixture's sample template is the reference, so its own shape is
 * asserted first. A missing file must be named in the error, and a template with only its format
 * key takes the defaults.
 */
#include "report/reportfixture.h"

#include "platform/report/reporttemplate.h"
#include "support/testhome.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::TestHome;

TEST(ReportTemplate, SaveAndLoadGiveTheSameTemplateWithTheKeysItDoesNotKnow)
{
    TestHome home;
    const ReportTemplate original = QuadrelTest::sampleTemplate();
    EXPECT_EQ(original.table, QStringLiteral("B3J")); // upper case, as the parameters key on it
    EXPECT_EQ(original.page.size, QStringLiteral("A4"));
    EXPECT_FALSE(original.page.landscape);
    EXPECT_TRUE(original.fillBlankRows);
    // The header has two rows: its first cell spans both rows and its third cell spans two
    // columns.
    ASSERT_EQ(original.columnHeader.rows.size(), 2);
    EXPECT_EQ(original.columnHeader.rows.at(0).at(2).colSpan, 2);
    EXPECT_EQ(original.columnHeader.rows.at(0).at(0).rowSpan, 2);
    ASSERT_EQ(original.detail.columns.size(), 5);
    // decimals() follows each column's format: 0 for the numbering column, 2 for column 3, and -1
    // for column 1, which also wraps.
    EXPECT_EQ(original.detail.columns.at(0).decimals(), 0);
    EXPECT_EQ(original.detail.columns.at(1).decimals(), -1);
    EXPECT_TRUE(original.detail.columns.at(1).wrap);
    EXPECT_EQ(original.detail.columns.at(3).decimals(), 2);
    EXPECT_EQ(original.detail.columns.at(3).alignment, ReportAlignment::Right);
    EXPECT_TRUE(original.footer.boxes.at(1).frame);
    EXPECT_EQ(original.title.boxes.at(0).font.size, 16);

    const QString path = home.file(QStringLiteral("表三甲.qdrt"));
    QString error;
    ASSERT_TRUE(original.saveToFile(path, &error)) << error.toStdString();
    ReportTemplate reloaded;
    ASSERT_TRUE(reloaded.loadFromFile(path, &error)) << error.toStdString();
    // Comparing whole texts catches any field the round trip drops or alters, not only the fields
    // checked above.
    EXPECT_EQ(reloaded.toText(), original.toText());

    // What a designer of a later version wrote stays where it was.
    const QJsonObject saved = QJsonDocument::fromJson(reloaded.toText()).object();
    // designer.grid and the column's note are keys the sample template carries but the template
    // type does not read. They must come back unchanged beside the known field.
    EXPECT_EQ(saved.value(QStringLiteral("designer")).toObject().value(QStringLiteral("grid")).toInt(), 2);
    const QJsonObject column = saved.value(QStringLiteral("detail"))
                                   .toObject()
                                   .value(QStringLiteral("columns"))
                                   .toArray()
                                   .at(1)
                                   .toObject();
    EXPECT_EQ(column.value(QStringLiteral("note")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(column.value(QStringLiteral("field")).toString(), QStringLiteral("名称"));
}

TEST(ReportTemplate, ChangesSurviveTheRoundTrip)
{
    // Each field changed here must be read back from the text rather than taken as a default.
    ReportTemplate report = QuadrelTest::sampleTemplate();
    report.page.size = QStringLiteral("A3");
    report.page.landscape = true;
    report.page.marginLeft = 22.5;
    report.borderWidth = 2;
    report.allItems = true;
    report.query = QStringLiteral("select * from gcxx");
    report.detail.columns[4].format = QStringLiteral("0.000");
    report.columnHeader.rows[1][0].text = QStringLiteral("计量单位");
    report.detail.blocks = 2;
    report.detail.breakField = QStringLiteral("序号");
    report.detail.breakValue = QStringLiteral("二");

    ReportTemplate reloaded;
    QString error;
    ASSERT_TRUE(reloaded.loadFromText(report.toText(), &error)) << error.toStdString();
    EXPECT_EQ(reloaded.page.size, QStringLiteral("A3"));
    EXPECT_TRUE(reloaded.page.landscape);
    EXPECT_EQ(reloaded.page.marginLeft, 22.5);
    EXPECT_EQ(reloaded.borderWidth, 2);
    EXPECT_TRUE(reloaded.allItems);
    EXPECT_EQ(reloaded.query, QStringLiteral("select * from gcxx"));
    // The format 0.000 gives 3 decimals.
    EXPECT_EQ(reloaded.detail.columns.at(4).decimals(), 3);
    EXPECT_EQ(reloaded.columnHeader.rows.at(1).at(0).text, QStringLiteral("计量单位"));
    EXPECT_EQ(reloaded.detail.blocks, 2);
    EXPECT_EQ(reloaded.detail.breakField, QStringLiteral("序号"));
    EXPECT_EQ(reloaded.detail.breakValue, QStringLiteral("二"));
    EXPECT_EQ(reloaded.toText(), report.toText());
}

TEST(ReportTemplate, AMalformedOrForeignFileIsRefusedWithAMessageNamingTheFault)
{
    // A detail of two columns, appended to the header cases so the spans have a width to be
    // checked against.
    const QByteArray columns = R"("detail": { "columns": [ { "field": "a" }, { "field": "b" } ] })";
    // Each case holds a label for failure output, the input text, and a piece the error must
    // contain. Matching a piece rather than the whole message leaves room for the wording around
    // it.
    const struct
    {
        const char *name;
        QByteArray text;
        const char *message;
    } cases[] = {
        {"no JSON", "<?xml version=\"1.0\"?><Report/>", "不是报表模板"},
        {"empty file", "", "不是报表模板"},
        {"a list", "[1, 2]", "没有JSON对象"},
        {"another format", R"({"format": "grf", "version": 1})", "\"format\"不是\"qdrt\""},
        {"a later version", R"({"format": "qdrt", "version": 99})", "比本程序能读取的版本(1)新"},
        {"unknown paper", R"({"format": "qdrt", "page": {"size": "A9"}})", "page.size：未知的纸张大小A9"},
        {"orientation", R"({"format": "qdrt", "page": {"orientation": "sideways"}})", "page.orientation"},
        {"width as text", R"({"format": "qdrt", "detail": {"columns": [{"width": "wide"}]}})",
         "detail.columns[0].width：不是数字"},
        {"negative margin", R"({"format": "qdrt", "page": {"margins": {"top": -3}}})", "page.margins.top：小于0"},
        {"number format", R"({"format": "qdrt", "detail": {"columns": [{"format": "#,##0.00"}]}})",
         "detail.columns[0].format"},
        {"alignment", R"({"format": "qdrt", "footer": {"boxes": [{"align": "middle"}]}})",
         "footer.boxes[0].align"},
        {"box not an object", R"({"format": "qdrt", "title": {"boxes": [3]}})", "title.boxes[0]：不是对象"},
        {"five header rows",
         R"({"format": "qdrt", "columnHeader": {"rows": [[{}],[{}],[{}],[{}],[{}]]}, "detail": {"columns": [{}]}})",
         "超过4行"},
        {"blocks not a whole number", R"({"format": "qdrt", "detail": {"blocks": 1.5}})", "detail.blocks：不是整数"},
        {"span past the columns",
         "{\"format\": \"qdrt\", \"columnHeader\": {\"rows\": [[{\"colSpan\": 3}]]}, " + columns + "}",
         "columnHeader.rows[0][0]：超出明细的2列"},
        {"a gap", "{\"format\": \"qdrt\", \"columnHeader\": {\"rows\": [[{}]]}, " + columns + "}",
         "columnHeader.rows[0]：第2列没有单元格"},
        {"overlap",
         R"({"format": "qdrt", "columnHeader": {"rows": [[{}, {"rowSpan": 2}, {}], [{"colSpan": 2}, {}]]},
             "detail": {"columns": [{}, {}, {}]}})",
         "columnHeader.rows[1][0]：与其他单元格重叠"},
        {"a cell too many",
         "{\"format\": \"qdrt\", \"columnHeader\": {\"rows\": [[{\"rowSpan\": 2}, {}], [{}, {}]]}, " + columns + "}",
         "columnHeader.rows[1][1]：超出明细的2列"},
        {"row span past the rows",
         "{\"format\": \"qdrt\", \"columnHeader\": {\"rows\": [[{\"rowSpan\": 2}, {}]]}, " + columns + "}",
         "超出表头的1行"},
        {"half a span", "{\"format\": \"qdrt\", \"columnHeader\": {\"rows\": [[{\"colSpan\": 1.5}]]}, " + columns + "}",
         "colSpan：不是整数"},
    };
    // The expected header messages follow from filling cells left to right and skipping columns
    // held by a row span from above. In the overlap case, row 1's first cell starts at column 0
    // and spans 2, but column 1 is held by row 0's rowSpan 2. In the "cell too many" case, row 1
    // starts at column 1, so its second cell falls on column 2 of a 2-column detail.
    for (const auto &c : cases) {
        // Each case starts from the full sample template, so a loader that cleared fields before
        // failing would change the text.
        ReportTemplate report = QuadrelTest::sampleTemplate();
        const QByteArray before = report.toText();
        QString error;
        EXPECT_FALSE(report.loadFromText(c.text, &error)) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.name << ": " << error.toStdString();
        // A refusal must be all or nothing.
        EXPECT_EQ(report.toText(), before) << c.name << ": a refused file changed the template";
    }
}

// A file the JSON reader stops in is refused with the place as an editor
// shows it (line, and column in characters), in Chinese.
TEST(ReportTemplate, ATextThatIsNoJsonNamesTheLineAndColumnOfTheFault)
{
    const struct
    {
        const char *name;
        QByteArray text;
        const char *message;
    } cases[] = {
        // Line 2 is ` "table": "表一"` (14 characters): it stops after them.
        {"cut off", "{\"format\": \"qdrt\",\n \"table\": \"表一\"\n", "第2行第15列，内容不完整，文件在此处中断"},
        // The second value of line 2 starts at column 17 without a comma
        // before it.
        {"a comma missing", "{\"format\": \"qdrt\",\n \"table\": \"表一\" \"query\": \"\"}", "第2行第17列，"},
    };
    for (const auto &c : cases) {
        // A default template is enough here, because only the message is checked.
        ReportTemplate report;
        QString error;
        EXPECT_FALSE(report.loadFromText(c.text, &error)) << c.name;
        // Parse errors carry the same prefix as the no-JSON cases, with the place after it.
        EXPECT_TRUE(error.startsWith(QStringLiteral("不是报表模板："))) << c.name << ": " << error.toStdString();
        // Columns count characters, not bytes: 表一 takes 6 UTF-8 bytes but only 2 columns. A byte
        // count would put the cut-off case at column 19 instead of 15.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.name << ": " << error.toStdString();
    }
}

TEST(ReportTemplate, AMissingFileIsNamedInTheMessage)
{
    TestHome home;
    ReportTemplate report;
    QString error;
    // No file of this name exists in home.
    EXPECT_FALSE(report.loadFromFile(home.file(QStringLiteral("无.qdrt")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("无.qdrt"))) << error.toStdString();
}

TEST(ReportTemplate, AnEmptyTemplateTakesTheDefaults)
{
    ReportTemplate report;
    QString error;
    // With only the format key present, every other field takes its default.
    ASSERT_TRUE(report.loadFromText(R"({"format": "qdrt"})", &error)) << error.toStdString();
    EXPECT_EQ(report.page.size, QStringLiteral("A4"));
    EXPECT_FALSE(report.allItems);
    // This is false here even though the sample template sets it, so the default does not come
    // from the sample.
    EXPECT_FALSE(report.fillBlankRows);
    // Border width defaults to 1.
    EXPECT_EQ(report.borderWidth, 1);
    EXPECT_TRUE(report.detail.columns.isEmpty());
}
