#pragma once

#include "platform/report/reportdocument.h"
#include "platform/report/reportlayout.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <functional>

class QAction;
class QPrintPreviewWidget;
class QTabWidget;
class QToolBar;

namespace Quadrel {

// What the text dialog edits: a box's text (with "[#name#]" placeholders
// picked from parameters) and its alignment.
struct ReportTextInput
{
    QString text;
    ReportAlignment alignment = ReportAlignment::Left;
    QStringList parameters;
};

// What the column dialog edits; fields are offered, any name may be typed.
struct ReportColumnInput
{
    QString field;
    QString caption;
    double width = 20;
    QStringList fields;
};

// The page of the template as the renderer lays it out, drawn at a zoom:
// the bands with their text boxes (placeholders shown as written), the
// column header and a detail row naming the fields. A click selects a box
// or a column (Shift widens the run of columns); dragging a box moves it,
// dragging its edges resizes it, dragging a column border changes the
// column's width. Each drag is one command on the document when the mouse
// is released.
class ReportDesignCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit ReportDesignCanvas(ReportDocument &document, QWidget *parent = nullptr);

    double zoom() const { return m_zoom; } // pixels per millimetre
    void setZoom(double pixelsPerMm);
    // The layout on screen (of the design view).
    const ReportLayout &designLayout() const { return m_layout; }
    // Paper millimetres ↔ widget pixels.
    QPointF toWidget(const QPointF &mm) const;
    QPointF toPaper(const QPointF &px) const;
    // The band under a point of the paper; false outside the bands.
    bool bandAt(const QPointF &mm, ReportBandKind *band, QPointF *inBand) const;
    // Where the last click landed on the paper.
    QPointF lastClick() const { return m_lastClick; }

    QSize sizeHint() const override;

signals:
    void boxDoubleClicked();
    void columnDoubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    enum class Drag { None, Move, Left, Right, Top, Bottom, BottomRight, ColumnBorder };

    void relayout();
    int boxAt(const QPointF &mm, ReportBandKind *band, int *index) const;
    int columnAt(double xMm) const;
    int columnBorderAt(const QPointF &mm) const;
    Drag edgeOf(const QRectF &rect, const QPointF &mm) const;
    QRectF boxRectOnPaper(ReportBandKind band, int index) const;
    double bandTop(ReportBandKind band) const;
    void updateCursor(const QPointF &mm);

    ReportDocument &m_document;
    double m_zoom = 3.0;
    ReportLayout m_layout;
    QImage m_page;
    QVector<double> m_columnLeft; // paper x of every column's left border, and the last right one
    double m_gridTop = 0;
    double m_gridBottom = 0;
    // The drag going on.
    Drag m_drag = Drag::None;
    QPointF m_dragStart;
    QRectF m_dragRect;  // the box's rectangle in the band while dragged
    int m_dragColumn = -1;
    double m_dragWidth = 0;
    QPointF m_lastClick;
};

// The designer: the design view with its tools (a box's text, columns,
// query) and a preview page that shows the edited template with the data
// previewSource lays out, drawn by the same renderer as every report.
class ReportDesigner : public QWidget
{
    Q_OBJECT

public:
    explicit ReportDesigner(ReportDocument &document, QWidget *parent = nullptr);

    ReportDocument &document() { return m_document; }
    ReportDesignCanvas *canvas() const { return m_canvas; }
    QPrintPreviewWidget *preview() const { return m_preview; }
    QAction *action(const QString &objectName) const;
    // Shows the design view (0) or the preview (1).
    void showPage(int page);

    // The placeholders offered for texts.
    void setParameterNames(const QStringList &names) { m_parameters = names; }
    // The fields offered for columns.
    std::function<QStringList()> fieldNames;
    // Lays out the edited template with the current item's data.
    std::function<QVector<ReportLayout>(const ReportTemplate &)> previewSource;
    // Checks a detail query before the document takes it; false with the
    // reason.
    std::function<bool(const QString &query, QString *reason)> checkQuery;
    // Shows a refusal (a command the document refused).
    std::function<void(const QString &message)> showMessage;

    // The dialogs the tools open; tests answer them without showing them.
    void setTextRunner(std::function<bool(ReportTextInput &)> run) { m_runText = std::move(run); }
    void setColumnRunner(std::function<bool(ReportColumnInput &)> run) { m_runColumn = std::move(run); }
    void setQueryRunner(std::function<bool(QString &)> run) { m_runQuery = std::move(run); }

    // The tools.
    void addBox();
    void deleteBox();
    void editText();
    void editColumn();
    void addColumn();
    void removeColumn();
    void moveColumn(int step);
    void editQuery();

private:
    QAction *addTool(const char *id, const QString &caption, std::function<void()> work);
    void refused();
    void updateTools();
    void refreshPreview();

    ReportDocument &m_document;
    QToolBar *m_tools = nullptr;
    QTabWidget *m_pages = nullptr;
    ReportDesignCanvas *m_canvas = nullptr;
    QPrintPreviewWidget *m_preview = nullptr;
    QStringList m_parameters;
    std::function<bool(ReportTextInput &)> m_runText;
    std::function<bool(ReportColumnInput &)> m_runColumn;
    std::function<bool(QString &)> m_runQuery;
};

} // namespace Quadrel
