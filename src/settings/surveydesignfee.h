#pragma once

#include "common/clsexpressionparser.h"
#include "platform/db/database.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

namespace Quadrel {

// The bracket tables of dl.sjk for one professional type.
struct SurveyFeeTables
{
    struct Bracket
    {
        qint64 id = 0;
        QString grade;          // 等级
        double capacity = 0;    // 容量: upper bound of the quantity; -1 = price per unit
        double price = 0;       // 收费基价 at that bound
    };
    struct Grade
    {
        QString name;           // 复杂程度
        QString unit;           // 因素: shown after the survey quantity
    };
    struct Factor
    {
        bool chosen = false;    // 选用
        QString content;        // 工作内容
        QString factor;         // 系数, as text (the grid cell)
        bool separate = false;  // 独立计算 (shown as 单独计算)
        QString note;           // 备注
    };
    struct Stage
    {
        QString name;           // InfoName
        double percent = 0;     // InfoCost
    };
    struct DesignBracket
    {
        double bound = 0;       // 计费额
        double price = 0;       // 收费基价
    };

    QVector<Bracket> brackets;  // 收费基价 of the type, in id order
    QVector<DesignBracket> design;
    QVector<Grade> grades;
    QVector<Factor> factors;
    QVector<Stage> stages;
};

// programFolder()/dl.sjk
QString surveyFeeDatabasePath();
// "对不起,没有找到勘察设计费文件!"
QString surveyFeeDatabaseMissingMessage();
// The professional types the calculator offers: "1-通信管道及光电缆线路",
// "2-微波卫星及移动通信设备安装".
QStringList surveyProfessionalTypes();
// The number before "-" of a type's text; 1 when there is none.
int surveyProfessionalType(const QString &text);

// The xtxx names the calculator keeps its inputs under.
QStringList surveyFeeStateNames();
// The saved inputs of a project: xtxx rows of those names (the first of each).
QMap<QString, QString> readSurveyFeeState(const Database &project, QString *error = nullptr);

// Reads the tables of type from dl.sjk (opened read-only by the caller).
bool readSurveyFeeTables(const Database &db, int type, SurveyFeeTables *out, QString *error = nullptr);

// The survey and design fee calculator under 勘察及设计费计算: every box of
// the dialog as text, the three chained survey steps, the design bracket and
// the 13-row design sheet, evaluated on the calculator's own expression
// parser. A formula the parser cannot read leaves its value box empty and
// marked faulty, and so does every value computed from it; a faulty fee is
// never written into a project (SurveyDesignFeeProject).
class SurveyDesignFee
{
public:
    // The text boxes Text1(0) … Text1(12).
    enum Box {
        Quantity = 0,           // 勘察工程量
        BaseFormula = 1,        // 收费基价计算式 (bracket)
        BasePrice = 2,          // 收费基价(元)
        StageFormula = 3,       // 收费基价计算式 (stage)
        SurveyFee = 4,          // 勘察费合计(元)
        DesignBaseFormula = 5,  // 工程设计额(元), a formula
        DesignBase = 6,         // its value, sjf
        DesignPriceFormula = 7, // 工程设计收费基数(元): bracket formula
        DesignPrice = 8,        // 收费基数(元), sfjj
        DesignFee = 9,          // 设计费(元)
        AdjustedFormula = 10,   // 收费基价计算式 (additional factors)
        AdjustedPrice = 11,     // 收费基价(元) after the factors
        Multiplier = 12,        // the "×" box
        BoxCount = 13
    };
    static constexpr int SheetRows = 13;
    struct SheetRow
    {
        QString number;         // 序号
        QString name;           // 项目名称
        QString formula;        // 计算基数
        QString amount;         // 金额(元)
        bool faulty = false;    // the formula did not parse, or used a faulty value
    };
    // The design fee base of a project: its fee formula (jsgs). Without one
    // the base goes through the parser.
    using BaseEvaluator = std::function<double(const QString &formula)>;

    SurveyDesignFee();

    // Takes the tables of a type: the factor rows, the first grade and the
    // first stage; computes nothing.
    void setTables(int type, const SurveyFeeTables &tables);
    const SurveyFeeTables &tables() const { return m_tables; }
    int professionalType() const { return m_type; }
    void setBaseEvaluator(BaseEvaluator evaluator) { m_baseEvaluator = std::move(evaluator); }

