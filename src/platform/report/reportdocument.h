#pragma once

#include "platform/report/reporttemplate.h"

#include <QObject>
#include <QRectF>
#include <QString>
#include <QVector>

namespace Quadrel {

// The three bands of text boxes a template has.
enum class ReportBandKind { Title, Header, Footer };

// What the designer has selected: one text box, or a run of detail columns.
struct ReportSelection
{
    enum class Kind { None, Box, Columns };
    Kind kind = Kind::None;
    ReportBandKind band = ReportBandKind::Title;
    int box = -1;
    int firstColumn = -1;
    int lastColumn = -1;
};

// The look of detail columns that the 数据格式 dialog sets together.
struct ReportColumnFormat
{
    QString format; // "", "0", "0.0", "0.00", …
    ReportAlignment alignment = ReportAlignment::Left;
    bool wrap = false;
};

// A template being edited. Every edit is one command: it checks its input,
// changes the template or nothing (false, with errorString() saying why),
// sets the modified state and says changed(). The designer's widget, its
// dialogs and the tests drive the same commands, so what the user does and
// what a test checks is one code path. What the commands do not touch
// (unknown keys of the file, the fonts, the query of a template nobody
// edits) goes back into the saved text unchanged.
class ReportDocument : public QObject
{
    Q_OBJECT

public:
    explicit ReportDocument(QObject *parent = nullptr);

    const ReportTemplate &report() const { return m_report; }
    // Replaces the whole template (a template loaded or opened from a file);
    // the selection goes.
    void setReport(const ReportTemplate &report, bool modified);

    bool isModified() const { return m_modified; }
    void setModified(bool modified);
    // Why the last command was refused.
    QString errorString() const { return m_error; }

    // Selection: no change of the template, no modified state.
    const ReportSelection &selection() const { return m_selection; }
    void selectBox(ReportBandKind band, int index);
    // Columns first..last (in either order), clipped to the columns.
    void selectColumns(int first, int last);
    void clearSelection();
    QVector<int> selectedColumns() const;

    static const ReportBand &band(const ReportTemplate &report, ReportBandKind kind);

    // Text boxes. Rectangles are millimetres from the band's top-left corner
    // inside the margins; a box needs a width and a height and may not
    // start left of or above its band. A new box takes the font of the
    // band's last box and grows to show its whole text in that font.
    int addBox(ReportBandKind band, const QRectF &rect, const QString &text); // its index, -1 refused
    bool deleteBox(ReportBandKind band, int index);
    bool setBoxRect(ReportBandKind band, int index, const QRectF &rect);
    bool moveBox(ReportBandKind band, int index, double dx, double dy);
    bool setBoxText(ReportBandKind band, int index, const QString &text);
    bool setBoxAlignment(ReportBandKind band, int index, ReportAlignment alignment);
    bool setBandHeight(ReportBandKind band, double height);
    // The report's title: the text of the title band's first box; a title
    // band without boxes gets one across the printable width.
    QString titleText() const;
    bool setTitleText(const QString &text);

    // Detail columns. The column header follows them: a new column gets a
    // header cell with its caption (a merged cell it is inserted into grows
    // by it), a removed one takes its cells along, a moved one its own cells.
    bool addColumn(int at, const ReportColumn &column);
    bool removeColumn(int index);
    // Moves a column to index to; refused when a merged header cell would be
    // torn apart.
    bool moveColumn(int from, int to);
    bool setColumnWidth(int index, double width);
    bool setColumnField(int index, const QString &field);
    // The caption, and the header's own cell of the column (the topmost cell
    // covering this column alone), which is what is printed over it.
    bool setColumnCaption(int index, const QString &caption);
    bool setColumnsFormat(const QVector<int> &columns, const ReportColumnFormat &format);

    // Column header: rows × detail columns; a cell is named by any place it
    // covers.
    bool setHeaderCellText(int row, int column, const QString &text);
    // Merges the cells that start in row and cover columns first..last
    // exactly, all of the same height, into one (the first one's text).
    bool mergeHeaderCells(int row, int firstColumn, int lastColumn);
    // The merged cell at row/column falls apart into single cells; the first
    // keeps the text.
    bool splitHeaderCell(int row, int column);
    // 0 to 3 rows; new rows come at the bottom, one empty cell per column
    // (the captions when there were no rows), removed rows go from the
    // bottom and shorten the cells reaching into them.
    bool setHeaderRowCount(int rows);
    // Title text and header rows at once (the 表格标题 dialog's OK).
    bool setTitleAndHeader(const QString &title, const QVector<QVector<ReportHeaderCell>> &rows);

    // Page and grid.
    bool setPageSetup(const ReportPageSetup &page);
    bool setBorderWidth(double points);
    bool setFillBlankRows(bool fill);
    // The detail query as the user typed it; whether it is acceptable is for
    // the caller to check against the project before.
    bool setQuery(const QString &query);

signals:
    void changed();
    void selectionChanged();
    void modifiedChanged(bool modified);

private:
    ReportBand &bandOf(ReportBandKind kind);
    bool refuse(const QString &reason);
    bool boxExists(ReportBandKind band, int index);
    bool columnExists(int index);
    // Takes edited as the new template: modified, changed().
    bool commit(const ReportTemplate &edited);

    ReportTemplate m_report;
    ReportSelection m_selection;
    bool m_modified = false;
    QString m_error;
};

} // namespace Quadrel
