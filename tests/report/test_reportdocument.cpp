// Editing a template as a document: every command changes exactly its part
// of the saved text, the text reads back the same, and the renderer's
// layout shows the change.
#include "reportfixture.h"

#include "platform/report/designer/reportdesigner.h"
#include "platform/report/reportdocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QCoreApplication>

#include <functional>
#include "support/text.h"

using namespace Quadrel;
using namespace QuadrelTest;

namespace {

// Text that is not a JSON object gives an empty object, so a broken save shows up as a mismatch in
// the comparisons below.
QJsonObject parse(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Both sides through the same writer, so 125 and 125.0 compare equal.
QByteArray canonical(const QJsonObject &object)
{
    // Keys come out in QJsonObject's sorted order, so the order in which keys were inserted never
    // affects the compact text.
    return QJsonDocument(parse(QJsonDocument(object).toJson())).toJson(QJsonDocument::Compact);
}

// node with the value at a path of keys and indexes ("detail", "columns", 1,
// "width") replaced.
QJsonValue withValue(QJsonValue node, const QVector<QVariant> &path, int at, const QJsonValue &value)
{
    // Recursion ends once every path element is used, and the value then replaces whatever stood
    // there. Each level copies its container, replaces one child and returns the copy, because a
    // QJsonValue gives no reference into nested JSON. A missing key on the way down reads as
    // undefined and becomes an empty object, so the path is created.
    if (at == path.size())
        return value;
    // An element holding an int is an array index; any other type is read as an object key through
    // toString.
    if (path.at(at).typeId() == QMetaType::Int) {
        QJsonArray array = node.toArray();
        const int i = path.at(at).toInt();
        array[i] = withValue(array.at(i), path, at + 1, value);
        return array;
    }
    QJsonObject object = node.toObject();
    const QString key = path.at(at).toString();
    object[key] = withValue(object.value(key), path, at + 1, value);
    return object;
}

void set(QJsonObject &root, const QVector<QVariant> &path, const QJsonValue &value)
{
    // For example, {k("detail"), k("columns"), 1, k("width")} with 80 replaces the second column's
    // width and rebuilds detail and root around it.
    root = withValue(root, path, 0, value).toObject();
}

QVariant k(const char *key)
{
    // Wraps a key as a QVariant for the paths, so withValue can tell it apart from the int
    // indexes.
    return u(key);
}

const ReportLaidCell *headerCell(const ReportLayout &layout, int row, int column)
{
    // Searches the first page only and matches a cell by the row and column where it starts. A
    // column covered by a span from its left therefore gives nullptr, which the merge case relies
    // on for column 3.
    for (const ReportLaidCell &cell : layout.pages.front().headerCells) {
        if (cell.row == row && cell.column == column)
            return &cell;
    }
    return nullptr;
}

struct CommandCase
{
    const char *name;
    // Returns whether the command was accepted; a false result stops the case and prints the
    // document's error text.
    std::function<bool(ReportDocument &)> command;
    // The original saved text made into what the command must give.
    std::function<void(QJsonObject &)> expected;
    // What the laid-out first page must show.
    std::function<void(const ReportLayout &)> shows;
};

} // namespace

// The fixture: A4 portrait, margins 15; title 20 high, header 10; columns
// 序号 12, 名称 70, 单位 20, 数量 30, 金额 48 (left borders at 15, 27, 97,
// 117, 147); header row 0: 序号(2 rows) 名称(2 rows) 工程量(单位+数量)
// 金额(2 rows), row 1: 单位 数量; header rows 8 high from 15 + 20 + 10 = 45.
TEST(ReportDocumentCommands, EachCommandChangesExactlyItsPartAndTheLayoutShowsIt)
{
    // The expected edits are relative to the fixture's own text, not to the text left by an
    // earlier case.
    const CommandCase cases[] = {
        {"move a box",
         [](ReportDocument &d) { return d.moveBox(ReportBandKind::Header, 1, 5, 1); },
         [](QJsonObject &o) {
             set(o, {k("header"), k("boxes"), 1, k("rect"), k("x")}, 125);
             set(o, {k("header"), k("boxes"), 1, k("rect"), k("y")}, 3);
         },
         [](const ReportLayout &l) {
             // Boxes in order title (1), header (2): the header's second is
             // the third; on paper at 15 + 125 = 140, 15 + 20 + 3 = 38.
             const ReportLaidText &box = l.pages.front().boxes.at(2);
             // The saved box sits at 120, 2, which the canvas test sees on paper as 135 × 37. The
             // command moves it by 5 and 1, giving the 125 and 3 written above.
             EXPECT_EQ(box.text, u("表格编号：A-表三甲"));
             EXPECT_DOUBLE_EQ(box.rect.x(), 140);
             EXPECT_DOUBLE_EQ(box.rect.y(), 38);
         }},
        {"widen a column",
         [](ReportDocument &d) { return d.setColumnWidth(1, 80); },
         [](QJsonObject &o) { set(o, {k("detail"), k("columns"), 1, k("width")}, 80); },
         [](const ReportLayout &l) {
             // 名称 27..107, so 单位 starts at 107 (was 97).
             EXPECT_DOUBLE_EQ(headerCell(l, 0, 1)->rect.width(), 80);
             // Row cells follow the widened column: 15 + 12 + 80 = 107 for 单位's left edge.
             EXPECT_DOUBLE_EQ(l.pages.front().rows.front().cells.at(2).rect.x(), 107);
         }},
        {"change a caption printed in the first header row",
         [](ReportDocument &d) { return d.setColumnCaption(1, u("项目名称")); },
         [](QJsonObject &o) {
             set(o, {k("detail"), k("columns"), 1, k("caption")}, u("项目名称"));
             set(o, {k("columnHeader"), k("rows"), 0, 1, k("text")}, u("项目名称"));
         },
         [](const ReportLayout &l) { EXPECT_EQ(headerCell(l, 0, 1)->text, u("项目名称")); }},
        {"change a caption under a merged cell",
         [](ReportDocument &d) { return d.setColumnCaption(2, u("计量单位")); },
         [](QJsonObject &o) {
             set(o, {k("detail"), k("columns"), 2, k("caption")}, u("计量单位"));
             set(o, {k("columnHeader"), k("rows"), 1, 0, k("text")}, u("计量单位"));
         },
         [](const ReportLayout &l) {
             EXPECT_EQ(headerCell(l, 1, 2)->text, u("计量单位"));
             EXPECT_EQ(headerCell(l, 0, 2)->text, u("工程量"));
         }},
        {"alignment, format and wrap of a column",
         [](ReportDocument &d) {
             // The format text, alignment and wrap flag go to the listed columns only, here just
             // 数量.
             return d.setColumnsFormat({3}, {QStringLiteral("0.000"), ReportAlignment::Center, true});
         },
         [](QJsonObject &o) {
             set(o, {k("detail"), k("columns"), 3, k("format")}, u("0.000"));
             set(o, {k("detail"), k("columns"), 3, k("align")}, u("center"));
             set(o, {k("detail"), k("columns"), 3, k("wrap")}, true);
         },
         [](const ReportLayout &l) {
             // Row 1 has 数量 1: three decimals now.
             const ReportLaidCell &cell = l.pages.front().rows.front().cells.at(3);
             EXPECT_EQ(cell.text, u("1.000"));
             EXPECT_EQ(cell.alignment, ReportAlignment::Center);
         }},
        {"merge two header cells",
         [](ReportDocument &d) { return d.mergeHeaderCells(1, 2, 3); },
         [](QJsonObject &o) {
             // The merged cell is header row 1's existing 单位 cell with a span of 2. Row 1 then
             // holds that cell alone, because 数量's cell is taken into it.
             QJsonObject cell = o.value(u("columnHeader")).toObject().value(u("rows")).toArray().at(1).toArray().at(0).toObject();
             cell[u("colSpan")] = 2;
             set(o, {k("columnHeader"), k("rows"), 1}, QJsonArray {cell});
         },
         [](const ReportLayout &l) {
             // 单位 over 单位 and 数量: 97..147.
             const ReportLaidCell *cell = headerCell(l, 1, 2);
             ASSERT_NE(cell, nullptr);
             EXPECT_EQ(cell->text, u("单位"));
             EXPECT_EQ(cell->colSpan, 2);
             // The left edge is 15 + 12 + 70 = 97, and the width is 单位 20 + 数量 30 = 50.
             EXPECT_DOUBLE_EQ(cell->rect.x(), 97);
             EXPECT_DOUBLE_EQ(cell->rect.width(), 50);
             // No cell starts at a column that a span covers.
             EXPECT_EQ(headerCell(l, 1, 3), nullptr);
         }},
        {"A3 landscape with margins",
         [](ReportDocument &d) {
             // Starts from the document's own page setup, so only the fields set below differ from
             // the fixture.
             ReportPageSetup page = d.report().page;
             page.size = QStringLiteral("A3");
             page.landscape = true;
             page.marginLeft = 20;
             page.marginTop = 10;
             page.marginRight = 25;
             page.marginBottom = 12;
             return d.setPageSetup(page);
         },
         [](QJsonObject &o) {
             set(o, {k("page"), k("size")}, u("A3"));
             set(o, {k("page"), k("orientation")}, u("landscape"));
             set(o, {k("page"), k("margins")}, QJsonObject {{u("left"), 20}, {u("top"), 10}, {u("right"), 25},
                                                              {u("bottom"), 12}});
         },
         [](const ReportLayout &l) {
             // A3 is 297 × 420 mm, and landscape makes it 420 wide.
             EXPECT_EQ(l.paperSize, QSizeF(420, 297));
             // The first column at the left margin; the title box at 10 + 5.
             EXPECT_DOUBLE_EQ(headerCell(l, 0, 0)->rect.x(), 20);
             EXPECT_DOUBLE_EQ(l.pages.front().boxes.front().rect.y(), 15);
             // The footer ends at the bottom margin: 297 − 12 − 10 = 275 + 2.
             EXPECT_DOUBLE_EQ(l.pages.front().boxes.at(3).rect.y(), 277);
         }},
        {"a column inserted inside a merged header cell widens it",
         [](ReportDocument &d) {
             ReportColumn c;
             c.field = u("单价");
             c.caption = u("单价");
             c.width = 25;
             // Index 3 puts 单价 before 数量, inside the 单位 and 数量 columns that 工程量 spans. The span
             // therefore grows from 2 to 3, and header row 1 gets a cell of its own for 单价.
             return d.addColumn(3, c);
         },
         [](QJsonObject &o) {
             QJsonArray columns = o.value(u("detail")).toObject().value(u("columns")).toArray();
             // The saved column carries every key, including align left, an empty format and wrap
             // false, though only field, caption and width were set above.
             columns.insert(3, QJsonObject {{u("field"), u("单价")}, {u("caption"), u("单价")}, {u("width"), 25},
                                            {u("align"), u("left")}, {u("format"), u("")}, {u("wrap"), false}});
             set(o, {k("detail"), k("columns")}, columns);
             set(o, {k("columnHeader"), k("rows"), 0, 2, k("colSpan")}, 3);
             QJsonArray second = o.value(u("columnHeader")).toObject().value(u("rows")).toArray().at(1).toArray();
             // The new cell goes between 单位 and 数量 in header row 1.
             second.insert(1, QJsonObject {{u("text"), u("单价")}, {u("colSpan"), 1}, {u("rowSpan"), 1}});
             set(o, {k("columnHeader"), k("rows"), 1}, second);
         },
         [](const ReportLayout &l) {
             // 工程量 over 单位 20 + 单价 25 + 数量 30 from 97.
             EXPECT_DOUBLE_EQ(headerCell(l, 0, 2)->rect.width(), 75);
             EXPECT_EQ(headerCell(l, 1, 3)->text, u("单价"));
             // 15 + 12 + 70 + 20: the new column starts right after 单位.
             EXPECT_DOUBLE_EQ(headerCell(l, 1, 3)->rect.x(), 117);
         }},
        {"a removed column takes its cells and narrows the merged one",
         [](ReportDocument &d) { return d.removeColumn(2); },
         [](QJsonObject &o) {
             QJsonArray columns = o.value(u("detail")).toObject().value(u("columns")).toArray();
             // Removing 单位 drops its column and narrows 工程量 to a span of 1. It also deletes 单位's
             // cell, the first one in header row 1.
             columns.removeAt(2);
             set(o, {k("detail"), k("columns")}, columns);
             set(o, {k("columnHeader"), k("rows"), 0, 2, k("colSpan")}, 1);
             QJsonArray second = o.value(u("columnHeader")).toObject().value(u("rows")).toArray().at(1).toArray();
             second.removeAt(0);
             set(o, {k("columnHeader"), k("rows"), 1}, second);
         },
         [](const ReportLayout &l) {
             EXPECT_EQ(headerCell(l, 0, 2)->text, u("工程量"));
             // 30 is the width of 数量, the one column left under 工程量.
             EXPECT_DOUBLE_EQ(headerCell(l, 0, 2)->rect.width(), 30);
             EXPECT_EQ(headerCell(l, 1, 2)->text, u("数量"));
         }},
        {"columns swapped under their merged cell",
         [](ReportDocument &d) { return d.moveColumn(3, 2); },
         [](QJsonObject &o) {
             // moveColumn(3, 2) swaps 数量 and 单位 both in the column list and in header row 1. 工程量
             // above them stays as it was.
             QJsonArray columns = o.value(u("detail")).toObject().value(u("columns")).toArray();
             const QJsonValue unit = columns.at(2);
             columns[2] = columns.at(3);
             columns[3] = unit;
             set(o, {k("detail"), k("columns")}, columns);
             QJsonArray second = o.value(u("columnHeader")).toObject().value(u("rows")).toArray().at(1).toArray();
             const QJsonValue first = second.at(0);
             second[0] = second.at(1);
             second[1] = first;
             set(o, {k("columnHeader"), k("rows"), 1}, second);
         },
         [](const ReportLayout &l) {
             EXPECT_EQ(headerCell(l, 1, 2)->text, u("数量"));
             // Each column keeps its format when moved, so row 1's 数量 of 1 now prints at position
             // 2 as 1.00, and 单位's 米 moves to position 3.
             EXPECT_EQ(l.pages.front().rows.front().cells.at(2).text, u("1.00"));
             EXPECT_EQ(l.pages.front().rows.front().cells.at(3).text, u("米"));
         }},
        {"a title with a parameter",
         [](ReportDocument &d) { return d.setTitleText(u("[#工程名称#]预算表")); },
         [](QJsonObject &o) { set(o, {k("title"), k("boxes"), 0, k("text")}, u("[#工程名称#]预算表")); },
         [](const ReportLayout &l) { EXPECT_EQ(l.pages.front().boxes.front().text, u("城区光缆线路工程预算表")); }},
        {"border width and no blank rows",
         [](ReportDocument &d) { return d.setBorderWidth(2) && d.setFillBlankRows(false); },
         [](QJsonObject &o) {
             // Both settings are top-level keys. Because the command uses &&, a refused border
             // width skips the second setter and fails the case.
             o[u("borderWidth")] = 2;
             o[u("fillBlankRows")] = false;
         },
         [](const ReportLayout &l) {
             EXPECT_EQ(l.borderWidth, 2);
             EXPECT_EQ(l.pages.front().rows.size(), 2); // the two data rows only
         }},
    };
    // The fixture is loaded and parsed once; each case copies originalJson and applies only its
    // own edit.
    const ReportTemplate original = sampleTemplate();
    const QJsonObject originalJson = parse(original.toText());
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for every case, so no case sees another's changes.
        ReportDocument document;
        document.setReport(original, false);
        ASSERT_TRUE(c.command(document)) << document.errorString().toStdString();
        EXPECT_TRUE(document.isModified());
        const QByteArray saved = document.report().toText();
        // Whole-text equality: any change beyond the expected edit, or any key the command
        // dropped, makes the canonical texts differ.
        QJsonObject expected = originalJson;
        c.expected(expected);
        EXPECT_EQ(canonical(parse(saved)), canonical(expected));
        // The keys this program does not know went along.
        EXPECT_EQ(parse(saved).value(u("designer")).toObject().value(u("grid")).toInt(), 2);
        ReportTemplate reloaded;
        // Round trip: the saved text must load and write back byte for byte.
        ASSERT_TRUE(reloaded.loadFromText(saved));
        EXPECT_EQ(reloaded.toText(), saved);
        // Two data rows are enough, since each shows check reads the first page only.
        c.shows(layoutReport(document.report(), sampleParameters(), numberedRows(2)));
    }
}

