#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace QuadrelFuzz {

// A scratch folder for the whole run, made on first use and removed at exit;
// QUADREL_HOME points into it, so no reader ever reaches a real program folder.
QString scratchFolder();

// Writes the input to a file of the scratch folder named name (its extension
// is what the readers open it by) and returns its path. The same path is
// reused for every input: a reader that keeps a file open would show as a
// failure to write it.
QString writeInput(const uint8_t *data, size_t size, const QString &name);

// Removes every file of the scratch folder but the input files, so scratch
// files a reader leaves behind cannot pile up over a long run.
void clearScratch();

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

} // namespace QuadrelFuzz
