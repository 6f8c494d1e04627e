/*
 * Shows a report template as an editable page and turns the user's edits into commands on a shared
 * ReportDocument. ReportDesignCanvas draws the first laid-out page of the template, with every
 * placeholder left as written and one detail row that shows each column's field name. Over that
 * page it lets the user select, move and resize text boxes and drag column borders. The canvas
 * rebuilds its layout on the document's changed signal and only repaints on selectionChanged. A
 * drag lives in the canvas's fields from press to release, and only the release sends a command.
 * ReportDesigner adds a toolbar, design and preview tabs, and the dialogs whose results it applies
 * one command per changed property.
 */
#include "platform/report/designer/reportdesigner.h"

#include "platform/base/utf8.h"
#include "platform/report/designer/reportdesigndialogs.h"
#include "platform/report/preview/reportpreview.h"
#include "platform/report/reportpainter.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace Quadrel {

namespace {

// Pixel margin around the paper on every side: toWidget adds it, toPaper subtracts it, and
// sizeHint adds it twice per axis.
constexpr double pageOffsetPx = 12;
// How near (millimetres) the pointer must be to an edge or a column border
// to take hold of it.
constexpr double gripMm = 1.2;
// Turns the zoom (pixels per millimetre) into dots per inch for reportPageImage; at zoom 4 that is
// lround(101.6) = 102 dpi.
constexpr double mmPerInch = 25.4;

// Placeholders stay as written in the design view: each name the texts use
// is "replaced" by its own placeholder.
QHash<QString, QString> placeholdersOf(const ReportTemplate &report)
{
    // The non-greedy capture makes "[#a#] [#b#]" yield a and b as two names instead of one match
    // spanning both.
    static const QRegularExpression placeholder(QStringLiteral("\\[#(.*?)#\\]"));
    QHash<QString, QString> names;
    const auto collect = [&names](const QString &text) {
        for (auto it = placeholder.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1);
            // A repeated name is inserted again with the same value, so each name ends up with
            // exactly one entry.
            names.insert(name, QStringLiteral("[#") + name + QStringLiteral("#]"));
        }
    };
    // Only box texts and column-header cell texts are scanned; detail columns show their field
    // names through fieldRow instead.
    for (const ReportBand *band : {&report.title, &report.header, &report.footer}) {
        for (const ReportTextBox &box : band->boxes)
            collect(box.text);
    }
    for (const auto &row : report.columnHeader.rows) {
        for (const ReportHeaderCell &cell : row)
            collect(cell.text);
    }
    return names;
}

// One detail row that names each column's field.
ReportData fieldRow(const ReportTemplate &report)
{
    // For fields "name" and "qty" this gives columns [name, qty] and the single row [name, qty],
    // so each detail cell prints its own field name; with no columns the row is empty.
    ReportData data;
    QVariantList row;
    for (const ReportColumn &column : report.detail.columns) {
        data.columns.append(column.field);
        row.append(column.field);
    }
    data.rows.append(row);
    return data;
}

// Rounds to a tenth of a millimetre: 3.46 becomes 34.6, then 35, then 3.5. Halves round away from
// zero, so -0.25 becomes -0.3.
double roundTenth(double mm)
{
    return std::round(mm * 10) / 10;
}

} // namespace

// Sets up the canvas once; mouse tracking is on so moves without a button held still reach
// mouseMoveEvent for cursor updates.
ReportDesignCanvas::ReportDesignCanvas(ReportDocument &document, QWidget *parent)
    : QWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("designCanvas"));
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Any template change can move bands, columns or rows, so it needs a full relayout; a
    // selection change is drawn over the cached page image and needs only a repaint.
    connect(&m_document, &ReportDocument::changed, this, &ReportDesignCanvas::relayout);
    connect(&m_document, &ReportDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    // Builds m_layout and m_page before the first sizeHint or paint reads them.
    relayout();
}

void ReportDesignCanvas::setZoom(double pixelsPerMm)
{
    // Zoom never goes below 1 pixel per millimetre; asking for 0.5 gives 1.
    m_zoom = std::max(1.0, pixelsPerMm);
    relayout();
}

