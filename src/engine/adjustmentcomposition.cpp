/*
 * Turns the ticked adjustment entries of a quota into the four coefficient boxes and the item
 * name, working on the box texts themselves. For each part of an entry, compose reads the target
 * box back into a BoxValue through parseLabourBox, applies the part's multiplier or addend, and
 * writes the box text again. Later parts and entries therefore build on what earlier ones left.
 * parseLabourBox and parseCoefficientBox read the finished boxes again for quota entry.
 */
#include "engine/adjustmentcomposition.h"

#include "common/formula.h"
#include "platform/numbers/numberformat.h"

namespace Quadrel {

namespace {

// Trims first, so " *1.2" loses its star too; only one leading star is removed.
QString withoutLeadingStar(QString text)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1Char('*')))
        text.remove(0, 1);
    return text;
}

// One box's value while composing: factor and addend, as the box shows them.
struct BoxValue
{
    double factor = 1;
    double addend = 0;
    bool hasAddend = false;

    // An empty box reads as factor 1 without addend. Any other text goes through parseLabourBox,
    // which falls back to 1 and 0 when the text is not of that form. hasAddend records whether the
    // text showed a "+", so that text() writes one back.
    static BoxValue read(const QString &box)
    {
        BoxValue value;
        if (box.isEmpty())
            return value;
        double factor = 1;
        double addend = 0;
        parseLabourBox(box, &factor, &addend);
        value.factor = factor;
        value.addend = addend;
        value.hasAddend = withoutLeadingStar(box).contains(QLatin1Char('+'));
        return value;
    }

    // The addend is written only when one was shown or added, so "*1.2" stays without "+0".
    QString text(bool star) const
    {
        QString out = plainDecimal(factor);
        if (hasAddend)
            out += QLatin1Char('+') + plainDecimal(addend);
        return star ? QLatin1Char('*') + out : out;
    }
};

} // namespace

bool parseLabourBox(const QString &text, double *factor, double *addend)
{
    double k = 1;
    double a = 0;
    bool ok = true;
    const QString body = withoutLeadingStar(text);
    if (!body.isEmpty()) {
        // The search starts after the first character, so a sign at the very start is not taken
        // for the separator. Example: "*1.32+0.5" leaves body "1.32+0.5", plus is 4, factor text
        // "1.32" and addend text "0.5".
        const int plus = body.indexOf(QLatin1Char('+'), 1);
        const QString factorText = plus < 0 ? body : body.left(plus);
        if (!factorText.trimmed().isEmpty()) {
            ok = toFiniteNumber(factorText, &k);
        }
        if (plus >= 0) {
            // The addend is parsed even when the factor failed, and either failure makes the whole
            // result false.
            ok = toFiniteNumber(body.mid(plus + 1), &a) && ok;
        }
        // A partial parse is not kept: both values go back to 1 and 0 together.
        if (!ok) {
            k = 1;
            a = 0;
        }
    }
    if (factor)
        *factor = k;
    if (addend)
        *addend = a;
    return ok;
}

double parseCoefficientBox(const QString &text)
{
    const QString body = withoutLeadingStar(text);
    double value = 1.0;
    // Anything that does not read as one finite number, "+" forms included, counts as 1.
    return toFiniteNumber(body, &value) ? value : 1.0;
}

AdjustmentOutcome AdjustmentComposition::compose(const QString &nameBox, const QStringList &tickedEntries)
{
    const QString labourWord = QString::fromUtf8("工日");
    const QString machineWord = QString::fromUtf8("机械");
    const QString instrumentWord = QString::fromUtf8("仪表");
    const QString demolition = QString::fromUtf8("拆除");
    const QString extension = QString::fromUtf8("扩建");
    const QString install = QString::fromUtf8("安装");

    AdjustmentOutcome outcome;
    bool starMet = false;
    for (const QString &entry : tickedEntries) {
        QString name = nameBox;
        // nameBox.mid(2) drops the two characters of "安装": "安装光缆" with a ticked 拆除 entry becomes
        // "拆除光缆"; 拆除 wins when an entry holds both words.
        if ((entry.contains(extension) || entry.contains(demolition)) && nameBox.startsWith(install))
            name = (entry.contains(demolition) ? demolition : extension) + nameBox.mid(2);
        // Set again for every entry, so the last entry in the list decides the name.
        outcome.name = name + QStringLiteral(" {") + entry + QLatin1Char('}');

        const int open = entry.indexOf(QLatin1Char('['));
        const int close = entry.indexOf(QLatin1Char(']'));
        // Only the text between the first "[" and the first "]" counts; without both, in that
        // order, the content is empty and the entry changes no box.
        const QString content = (open >= 0 && close > open) ? entry.mid(open + 1, close - open - 1) : QString();
        QStringList parts = content.split(QLatin1Char(';'));
        if (parts.size() > 1)
            parts.removeLast();   // the library ends every part with ";"

        for (const QString &rawPart : parts) {
            const QString part = rawPart.trimmed();
            if (part.isEmpty())
                continue;
            // Later tests win: a part naming both 机械 and 仪表 goes to 仪表.
            QString *box = &outcome.labour;
            if (part.contains(labourWord))
                box = &outcome.labour;
            if (part.contains(machineWord))
                box = &outcome.machine;
            if (part.contains(instrumentWord))
                box = &outcome.instrument;
            // The first two characters are the box word, so "工日*1.2" leaves "*1.2".
            const QString valueText = part.mid(2).trimmed();
            if (valueText.contains(QStringLiteral("->"))) {
                outcome.other = part;
                continue;
            }
            // Once any part has shown a star, every box written afterwards, in this entry or later
            // ones, is written with a star.
            if (valueText.startsWith(QLatin1Char('*')))
                starMet = true;
            BoxValue value = BoxValue::read(*box);
            const QString operand = withoutLeadingStar(valueText);
            bool ok = false;
            if (operand.startsWith(QLatin1Char('+'))) {
                double addend = 0;
                ok = toFiniteNumber(operand.mid(1), &addend);
                if (ok) {
                    value.addend += addend;
                    value.hasAddend = true;
                }
            } else {
                double factor = 1;
                // A part without "+" multiplies: a box "*1.2" and a part "*1.1" give factor 1.32
                // and the box "*1.32".
                ok = toFiniteNumber(operand, &factor);
                if (ok)
                    value.factor *= factor;
            }
            // A part whose number does not parse leaves its box as it was.
            if (ok)
                *box = value.text(starMet);
        }
        if (entry.contains(demolition))
            outcome.demolition = true;
    }
    return outcome;
}

} // namespace Quadrel
