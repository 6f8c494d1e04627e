#pragma once

#include <QString>

namespace Quadrel {

// Readers and writers report a failure through an optional `QString *error`
// (nullptr when the caller does not want the text); these fill it.

// Sets the text; a later failure replaces an earlier one.
void setError(QString *error, const QString &text);

// Sets the text only when none is there yet: in a chain of steps the first
// failure is the cause, and what fails after it must not hide it.
void setFirstError(QString *error, const QString &text);

// The system's own words in a message (SQLite's "database or disk is full",
// the file system's "Read-only file system", "No space left on device" …)
// said in Chinese, the system's text kept after them in brackets for
// whoever has to look further: "磁盘空间已满（database or disk is full）".
// Words already said so, and any other text, stay as they are.
QString withSystemWordsInChinese(const QString &text);
// "文件已损坏或格式不对：<path>", what the user reads whenever a file from
// outside could not be read because of what it holds: damaged, of another
// kind, or more than any sound file of its kind holds.
QString damagedFileMessage(const QString &path);

} // namespace Quadrel