void ReportDesignCanvas::relayout()
{
    // Works on a copy so blank-row filling can be switched off for the design view without
    // changing the document; the grid then ends at the single field row.
    ReportTemplate shown = m_document.report();
    shown.fillBlankRows = false;
    m_layout = layoutReport(shown, placeholdersOf(shown), fieldRow(shown), 1);
    // Only the first page is rendered, at a resolution where one millimetre spans m_zoom image
    // pixels.
    m_page = reportPageImage(m_layout, 0, int(std::lround(m_zoom * mmPerInch)));
    // m_columnLeft holds each column's left edge plus the last column's right edge: margin 10 with
    // widths 20 and 30 gives [10, 30, 60].
    m_columnLeft.clear();
    double x = shown.page.marginLeft;
    for (const ReportColumn &column : shown.detail.columns) {
        m_columnLeft.append(x);
        x += column.width;
    }
    m_columnLeft.append(x);
    const ReportLaidPage &page = m_layout.pages.front();
    // The grid starts below the title and header bands: margin 15, title 20 and header 10 give 45.
    m_gridTop = shown.page.marginTop + shown.title.height + shown.header.height;
    // With no laid detail rows the grid ends after the header rows; 2 rows of 8 mm from 45 end at
    // 61. Otherwise the last row's bottom edge is used.
    m_gridBottom = m_gridTop + m_layout.headerRowCount * shown.columnHeader.rowHeight;
    if (!page.rows.isEmpty())
        m_gridBottom = page.rows.last().top + page.rows.last().height;
    updateGeometry();
    // The scroll area does not resize the canvas, so the canvas sets its own size after every zoom
    // or paper change.
    resize(sizeHint());
    update();
}

QSize ReportDesignCanvas::sizeHint() const
{
    // A 210 mm wide page at 4 px/mm is 840 + 24 = 864 pixels wide.
    return QSize(int(m_layout.paperSize.width() * m_zoom + 2 * pageOffsetPx),
                 int(m_layout.paperSize.height() * m_zoom + 2 * pageOffsetPx));
}

QPointF ReportDesignCanvas::toWidget(const QPointF &mm) const
{
    return QPointF(pageOffsetPx + mm.x() * m_zoom, pageOffsetPx + mm.y() * m_zoom);
}

QPointF ReportDesignCanvas::toPaper(const QPointF &px) const
{
    // Inverse of toWidget: the widget point (12, 12) maps to the paper's origin.
    return QPointF((px.x() - pageOffsetPx) / m_zoom, (px.y() - pageOffsetPx) / m_zoom);
}

// Title sits at the top margin and Header directly below it. Footer is anchored to the bottom
// margin: 297 − 15 − 20 = 262 for an A4 page with a 20 mm footer.
double ReportDesignCanvas::bandTop(ReportBandKind band) const
{
    const ReportTemplate &t = m_document.report();
    switch (band) {
    case ReportBandKind::Header:
        return t.page.marginTop + t.title.height;
    case ReportBandKind::Footer:
        return m_layout.paperSize.height() - t.page.marginBottom - t.footer.height;
    case ReportBandKind::Title:
        break;
    }
    return t.page.marginTop;
}

// Ranges are half-open, and gaps such as the grid match no band. The in-band point is relative to
// the left margin and the band top, the frame box rects are stored in. On failure the outputs are
// left untouched.
bool ReportDesignCanvas::bandAt(const QPointF &mm, ReportBandKind *band, QPointF *inBand) const
{
    const ReportTemplate &t = m_document.report();
    for (ReportBandKind kind : {ReportBandKind::Title, ReportBandKind::Header, ReportBandKind::Footer}) {
        const double top = bandTop(kind);
        const double height = ReportDocument::band(t, kind).height;
        if (mm.y() >= top && mm.y() < top + height) {
            *band = kind;
            *inBand = QPointF(mm.x() - t.page.marginLeft, mm.y() - top);
            return true;
        }
    }
    return false;
}

