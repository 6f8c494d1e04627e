#pragma once

#include "common/appstate.h"

#include <QHash>
#include <QString>

namespace Quadrel {

// The three paragraphs of 编制说明 that state facts of the item, from the
// parameters loadbl has already filled (p), the item tree, the item's 表一
// and 表五甲 and its settings:
//  - 编制说明概况: the item as what it is (a 单位工程 of its 单项工程, or a
//    单项工程), its owner and compiler, the total and its parts, the labour
//    days. The parts are the columns of the 表一 total row, all without tax,
//    so they add up to the total stated beside them; in the VAT layout the
//    total with tax is split into that amount and its 增值税 first.
//  - 编制说明依据: the rules the estimate follows (a telecom library of the
//    VAT era: 工信部通信〔2016〕451号), the client's documents, the drawings,
//    and the price basis with its date (the month of 编制日期).
//  - 编制说明取费: the settings the fees were worked out on (承包方式 and
//    工程类型, region and altitude, dispatch), 预备费 with its rate and
//    生产准备费 with its basis when the item has them, one numbered line each.
// A fact without a value is left out with its words, so no clause reads
// "建设单位为，" or "海拔高度：；"; a part that is 0 is left out too.
void putCompilationNotes(const AppState &state, QHash<QString, QString> &p);

} // namespace Quadrel
