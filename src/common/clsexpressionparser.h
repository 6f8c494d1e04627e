#pragma once

#include <QMap>
#include <QString>

namespace Quadrel {

// Evaluates arithmetic over doubles with named constants and a few functions,
// by recursive descent: + - * /, one sign per value, brackets, numbers, names
// of constants (compared without case) and SIN, COS (degrees), TAN, ATN
// (radians), ABS, SQR (square), SQRT (of the absolute value), LOG, EXP, INT,
// FIX. Each user keeps its own instance; constants stay until removed.
//
// A faulty piece never stops the evaluation: an undefined name, a malformed
// number, a missing ")" or a failing function counts as 0 and parsing goes on;
// a division by zero or a stray character where an operator belongs makes the
// innermost bracket (or the whole expression) 0. The first such fault is kept
// so that the window can show it: hasError(), lastError(), LastErrorPosition().
// A bracket or function argument nested deeper than MaxNesting is such a
// fault ("Out of stack space"): the group it opens counts as 0.
class clsExpressionParser
{
public:
    // Error codes, as the constant calls and the parse report them.
    static constexpr quint32 ErrorSyntax = 0x80040201;
    static constexpr quint32 ErrorDivisionByZero = 0x80040202;
    static constexpr quint32 ErrorBracketExpected = 0x80040203;
    static constexpr quint32 ErrorInvalidName = 0x80040204;
    static constexpr quint32 ErrorUnknownFunction = 0x80040205;
    static constexpr quint32 ErrorReservedWord = 0x80040206;
    static constexpr quint32 ErrorConstantExists = 0x80040207;
    static constexpr quint32 ErrorUnknownConstant = 0x80040208;
    // A function given an argument outside its domain (LOG of 0).
    static constexpr quint32 ErrorInvalidArgument = 5;
    // A value too large for a double.
    static constexpr quint32 ErrorOverflow = 6;
    // Brackets or function calls nested deeper than MaxNesting.
    static constexpr quint32 ErrorOutOfStackSpace = 28;
    // The deepest nesting of brackets and function arguments parsed; far
    // beyond what a formula needs, far below what the stack holds.
    static constexpr int MaxNesting = 200;

    clsExpressionParser();

    // Removes every constant, PI included.
    void clsConstant();

    // The value of the whole expression; text after it is ignored (and
    // reported as a syntax error).
    double ParseExpression(const QString &expression);

    // Adds a constant keyed by the trimmed, upper-cased name. Refuses an empty
    // name, one that does not begin with a letter A-Z or holds other
    // characters than letters, digits and "_", one that exists, and a function
    // name; the message and code say which.
    bool AddConstant(const QString &name, double value, QString *error = nullptr,
                     quint32 *errorCode = nullptr);
    // Removes the constant keyed by the trimmed, upper-cased name; a name that
    // is not defined is an error.
    bool RemoveConstant(const QString &name, QString *error = nullptr, quint32 *errorCode = nullptr);

    // 1-based position of the first fault of the last ParseExpression; without
    // a fault, the position at which parsing stopped.
    long LastErrorPosition() const;
    bool hasError() const;
    // Message of the first fault of the last ParseExpression; empty without one.
    QString lastError() const;
    // Code of that fault (one of the constants above); 0 without one.
    quint32 lastErrorCode() const;

private:
    bool ParseNumExp(double &result);
    bool ParseSum(double &result);   // ParseNumExp's work, its depth counted
    bool ParseTerm(double &result);
    double ParseValue();
    bool ParseAtom(double &result);
    int MatchOperator();
    void AdvanceToken();
    void SkipBlanks();
    bool ConstantExists(const QString &key) const;
    static bool IsReservedWord(const QString &name);
    bool CallBuiltinFunction(const QString &name, double argument, int namePos, double &result);
    static bool IsLetter(QChar c);
    static bool IsDigit(QChar c);
    static bool IsNameChar(QChar c);
    bool atEnd() const;
    // Records a fault at a 0-based index; only the first one of a parse counts.
    void fail(quint32 code, const QString &message, int index);

    QMap<QString, double> m_constants;
    QString m_expression;
    int m_pos = 0;
    int m_operatorLength = 0;
    int m_depth = 0;   // sums open around the current position
    bool m_hasError = false;
    QString m_error;
    quint32 m_errorCode = 0;
    int m_errorPos = 0;
};

} // namespace Quadrel
