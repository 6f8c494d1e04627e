#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QVector>

namespace Quadrel {

// What the fee-rate editor (Frmfl) shows and writes, without widgets.

// One node of the editor's tree: a feilv row by its 编号.
struct FeeRateNode
{
    qint64 number = 0;         // 编号: the row the node stands for
    QString name;              // 费率名称
    int level = 1;             // syid length / 2
    int parent = -1;           // index of the parent node; -1 for a root
};

// The fee-rate tree in syid order. A row hangs under the last node one
// level up; a row whose syid has an odd length, or is longer than 24
// characters, is not shown, and neither is a row whose level has no parent
// above it.
QVector<FeeRateNode> feeRateEditorTree(const Database &library, QString *error = nullptr);

// The three boxes of one fee: name, rate (empty when the row has none) and
// basis text.
struct FeeRateFields
{
    QString name;
    QString rate;
    QString basis;
};
bool feeRateFields(const Database &library, qint64 number, FeeRateFields *fields, QString *error = nullptr);

enum class FeeRateBox { Name = 0, Rate = 1, Basis = 2 };

// What storing a box's text did.
struct FeeRateWrite
{
    bool written = false;
    QString message;           // for the user: an empty name is refused
    QString error;             // a statement that did not run
};

// Stores the text of a box into the feilv row numbered number. An empty
// name is refused with "对不起！费率名称不能为空！". A rate is stored only as a
// number (an empty box clears it): a text that is no number leaves the
// last rate in place, so a typing slip never turns a rate into 0.
FeeRateWrite writeFeeRateBox(Database &library, qint64 number, FeeRateBox box, const QString &text);

} // namespace Quadrel
