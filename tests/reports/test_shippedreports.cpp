// The report templates a new project lists: every one is found, reads the
// project's real columns and lays out as a tidy printed form.
#include "common/programfolder.h"
#include "platform/db/database.h"
#include "platform/report/reportfont.h"
#include "platform/report/reportlayout.h"
#include "reports/reporttree.h"
#include "support/projectfixture.h"
#include "support/testhome.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// Long values, so that a box too small for its text shows.
QHash<QString, QString> longParameters()
{
    QHash<QString, QString> p;
    // Converts each UTF-8 literal pair to QString as it inserts, and QHash::insert replaces an
    // earlier value of the same name, so the last set of a name wins.
    const auto set = [&p](const char *name, const char *value) {
        p.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    };
    set("文件类型", "预算");
    set("表格标题", "建筑安装工程机械使用费预算表（表三）乙");
    set("表格编号", "GX-2026-表三乙");
    set("工程名称", "城区至开发区干线光缆线路及配套管道新建工程");
    set("单项工程名称", "城区至开发区干线光缆线路及配套管道新建工程");
    set("建设项目名称", "二〇二六年本地网传输网络扩容建设项目");
    set("建设单位", "某某通信集团有限公司某某市分公司");
    set("编制单位", "某某通信规划设计研究院有限公司");
    set("施工单位", "某某通信建设工程有限公司");
    set("编制人", "欧阳明远");
    set("编制证号", "通信(概)字第1234567号");
    set("审核人", "司马长风");
    set("审核证号", "通信(概)字第7654321号");
    set("工程负责人", "诸葛文清");
    set("编制日期", "2026年12月14日");
    set("总造价", "1234567.89");
    set("总造价大写", "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分");
    set("建筑安装工程费", "1034567.89");
    set("工程其他费", "200000.00");
    set("总工日", "1234.56");
    set("结算技工", "834.56");
    set("结算普工", "400.00");
    set("项目承包方式", "包工包料");
    set("施工企业资质", "通信工程施工总承包一级");
    set("工程类别", "一类工程");
    set("施工地区调整", "非特殊地区");
    set("海拔高度", "2000米以下");
    set("施工调遣里程", "135公里");
    set("成建制普工", "");
    set("外币名称", "美元");
    set("建设名称", "二〇二六年本地网传输网络扩容建设项目");
    set("建设编号", "GX2026-001");
    set("总页", "128");
    return p;
}

// Rows that fill every column: long names in text columns, large amounts in
// number columns.
ReportData fakeRows(const ReportTemplate &report, const QStringList &columns, int count)
{
    // Builds count rows with one value per query column, in the order of columns, so each value
    // lines up with data.columns when the layout looks a field up by name.
    ReportData data;
    data.columns = columns;
    for (int r = 0; r < count; ++r) {
        QVariantList row;
        for (const QString &column : columns) {
            // -2 marks a column that no detail column of the template names; a detail column whose
            // field matches case-insensitively gives its decimals(), and the last such match wins.
            int decimals = -2;
            for (const ReportColumn &c : report.detail.columns) {
                if (c.field.compare(column, Qt::CaseInsensitive) == 0)
                    decimals = c.decimals();
            }
            // Columns printed with decimals get large numbers that fall by one per row
            // (9876543.219, 9876542.219, …), so widths are tested at their widest; text columns
            // get a fixed long value picked by column name, and every other column the longest
            // text.
            if (decimals >= 0)
                row.append(9876543.219 - r);
            else if (column == QStringLiteral("序号"))
                row.append(QString::number(r + 101));
            else if (column == QStringLiteral("索引"))
                row.append(QStringLiteral("010203"));
            else if (column == QStringLiteral("单位"))
                row.append(QStringLiteral("百米条"));
            else if (column == QStringLiteral("定额编号"))
                row.append(QStringLiteral("TXL5-003+TXL5-005*1"));
            else if (column == QStringLiteral("项目编号"))
                row.append(QStringLiteral("TXL4-012"));
            else if (column == QStringLiteral("表编号") || column == QStringLiteral("表格编号"))
                row.append(QStringLiteral("TXL-表四甲（不需安装设备）"));
            else
                row.append(QStringLiteral("敷设管道光缆（144芯以下）及接续测试"));
        }
        data.rows.append(row);
    }
    return data;
}

// Measures on a 1×1 image set to 600 dpi: 600 × 10000 / 254 = 23622 dots per metre. The advance in
// device pixels times 25.4 / 600 then gives millimetres, e.g. 600 pixels is 25.4 mm. The image is
// built once and shared by every call.
double textWidthMm(const QString &text, const ReportFont &font)
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(600 * 10000 / 254);
        image.setDotsPerMeterY(600 * 10000 / 254);
        return image;
    }();
    return QFontMetricsF(reportFont(font), &device).horizontalAdvance(text) * 25.4 / 600;
}