QRectF ReportDesignCanvas::boxRectOnPaper(ReportBandKind band, int index) const
{
    const ReportTemplate &t = m_document.report();
    return ReportDocument::band(t, band).boxes.at(index).rect.translated(t.page.marginLeft, bandTop(band));
}

// Searches Footer, Header, then Title, each from last box to first. The hit area is widened by
// half a grip on every side so an edge can be grabbed just outside it. Returns the index, or −1
// with the outputs untouched.
int ReportDesignCanvas::boxAt(const QPointF &mm, ReportBandKind *band, int *index) const
{
    // The last box drawn is on top.
    for (ReportBandKind kind : {ReportBandKind::Footer, ReportBandKind::Header, ReportBandKind::Title}) {
        const int count = int(ReportDocument::band(m_document.report(), kind).boxes.size());
        for (int i = count - 1; i >= 0; --i) {
            if (boxRectOnPaper(kind, i).adjusted(-gripMm / 2, -gripMm / 2, gripMm / 2, gripMm / 2).contains(mm)) {
                *band = kind;
                *index = i;
                return i;
            }
        }
    }
    return -1;
}

// Half-open per column: x left of the first border, or at or beyond the last one, gives −1.
int ReportDesignCanvas::columnAt(double xMm) const
{
    for (int c = 0; c + 1 < m_columnLeft.size(); ++c) {
        if (xMm >= m_columnLeft.at(c) && xMm < m_columnLeft.at(c + 1))
            return c;
    }
    return -1;
}

// The column whose right border is under the pointer, inside the grid.
int ReportDesignCanvas::columnBorderAt(const QPointF &mm) const
{
    // The grid's vertical extent is widened by one grip above and below so a border can be grabbed
    // at its ends.
    if (mm.y() < m_gridTop - gripMm || mm.y() > m_gridBottom + gripMm)
        return -1;
    // Only right borders are tested, so the first column's left edge is never a grip. Where
    // columns are narrower than two grips, the lower index wins.
    for (int c = 0; c + 1 < m_columnLeft.size(); ++c) {
        if (std::abs(mm.x() - m_columnLeft.at(c + 1)) <= gripMm)
            return c;
    }
    return -1;
}

// Right and bottom are checked before left and top, so a box narrower than two grips resizes from
// the right. Only the bottom-right corner gives a diagonal drag; at the top-left corner the left
// edge wins.
ReportDesignCanvas::Drag ReportDesignCanvas::edgeOf(const QRectF &rect, const QPointF &mm) const
{
    const bool nearRight = std::abs(mm.x() - rect.right()) <= gripMm;
    const bool nearBottom = std::abs(mm.y() - rect.bottom()) <= gripMm;
    if (nearRight && nearBottom)
        return Drag::BottomRight;
    if (nearRight)
        return Drag::Right;
    if (nearBottom)
        return Drag::Bottom;
    if (std::abs(mm.x() - rect.left()) <= gripMm)
        return Drag::Left;
    if (std::abs(mm.y() - rect.top()) <= gripMm)
        return Drag::Top;
    return Drag::Move;
}

void ReportDesignCanvas::updateCursor(const QPointF &mm)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    // A column border takes priority over box handles, and handles are shown only for the selected
    // box.
    if (columnBorderAt(mm) >= 0) {
        shape = Qt::SplitHCursor;
    } else {
        const ReportSelection &s = m_document.selection();
        if (s.kind == ReportSelection::Kind::Box) {
            const QRectF rect = boxRectOnPaper(s.band, s.box);
            if (rect.adjusted(-gripMm, -gripMm, gripMm, gripMm).contains(mm)) {
                switch (edgeOf(rect, mm)) {
                case Drag::Left:
                case Drag::Right:
                    shape = Qt::SizeHorCursor;
                    break;
                case Drag::Top:
                case Drag::Bottom:
                    shape = Qt::SizeVerCursor;
                    break;
                case Drag::BottomRight:
                    shape = Qt::SizeFDiagCursor;
                    break;
                default:
                    shape = Qt::SizeAllCursor;
                }
            }
        }
    }
    setCursor(shape);
}

