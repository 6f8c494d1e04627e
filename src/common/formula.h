#pragma once

#include <QString>

namespace Quadrel {

// Evaluates arithmetic over decimal numbers: + - * / and brackets, with the
// usual precedence (* and / before + and -, each left to right), unary minus
// ("2*-3", "2--3", "-(1+2)"); blanks are ignored. The result is rounded to two
// decimals and written as plain decimal text ("2.5", "7", "0.33", "-5").
// A text that does not evaluate (empty text, a unary "+", a missing operand,
// unbalanced or empty brackets, a division by zero, any other character)
// gives empty text and *ok = false, so callers can tell "0" from a failure.
// So does a text with brackets nested more than 200 deep.
//
// As stored formulas were written for it, a bracket does not separate the
// digits around it: "2(3)" reads 23 and "2(0.5)" reads 2.5, while "(1)(2)"
// does not evaluate.
QString EvaluateFormula(const QString &formula, bool *ok = nullptr);

// A plain number typed by the user (blanks around it allowed), read as Qt
// reads a decimal. Only finite values count: "inf", "nan" and a number too
// large for a double are no numbers, so they never reach a stored amount.
bool toFiniteNumber(const QString &text, double *value);

// A number the user types where a formula is allowed, as the 表三甲 grid
// reads its quantity: a plain number as it stands, otherwise the value of
// the text as a formula ("2*3" gives 6). False, *value untouched, when the
// text is neither ("1,000", "inf", empty text).
bool numberOrFormula(const QString &text, double *value);

// Whether a number written in text (a plain number or one of a formula's)
// has more significant digits than an amount keeps: a double holds 15 for
// sure, so 123456789012345678 would be stored as another number. Leading
// zeros and trailing zeros of a fraction do not count.
bool hasTooManyDigits(const QString &text);
// The refusal of such a number.
QString tooManyDigitsMessage();

} // namespace Quadrel