TEST(ReportDocumentCommands, RefusedCommandsChangeNothing)
{
    const struct
    {
        const char *name;
        std::function<bool(ReportDocument &)> command;
    } cases[] = {
        {"名称 moved in between the columns of 工程量", [](ReportDocument &d) { return d.moveColumn(1, 2); }},
        {"数量 moved out of 工程量", [](ReportDocument &d) { return d.moveColumn(3, 4); }},
        {"merging cells of different heights", [](ReportDocument &d) { return d.mergeHeaderCells(0, 1, 2); }},
        {"merging a single cell", [](ReportDocument &d) { return d.mergeHeaderCells(1, 2, 2); }},
        {"a column under 1 mm", [](ReportDocument &d) { return d.setColumnWidth(0, 0.5); }},
        {"margins filling the paper",
         [](ReportDocument &d) {
             ReportPageSetup page = d.report().page;
             // 110 + 100 = 210, the full width of A4 portrait, which leaves no width to print in.
             page.marginLeft = 110;
             page.marginRight = 100;
             return d.setPageSetup(page);
         }},
        {"an unknown paper",
         [](ReportDocument &d) {
             ReportPageSetup page = d.report().page;
             page.size = u("A9");
             return d.setPageSetup(page);
         }},
        {"a box without width", [](ReportDocument &d) { return d.addBox(ReportBandKind::Title, QRectF(0, 0, 0, 5), u("x")) >= 0; }},
        {"a box moved left of its band", [](ReportDocument &d) { return d.moveBox(ReportBandKind::Title, 0, -1, 0); }},
        {"a format the renderer does not know",
         [](ReportDocument &d) { return d.setColumnsFormat({3}, {u("#,##0.00"), ReportAlignment::Right, false}); }},
        {"five header rows", [](ReportDocument &d) { return d.setHeaderRowCount(5); }},
        {"a box that is not there", [](ReportDocument &d) { return d.setBoxText(ReportBandKind::Footer, 5, u("x")); }},
    };
    const ReportTemplate original = sampleTemplate();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReportDocument document;
        document.setReport(original, false);
        // A refusal must leave the document untouched: a false result, a non-empty error string,
        // no modified flag, and saved text identical to the fixture's.
        EXPECT_FALSE(c.command(document));
        EXPECT_FALSE(document.errorString().isEmpty());
        EXPECT_FALSE(document.isModified());
        EXPECT_EQ(document.report().toText(), original.toText());
    }
}