void ReportDesignCanvas::mousePressEvent(QMouseEvent *event)
{
    // Other buttons are ignored. Right-click still selects so the context menu acts on what was
    // clicked, but it never starts a drag.
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    const QPointF mm = toPaper(event->position());
    // Kept for addBox, which places new boxes at the last click.
    m_lastClick = mm;
    m_drag = Drag::None;
    const int border = columnBorderAt(mm);
    if (border >= 0 && event->button() == Qt::LeftButton) {
        m_drag = Drag::ColumnBorder;
        m_dragColumn = border;
        m_dragStart = mm;
        // The drag width starts at the current width, so a release without movement sends no
        // command.
        m_dragWidth = m_document.report().detail.columns.at(border).width;
        m_document.selectColumns(border, border);
        return;
    }
    ReportBandKind band = ReportBandKind::Title;
    int index = -1;
    if (boxAt(mm, &band, &index) >= 0) {
        const ReportSelection &s = m_document.selection();
        // Selection is set only when this box is not already the selected one.
        if (s.kind != ReportSelection::Kind::Box || s.band != band || s.box != index)
            m_document.selectBox(band, index);
        if (event->button() == Qt::LeftButton) {
            m_drag = edgeOf(boxRectOnPaper(band, index), mm);
            m_dragStart = mm;
            m_dragRect = ReportDocument::band(m_document.report(), band).boxes.at(index).rect;
        }
        return;
    }
    // A column is picked only between grid top and bottom inclusive, so clicks in the band area
    // never select columns.
    const int column = mm.y() >= m_gridTop && mm.y() <= m_gridBottom ? columnAt(mm.x()) : -1;
    if (column >= 0) {
        const ReportSelection &s = m_document.selection();
        // Shift extends from the selection's first column to the clicked one. A right-click inside
        // an existing selection keeps it so the menu acts on all its columns; a left-click always
        // reduces it to one column.
        if ((event->modifiers() & Qt::ShiftModifier) && s.kind == ReportSelection::Kind::Columns)
            m_document.selectColumns(s.firstColumn, column);
        else if (event->button() == Qt::LeftButton || !m_document.selectedColumns().contains(column))
            m_document.selectColumns(column, column);
        return;
    }
    m_document.clearSelection();
}

void ReportDesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF mm = toPaper(event->position());
    if (m_drag == Drag::None) {
        updateCursor(mm);
        return;
    }
    // Deltas are measured from the press point and applied to the document's unchanged values each
    // time, so rounding never accumulates over many moves.
    const QPointF d = mm - m_dragStart;
    if (m_drag == Drag::ColumnBorder) {
        // Width 25 dragged by 3.46 mm becomes 28.5; it never drops below 1 mm.
        m_dragWidth = std::max(1.0, roundTenth(m_document.report().detail.columns.at(m_dragColumn).width + d.x()));
        update();
        return;
    }
    const ReportSelection &s = m_document.selection();
    // The box comes from the selection because the press selected it before starting the drag.
    QRectF r = ReportDocument::band(m_document.report(), s.band).boxes.at(s.box).rect;
    const double dx = roundTenth(d.x());
    const double dy = roundTenth(d.y());
    switch (m_drag) {
    case Drag::Move:
        r.translate(dx, dy);
        // Moving clamps only at the band's left and top edge (0), not at its right or bottom.
        r.moveTo(std::max(0.0, r.x()), std::max(0.0, r.y()));
        break;
    case Drag::Left:
        // The left edge stays between 0 and 1 mm short of the right edge: on a 10–20 box, dragging
        // +15 gives clamp(25, 0, 19) = 19.
        r.setLeft(std::clamp(r.left() + dx, 0.0, r.right() - 1));
        break;
    case Drag::Right:
        r.setRight(std::max(r.left() + 1, r.right() + dx));
        break;
    case Drag::Top:
        r.setTop(std::clamp(r.top() + dy, 0.0, r.bottom() - 1));
        break;
    case Drag::Bottom:
        r.setBottom(std::max(r.top() + 1, r.bottom() + dy));
        break;
    case Drag::BottomRight:
        r.setRight(std::max(r.left() + 1, r.right() + dx));
        r.setBottom(std::max(r.top() + 1, r.bottom() + dy));
        break;
    default:
        break;
    }
    // Only the preview rect changes here; the document is updated on release.
    m_dragRect = r;
    update();
}

