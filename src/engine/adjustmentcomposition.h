#pragma once

#include <QString>
#include <QStringList>

namespace Quadrel {

// What the ticked adjustments (定额调整) of a quota make of the entry: the
// four coefficient boxes, the new item name and the demolition mark. The
// quantity dialog shows these; quota entry reads them.
struct AdjustmentOutcome
{
    QString labour;       // 工日: "*k", "*k+a", "k+a" or empty
    QString machine;      // 机械
    QString instrument;   // 仪表
    QString other;        // 其他: a machine replacement "old->new"
    QString name;         // the name the adjustments give; empty when none is ticked
    bool demolition = false;  // a ticked adjustment holds "拆除"
};

// Composes the ticked entries, each written 换算名称[换算内容], in list
// order, from the name box. Every part of a content (parts end with ";")
// targets the box it names (工日, 机械 or 仪表; 工日 when it names none);
// "*x" multiplies the box, "+x" adds to it, and a part holding "->" is a
// machine replacement for the 其他 box. The last ticked entry decides the
// name: the name box and " {entry}", with a leading "安装" turned into
// "拆除" or "扩建" for entries of those kinds.
class AdjustmentComposition
{
public:
    static AdjustmentOutcome compose(const QString &nameBox, const QStringList &tickedEntries);
};

// A labour box read as factor and addend: "*1.32+0.5" gives k 1.32 and
// a 0.5; k is 1 when the box is empty, a is 0 without "+". False when the
// text is not of that form (k and a are then 1 and 0).
bool parseLabourBox(const QString &text, double *factor, double *addend);

// A machine or instrument box read as its factor: "*1.2" or "1.2"; 1 when
// empty or not a number.
double parseCoefficientBox(const QString &text);

} // namespace Quadrel
