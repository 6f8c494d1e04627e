/*
 * Evaluates a formula by recursive descent over one shared cursor, m_pos. ParseExpression resets
 * the state and calls ParseNumExp, which counts nesting and hands over to ParseSum; ParseSum joins
 * the terms of ParseTerm, ParseTerm joins the values of ParseValue, and ParseValue reads a sign
 * and then either a bracket (back into ParseNumExp) or an atom from ParseAtom. Each level reads
 * the next operator with MatchOperator, steps over it with AdvanceToken, and leaves m_pos on the
 * first unread non-blank character. Faults go through fail, which keeps only the first one of a
 * parse. The constant map outlives each parse and changes only through the constant calls.
 */
#include "common/clsexpressionparser.h"

#include <QStringList>

#include <cmath>

namespace Quadrel {

namespace {

// The order must follow the Operator enum, because MatchOperator returns index + 1: '+' at index 0
// gives Plus (1) and ')' at index 5 gives CloseBracket (6).
const QString operatorTable = QStringLiteral("+-*/()");

enum Operator { NoOperator = 0, Plus, Minus, Times, Divide, OpenBracket, CloseBracket };

QString syntaxErrorText()
{
    return QStringLiteral("Syntax Error");
}

QString bracketExpectedText()
{
    return QStringLiteral("')' Expected");
}

QString overflowText()
{
    return QStringLiteral("Overflow");
}

QString outOfStackSpaceText()
{
    return QStringLiteral("Out of stack space");
}

// Fills whichever optional outputs the caller passed and returns false, so each refusal in the
// constant calls is a single return statement.
bool reportError(quint32 code, const QString &message, QString *error, quint32 *errorCode)
{
    if (error)
        *error = message;
    if (errorCode)
        *errorCode = code;
    return false;
}

} // namespace

clsExpressionParser::clsExpressionParser()
{
    // PI is stored under an upper-case key, like every constant AddConstant adds, so a formula may
    // write it as pi or Pi.
    m_constants.insert(QStringLiteral("PI"), 3.14159265358979);
}

void clsExpressionParser::clsConstant()
{
    m_constants.clear();
}

double clsExpressionParser::ParseExpression(const QString &expression)
{
    // All parse state is reset, so the error accessors describe only this call and a fault from an
    // earlier parse cannot mask a new one.
    m_expression = expression;
    m_pos = 0;
    m_operatorLength = 0;
    m_depth = 0;
    m_hasError = false;
    m_error.clear();
    m_errorCode = 0;
    m_errorPos = 0;

    SkipBlanks();
    double result = 0;
    // A false return (a division by zero or a stray character outside any bracket) may leave a
    // partial value in result, so the whole expression is made 0.
    if (!ParseNumExp(result))
        result = 0;
    SkipBlanks();
    // Something the grammar stops at but cannot use, such as the ')' in "2)" or the '(' in "2(3)",
    // ends up here as a syntax error; the value computed before it is still returned.
    if (!atEnd())
        fail(ErrorSyntax, syntaxErrorText(), m_pos);
    return result;
}

bool clsExpressionParser::AddConstant(const QString &name, double value, QString *error,
                                      quint32 *errorCode)
{
    const QString trimmed = name.trimmed();
    // The checks run in this order, so a name that breaks several rules reports the first one:
    // "1x" gets the begin-with-a-letter message, not the invalid-name one.
    if (trimmed.isEmpty())
        return reportError(ErrorInvalidName, QStringLiteral("Constant name cannot be null"), error,
                           errorCode);
    if (!IsLetter(trimmed.at(0)))
        return reportError(ErrorInvalidName, QStringLiteral("Constant name must begin with a letter"),
                           error, errorCode);
    for (int i = 1; i < trimmed.size(); ++i) {
        if (!IsNameChar(trimmed.at(i)))
            return reportError(ErrorInvalidName, QStringLiteral("Invalid constant name"), error,
                               errorCode);
    }
    // Upper-casing makes "pi" collide with the built-in PI, so it is refused as existing.
    const QString key = trimmed.toUpper();
    if (ConstantExists(key))
        return reportError(ErrorConstantExists, QStringLiteral("The constant already exists"), error,
                           errorCode);
    // Function names are refused because ParseAtom treats a name followed by '(' as a function
    // call; a constant named SIN would be read as the function whenever a bracket follows it.
    if (IsReservedWord(key))
        return reportError(ErrorReservedWord, QStringLiteral("The name is a reserved word"), error, errorCode);
    m_constants.insert(key, value);
    return true;
}

bool clsExpressionParser::RemoveConstant(const QString &name, QString *error, quint32 *errorCode)
{
    // The lookup uses the trimmed, upper-cased key, while the message quotes the name as given.
    const QString key = name.trimmed().toUpper();
    if (!ConstantExists(key))
        return reportError(ErrorUnknownConstant,
                           QStringLiteral("Constant name ") + name + QStringLiteral(" does not exist"),
                           error, errorCode);
    m_constants.remove(key);
    return true;
}

long clsExpressionParser::LastErrorPosition() const
{
    // m_errorPos and m_pos are 0-based indexes into the text, hence the + 1: for "2+x" with no
    // constant X, the fault is at index 2 and is reported as 3.
    return (m_hasError ? m_errorPos : m_pos) + 1;
}

bool clsExpressionParser::hasError() const
{
    return m_hasError;
}

QString clsExpressionParser::lastError() const
{
    return m_error;
}

quint32 clsExpressionParser::lastErrorCode() const
{
    return m_errorCode;
}

// Sums. A failure here abandons the innermost bracket.
bool clsExpressionParser::ParseNumExp(double &result)
{
    // Each bracket and function argument comes back here; counting them
    // stops a pathological text before it runs the stack out.
    if (m_depth > MaxNesting) {
        // The check comes before the increment. The top level sees 0 and the k-th nested bracket
        // sees k, so 200 nested brackets parse and the 201st fails.
        fail(ErrorOutOfStackSpace, outOfStackSpaceText(), m_pos);
        return false;
    }
    ++m_depth;
    const bool parsed = ParseSum(result);
    // The decrement also runs on failure, so sibling brackets after a deep one start from the
    // right depth.
    --m_depth;
    return parsed;
}

bool clsExpressionParser::ParseSum(double &result)
{
    // The left-to-right loop keeps + and - left-associative: "8-3-2" becomes (8-3)-2 = 3.
    if (!ParseTerm(result))
        return false;
    while (!atEnd()) {
        const int op = MatchOperator();
        if (op == Plus || op == Minus) {
            const int opPos = m_pos;
            AdvanceToken();
            double term = 0;
            if (!ParseTerm(term))
                return false;
            result = op == Plus ? result + term : result - term;
            if (!std::isfinite(result)) {
                // The fault points at the operator, because opPos was taken before AdvanceToken
                // moved past it.
                fail(ErrorOverflow, overflowText(), opPos);
                return false;
            }
        } else if (op != NoOperator) {
            // A ')' or '(' ends the sum here; ParseValue or ParseExpression decides whether it
            // belongs there.
            break;
        } else {
            fail(ErrorSyntax, syntaxErrorText(), m_pos);
            return false;
        }
    }
    return true;
}

// Products. A failure here abandons the innermost bracket.
bool clsExpressionParser::ParseTerm(double &result)
{
    // ParseValue reports its own faults and yields 0, so a bad value never stops the product: in
    // "2*x" with no X, the term is 0 and parsing goes on.
    result = ParseValue();
    while (!atEnd()) {
        const int op = MatchOperator();
        if (op == Times || op == Divide) {
            const int opPos = m_pos;
            AdvanceToken();
            const double value = ParseValue();
            // Dividing by an exact zero fails before the division, so no infinity reaches result;
            // "1/(2-2)" fails at the '/'.
            if (op == Divide && value == 0) {
                fail(ErrorDivisionByZero, QStringLiteral("Division by Zero!"), opPos);
                return false;
            }
            // As in ParseSum, the loop makes "12/3/2" equal (12/3)/2 = 2.
            result = op == Times ? result * value : result / value;
            if (!std::isfinite(result)) {
                fail(ErrorOverflow, overflowText(), opPos);
                return false;
            }
        } else if (op != NoOperator) {
            break;
        } else {
            // A character that is no operator after a value, such as the '$' in "2$3", abandons
            // this term and with it the enclosing sum, so the innermost bracket or the whole
            // expression becomes 0.
            fail(ErrorSyntax, syntaxErrorText(), m_pos);
            return false;
        }
    }
    return true;
}

// One sign at most, then a bracket or an atom; any failure inside makes 0.
double clsExpressionParser::ParseValue()
{
    // Only one sign is taken: in "--2" the second '-' reaches ParseAtom, which reports a syntax
    // error, and the value is 0.
    double sign = 1;
    const int op = MatchOperator();
    if (op == Minus || op == Plus) {
        if (op == Minus)
            sign = -1;
        AdvanceToken();
    }
    double value = 0;
    if (MatchOperator() == OpenBracket) {
        AdvanceToken();
        if (!ParseNumExp(value))
            return 0;
        if (MatchOperator() != CloseBracket) {
            // For "(2+3" the text ends without a ')', so the bracket counts as 0 and the fault
            // points just past the end of the text.
            fail(ErrorBracketExpected, bracketExpectedText(), m_pos);
            return 0;
        }
        AdvanceToken();
    } else if (!ParseAtom(value)) {
        return 0;
    }
    // The sign applies after the bracket is evaluated, so "-(2+3)" is -5.
    return sign * value;
}

bool clsExpressionParser::ParseAtom(double &result)
{
    if (atEnd()) {
        // Reached when an operator is the last thing in the text: "2+" gives 2, because its
        // missing term counts as 0, and the syntax error is still recorded.
        fail(ErrorSyntax, syntaxErrorText(), m_pos);
        return false;
    }
    const int start = m_pos;
    const QChar first = m_expression.at(m_pos);

    if (IsDigit(first)) {
        // A number is digits with at most one point; a second point, as in "1.2.3", fails at that
        // point.
        bool point = false;
        while (!atEnd()) {
            const QChar c = m_expression.at(m_pos);
            if (c == QLatin1Char('.')) {
                if (point) {
                    fail(ErrorSyntax, syntaxErrorText(), m_pos);
                    return false;
                }
                point = true;
            } else if (!IsDigit(c)) {
                break;
            }
            ++m_pos;
        }
        result = m_expression.mid(start, m_pos - start).toDouble();
        SkipBlanks();
        if (!std::isfinite(result)) {
            fail(ErrorOverflow, overflowText(), start);
            return false;
        }
        return true;
    }

    if (IsLetter(first)) {
        // A name may continue with digits and '_'. A '(' after it, even across blanks, makes it a
        // function call, so a function always wins over a constant of the same name.
        while (!atEnd() && IsNameChar(m_expression.at(m_pos)))
            ++m_pos;
        const QString name = m_expression.mid(start, m_pos - start);
        SkipBlanks();
        if (MatchOperator() == OpenBracket) {
            AdvanceToken();
            double argument = 0;
            if (!ParseNumExp(argument))
                return false;
            if (MatchOperator() != CloseBracket) {
                fail(ErrorBracketExpected, bracketExpectedText(), m_pos);
                return false;
            }
            AdvanceToken();
            // The function is applied only after its bracket has been read and closed, and its
            // faults point back at start, the first letter of its name.
            return CallBuiltinFunction(name, argument, start, result);
        }
        // Constants are looked up without case, because AddConstant stored them upper-cased.
        const QString key = name.toUpper();
        if (!ConstantExists(key)) {
            fail(ErrorUnknownConstant, QStringLiteral("Constant name ") + name + QStringLiteral(" does not exist"),
                 start);
            return false;
        }
        result = m_constants.value(key);
        return true;
    }

    // Anything else where a value belongs, such as the '*' in "*2", is a syntax error, and that
    // value counts as 0.
    fail(ErrorSyntax, syntaxErrorText(), m_pos);
    return false;
}

int clsExpressionParser::MatchOperator()
{
    if (atEnd())
        return NoOperator;
    // A letter or digit gives NoOperator. Only single characters are operators, hence
    // m_operatorLength 1.
    const int index = operatorTable.indexOf(m_expression.at(m_pos));
    if (index < 0)
        return NoOperator;
    m_operatorLength = 1;
    return index + 1;
}

void clsExpressionParser::AdvanceToken()
{
    // Each caller matches an operator just before this, so this steps over exactly that character
    // and the blanks after it.
    m_pos += m_operatorLength;
    SkipBlanks();
}

void clsExpressionParser::SkipBlanks()
{
    // Only spaces and tabs are blanks; any other whitespace is a character the grammar refuses.
    while (!atEnd()
           && (m_expression.at(m_pos) == QLatin1Char(' ') || m_expression.at(m_pos) == QLatin1Char('\t')))
        ++m_pos;
}

bool clsExpressionParser::ConstantExists(const QString &key) const
{
    return m_constants.contains(key);
}

bool clsExpressionParser::IsReservedWord(const QString &name)
{
    static const QStringList functions = {
        QStringLiteral("SIN"), QStringLiteral("COS"),  QStringLiteral("TAN"), QStringLiteral("ATN"),
        QStringLiteral("ABS"), QStringLiteral("SQR"),  QStringLiteral("SQRT"), QStringLiteral("LOG"),
        QStringLiteral("EXP"), QStringLiteral("INT"),  QStringLiteral("FIX")};
    // Names are compared trimmed and upper-cased, matching the keys AddConstant builds.
    return functions.contains(name.trimmed().toUpper());
}

bool clsExpressionParser::CallBuiltinFunction(const QString &name, double x, int namePos, double &result)
{
    // SIN and COS take degrees, with the conversion factor the stored
    // formulas were computed with.
    constexpr double radiansPerDegree = 0.017453292519943278;
    // The name is matched without case, so sin(30) and SIN(30) agree.
    const QString function = name.trimmed().toUpper();
    if (function == QLatin1String("SIN")) {
        // SIN and COS scale their argument from degrees first; TAN and ATN below take and give
        // radians unchanged.
        result = std::sin(x * radiansPerDegree);
    } else if (function == QLatin1String("COS")) {
        result = std::cos(x * radiansPerDegree);
    } else if (function == QLatin1String("TAN")) {
        result = std::tan(x);
    } else if (function == QLatin1String("ATN")) {
        result = std::atan(x);
    } else if (function == QLatin1String("ABS")) {
        result = std::fabs(x);
    } else if (function == QLatin1String("SQR")) {
        result = x * x;
    } else if (function == QLatin1String("SQRT")) {
        // The absolute value comes first, so SQRT(-9) is 3 rather than a fault.
        result = std::sqrt(std::fabs(x));
    } else if (function == QLatin1String("LOG")) {
        // LOG is the natural logarithm; LOG(0) and LOG(-1) are refused.
        if (x <= 0) {
            fail(ErrorInvalidArgument, QStringLiteral("Invalid procedure call or argument"), namePos);
            return false;
        }
        result = std::log(x);
    } else if (function == QLatin1String("EXP")) {
        result = std::exp(x);
    } else if (function == QLatin1String("INT")) {
        result = std::floor(x);
    } else if (function == QLatin1String("FIX")) {
        result = std::trunc(x);
    } else {
        // An unknown name followed by a bracket lands here, such as PI(2), even though PI is a
        // constant.
        fail(ErrorUnknownFunction, QStringLiteral("Function ") + name + QStringLiteral(" Does not exist"), namePos);
        return false;
    }
    // A result too large for a double, such as EXP(1000), is reported at the function name.
    if (!std::isfinite(result)) {
        fail(ErrorOverflow, overflowText(), namePos);
        return false;
    }
    return true;
}

bool clsExpressionParser::IsLetter(QChar c)
{
    // Only ASCII letters count, so a name with an accented letter stops at that letter.
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool clsExpressionParser::IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool clsExpressionParser::IsNameChar(QChar c)
{
    return IsLetter(c) || IsDigit(c) || c == QLatin1Char('_');
}

bool clsExpressionParser::atEnd() const
{
    return m_pos >= m_expression.size();
}

void clsExpressionParser::fail(quint32 code, const QString &message, int index)
{
    // Later faults are ignored, so the message and position stay those of the first recorded
    // fault, even when outer levels fail again on the way out.
    if (m_hasError)
        return;
    m_hasError = true;
    m_errorCode = code;
    m_error = message;
    m_errorPos = index;
}

} // namespace Quadrel
