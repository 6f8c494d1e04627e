// Every shipped form printed from the committed sample project, seen as the
// user sees it: page 1 drawn as the preview and the PDF draw it, compared
// with a reference picture, and the PDF's text read back so that its rows
// add up.
//
// The reference pictures are tests/fixtures/reports/reference/<form>.png.
// After a deliberate change of a form, remake them and look at each:
//   QUADREL_UPDATE_REFERENCES=1 build/tests/test_reports --gtest_filter='ReportForms.*'
#include "formsums.h"
#include "sampleproject.h"

#include "platform/report/reportfont.h"
#include "platform/report/reportlayout.h"
#include "platform/report/reportpainter.h"
#include "reports/reportpreparation.h"
#include "support/pdftext.h"
#include "support/projectfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <iostream>

using namespace Quadrel;
using ReportTest::FormShape;
using ReportTest::SampleProject;

namespace {

constexpr int ReferenceDpi = 100;
// A pixel counts as different when a colour channel moves by more than
// this: antialiasing may shift an edge a little, a moved line or text does
// more.
constexpr int ChannelTolerance = 64;
// Share of page pixels that may differ before the picture counts as
// changed: about 100 pixels of an A4 page, less than one character of
// 9-point text moved. The drawing is the same from run to run on one
// machine; the margin is for another build of the same font.
constexpr double DifferingShareTolerance = 0.0001;

QString referenceFolder()
{
    return QStringLiteral(QUADREL_TEST_REPORT_FIXTURES "/reference");
}

bool updatingReferences()
{
    return qEnvironmentVariableIntValue("QUADREL_UPDATE_REFERENCES") == 1;
}

// The shipped forms, by file title.
QStringList shippedForms()
{
    QStringList forms;
    const QDir shipped(QuadrelTest::shareDir() + QStringLiteral("/报表文件"));
    for (const QString &file : shipped.entryList({QStringLiteral("*.qdrt")}, QDir::Files, QDir::Name))
        forms.append(QFileInfo(file).completeBaseName());
    return forms;
}

// The equipment forms print the equipment item; every other form the line
// item, whose materials, cable and fees fill the rest.
QString itemFor(const QString &form)
{
    return form.contains(QStringLiteral("设备")) ? QStringLiteral("A2") : QStringLiteral("A1");
}

// Share of pixels that differ (see ChannelTolerance); 1 when the sizes differ.
double differingShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (qAbs(qRed(p[col]) - qRed(q[col])) > ChannelTolerance
                || qAbs(qGreen(p[col]) - qGreen(q[col])) > ChannelTolerance
                || qAbs(qBlue(p[col]) - qBlue(q[col])) > ChannelTolerance)
                ++differing;
        }
    }
    return double(differing) / (double(x.width()) * x.height());
}

class ReportForms : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(p.ready) << p.error.toStdString(); }

    // The form laid out for item (by default the one itemFor names), as the
    // report pane lays it out.
    ReportLayout layoutForm(const QString &form, const QString &item = {})
    {
        ReportTemplate report;
        QString error;
        const QString file = QuadrelTest::shareDir() + QStringLiteral("/报表文件/") + form + QStringLiteral(".qdrt");
        EXPECT_TRUE(report.loadFromFile(file, &error)) << error.toStdString();
        EXPECT_TRUE(p.selectItem(item.isEmpty() ? itemFor(form) : item)) << p.error.toStdString();
        const PreparedReport prepared = prepareReport(p.state, p.totals, report);
        return layoutReport(report, prepared.parameters, prepared.data, 1);
    }

    SampleProject p;
};

} // namespace

TEST_F(ReportForms, PageOneOfEveryFormLooksAsItsReference)
{
    const QStringList forms = shippedForms();
    ASSERT_FALSE(forms.isEmpty());
    const QString font = reportFontFamily(QStringLiteral("宋体"));
    // Pictures that came out different are kept for a look beside their
    // reference.
    const QString seen = QDir::temp().filePath(QStringLiteral("quadrel-forms"));
    for (const QString &form : forms) {
        SCOPED_TRACE(form.toStdString());
        const ReportLayout layout = layoutForm(form);
        ASSERT_GE(layout.pageCount(), 1);
        const QImage page = reportPageImage(layout, 0, ReferenceDpi);
        const QString reference = referenceFolder() + QLatin1Char('/') + form + QStringLiteral(".png");
        if (updatingReferences()) {
            QDir().mkpath(referenceFolder());
            EXPECT_TRUE(page.save(reference)) << reference.toStdString();
            continue;
        }
        QImage expected;
        if (!expected.load(reference)) {
            ADD_FAILURE() << "no reference picture " << reference.toStdString()
                          << ": make it with QUADREL_UPDATE_REFERENCES=1 build/tests/test_reports "
                             "--gtest_filter='ReportForms.*' and look at it";
            continue;
        }
        const double share = differingShare(page, expected);
        if (share > DifferingShareTolerance) {
            QDir().mkpath(seen);
            const QString actual = seen + QLatin1Char('/') + form + QStringLiteral(".png");
            page.save(actual);
            ADD_FAILURE() << "page 1 differs from " << reference.toStdString() << " in " << share * 100
                          << " % of its pixels; drawn with the font " << font.toStdString() << ", kept as "
                          << actual.toStdString()
                          << ". When the change is meant, remake the references with "
                             "QUADREL_UPDATE_REFERENCES=1";
        }
    }
}

