#pragma once

#include <QString>
#include <QVector>

namespace Quadrel {

// RowClipboard: the rows the last cut or copy took, by id, so that a paste
// after a reload, a sort or a switch of item still takes those rows and never
// what now stands at their old grid positions.
struct RowClipboard
{
    enum class Mode { None, Cut, Copy };
    Mode mode = Mode::None;
    QString projectPath;      // the project they belong to
    QString table;            // CurrentTableName when they were taken
    QString itemCode;         // their item
    QVector<qint64> ids;      // top to bottom

    bool isEmpty() const { return mode == Mode::None; }
};

} // namespace Quadrel