bool overlaps(const QRectF &a, const QRectF &b)
{
    // Counts only a strict overlap, with a 1e-6 mm allowance, so two boxes that just share an
    // edge, such as neighbouring grid cells, do not overlap.
    constexpr double e = 1e-6;
    return a.left() < b.right() - e && b.left() < a.right() - e && a.top() < b.bottom() - e
           && b.top() < a.bottom() - e;
}

// What a tidy printed form needs: every text inside its box, no two boxes
// on one another, everything within the margins, the grid as wide as the
// paper allows and no wider.
void expectTidy(const ReportTemplate &report, const ReportLayout &layout)
{
    // The printable area is the paper less all four margins of the template's page, in millimetres
    // like the laid rectangles.
    const QRectF printable(report.page.marginLeft, report.page.marginTop,
                           layout.paperSize.width() - report.page.marginLeft - report.page.marginRight,
                           layout.paperSize.height() - report.page.marginTop - report.page.marginBottom);
    // The same 1e-6 mm allowance lets a rectangle touch the margin exactly without failing on
    // rounding.
    constexpr double e = 1e-6;
    const auto inside = [&](const QRectF &r) {
        return r.left() >= printable.left() - e && r.right() <= printable.right() + e
               && r.top() >= printable.top() - e && r.bottom() <= printable.bottom() + e;
    };
    double width = 0;
    for (double w : layout.columnWidths)
        width += w;
    // A form without a detail grid has no column widths and skips the width check; otherwise the
    // columns must add up to the printable width within 0.01 mm.
    if (!layout.columnWidths.isEmpty())
        EXPECT_NEAR(width, printable.width(), 0.01);

    for (const ReportLaidPage &page : layout.pages) {
        for (int i = 0; i < page.boxes.size(); ++i) {
            const ReportLaidText &box = page.boxes.at(i);
            SCOPED_TRACE(box.text.toStdString());
            EXPECT_TRUE(inside(box.rect));
            // A box needs one line height of its own font per laid line; needing more than its
            // height means the last lines would be clipped.
            const double needed = box.lines.size() * reportLineHeightMm(layout.fonts.at(box.fontIndex));
            EXPECT_LE(needed, box.rect.height() + e);
            // Starting j after i checks each pair of boxes once.
            for (int j = i + 1; j < page.boxes.size(); ++j)
                EXPECT_FALSE(overlaps(box.rect, page.boxes.at(j).rect)) << page.boxes.at(j).text.toStdString();
            // Boxes must also keep clear of the grid's header cells and of every detail cell on
            // the same page.
            for (const ReportLaidCell &cell : page.headerCells)
                EXPECT_FALSE(overlaps(box.rect, cell.rect)) << cell.text.toStdString();
            for (const ReportLaidRow &row : page.rows) {
                for (const ReportLaidCell &cell : row.cells)
                    EXPECT_FALSE(overlaps(box.rect, cell.rect));
            }
        }
        const double headerLine = reportLineHeightMm(layout.fonts.at(layout.headerFont));
        for (const ReportLaidCell &cell : page.headerCells) {
            SCOPED_TRACE(cell.text.toStdString());
            EXPECT_TRUE(inside(cell.rect));
            // A header cell must hold its lines in the header font plus the vertical padding above
            // and below.
            EXPECT_LE(cell.lines.size() * headerLine + 2 * ReportCellPaddingY, cell.rect.height() + e);
        }
        for (const ReportLaidRow &row : page.rows) {
            for (const ReportLaidCell &cell : row.cells) {
                EXPECT_TRUE(inside(cell.rect)) << cell.text.toStdString();
                // Every line within its cell: a column that does not wrap
                // must be wide enough for its text.
                for (const QString &line : cell.lines)
                    EXPECT_LE(textWidthMm(line, layout.fonts.at(layout.detailFont)),
                              cell.rect.width() - 2 * ReportCellPaddingX + 1e-6)
                        << cell.text.toStdString();
                // A number is never broken over lines.
                if (cell.value.userType() == QMetaType::Double)
                    EXPECT_EQ(cell.lines.size(), 1) << cell.text.toStdString();
            }
        }
    }
}