// Every form of both items printed to PDF and read back as a reviewer reads
// it: its header names the project, the unit item, the client and the
// form's own number, and counts the form's own pages; no two forms of an
// item share a number; 表四乙 prints the VAT columns of the RMB amounts.
TEST_F(ReportForms, EveryFormPrintsItsHeaderAndANumberOfItsOwn)
{
    const struct
    {
        const char *item;
        const char *name;
        const char *prefix; // the 专业代号 of the item's 工程类型
    } items[] = {{"A1", "架空光缆", "TXL-"}, {"A2", "传输设备", "TSY-"}};
    for (const auto &item : items) {
        QHash<QString, QString> numbers; // number → form
        for (const QString &form : shippedForms()) {
            if (form == QStringLiteral("封面") || form == QStringLiteral("编制说明"))
                continue;
            SCOPED_TRACE(QString(form + QLatin1Char(' ') + QString::fromUtf8(item.item)).toStdString());
            const ReportLayout layout = layoutForm(form, QString::fromUtf8(item.item));
            const QString pdf = p.home.file(form + QString::fromUtf8(item.item) + QStringLiteral("头.pdf"));
            QString error;
            ASSERT_TRUE(writeReportPdf(pdf, {layout}, &error)) << error.toStdString();
            const QString text = QuadrelTest::pdfText(pdf);
            const bool summary = form == QStringLiteral("项目汇总表");
            EXPECT_TRUE(text.contains(QStringLiteral("建设项目名称：报表样例"))) << text.toStdString();
            // The project summary lists the unit items: it names none.
            EXPECT_EQ(text.contains(QStringLiteral("单项工程名称：") + QString::fromUtf8(item.name)), !summary);
            EXPECT_FALSE(text.contains(QStringLiteral("工程名称：") + QString::fromUtf8(item.name))
                         && !text.contains(QStringLiteral("单项工程名称：")));
            EXPECT_TRUE(text.contains(QStringLiteral("建设单位名称：")));
            EXPECT_TRUE(text.contains(QStringLiteral("第1页共%1页").arg(layout.pageCount()))) << text.toStdString();
            const int at = text.indexOf(QStringLiteral("表格编号："));
            ASSERT_GE(at, 0) << text.toStdString();
            const QString number = text.mid(at + 5).section(QLatin1Char(' '), 0, 0).section(QLatin1Char('\n'), 0, 0);
            EXPECT_TRUE(summary ? number == QStringLiteral("汇总表") : number.startsWith(QString::fromUtf8(item.prefix)))
                << number.toStdString();
            EXPECT_FALSE(numbers.contains(number)) << number.toStdString() << " is also " << numbers.value(number).toStdString();
            numbers.insert(number, form);
            if (form.startsWith(QStringLiteral("表四乙"))) {
                for (const char *head : {"折合人民币（元）", "除税价", "增值税", "含税价", "外文名称"})
                    EXPECT_TRUE(text.contains(QString::fromUtf8(head))) << head << "\n" << text.toStdString();
            }
        }
        EXPECT_EQ(numbers.size(), 16);
    }
}

// A project saved before the settings filled the 专业代号 for a 工程类型
// kept as it came has no T29: its forms take the code of the item's type
// from the library, as the settings now store it.
TEST_F(ReportForms, AnItemWithoutItsSpecialityCodeTakesThatOfItsType)
{
    ASSERT_TRUE(p.state.projectConnection.exec(QStringLiteral("DELETE FROM xtbl WHERE 变量='T' AND 编号=29")));
    const struct
    {
        const char *item;
        const char *number;
    } cases[] = {{"A1", "TXL-表三甲"}, {"A2", "TSY-表三甲"}};
    ReportTemplate report;
    ASSERT_TRUE(report.loadFromFile(QuadrelTest::shareDir() + QStringLiteral("/报表文件/表三甲.qdrt")));
    for (const auto &c : cases) {
        ASSERT_TRUE(p.selectItem(QString::fromUtf8(c.item)));
        EXPECT_EQ(prepareReport(p.state, p.totals, report).parameters.value(QStringLiteral("表格编号")),
                  QString::fromUtf8(c.number));
    }
}