    QString text(int box) const { return m_text.at(box); }
    // Sets a box without computing anything (restoring saved state).
    void setText(int box, const QString &text);
    bool isFaulty(int box) const { return m_faulty.at(box); }
    // What went wrong in a faulty box, for the window to show.
    QString fault(int box) const { return m_fault.at(box); }

    QString grade() const { return m_grade; }
    QString gradeUnit() const;
    QString stage() const { return m_stage; }
    double stagePercent() const;
    const QVector<SheetRow> &sheet() const { return m_sheet; }
    // The rows of the design-fee table the last bracket look-up used.
    QVector<int> usedDesignRows() const { return m_usedDesignRows; }

    // What the user does; each runs the computations that follow from it.
    void chooseGrade(const QString &grade);   // steps 1, 2, 3
    void chooseStage(const QString &stage);   // step 3
    void setFactor(int row, const SurveyFeeTables::Factor &factor); // steps 2, 3
    void editBox(int box, const QString &text);
    void editSheet(int row, int column, const QString &text);  // column 2 计算基数, 3 金额

    // Setting without computing (restoring saved state).
    void setGrade(const QString &grade) { m_grade = grade; }
    void setStage(const QString &stage) { m_stage = stage; }
    void setFactorRow(int row, const SurveyFeeTables::Factor &factor);
    void setSheetCell(int row, int column, const QString &text);

    // The computations.
    void computeSurveyBase();   // step 1: Text1(1), Text1(2)
    void computeAdjusted();     // step 2: Text1(10), Text1(11)
    void computeStage();        // step 3: Text1(3), Text1(4)
    void computeSurveyTotal();  // Text1(4) from Text1(3) and Text1(12)
    void computeSurvey();       // steps 1 to 3
    void computeDesign();       // Text1(6), (7), (8), the sheet, Text1(9)
    void computeDesignPrice();  // Text1(8), the sheet, Text1(9)
    void computeSheet();        // the sheet and Text1(9)

    // The fees as numbers; false while the fee's box is faulty.
    bool surveyFee(double *value) const;
    bool designFee(double *value) const;

    // The inputs as the project keeps them in xtxx (mc, nr), in the order
    // they are written: 电力类别 (typeText), 勘察阶段, 工程类型, 设计表, 附加系数,
    // 设计数据.
    QVector<QPair<QString, QString>> savedRows(const QString &typeText) const;
    // Puts saved inputs back after setTables of the saved type: the sheet,
    // the grade, the stage, the factor rows and the boxes; computes nothing.
    void restore(const QMap<QString, QString> &saved);

private:
    struct Value
    {
        double value = 0;
        bool ok = false;
        QString fault;
    };
    Value evaluate(const QString &formula);
    void setValue(int box, const Value &value, const QString &inheritedFault = QString());
    QString inherited(int box) const;
    QString bracketFormula(double quantity, const QString &quantityText) const;
    void computeDesignBracket();

    SurveyFeeTables m_tables;
    int m_type = 1;
    QString m_grade;
    QString m_stage;
    std::array<QString, BoxCount> m_text;
    std::array<bool, BoxCount> m_faulty {};
    std::array<QString, BoxCount> m_fault;
    QVector<SheetRow> m_sheet;
    QVector<int> m_usedDesignRows;
    BaseEvaluator m_baseEvaluator;
    clsExpressionParser m_parser;
};

// Another professional type chosen: its tables are loaded into fees,
// nothing is computed.
void chooseSurveyProfessionalType(SurveyDesignFee &fees, const Database &sjk, const QString &typeText);

// The calculator as it opens. A project with saved inputs (电力类别) gets
// them back on the tables of the saved type and the design fee computed;
// otherwise type 1, and with a project open both fees computed from the
// defaults (without a project nothing is computed). Returns the text of
// the professional type shown.
QString openSurveyDesignFee(SurveyDesignFee &fees, const Database &sjk, bool projectOpen,
                            const QMap<QString, QString> &saved);

} // namespace Quadrel
