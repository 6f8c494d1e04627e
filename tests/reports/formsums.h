#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cmath>

namespace ReportTest {

// Reads a printed form back as pdftotext -layout lays it out and says
// where its rows do not add up. Amounts are the numbers printed with two
// decimals (quantities print three, rates none).

struct FormRow
{
    QString name;           // the first word after the row number
    bool numbered = false;  // the line starts with a row number
    QVector<double> amounts;
};

struct FormShape
{
    // Where 除税价, 增值税, 含税价 stand: the last three amounts of a row
    // (0), or the three before the last (1: 表一, whose last amount is the
    // foreign-currency column).
    int tripleFromEnd = 0;
    // 表一: each 小计 and the 总计 is the total before it and the rows
    // between. Otherwise the 总计 is every row with an amount that is no
    // total itself.
    bool runningTotals = false;
};

inline QVector<FormRow> formRows(const QString &text)
{
    static const QRegularExpression amount(QStringLiteral("(?<![\\d.])-?\\d+\\.\\d{2}(?![\\d.])"));
    static const QRegularExpression number(QStringLiteral("^(\\d+)\\s+"));
    QVector<FormRow> rows;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        FormRow row;
        const QRegularExpressionMatch lead = number.match(line);
        if (lead.hasMatch()) {
            row.numbered = true;
            line = line.mid(lead.capturedLength());
        }
        row.name = line.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
        for (auto it = amount.globalMatch(line); it.hasNext();)
            row.amounts.append(it.next().captured().toDouble());
        rows.append(row);
    }
    return rows;
}

namespace FormSumsDetail {

struct Triple
{
    double net = 0, vat = 0, gross = 0;
    void add(const Triple &t)
    {
        net += t.net;
        vat += t.vat;
        gross += t.gross;
    }
};

inline bool sameAmount(double a, double b)
{
    return std::abs(a - b) < 0.005;
}

inline QString text(const Triple &t)
{
    return QStringLiteral("%1/%2/%3").arg(t.net, 0, 'f', 2).arg(t.vat, 0, 'f', 2).arg(t.gross, 0, 'f', 2);
}

} // namespace FormSumsDetail

// Every fault of the rows, one text each; empty when the form adds up:
//  - a row's 除税价 + 增值税 ≠ 含税价;
//  - a "…(小计)" row ≠ the numbered rows of its category above it;
//  - "分类小计" (printed "原价合计") ≠ the "(小计)" rows above it;
//  - "总计" (and in 表一 every "小计…") ≠ what it totals (FormShape).
inline QStringList formSumFaults(const QString &text, const FormShape &shape)
{
    using namespace FormSumsDetail;
    QStringList faults;
    static const QRegularExpression partOfTheRowAbove(QStringLiteral("^\\((\\d+|[一二三四五六七八九十]+)\\)"));
    Triple category, subtotals, items, running;
    bool totalSeen = false;
    for (FormRow row : formRows(text)) {
        int n = int(row.amounts.size()) - shape.tripleFromEnd;
        // A zero prints blank: a row without 增值税 shows its 除税价 and an
        // equal 含税价 only.
        if (n == 2 && shape.tripleFromEnd == 0 && sameAmount(row.amounts.at(0), row.amounts.at(1))) {
            row.amounts.insert(1, 0.0);
            n = 3;
        }
        if (n < 3) {
            // A category heading starts its category afresh.
            if (!row.numbered && row.amounts.isEmpty())
                category = Triple();
            continue;
        }
        const Triple t {row.amounts.at(n - 3), row.amounts.at(n - 2), row.amounts.at(n - 1)};
        if (!sameAmount(t.net + t.vat, t.gross))
            faults << QStringLiteral("%1：除税价%2 + 增值税%3 ≠ 含税价%4")
                          .arg(row.name)
                          .arg(t.net, 0, 'f', 2)
                          .arg(t.vat, 0, 'f', 2)
                          .arg(t.gross, 0, 'f', 2);
        const auto expectTotal = [&](const Triple &expected) {
            if (!sameAmount(t.net, expected.net) || !sameAmount(t.vat, expected.vat)
                || !sameAmount(t.gross, expected.gross))
                faults << QStringLiteral("%1：%2，它的各行合计%3").arg(row.name, FormSumsDetail::text(t),
                                                                  FormSumsDetail::text(expected));
        };
        const bool runningTotal = shape.runningTotals
                                  && (row.name.startsWith(QStringLiteral("小计")) || row.name == QStringLiteral("总计"));
        if (runningTotal) {
            expectTotal(running);
            running = t;
            totalSeen = row.name == QStringLiteral("总计");
        } else if (row.name.endsWith(QStringLiteral("(小计)"))) {
            expectTotal(category);
            subtotals.add(t);
            category = Triple();
        } else if (row.name == QStringLiteral("分类小计") || row.name == QStringLiteral("原价合计")) {
            expectTotal(subtotals);
        } else if (row.name == QStringLiteral("总计")) {
            expectTotal(items);
            totalSeen = true;
        } else if (row.name == QStringLiteral("合计") || row.name == QStringLiteral("运杂费等费用合计")
                   || partOfTheRowAbove.match(row.name).hasMatch()) {
            // 合计 totals what the form's own rules say; "(1)…" rows are
            // parts of the row above, "(国内)…" rows are rows of their own.
        } else {
            if (totalSeen)
                faults << QStringLiteral("%1：在总计之后").arg(row.name);
            category.add(t);
            items.add(t);
            running.add(t);
        }
    }
    return faults;
}

} // namespace ReportTest
