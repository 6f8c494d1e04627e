#pragma once

#include <QString>

namespace Quadrel {

// The quota code of a 表三甲 row, A[拆][+B*k][借]: library code A, the
// demolition mark (main materials not charged), a step conversion adding k
// times quota B, and the mark of a quota borrowed from another library than
// the project's. This is the one place that reads or writes that text.
struct QuotaCode
{
    QString base;             // A: the library code (编号 of dek)
    bool demolition = false;  // 拆
    QString stepCode;         // B; empty without a step part
    double stepCount = 0;     // k; may be negative or fractional
    bool borrowed = false;    // 借

    bool hasStep() const { return !stepCode.isEmpty(); }

    // 定额编号: the whole text, marks in their fixed order.
    QString format() const;
    // 定额编号1: A and 拆; the consumption list is rebuilt from it.
    QString libraryCode() const;
    // The code the consumption list is broken down from: A[拆][+B*k], so
    // that k stays a number whatever marks the row carries.
    QString breakdownCode() const;
    // 章号: A before its first "-", empty when A has none.
    QString chapter() const;

    // Reads a stored code. False (and *this empty) for an empty text, an
    // empty A or a step part whose B is empty or whose k is not a finite
    // number. Blanks around the pieces and marks do not count, so format()
    // of what was read reads back as the same code. A "拆" written after the
    // step part, as older files may hold it, is taken as the demolition mark.
    static bool parse(const QString &text, QuotaCode *code);
    static QuotaCode parsed(const QString &text);
};

// The chapter key of a library code: the text before its first "-"; empty
// when it has none.
QString quotaChapter(const QString &libraryCode);

// The prefix an empty row inherits from a code above it: the text up to and
// including its first "-", or the whole code without one.
QString quotaCodePrefix(const QString &code);

// The marks as text.
QString demolitionMark();   // 拆
QString borrowedMark();     // 借

} // namespace Quadrel
