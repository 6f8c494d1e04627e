/*
 * Runs the modal report design dialog around a ReportDesigner that edits m_document. Eight
 * buttons, kept in m_buttons by index 0 to 7, call the slots. Open, save and save-as move the
 * template between files and the project entry m_id. Page setup, table title and data format each
 * run a sub-dialog through a stored callable and push only changed values into the document,
 * showing its error when it refuses. Every way out resets the page state in m_state and sets
 * m_outcome, which closeEvent reads to avoid asking twice.
 */
#include "reports/ui/frmbbsj.h"

#include "common/appstate.h"
#include "common/askfilename.h"
#include "engine/feetotals.h"
#include "platform/base/utf8.h"
#include "platform/ui/prompter.h"
#include "reports/reportfolder.h"
#include "reports/reportparameters.h"
#include "reports/reportpreparation.h"

#include <QCloseEvent>
#include <QCollator>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace Quadrel {

namespace {

const QString templateFilter = QStringLiteral("通信报表|*.qdrt|");

} // namespace

QString designerExitQuestion()
{
    // The question tryClose asks when the document has unsaved changes.
    return utf8("退出！是否保存当前报表文件？");
}

Frmbbsj::Frmbbsj(AppState &state, const FeeTotals &totals, Prompter &prompter, FileDialogs &dialogs,
                 const ReportForDesign &design, QWidget *parent)
    : QDialog(parent),
      m_state(state),
      m_totals(totals),
      m_prompter(prompter),
      m_dialogs(dialogs),
      m_id(design.id),
      m_name(design.name)
{
    setObjectName(QStringLiteral("frmbbsj"));
    setWindowTitle(utf8("报表设计"));
    setModal(true);
    // The three sub-dialogs are held as callables; pageSetup, tableTitle and dataFormat call them
    // and go on only when they return true.
    m_runPage = [this](ReportPageInput &input) { return ReportPageDialog::run(this, input); };
    m_runTitle = [this](ReportTitleInput &input) { return ReportTitleDialog::run(this, input); };
    m_runFormat = [this](ReportColumnFormat &input) { return ReportFormatDialog::run(this, input); };
    m_document.setReport(design.report, false);

    auto *layout = new QVBoxLayout(this);
    const auto makeButton = [this](int index, const QString &caption) {
        auto *button = new QPushButton(caption, this);
        // The object name carries the same index that m_buttons and button() use.
        button->setObjectName(QStringLiteral("Cmdqd(%1)").arg(index));
        // Without auto-default, Enter in the dialog does not click whichever button has focus.
        button->setAutoDefault(false);
        m_buttons[index] = button;
        return button;
    };
    auto *top = new QHBoxLayout;
    top->addWidget(makeButton(5, utf8("页面设置")));
    top->addWidget(makeButton(6, utf8("表格标题")));
    top->addWidget(makeButton(7, utf8("数据格式")));
    top->addStretch();
    layout->addLayout(top);

    m_designer = new ReportDesigner(m_document, this);
    layout->addWidget(m_designer, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(makeButton(2, utf8("打开报表")));
    bottom->addWidget(makeButton(3, utf8("保存报表")));
    bottom->addWidget(makeButton(4, utf8("另存报表")));
    bottom->addStretch();
    // OK and Cancel show only icons; their captions are in the tooltips.
    QPushButton *ok = makeButton(0, QString());
    ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ok->setToolTip(utf8("确定"));
    QPushButton *cancel = makeButton(1, QString());
    cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    cancel->setToolTip(utf8("取消"));
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    connect(m_buttons[0], &QPushButton::clicked, this, &Frmbbsj::cmdOk);
    connect(m_buttons[1], &QPushButton::clicked, this, &Frmbbsj::cmdCancel);
    connect(m_buttons[2], &QPushButton::clicked, this, &Frmbbsj::openReport);
    connect(m_buttons[3], &QPushButton::clicked, this, &Frmbbsj::saveReport);
    connect(m_buttons[4], &QPushButton::clicked, this, &Frmbbsj::saveReportAs);
    connect(m_buttons[5], &QPushButton::clicked, this, &Frmbbsj::pageSetup);
    connect(m_buttons[6], &QPushButton::clicked, this, &Frmbbsj::tableTitle);
    connect(m_buttons[7], &QPushButton::clicked, this, &Frmbbsj::dataFormat);

    // loadbl: the parameters the texts may name, and those the preview fills.
    const ReportQuery query = rewriteReportQuery(design.report.query, m_state.currentItemCode, m_state.exchangeRate);
    QStringList names = loadbl(m_state, m_totals, design.report.table.isEmpty() ? query.table : design.report.table)
                            .keys();
    // The page parameters are always offered; removeDuplicates covers loadbl returning them too.
    names << ReportRunningPageParameter << ReportPageParameter << ReportPageCountParameter;
    names.removeDuplicates();
    // Sorted with Chinese-locale collation rather than by code point.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
    m_designer->setParameterNames(names);
    // Fields are fetched anew on each call, from whatever query the document holds at that moment.
    m_designer->fieldNames = [this] { return reportQueryFields(m_state.projectConnection, m_document.report().query); };
    m_designer->checkQuery = [this](const QString &text, QString *reason) {
        // The cancellable step is held for the whole check, so the user can stop a slow query.
        const std::unique_ptr<Canceller> step = m_prompter.cancellableStep(reportQueryStepText());
        return checkReportQuery(m_state, text, reason, step.get());
    };
    m_designer->showMessage = [this](const QString &message) { m_prompter.exclamation(message); };
    // The preview shows the current item's rows from the running page number
    // on, and moves no page counter.
    m_designer->previewSource = [this](const ReportTemplate &report) {
        const std::unique_ptr<Canceller> step = m_prompter.cancellableStep(reportQueryStepText());
        const PreparedReport prepared = prepareReport(m_state, m_totals, report, step.get());
        if (prepared.cancelled) {
            // Said once the preview has done painting its empty page.
            QMetaObject::invokeMethod(
                this, [this, message = prepared.message] { m_prompter.exclamation(message); }, Qt::QueuedConnection);
            return QVector<ReportLayout>();
        }
        // One layout, built from the template the designer passes in, with pages numbered from
        // m_state.pageNumber.
        return QVector<ReportLayout> {layoutReport(report, prepared.parameters, prepared.data, m_state.pageNumber)};
    };
    resize(1100, 760);
}

Frmbbsj::~Frmbbsj() = default;

QPushButton *Frmbbsj::button(int index) const
{
    // Any index outside 0 to 7 gives nullptr.
    return index >= 0 && index < 8 ? m_buttons[index] : nullptr;
}

void Frmbbsj::refused()
{
    // Shows the document's own reason only when it gave one.
    if (!m_document.errorString().isEmpty())
        m_prompter.exclamation(m_document.errorString());
}

void Frmbbsj::post()
{
    // posted is optional; saveReport and saveReportAs call it first so its holder sees the report
    // about to be written.
    if (posted)
        posted(m_document.report());
}

void Frmbbsj::cmdOk()
{
    tryClose();
}

void Frmbbsj::cmdCancel()
{
    // Cancel resets the page state as tryClose does and marks Cancelled before done, so closeEvent
    // lets the window go without asking.
    m_state.pageEndToggle = false;
    m_state.pageNumber = 1;
    m_outcome = Outcome::Cancelled;
    QDialog::done(QDialog::Rejected);
}

void Frmbbsj::reject()
{
    // Esc and other rejects take the same path as the cancel button.
    cmdCancel();
}

bool Frmbbsj::tryClose()
{
    // The reset comes before the question, so it holds even when the answer is Cancel.
    m_state.pageEndToggle = false;
    m_state.pageNumber = 1;
    if (m_document.isModified()) {
        const Prompter::Answer answer = m_prompter.yesNoCancel(designerExitQuestion());
        if (answer == Prompter::Answer::Cancel)
            return false;
        // A save that failed keeps the window and its changes.
        if (answer == Prompter::Answer::Yes && !saveReport())
            return false;
    }
    m_outcome = Outcome::Closed;
    QDialog::done(QDialog::Accepted);
    return true;
}

void Frmbbsj::closeEvent(QCloseEvent *event)
{
    // An outcome other than Open means a button already closed the dialog. A plain window close
    // goes through tryClose and is ignored when that refuses.
    if (m_outcome != Outcome::Open || tryClose())
        event->accept();
    else
        event->ignore();
}

void Frmbbsj::openReport()
{
    const QString path = AskFileName(m_dialogs, m_prompter, QString(), 1, reportTemplateFolder(),
                                     utf8("打开通信报表"), templateFilter, QStringLiteral("qdrt"), QStringLiteral("qdrt"));
    // An empty path means no file was chosen.
    if (path.isEmpty())
        return;
    ReportTemplate opened;
    QString error;
    // A file that fails to load leaves the current document as it is.
    if (!opened.loadFromFile(path, &error)) {
        m_prompter.exclamation(utf8("报表文件无法打开：") + error);
        return;
    }
    // Not saved anywhere yet: the entry changes only with 保存报表.
    m_document.setReport(opened, true);
}

bool Frmbbsj::saveReport()
{
    post();
    QString error;
    // Writes the report to entry m_id. The modified flag is cleared only on Saved, so after a
    // failure tryClose asks again.
    const ReportSaveStatus status = SaveReportTemplate(m_state, m_prompter, m_id, m_document.report(), &error);
    if (status != ReportSaveStatus::Saved) {
        m_prompter.exclamation(error);
        return false;
    }
    m_document.setModified(false);
    return true;
}

void Frmbbsj::saveReportAs()
{
    const QString path = AskFileName(m_dialogs, m_prompter, m_name, 2, reportTemplateFolder(), utf8("另存通信报表"),
                                     templateFilter, QStringLiteral("qdrt"), QStringLiteral("qdrt"));
    if (path.isEmpty())
        return;
    post();
    QString error;
    // Writing a copy to a file leaves the modified flag set, since entry m_id is unchanged.
    if (!m_document.report().saveToFile(path, &error))
        m_prompter.exclamation(utf8("报表文件保存失败：") + error);
}

void Frmbbsj::pageSetup()
{
    const ReportTemplate &report = m_document.report();
    ReportPageInput input;
    input.page = report.page;
    input.borderWidth = report.borderWidth;
    input.fillBlankRows = report.fillBlankRows;
    if (!m_runPage(input))
        return;
    const ReportPageSetup &page = m_document.report().page;
    // Each part is sent only when it changed, and each setter may refuse. refused() shows the
    // reason and the later parts are skipped. e.g. changing only fillBlankRows calls neither
    // setPageSetup nor setBorderWidth.
    if ((input.page.size != page.size || input.page.landscape != page.landscape
         || input.page.marginLeft != page.marginLeft || input.page.marginTop != page.marginTop
         || input.page.marginRight != page.marginRight || input.page.marginBottom != page.marginBottom)
        && !m_document.setPageSetup(input.page))
        return refused();
    if (input.borderWidth != m_document.report().borderWidth && !m_document.setBorderWidth(input.borderWidth))
        return refused();
    if (input.fillBlankRows != m_document.report().fillBlankRows)
        m_document.setFillBlankRows(input.fillBlankRows);
}

void Frmbbsj::tableTitle()
{
    ReportTitleInput input;
    input.report = m_document.report();
    input.title = m_document.titleText();
    input.rows = input.report.columnHeader.rows;
    if (!m_runTitle(input))
        return;
    ReportTemplate edited = m_document.report();
    edited.columnHeader.rows = input.rows;
    // The serialized texts are compared to detect changed header rows; when neither title nor
    // header changed, the document is left untouched.
    if (input.title == m_document.titleText() && edited.toText() == m_document.report().toText())
        return;
    if (!m_document.setTitleAndHeader(input.title, input.rows))
        refused();
}

void Frmbbsj::dataFormat()
{
    const QVector<int> columns = m_document.selectedColumns();
    if (columns.isEmpty()) {
        m_prompter.exclamation(utf8("请先在设计中选中要设置格式的数据列。"));
        return;
    }
    // The dialog starts from the first selected column's format, and the result is applied to
    // every selected column.
    const ReportColumn &first = m_document.report().detail.columns.at(columns.first());
    ReportColumnFormat input;
    input.format = first.format;
    input.alignment = first.alignment;
    input.wrap = first.wrap;
    if (!m_runFormat(input))
        return;
    if (!m_document.setColumnsFormat(columns, input))
        refused();
}

} // namespace Quadrel