// What the checker below reads: rows of a printed form, with its faults.
TEST(FormSums, TheCheckerNamesEveryRowThatDoesNotAddUp)
{
    const FormShape materials;
    const FormShape summary {1, true};
    const struct
    {
        const char *name;
        const char *text;
        FormShape shape;
        QStringList faults;
    } cases[] = {
        {"a form that adds up",
         " I  II  III\n     光缆\n 1   光缆  GYTA  m  2020.000  2.15  4343.00  565.60  4908.60\n"
         "     光缆(小计)   4343.00  565.60  4908.60\n     分类小计  4343.00  565.60  4908.60\n"
         "     运杂费   100.00  9.00  109.00\n     合计\n     总计   4443.00  574.60  5017.60\n",
         materials, {}},
        // 4343 + 565.60 = 4908.60, not 4908.61; the 总计 then misses it too.
        {"a row a cent off",
         "     光缆\n 1   光缆  GYTA  m  2020.000  2.15  4343.00  565.60  4908.61\n"
         "     光缆(小计)   4343.00  565.60  4908.60\n     总计   4343.00  565.60  4908.60\n",
         materials,
         {QStringLiteral("光缆：除税价4343.00 + 增值税565.60 ≠ 含税价4908.61"),
          QStringLiteral("光缆(小计)：4343.00/565.60/4908.60，它的各行合计4343.00/565.60/4908.61"),
          QStringLiteral("总计：4343.00/565.60/4908.60，它的各行合计4343.00/565.60/4908.61")}},
        // 表一: 工程费 10 + 20 = 30, with 其他费 5 gives 35; the 总计 says 36
        // and a row comes after it.
        {"a running total off and a row after the 总计",
         "1  B2  建筑安装工程费  10.00  10.00  1.00  11.00  11.00\n"
         "2  B4J_XY  设备  20.00  20.00  2.00  22.00  22.00\n"
         "3  小计(工程费)  30.00  30.00  3.00  33.00  33.00\n"
         "4  B5J  其他费  5.00  5.00  0.00  5.00  5.00\n"
         "5  总计  36.00  36.00  3.00  39.00  39.00\n"
         "6  B4J_BX  不需安装  0.00  0.00  0.00  0.00  0.00\n",
         summary,
         {QStringLiteral("总计：36.00/3.00/39.00，它的各行合计35.00/3.00/38.00"),
          QStringLiteral("B4J_BX：在总计之后")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList faults = ReportTest::formSumFaults(QString::fromUtf8(c.text), c.shape);
        EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), c.faults.join(QLatin1Char('\n')).toStdString());
    }
}

// The amount forms of the sample project, every page printed to PDF and read
// back: each row's 除税价 + 增值税 = 含税价, and the subtotals and the 总计
// equal their rows. A form listed with addsUp false is known not to add up
// yet: its faults are printed and do not fail the test; switch it on once
// the form is mended.
TEST_F(ReportForms, TheRowsOfTheAmountFormsAddUp)
{
    const FormShape materials;
    // The sample has no foreign currency: 其中外币 stays empty.
    const FormShape summary {0, true};
    const struct
    {
        const char *form;
        const char *item;
        FormShape shape;
        bool addsUp;
    } cases[] = {
        {"表四甲国内主要材料表", "A1", materials, true},
        {"表四甲需要安装的设备表", "A2", materials, true},
        {"表四甲不需安装的设备表", "A2", materials, true},
        {"表四汇总", "A1", materials, true},
        {"表五甲", "A1", materials, true},
        {"表五甲", "A2", materials, true},
        {"表一", "A1", summary, true},
        {"表一", "A2", summary, true},
    };
    for (const auto &c : cases) {
        const std::string what = std::string(c.form) + " " + c.item;
        SCOPED_TRACE(what);
        const ReportLayout layout = layoutForm(QString::fromUtf8(c.form), QString::fromUtf8(c.item));
        const QString pdf = p.home.file(QString::fromUtf8(c.form) + QString::fromUtf8(c.item) + QStringLiteral(".pdf"));
        QString error;
        ASSERT_TRUE(writeReportPdf(pdf, {layout}, &error)) << error.toStdString();
        const QString text = QuadrelTest::pdfText(pdf);
        ASSERT_FALSE(text.isEmpty());
        const QStringList faults = ReportTest::formSumFaults(text, c.shape);
        if (c.addsUp) {
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString() << "\n"
                                          << text.toStdString();
        } else if (faults.isEmpty()) {
            std::cout << what << " adds up now: switch it on\n";
        } else {
            std::cout << what << " does not add up yet:\n  " << faults.join(QStringLiteral("\n  ")).toStdString()
                      << "\n";
        }
    }
}