// The forms in the order a new project lists them; the next tests also expect the bb query to
// return exactly this many rows.
const char *const shippedNames[] = {
    "封面", "编制说明", "表一", "表二", "表三甲", "表三乙", "表三丙", "表四 汇总", "表四甲 国内主要材料表",
    "表四甲 局领材料表", "表四甲 国内需要安装的设备表", "表四甲 国内不需安装的设备、仪表、工器具表",
    "表四乙 进口主要材料表", "表四乙 进口需要安装的设备表", "表四乙 进口不需安装的设备、仪表、工器具表",
    "表五甲 工程其他费用", "表五乙 进口设备工程建设其他费用", "项目汇总表",
};

// Each test gets its own project file created at version 6 in a temporary folder and opened in db,
// after seedProgramFolder has put the templates in place. Members are destroyed in reverse order,
// so db goes before the temporary folder holding its file.
class ShippedReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(seedProgramFolder(&error)) << qPrintable(error);
        const QString path = m_dir.filePath(QStringLiteral("new.qdrp"));
        ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, QStringLiteral("6"), &error)) << qPrintable(error);
        ASSERT_TRUE(db.open(path, &error)) << qPrintable(error);
    }

    QuadrelTest::TestHome home;
    QTemporaryDir m_dir;
    Database db;
};

} // namespace

TEST_F(ShippedReports, NewProjectListsTheStandardForms)
{
    ReportTree tree;
    ASSERT_TRUE(LoadReportTree(db, &tree));
    QStringList reports;
    // Folders are left out, so only the forms themselves are compared, and QStringList equality
    // also checks their order.
    for (const ReportTreeNode &node : tree.nodes) {
        if (!node.isFolder())
            reports.append(node.name);
    }
    QStringList expected;
    for (const char *name : shippedNames)
        expected.append(QString::fromUtf8(name));
    EXPECT_EQ(reports, expected);
    // A new project's tree starts with a node selected, the cover.
    ASSERT_GE(tree.selected, 0);
    EXPECT_EQ(tree.nodes.at(tree.selected).name, QStringLiteral("封面"));

    // The export's default choice: names with 表一, 表二, 表三 or
    // 国内主要材料表, and the first with 封面 and with 工程其他费用.
    QStringList ticked;
    // cover and otherFees let only the first name with 封面 or 工程其他费用 be ticked, while every name
    // with 表一, 表二, 表三 or 国内主要材料表 is ticked; so 表三甲, 表三乙 and 表三丙 all appear, but 表四乙 进口主要材料表 does
    // not.
    bool cover = false;
    bool otherFees = false;
    for (const ReportTreeNode &node : tree.nodes) {
        const QString &name = node.name;
        bool tick = name.contains(QStringLiteral("表一")) || name.contains(QStringLiteral("表二"))
                    || name.contains(QStringLiteral("表三")) || name.contains(QStringLiteral("国内主要材料表"));
        if (!cover && name.contains(QStringLiteral("封面")))
            tick = cover = true;
        if (!otherFees && name.contains(QStringLiteral("工程其他费用")))
            tick = otherFees = true;
        if (tick)
            ticked.append(name);
    }
    const QStringList exported {QStringLiteral("封面"), QStringLiteral("表一"), QStringLiteral("表二"),
                                QStringLiteral("表三甲"), QStringLiteral("表三乙"), QStringLiteral("表三丙"),
                                QStringLiteral("表四甲 国内主要材料表"), QStringLiteral("表五甲 工程其他费用")};
    EXPECT_EQ(ticked, exported);
}

