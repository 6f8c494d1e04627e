#pragma once

#include <QString>

namespace Quadrel {

// The multiplier a unit text stands for in the quantity take-off: its leading
// digits (which are removed from the caller's variable: "100m" leaves "m")
// give the number, 1 when there are none; then a unit containing 百米 gives 100,
// 千米 1000, 百条 100 and "km" 1000, the later test winning.
double UnitMultiplier(QString &unit);

// The value of key in a "key=value|key=value" text, up to the next "|"; only a
// whole key counts ("b" does not match "ab=1"). Case-sensitive; empty text when
// the key is missing.
QString ValueOfKey(const QString &text, const QString &key);

// Replaces find by replacement, comparing without case, at most 8 times; each
// search starts again at the beginning, so a replacement that contains find is
// replaced in turn. An empty find leaves the text as it is.
QString ReplaceNoCase(QString text, const QString &find, const QString &replacement);

// The key under which SQLite's NOCASE collation compares text: ASCII
// letters without case, every other character as it stands. Code and name
// columns compare so, and code that matches them in memory must too.
QString NoCaseKey(const QString &text);

} // namespace Quadrel
