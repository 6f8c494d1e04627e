#include "common/clsexpressionparser.h"
#include "common/formula.h"
#include "fuzzinput.h"

#include <cmath>

// Formulas typed into the grids and stored in projects: the decimal
// evaluator of quantities and the expression parser of the graphic formulas.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(QuadrelFuzz::bytes(data, size));
    bool ok = false;
    const QString value = Quadrel::EvaluateFormula(text, &ok);
    // A formula that evaluates gives a plain number, never empty text.
    if (ok != !value.isEmpty())
        abort();
    double number = 0;
    if (Quadrel::numberOrFormula(text, &number) && !std::isfinite(number))
        abort();
    Quadrel::clsExpressionParser parser;
    parser.AddConstant(QStringLiteral("A"), 2.5);
    parser.ParseExpression(text);
    parser.LastErrorPosition();
    parser.lastError();
    return 0;
}
