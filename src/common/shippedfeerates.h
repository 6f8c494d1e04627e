#pragma once

#include "platform/db/database.h"

namespace Quadrel {

// Brings the fee-rate tree of one of the shipped libraries up to the rates
// the program ships today, where a row still holds, word for word and in its
// place in the tree, what an earlier version shipped by mistake: the two top
// bands of 项目建设管理费 (0.5 % from 10亿, 0.2 % above 20亿, where 财建〔2016〕
// 504号 publishes 0.4 % from 10亿) and, in the telecom tree, the row name
// 建设单位管理费 with its missing 0 % VAT row. The program copies its seed
// libraries only when the user has none, so a library from an older install
// keeps those rows until it is opened here. A row the user has edited, a
// library of another edition and a file that cannot be written are left as
// they are; a tree already corrected is only read. False only when a
// correction was due and could not be written (error says why); the library
// is then unchanged.
bool correctShippedFeeRates(Database &library, QString *error = nullptr);

} // namespace Quadrel
