#pragma once

#include "platform/report/designer/reportdesigndialogs.h"
#include "platform/report/designer/reportdesigner.h"
#include "platform/report/reportdocument.h"
#include "reports/reportdesign.h"

#include <QDialog>

#include <functional>

class QPushButton;

namespace Quadrel {

struct AppState;
class FeeTotals;
class FileDialogs;
class Prompter;

// 报表设计: the designer of one report of the report list. It edits its own
// copy of the template; saving stores it into the project (bb.bg of the
// report's entry, by id) and, when the user agrees, over its template file.
// Buttons Cmdqd(0) OK (closes, asking to save changes), Cmdqd(1) cancel
// (hides without asking), Cmdqd(2) 打开报表, Cmdqd(3) 保存报表, Cmdqd(4)
// 另存报表, Cmdqd(5) 页面设置, Cmdqd(6) 表格标题, Cmdqd(7) 数据格式.
class Frmbbsj : public QDialog
{
    Q_OBJECT

public:
    enum class Outcome { Open, Closed, Cancelled };

    Frmbbsj(AppState &state, const FeeTotals &totals, Prompter &prompter, FileDialogs &dialogs,
            const ReportForDesign &design, QWidget *parent = nullptr);
    ~Frmbbsj() override;

    ReportDocument &document() { return m_document; }
    ReportDesigner *designer() const { return m_designer; }
    QPushButton *button(int index) const; // Cmdqd(index)
    Outcome outcome() const { return m_outcome; }
    qint64 reportId() const { return m_id; }

    // The post: the report the viewer holds becomes the designer's copy
    // (on 保存报表 and 另存报表).
    std::function<void(const ReportTemplate &)> posted;

    // The buttons.
    void cmdOk();            // Cmdqd(0)
    void cmdCancel();        // Cmdqd(1)
    void openReport();       // Cmdqd(2) 打开报表
    bool saveReport();       // Cmdqd(3) 保存报表: SaveReportTemplate; false when it failed
    void saveReportAs();     // Cmdqd(4) 另存报表
    void pageSetup();        // Cmdqd(5) 页面设置
    void tableTitle();       // Cmdqd(6) 表格标题
    void dataFormat();       // Cmdqd(7) 数据格式
    // The close: asks to save changes; true when the window closed.
    bool tryClose();

    // The three dialogs; tests answer them without showing them.
    void setPageRunner(std::function<bool(ReportPageInput &)> run) { m_runPage = std::move(run); }
    void setTitleRunner(std::function<bool(ReportTitleInput &)> run) { m_runTitle = std::move(run); }
    void setFormatRunner(std::function<bool(ReportColumnFormat &)> run) { m_runFormat = std::move(run); }

    void reject() override; // Esc: as cancel

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void refused();
    void post();

    AppState &m_state;
    const FeeTotals &m_totals;
    Prompter &m_prompter;
    FileDialogs &m_dialogs;
    qint64 m_id = 0;
    QString m_name;
    ReportDocument m_document;
    ReportDesigner *m_designer = nullptr;
    QPushButton *m_buttons[8] = {};
    Outcome m_outcome = Outcome::Open;
    std::function<bool(ReportPageInput &)> m_runPage;
    std::function<bool(ReportTitleInput &)> m_runTitle;
    std::function<bool(ReportColumnFormat &)> m_runFormat;
};

// "退出！是否保存当前报表文件？"
QString designerExitQuestion();

} // namespace Quadrel
