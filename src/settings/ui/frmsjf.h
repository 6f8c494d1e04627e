#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "platform/ui/prompter.h"
#include "settings/surveydesignfee.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTabWidget;

namespace Quadrel {

// Frmsjf: 勘察及设计费计算. A thin window over SurveyDesignFee: every box
// is the calculator's text, every edit goes to it and the boxes are shown
// again. A faulty value box stays empty, shown red with "公式错误" and the
// parser's reason as its tool tip.
class Frmsjf : public QDialog
{
    Q_OBJECT

public:
    // sjk: dl.sjk, open for as long as the dialog lives. saved: the
    // project's saved inputs; projectOpen tells whether there is a project.
    Frmsjf(const Database &sjk, bool projectOpen, const QMap<QString, QString> &saved,
           SurveyDesignFee::BaseEvaluator baseEvaluator, QWidget *parent = nullptr);

    SurveyDesignFee &fees() { return m_fees; }
    // The professional type shown (Combo1).
    QString professionalTypeText() const;

    // The controls a test drives.
    QComboBox *typeCombo() const { return m_type; }       // Combo1
    QComboBox *gradeCombo() const { return m_grade; }     // Combo3
    QComboBox *stageCombo() const { return m_stage; }     // Combo2
    QLineEdit *box(int index) const { return m_boxes.at(index); }
    QTableWidget *factorGrid() const { return m_factors; }  // Grid1(2)
    QTableWidget *designGrid() const { return m_design; }   // Grid1(3)
    QTableWidget *sheetGrid() const { return m_sheet; }     // Grid1(4)
    QLabel *unitLabel() const { return m_unit; }

    // "勘察及设计费计算"
    static QString caption();

private:
    QWidget *buildSurveyTab();
    QWidget *buildDesignTab();
    QLineEdit *newBox(int index);
    void typeChosen();
    void fillTables();
    void showAll();
    void showBoxes(QLineEdit *except = nullptr);
    void showSheet();
    void factorEdited(int row, int column);
    void sheetEdited(int row, int column);

    const Database &m_sjk;
    SurveyDesignFee m_fees;
    bool m_filling = false;
    QComboBox *m_type = nullptr;
    QComboBox *m_grade = nullptr;
    QComboBox *m_stage = nullptr;
    QLabel *m_unit = nullptr;
    QLabel *m_percent = nullptr;
    std::array<QLineEdit *, SurveyDesignFee::BoxCount> m_boxes {};
    QTableWidget *m_factors = nullptr;
    QTableWidget *m_design = nullptr;
    QTableWidget *m_sheet = nullptr;
};

// 生成勘察及设计费: opens dl.sjk (missing: "对不起,没有找到勘察设计费文件!"),
// runs the dialog on the open project's saved inputs and, with a project
// open, asks "是否生成勘察设计费!"; Yes saves the inputs and writes the fees
// into 表五甲 (saveSurveyDesignFee), saying so when a fee is faulty or the
// item has no 勘察设计费 row. totals is the estimate window's (null without
// a project). True when 表五甲 changed: the caller shows it again.
bool runSurveyDesignFee(QWidget *parent, AppState &state, FeeTotals *totals, Prompter &prompter);

} // namespace Quadrel