TEST(ReportDocumentCommands, HeaderRowsSplitAndCountKeepTheCellsInStep)
{
    ReportDocument document;
    document.setReport(sampleTemplate(), false);
    // 工程量 falls apart: row 0 then holds 序号 名称 工程量 "" 金额.
    ASSERT_TRUE(document.splitHeaderCell(0, 3));
    ASSERT_EQ(document.report().columnHeader.rows.at(0).size(), 5);
    EXPECT_EQ(document.report().columnHeader.rows.at(0).at(2).text, u("工程量"));
    EXPECT_EQ(document.report().columnHeader.rows.at(0).at(3).text, QString());
    // Down to one row: the cells reaching into row 1 end in row 0.
    ASSERT_TRUE(document.setHeaderRowCount(1));
    ASSERT_EQ(document.report().columnHeader.rows.size(), 1);
    // 序号, 名称 and 金额 spanned two rows before the change.
    for (const ReportHeaderCell &cell : document.report().columnHeader.rows.at(0))
        EXPECT_EQ(cell.rowSpan, 1);
    // No rows, then one again: the captions come back.
    ASSERT_TRUE(document.setHeaderRowCount(0));
    // With no header rows left in between, the rebuilt row takes its captions from the detail
    // columns. All five column captions appear in column order, and the former merged 工程量 is gone.
    ASSERT_TRUE(document.setHeaderRowCount(1));
    QStringList texts;
    for (const ReportHeaderCell &cell : document.report().columnHeader.rows.at(0))
        texts.append(cell.text);
    EXPECT_EQ(texts, (QStringList {u("序号"), u("名称"), u("单位"), u("数量"), u("金额")}));
}