void ReportDesignCanvas::mouseReleaseEvent(QMouseEvent *)
{
    // The drag is cleared before any command, so the repaint it triggers shows the document's own
    // state.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::ColumnBorder) {
        if (m_dragWidth != m_document.report().detail.columns.at(m_dragColumn).width)
            m_document.setColumnWidth(m_dragColumn, m_dragWidth);
        update();
        return;
    }
    const ReportSelection &s = m_document.selection();
    // A box command is sent only if the rect actually changed, so a plain click adds nothing.
    if (drag != Drag::None && s.kind == ReportSelection::Kind::Box
        && m_dragRect != ReportDocument::band(m_document.report(), s.band).boxes.at(s.box).rect)
        m_document.setBoxRect(s.band, s.box, m_dragRect);
    update();
}

void ReportDesignCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPointF mm = toPaper(event->position());
    ReportBandKind band = ReportBandKind::Title;
    int index = -1;
    if (boxAt(mm, &band, &index) >= 0) {
        // Selects first so the boxDoubleClicked handler (editText) works on this box.
        m_document.selectBox(band, index);
        emit boxDoubleClicked();
        return;
    }
    // Same grid check as mousePressEvent; the column is selected before columnDoubleClicked so
    // editColumn uses it.
    const int column = mm.y() >= m_gridTop && mm.y() <= m_gridBottom ? columnAt(mm.x()) : -1;
    if (column >= 0) {
        m_document.selectColumns(column, column);
        emit columnDoubleClicked();
    }
}

void ReportDesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    const QRectF paper(toWidget(QPointF(0, 0)), toWidget(QPointF(m_layout.paperSize.width(), m_layout.paperSize.height())));
    // Paint order is background, page image, band limits, selection, then the column drag guide on
    // top.
    painter.drawImage(paper, m_page);

    // The bands' limits, dashed, with their names.
    const ReportTemplate &t = m_document.report();
    QPen band(QColor(0, 120, 215), 1, Qt::DashLine);
    painter.setPen(band);
    // Band lines span from the left margin to the right margin; labels sit 2 px from the widget's
    // left and 10 px below each band top.
    const double left = toWidget(QPointF(t.page.marginLeft, 0)).x();
    const double right = toWidget(QPointF(m_layout.paperSize.width() - t.page.marginRight, 0)).x();
    const struct
    {
        ReportBandKind kind;
        const char *name;
    } bands[] = {{ReportBandKind::Title, "标题"}, {ReportBandKind::Header, "表头"}, {ReportBandKind::Footer, "表尾"}};
    QFont small = font();
    small.setPointSizeF(7);
    painter.setFont(small);
    for (const auto &b : bands) {
        const double top = toWidget(QPointF(0, bandTop(b.kind))).y();
        const double bottom = toWidget(QPointF(0, bandTop(b.kind) + ReportDocument::band(t, b.kind).height)).y();
        painter.drawLine(QPointF(left, top), QPointF(right, top));
        painter.drawLine(QPointF(left, bottom), QPointF(right, bottom));
        painter.drawText(QPointF(2, top + 10), utf8(b.name));
    }

    // The selection and the drag.
    const ReportSelection &s = m_document.selection();
    QPen chosen(QColor(0, 90, 200), 1.5);
    if (s.kind == ReportSelection::Kind::Box) {
        QRectF r = boxRectOnPaper(s.band, s.box);
        // During a box drag, the band-relative drag rect is shifted back onto the paper and drawn
        // instead of the stored one.
        if (m_drag != Drag::None && m_drag != Drag::ColumnBorder)
            r = m_dragRect.translated(t.page.marginLeft, bandTop(s.band));
        const QRectF onScreen(toWidget(r.topLeft()), toWidget(r.bottomRight()));
        painter.setPen(chosen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(onScreen);
        painter.setBrush(QColor(0, 90, 200));
        // Eight handles, 6 px squares on the corners and edge midpoints, stay the same size in
        // pixels at any zoom.
        for (const QPointF &grip : {onScreen.topLeft(), onScreen.topRight(), onScreen.bottomLeft(),
                                    onScreen.bottomRight(), QPointF(onScreen.center().x(), onScreen.top()),
                                    QPointF(onScreen.center().x(), onScreen.bottom()),
                                    QPointF(onScreen.left(), onScreen.center().y()),
                                    QPointF(onScreen.right(), onScreen.center().y())})
            painter.drawRect(QRectF(grip - QPointF(3, 3), QSizeF(6, 6)));
    } else if (s.kind == ReportSelection::Kind::Columns && s.lastColumn + 1 < m_columnLeft.size()) {
        // Reached only when lastColumn + 1 indexes m_columnLeft, so the highlight runs from the
        // first column's left edge to the last column's right edge.
        const QRectF r(toWidget(QPointF(m_columnLeft.at(s.firstColumn), m_gridTop)),
                       toWidget(QPointF(m_columnLeft.at(s.lastColumn + 1), m_gridBottom)));
        painter.fillRect(r, QColor(0, 90, 200, 50));
        painter.setPen(chosen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
    }
    if (m_drag == Drag::ColumnBorder) {
        // The guide sits at the dragged column's left edge plus the pending width, labelled to one
        // decimal in millimetres.
        const double x = m_columnLeft.at(m_dragColumn) + m_dragWidth;
        painter.setPen(QPen(Qt::red, 1.5, Qt::DashLine));
        painter.drawLine(toWidget(QPointF(x, m_gridTop)), toWidget(QPointF(x, m_gridBottom)));
        painter.drawText(toWidget(QPointF(x, m_gridTop)) + QPointF(3, -3),
                         QString::number(m_dragWidth, 'f', 1) + QStringLiteral(" mm"));
    }
}

ReportDesigner::ReportDesigner(ReportDocument &document, QWidget *parent) : QWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("GRDesigner1"));
    // Each tool opens its dialog through these function members; by default they call each
    // dialog's static run with the designer as parent.
    m_runText = [this](ReportTextInput &input) { return ReportTextDialog::run(this, input); };
    m_runColumn = [this](ReportColumnInput &input) { return ReportColumnDialog::run(this, input); };
    m_runQuery = [this](QString &query) { return ReportQueryDialog::run(this, query); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tools = new QToolBar(this);
    m_tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(m_tools);
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages, 1);

    // The canvas is created without a parent; setWidget on the scroll area gives it one.
    m_canvas = new ReportDesignCanvas(m_document);
    auto *scroll = new QScrollArea(m_pages);
    scroll->setWidget(m_canvas);
    // Not widget-resizable, so the canvas keeps the size relayout gives it and the area scrolls.
    scroll->setWidgetResizable(false);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pages->addTab(scroll, utf8("设计"));
    m_preview = new QPrintPreviewWidget(m_pages);
    m_preview->setObjectName(QStringLiteral("designPreview"));
    m_preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    m_pages->addTab(m_preview, utf8("预览"));
    // Preview pages come from the previewSource hook applied to the current template; with no hook
    // the preview is empty.
    connectReportPreview(m_preview, [this] {
        return previewSource ? previewSource(m_document.report()) : QVector<ReportLayout>();
    });

    // Each action's object name is how action() and updateTools find it later.
    addTool("actAddBox", utf8("插入文本框"), [this] { addBox(); });
    addTool("actDeleteBox", utf8("删除文本框"), [this] { deleteBox(); });
    addTool("actEditText", utf8("编辑文本"), [this] { editText(); });
    m_tools->addSeparator();
    addTool("actColumn", utf8("列属性"), [this] { editColumn(); });
    addTool("actAddColumn", utf8("插入列"), [this] { addColumn(); });
    addTool("actRemoveColumn", utf8("删除列"), [this] { removeColumn(); });
    addTool("actColumnLeft", utf8("左移"), [this] { moveColumn(-1); });
    addTool("actColumnRight", utf8("右移"), [this] { moveColumn(1); });
    m_tools->addSeparator();
    addTool("actQuery", utf8("数据查询"), [this] { editQuery(); });

    m_canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    // The context menu reuses the toolbar's own actions, so their enabled state follows
    // updateTools.
    connect(m_canvas, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addActions(m_tools->actions());
        menu.exec(m_canvas->mapToGlobal(at));
    });
    connect(m_canvas, &ReportDesignCanvas::boxDoubleClicked, this, &ReportDesigner::editText);
    connect(m_canvas, &ReportDesignCanvas::columnDoubleClicked, this, &ReportDesigner::editColumn);
    connect(&m_document, &ReportDocument::selectionChanged, this, &ReportDesigner::updateTools);
    connect(&m_document, &ReportDocument::changed, this, [this] {
        updateTools();
        refreshPreview();
    });
    // Switching to the preview tab rebuilds it, since refreshPreview does nothing while that tab
    // is hidden.
    connect(m_pages, &QTabWidget::currentChanged, this, &ReportDesigner::refreshPreview);
    updateTools();
}

