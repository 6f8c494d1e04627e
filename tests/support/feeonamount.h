#pragma once

#include "common/formula.h"

#include <QString>

#include <gtest/gtest.h>

namespace QuadrelTest {

// What a fee-rate formula in 工程费 gives for an amount in yuan: the amount in
// place of 工程费, × and % as arithmetic.
inline double feeOnAmount(const QString &formula, double amount)
{
    QString expression = formula;
    expression.replace(QStringLiteral("工程费"), QString::number(amount, 'f', 0));
    expression.replace(QChar(0x00D7), QLatin1Char('*'));
    expression.replace(QStringLiteral("%"), QStringLiteral("*0.01"));
    bool ok = false;
    const double value = Quadrel::EvaluateFormula(expression, &ok).toDouble();
    EXPECT_TRUE(ok) << qPrintable(formula);
    return value;
}

} // namespace QuadrelTest