TEST(ReportDocumentCommands, PageKeysThisProgramDoesNotKnowSurviveAPageSetup)
{
    // One unknown key is added at page level and one inside margins, then the text is loaded back
    // as a template.
    QByteArray text = sampleTemplate().toText();
    QJsonObject root = parse(text);
    set(root, {k("page"), k("tray")}, 2);
    set(root, {k("page"), k("margins"), k("gutter")}, 3);
    ReportTemplate report;
    ASSERT_TRUE(report.loadFromText(QJsonDocument(root).toJson()));
    ReportDocument document;
    document.setReport(report, false);
    // This is a default-built page setup, not the document's copy, yet the unknown keys must still
    // be in the saved page afterwards.
    ReportPageSetup page;
    page.size = u("A3");
    page.landscape = true;
    ASSERT_TRUE(document.setPageSetup(page));
    const QJsonObject saved = parse(document.report().toText()).value(u("page")).toObject();
    EXPECT_EQ(saved.value(u("tray")).toInt(), 2);
    EXPECT_EQ(saved.value(u("margins")).toObject().value(u("gutter")).toInt(), 3);
    EXPECT_EQ(saved.value(u("size")).toString(), u("A3"));
}

namespace {

void mouse(QWidget *widget, QEvent::Type type, const QPointF &at, Qt::MouseButton button = Qt::LeftButton)
{
    // Press and move report the button as held, while a release reports none held. The position is
    // in widget coordinates, and the global position is mapped from it.
    QMouseEvent event(type, at, widget->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    // sendEvent delivers the event synchronously, so its effect is visible when the call returns.
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

TEST(ReportDesignCanvas, DraggingAColumnBorderAndABoxIsOneCommandEach)
{
    ReportDocument document;
    document.setReport(sampleTemplate(), false);
    int changes = 0;
    // Counts changed signals, so the test can check that one whole drag yields exactly one.
    QObject::connect(&document, &ReportDocument::changed, [&changes] { ++changes; });
    ReportDesignCanvas canvas(document);
    canvas.setZoom(4); // 4 pixels a millimetre
    // 名称's right border at 97 mm, on the column header (y 50 mm).
    const QPointF border = canvas.toWidget(QPointF(97, 50));
    mouse(&canvas, QEvent::MouseButtonPress, border);
    // This intermediate move does not decide the width; the release point does, at 48 px / 4 = 12
    // mm.
    mouse(&canvas, QEvent::MouseMove, border + QPointF(40, 0));  // 10 mm
    mouse(&canvas, QEvent::MouseMove, border + QPointF(48, 0));  // 12 mm
    // Moving the mouse does not change the document; the drag is applied as one command on
    // release.
    EXPECT_EQ(changes, 0);
    mouse(&canvas, QEvent::MouseButtonRelease, border + QPointF(48, 0));
    EXPECT_EQ(changes, 1);
    // 70 + 12 = 82.
    EXPECT_DOUBLE_EQ(document.report().detail.columns.at(1).width, 82);
    // Dragging a column border also selects that column.
    EXPECT_EQ(document.selectedColumns(), QVector<int> {1});

    // The header's second box (paper 135..195 × 37..43): taken in the middle
    // and moved 5 mm left, 1 mm down.
    const QPointF inside = canvas.toWidget(QPointF(160, 40));
    // Pressing inside a box selects it, and the selection records the box's band.
    mouse(&canvas, QEvent::MouseButtonPress, inside);
    EXPECT_EQ(document.selection().kind, ReportSelection::Kind::Box);
    EXPECT_EQ(document.selection().band, ReportBandKind::Header);
    // −20 px and +4 px at zoom 4 are −5 mm and +1 mm, taking the box from 120, 2 to 115, 3.
    mouse(&canvas, QEvent::MouseMove, inside + QPointF(-20, 4));
    mouse(&canvas, QEvent::MouseButtonRelease, inside + QPointF(-20, 4));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(document.report().header.boxes.at(1).rect, QRectF(115, 3, 60, 6));

    // Its right edge (paper x 15 + 115 + 60 = 190 now) pulled 10 mm wider.
    const QPointF edge = canvas.toWidget(QPointF(190 + 0.2, 41));
    mouse(&canvas, QEvent::MouseButtonPress, edge);
    mouse(&canvas, QEvent::MouseMove, edge + QPointF(40, 0));
    mouse(&canvas, QEvent::MouseButtonRelease, edge + QPointF(40, 0));
    // Only the width changes: 40 px is 10 mm, so 60 + 10 = 70, while x and y stay put.
    EXPECT_EQ(document.report().header.boxes.at(1).rect, QRectF(115, 3, 70, 6));
    EXPECT_EQ(changes, 3);
}