QAction *ReportDesigner::addTool(const char *id, const QString &caption, std::function<void()> work)
{
    QAction *action = m_tools->addAction(caption);
    action->setObjectName(QString::fromLatin1(id));
    // The work function is copied into the slot, so it outlives the caller's argument.
    connect(action, &QAction::triggered, this, [work] { work(); });
    return action;
}

QAction *ReportDesigner::action(const QString &objectName) const
{
    // findChild returns null for an unknown name; updateTools calls only names registered in the
    // constructor.
    return m_tools->findChild<QAction *>(objectName);
}

void ReportDesigner::showPage(int page)
{
    m_pages->setCurrentIndex(page);
}

void ReportDesigner::refreshPreview()
{
    if (m_pages->currentWidget() == m_preview)
        m_preview->updatePreview();
}

void ReportDesigner::updateTools()
{
    const ReportSelection &s = m_document.selection();
    const bool box = s.kind == ReportSelection::Kind::Box;
    const bool columns = s.kind == ReportSelection::Kind::Columns;
    const int count = int(m_document.report().detail.columns.size());
    action(QStringLiteral("actDeleteBox"))->setEnabled(box);
    action(QStringLiteral("actEditText"))->setEnabled(box);
    action(QStringLiteral("actColumn"))->setEnabled(columns);
    action(QStringLiteral("actRemoveColumn"))->setEnabled(columns);
    // Both move tools test only the first selected column, matching moveColumn, which moves
    // columns.first().
    action(QStringLiteral("actColumnLeft"))->setEnabled(columns && s.firstColumn > 0);
    action(QStringLiteral("actColumnRight"))->setEnabled(columns && s.firstColumn + 1 < count);
}

void ReportDesigner::refused()
{
    // Shows the document's error only when a showMessage hook is set and the error text is
    // non-empty.
    if (showMessage && !m_document.errorString().isEmpty())
        showMessage(m_document.errorString());
}

void ReportDesigner::addBox()
{
    ReportBandKind band = ReportBandKind::Title;
    QPointF at(0, 0);
    // When the last click is outside every band, band stays Title (bandAt leaves it untouched) and
    // the box goes to that band's corner.
    if (!m_canvas->bandAt(m_canvas->lastClick(), &band, &at))
        at = QPointF(0, 0);
    const ReportBand &b = ReportDocument::band(m_document.report(), band);
    const double height = 6;
    // The smallest box: the document sizes it to its text in the band's font.
    const QRectF rect(std::max(0.0, at.x()), std::clamp(at.y(), 0.0, std::max(0.0, b.height - height)), 1, 1);
    if (m_document.addBox(band, rect, utf8("文本")) < 0)
        refused();
}

