#pragma once

#include <QString>

namespace Quadrel {

// True only for a regular file that can be opened for reading; a folder, an
// empty path, a missing or unreadable file give false.
bool FileExists(const QString &path);

// The file name without folders and without its extension, trimmed. Only the
// last extension goes ("a.b.qdrp" -> "a.b"); a name without a dot is its own
// title. Both "/" and "\" separate folders.
QString FileTitle(const QString &path);

// The folder part of path, ending in "/": every non-empty piece but the last,
// each followed by "/". "/" and "\" both separate; the leading separator of an
// absolute path is kept ("//" for a network path). Empty for a bare name.
QString FolderOf(const QString &path);

// Copies source over target. The copy is written to a temporary file in the
// target folder and renamed over the target only when complete, so a failed
// copy leaves the old target (or no file) and never half a file.
bool CopyFileShell(const QString &source, const QString &target, QString *error = nullptr);

} // namespace Quadrel
