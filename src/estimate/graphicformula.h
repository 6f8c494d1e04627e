#pragma once

#include "common/clsexpressionparser.h"
#include "platform/db/database.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Quadrel {

// The variables grid of the graphic formula window: row 0 the captions,
// row 1 the symbols, row 2 the values ("数值" in column 0); columns 1 to 14
// hold the variables.
constexpr int FormulaGridRows = 3;
constexpr int FormulaGridColumns = 15;

// The grid's cells from its clip text as the library stores it (gs.bt1):
// rows end at "\r" (a "\r\n" counts once), cells at "\t". The result always
// has FormulaGridRows rows of FormulaGridColumns cells; text beyond them is
// dropped, missing cells are empty.
QVector<QStringList> formulaGridFromClipText(const QString &text);
// The clip text of the whole grid, the inverse of formulaGridFromClipText.
QString formulaGridClipText(const QVector<QStringList> &cells);

// One variable of a formula: its symbol (row 1) and value (row 2).
using FormulaVariable = QPair<QString, QString>;

// The calculation text: each symbol in the formula replaced by its value
// ("0" when empty), symbol by symbol in column order, without regard to
// case. An occurrence followed by a digit belongs to a longer symbol (L in
// "L1") and is left for it.
QString putValuesIntoFormula(const QString &formula, const QVector<FormulaVariable> &variables);

// What a stored formula record (a take-off line's 公式) gives back: the
// formula's name (the text before the first ":"), the value of each symbol
// in order (empty where the record has none) and the count after "sl:".
struct FormulaRecordValues
{
    QString name;
    QStringList values;
    bool hasCount = false;
    QString count;
};
// The record is read in the order it was written: each symbol's value is
// looked for after the previous match, up to the next ":". A record
// without ":" gives nothing.
FormulaRecordValues readFormulaRecord(const QString &record, const QStringList &symbols);

// What "计算" gives.
struct FormulaCalculation
{
    QString calculation;   // the formula with the values put in, "(…)*count" for a count above 1
    QString result;        // "0.00", or the count times it as a plain number
    QString inputs;        // symbol "=" value ":" for each variable
    QString record;        // name ":" formula ":" inputs "sl:" count, for the take-off line
};

// The calculator of the graphic formula window: one expression parser whose
// named constants are the formula's variables. They stay defined between
// calculations until the next calculate() clears them.
class GraphicFormulaCalculator
{
public:
    // clsbl: removes every variable.
    void clsbl();
    // jrbl: adds variable bl with value blz when bl is not blank and blz is
    // a number; false otherwise.
    bool jrbl(const QString &bl, const QString &blz);
    // rebl: under the same conditions replaces the value of bl.
    bool rebl(const QString &bl, const QString &blz);
    // scbl: removes variable bl.
    void scbl(const QString &bl);
    // jsbl: the value of jss with two decimals ("0.00"), halves rounded
    // away from zero; a name without a value counts 0. Empty text when the
    // value is no finite number.
    QString jsbl(const QString &jss);

    // "计算": the variables are the symbols of variables (those with a
    // symbol), their values "0" when empty; a value that is no number leaves
    // its symbol without a value. An empty formula gives an empty
    // calculation and result. count is the 数量 box's text.
    FormulaCalculation calculate(const QString &name, const QString &formula,
                                 const QVector<FormulaVariable> &variables, const QString &count);

private:
    clsExpressionParser m_parser;
};

// The value of a take-off line's 计算式 as the sheet stores it: the text is
// read without any variables, so the same text always gives the same
// quantity, rounded to two decimals. False for a text the parser reports
// faulty (a stray character, a name, a bracket missing) or whose value is
// no finite number. A blank text is 0.
bool evaluateQuantityText(const QString &text, double *value);

// The library's formulas (table gs), in table order.
struct FormulaGroup
{
    QString group;
    QStringList names;
};
// The groups by the trimmed first column, a new group wherever it changes
// from the row before; the names (gsmc) below the group they follow.
QVector<FormulaGroup> formulaGroups(const Database &library, QString *error = nullptr);

struct FormulaEntry
{
    QString name;          // gsmc
    QString formula;       // jsgs
    QString grid;          // bt1, the variables grid's clip text
    QByteArray picture;    // pic, the image bytes
};
// The formula named name; false when there is none.
bool readFormula(const Database &library, const QString &name, FormulaEntry *entry);
// Design mode: the formula on screen back into its gs row (jsgs, bt1, pic)
// in one transaction. A name the library lacks changes nothing.
bool saveFormulaDesign(Database &library, const FormulaEntry &entry, QString *error = nullptr);

} // namespace Quadrel