TEST_F(ShippedReports, EachReadsTheProjectAndLaysOutAsAPrintedForm)
{
    const auto rows = db.queryRows(QStringLiteral("SELECT mc FROM bb WHERE lb=1 ORDER BY syid"));
    ASSERT_EQ(rows.size(), int(std::size(shippedNames)));
    int withRows = 0;
    for (const QVariantList &row : rows) {
        const QString name = row.value(0).toString();
        SCOPED_TRACE(name.toStdString());
        LoadedReport loaded;
        QString error;
        // Loads each form for item code 01 and requires it to come from a template file, not from
        // text stored in the project.
        ASSERT_EQ(loadview(db, name, QStringLiteral("01"), &loaded, &error), ReportLoadStatus::Loaded)
            << qPrintable(error);
        ASSERT_FALSE(loaded.fromStoredText);
        // The report dialog offers it among the templates.
        EXPECT_TRUE(reportTemplateFiles().contains(loaded.file)) << qPrintable(loaded.file);
        // Seeded into this program folder, not read from the install tree.
        EXPECT_TRUE(loaded.file.startsWith(programFolder())) << qPrintable(loaded.file);
        const ReportTemplate &report = loaded.report;
        // A query without a where clause, as checked here, reads every row of its table.
        EXPECT_FALSE(report.query.contains(QStringLiteral("where"), Qt::CaseInsensitive));

        ReportData data;
        // An empty query marks a form with no detail rows, which must then have no detail columns;
        // withRows counts the rest.
        if (!report.query.isEmpty()) {
            ++withRows;
            // A table with print settings, so the title and number get filled.
            if (report.table != QLatin1String("GCXX"))
                EXPECT_TRUE(db.queryValue(QStringLiteral("SELECT 1 FROM bgset WHERE 数据表=?"), {report.table}).isValid());
            // allItems is set exactly when the form reads GCXX.
            EXPECT_EQ(report.allItems, report.table == QLatin1String("GCXX"));
            // The rate goes in as a number before the query runs.
            QString sql = report.query;
            // 汇率 in the query stands for the exchange rate; replacing it with 1 gives SQL that
            // runs on its own and returns the column names.
            sql.replace(QStringLiteral("汇率"), QStringLiteral("1"));
            QStringList columns;
            ASSERT_TRUE(db.queryReadOnly(sql, {}, nullptr, &columns, &error)) << qPrintable(error);
            for (const ReportColumn &column : report.detail.columns) {
                EXPECT_TRUE(columns.contains(column.field, Qt::CaseInsensitive)) << qPrintable(column.field);
            }
            // 60 rows of long values, so the grid must break over pages and every column meets its
            // widest content.
            data = fakeRows(report, columns, 60);
        } else {
            EXPECT_TRUE(report.detail.columns.isEmpty());
        }

        // Starting at page 7 lays the form out as it would follow other forms in a batch.
        const ReportLayout layout = layoutReport(report, longParameters(), data, 7);
        ASSERT_GE(layout.pageCount(), 1);
        if (!data.rows.isEmpty())
            EXPECT_GE(layout.pageCount(), 2) << "60 rows fill more than a page";
        expectTidy(report, layout);
    }
    // 16 of the 18 listed forms carry a query.
    EXPECT_EQ(withRows, 16);
}

// A realistic item name of 40 characters wraps or is set smaller within its
// box on every form: all of it printed, nothing running into the line below
// (表一's 建设项目名称 sits right above its 建设单位名称).
TEST_F(ShippedReports, ALongItemNameStaysInsideItsBox)
{
    QHash<QString, QString> parameters = longParameters();
    const QString name = QStringLiteral("某某省某某市二〇二六年城区至经济技术开发区干线光缆线路及配套通信管道新建单项工程");
    // QString::size counts UTF-16 units; these characters are all single units, so the name is 40
    // characters.
    ASSERT_EQ(name.size(), 40);
    for (const char *key : {"工程名称", "单项工程名称", "建设项目名称", "建设名称"})
        parameters.insert(QString::fromUtf8(key), name);
    // Reads the templates from the installed share folder, not from the seeded program folder, so
    // every shipped file is tested, listed or not.
    const QDir shipped(QuadrelTest::shareDir() + QStringLiteral("/报表文件"));
    const QStringList forms = shipped.entryList({QStringLiteral("*.qdrt")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(forms.isEmpty());
    bool sawTable1 = false;
    for (const QString &file : forms) {
        SCOPED_TRACE(file.toStdString());
        ReportTemplate report;
        QString error;
        ASSERT_TRUE(report.loadFromFile(shipped.filePath(file), &error)) << qPrintable(error);
        const ReportLayout layout = layoutReport(report, parameters, ReportData(), 1);
        expectTidy(report, layout);
        // Only boxes on the first page that print the name are checked.
        for (const ReportLaidText &box : layout.pages.first().boxes) {
            if (!box.text.contains(name))
                continue;
            // Every character printed, each line within the width.
            EXPECT_EQ(box.lines.join(QString()).remove(QLatin1Char(' ')), QString(box.text).remove(QLatin1Char(' ')));
            for (const QString &line : box.lines)
                EXPECT_LE(textWidthMm(line, layout.fonts.at(box.fontIndex)),
                          box.rect.width() - 2 * ReportCellPaddingX + 1e-6);
            // On 表一 the box begins with its label before the name, which is why its text is longer
            // than the name alone.
            if (file == QStringLiteral("表一.qdrt") && box.text.startsWith(QStringLiteral("建设项目名称"))) {
                sawTable1 = true;
                // 47 characters at 10 pt need about 166 mm; the box is 113 mm
                // wide and 6 mm high, so the name is set smaller until its
                // lines fit the box's height.
                EXPECT_LT(layout.fonts.at(box.fontIndex).size, 10);
                EXPECT_LE(box.lines.size() * reportLineHeightMm(layout.fonts.at(box.fontIndex)),
                          box.rect.height() + 1e-6);
            }
        }
    }
    // Makes sure the 表一 case was reached, rather than passing because no box matched.
    EXPECT_TRUE(sawTable1);
}
