#include "estimate/librarybrowser.h"

#include "common/appstate.h"
#include "common/programfolder.h"
#include "common/quotalibrary.h"
#include "platform/base/errortext.h"
#include "platform/db/database.h"

#include <QDir>

namespace Quadrel {

QStringList libraryListNames()
{
    const QDir folder(programFile(QStringLiteral("定额文件")));
    QStringList names;
    const QStringList files = folder.entryList({QStringLiteral("*.qdlb")}, QDir::Files);
    for (const QString &file : files) {
        const QString name = file.left(file.size() - 5);
        // File names are compared without case, as the library folder was on
        // the system the files come from.
        if (!name.isEmpty() && name.compare(QLatin1String("db"), Qt::CaseInsensitive) != 0)
            names.append(name);
    }
    names.sort();
    return names;
}

bool SwitchLibrary(AppState &state, const QString &name, int mode, QString *error)
{
    // Every caller opens the library the same way; the mode only tells the
    // window whether the opening was already reported (a project's opening
    // says so itself).
    Q_UNUSED(mode)
    QString why;
    if (SelectQuotaLibrary(state, name, &why))
        return true;
    setError(error, why.isEmpty() ? libraryOpenFailedMessage(name) : why);
    return false;
}

bool rememberProjectLibrary(AppState &state, const QString &name, QString *error)
{
    Database &project = state.projectConnection;
    if (!project.isOpen() || name.isEmpty())
        return false;
    const QString libraryRow = QStringLiteral("定额库");
    bool named = false;
    QString why;
    project.queryValue(QStringLiteral("SELECT id FROM xtxx WHERE mc = ? ORDER BY id LIMIT 1"), {libraryRow}, &named,
                       &why);
    if (!why.isEmpty()) {
        setError(error, why);
        return false;
    }
    if (named)
        return false;
    if (!project.exec(QStringLiteral("INSERT INTO xtxx (mc, nr) VALUES (?, ?)"), {libraryRow, name}, error))
        return false;
    state.projectLibraryName = name;
    return true;
}

} // namespace Quadrel
