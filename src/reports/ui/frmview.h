#pragma once

#include "platform/report/reportlayout.h"
#include "platform/ui/canceller.h"
#include "reports/outputfiles.h"
#include "reports/reportexport.h"
#include "reports/reporttree.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QPrinter;
class QPrintPreviewWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace Quadrel {

struct AppState;
class FeeTotals;
class FileDialogs;
class Prompter;

// The report pane of the estimate window: on the left the project's report
// tree (reports ticked for printing and export), on the right the selected
// report prepared for the current item in a print preview; above them the
// tools abFiles. Preparation and export are the reports core's; the pane
// only chooses what they work on.
class Frmview : public QWidget
{
    Q_OBJECT

public:
    Frmview(AppState &state, FeeTotals &totals, Prompter &prompter, FileDialogs &dialogs,
            QWidget *parent = nullptr);
    ~Frmview() override;

    // Fills the tree from bb (LoadReportTree); reports ticked before stay
    // ticked when they are still listed. False when bb cannot be read.
    bool LoadReportTree();
    // What the report band shows: the tree (read once per project) and the
    // selected report.
    void showReports();
    // Loads the report named name, prepares it for the current item and
    // previews it; a preparation's message is shown once. A folder, a
    // report without a usable template, no project, or a pending
    // computation that fails (shown) leaves the preview as it was; false
    // then.
    bool loadview(const QString &name);
    // The report on screen prepared again (another item, new settings).
    void reloadShown();
    // The project closes: the tree, the report and its rows go.
    void releaseProject();

    // The tools.
    void printReports();                          // butprint
    // Exports the ticked reports (the default set when none is ticked:
    // those are ticked first), numbered pages running on from report to
    // report, named by project, item and report (reportExportPath, never
    // over an earlier file), then says where they went and offers to open
    // the result: the merged workbook in 我的工程, or the export folder for
    // PDF files. Returns that path; empty when nothing was written.
    QString dcexcel(ReportExportKind kind);       // butexcel, miFexcel, miFpdf
    void newReport();                             // butnew
    void editReport();                            // butopen
    void saveReport();                            // butsave
    // butset: the selected report in the designer (nothing for a folder);
    // afterwards the report is shown again: as the designer last posted it
    // when cancelled, as stored when closed.
    void designReport();
    void setBoldBorders(bool on);                 // butbold
    void setBlankRows(bool on);                   // butblank

    // Ticks, in tree order.
    QStringList tickedReports() const;
    void setTicked(const QString &name, bool ticked);
    void tickDefaultReports();

    QTreeWidget *tree() const { return m_tree; }
    QPrintPreviewWidget *preview() const { return m_preview; }
    QAction *tool(const QString &id) const;
    // The report on screen: its name (empty when none) and its layout.
    QString shownReport() const { return m_shown; }
    const QVector<ReportLayout> &shownLayouts() const { return m_layouts; }
    void turnPage(int step);

    // Where a written file or folder is opened; the desktop's default
    // program unless replaced (tests record it instead).
    void setOpener(OutputOpener open) { m_open = std::move(open); }
    // The pointer moved far right and down inside the preview (more than
    // 800 and 150 of the viewer's own units): the window shows its item tree
    // again when it was hidden.
    std::function<void()> pointerFarInside;
    // Opens a written file or folder as the exports do; false when nothing
    // could open it.
    bool openFile(const QString &path) const { return m_open(path); }
    // The pending computation (zjs) that every preview, print and export
    // runs first, so that what is shown reads current tables; the estimate
    // window hands in its own, which also refreshes what it shows. False,
    // with the reason, stops the output.
    std::function<bool(QString *error)> pendingComputation;
    // Readies the printer; dialog is true when the user picks the printer
    // (nothing ticked, or no default printer). False cancels the print.
    void setPrinterSetup(std::function<bool(QPrinter &, bool dialog)> setup) { m_printerSetup = std::move(setup); }
    // Whether a default printer takes jobs sent without the dialog; the
    // system's answer unless replaced (tests choose it).
    void setDefaultPrinterProbe(std::function<bool()> probe) { m_hasDefaultPrinter = std::move(probe); }
    // Prints job as one print job named fileTitle (printFileTitle), through
    // the printer setup: with the dialog when dialog is true or no default
    // printer would take the job. Printed to a file from the dialog, it
    // writes 导出报表/fileTitle.pdf (numbered when taken), as the exports
    // name theirs, and says where. A failure is said in a message. False
    // when nothing printed (cancelled or failed).
    bool printLayouts(const QVector<ReportLayout> &job, bool dialog, const QString &fileTitle);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool computePending();
    void buildTools();
    QTreeWidgetItem *selectedItem() const;
    qint64 selectedId() const;
    // Nothing when the report cannot be loaded (failure) or the user stopped
    // its query through canceller (*cancelled).
    std::optional<ReportLayout> layoutFor(const QString &name, int firstPage, QString *failure,
                                          Canceller *canceller, bool *cancelled);
    // Nothing when the user stopped the query through canceller; message
    // says why a report shows no data.
    std::optional<ReportLayout> layoutLoaded(const LoadedReport &loaded, int firstPage, QString *message,
                                             Canceller *canceller);
    void showLoaded(const LoadedReport &loaded);
    // The preview shows nothing and no report is taken as shown.
    void releaseShown();
    // The ticked reports laid out; those that cannot be loaded are left out
    // and named in failed, each with its reason. None at all when the user
    // stopped a query (*cancelled).
    QVector<ReportForExport> tickedLayouts(QStringList *failed, bool *cancelled);
    bool refused(ReportEditStatus status, bool creating, const QString &name, const QString &error);
    void reloadTree(qint64 select);
    void loadSelected();

    AppState &m_state;
    FeeTotals &m_totals;
    Prompter &m_prompter;
    FileDialogs &m_dialogs;
    QToolBar *m_tools = nullptr;   // abFiles
    QTreeWidget *m_tree = nullptr; // Tree1
    QPrintPreviewWidget *m_preview = nullptr;
    QVector<QTreeWidgetItem *> m_items; // in tree order
    bool m_treeLoaded = false;
    bool m_boldBorders = false;
    bool m_blankRows = false;
    QString m_shown;
    LoadedReport m_loaded;
    QVector<ReportLayout> m_layouts;
    QImage m_background;
    OutputOpener m_open;
    std::function<bool(QPrinter &, bool)> m_printerSetup;
    std::function<bool()> m_hasDefaultPrinter;
};

} // namespace Quadrel