void ReportDesigner::deleteBox()
{
    // The selection is copied by value because the command may change it.
    const ReportSelection s = m_document.selection();
    if (s.kind == ReportSelection::Kind::Box && !m_document.deleteBox(s.band, s.box))
        refused();
}

void ReportDesigner::editText()
{
    const ReportSelection s = m_document.selection();
    if (s.kind != ReportSelection::Kind::Box)
        return;
    const ReportTextBox &box = ReportDocument::band(m_document.report(), s.band).boxes.at(s.box);
    ReportTextInput input;
    input.text = box.text;
    input.alignment = box.alignment;
    input.parameters = m_parameters;
    // Cancel leaves the document untouched.
    if (!m_runText(input))
        return;
    // Each changed property is its own command; the first refusal stops the ones after it.
    if (input.text != box.text && !m_document.setBoxText(s.band, s.box, input.text))
        return refused();
    // Alignment is compared with the box as read again after the text command, not through the
    // earlier reference.
    const ReportTextBox &now = ReportDocument::band(m_document.report(), s.band).boxes.at(s.box);
    if (input.alignment != now.alignment && !m_document.setBoxAlignment(s.band, s.box, input.alignment))
        refused();
}

void ReportDesigner::editColumn()
{
    // Only the first selected column is edited; the field list comes from the fieldNames hook when
    // one is set.
    const QVector<int> columns = m_document.selectedColumns();
    if (columns.isEmpty())
        return;
    const int c = columns.first();
    const ReportColumn column = m_document.report().detail.columns.at(c);
    ReportColumnInput input;
    input.field = column.field;
    input.caption = column.caption;
    input.width = column.width;
    input.fields = fieldNames ? fieldNames() : QStringList();
    if (!m_runColumn(input))
        return;
    // Applied in the order width, field, caption; a refusal skips the rest.
    if (input.width != column.width && !m_document.setColumnWidth(c, input.width))
        return refused();
    if (input.field != column.field && !m_document.setColumnField(c, input.field))
        return refused();
    if (input.caption != column.caption && !m_document.setColumnCaption(c, input.caption))
        refused();
}

void ReportDesigner::addColumn()
{
    const QVector<int> columns = m_document.selectedColumns();
    // Inserts right after the last selected column (selection 1–2 inserts at 3), or appends when
    // nothing is selected.
    const int at = columns.isEmpty() ? int(m_document.report().detail.columns.size()) : columns.last() + 1;
    ReportColumnInput input;
    input.fields = fieldNames ? fieldNames() : QStringList();
    if (!m_runColumn(input))
        return;
    ReportColumn column;
    column.field = input.field.trimmed();
    // The field is trimmed, and an empty caption falls back to that trimmed field.
    column.caption = input.caption.isEmpty() ? column.field : input.caption;
    column.width = input.width;
    if (!m_document.addColumn(at, column))
        refused();
}

void ReportDesigner::removeColumn()
{
    const QVector<int> columns = m_document.selectedColumns();
    // Only the first selected column is removed.
    if (!columns.isEmpty() && !m_document.removeColumn(columns.first()))
        refused();
}

void ReportDesigner::moveColumn(int step)
{
    const QVector<int> columns = m_document.selectedColumns();
    if (columns.isEmpty())
        return;
    const int to = columns.first() + step;
    // Moving off either end does nothing: first column 0 with step −1 gives −1.
    if (to < 0 || to >= m_document.report().detail.columns.size())
        return;
    if (!m_document.moveColumn(columns.first(), to))
        refused();
}

void ReportDesigner::editQuery()
{
    QString query = m_document.report().query;
    // Cancel, or a dialog text equal to the stored query once trimmed, ends without a command; the
    // untrimmed text is what gets stored.
    if (!m_runQuery(query) || query.trimmed() == m_document.report().query)
        return;
    QString reason;
    // The checkQuery hook can veto a query with a reason, shown only if showMessage is set; with
    // no hook, no check is made.
    if (checkQuery && !checkQuery(query, &reason)) {
        if (showMessage)
            showMessage(reason);
        return;
    }
    if (!m_document.setQuery(query))
        refused();
}

} // namespace Quadrel
