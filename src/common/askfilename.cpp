#include "common/askfilename.h"

#include "common/fileutil.h"

namespace Quadrel {

namespace {

// The file name part of path: folders may hold dots of their own.
QString fileNameOf(const QString &path)
{
    const int slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

// Lower-cased text after the last dot of the file name; empty without one.
QString extensionOf(const QString &path)
{
    const QString name = fileNameOf(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace

QString AskFileName(FileDialogs &dialogs, Prompter &prompter, const QString &initialName, FileDialogMode mode,
                    const QString &initDir, const QString &title, const QString &filter, const QString &ext1,
                    const QString &ext2)
{
    const bool openMode = mode == FileDialogMode::Open;
    QString path = openMode ? dialogs.openFileName(initialName, initDir, title, filter)
                            : dialogs.saveFileName(initialName, initDir, title, filter);
    if (path.isEmpty())
        return QString();

    // The dialog hands back a typed name as it was typed; the file the user
    // means to save is the one with the program's extension, and that is the
    // one the overwrite question must be about.
    if (!openMode && !ext1.isEmpty() && !fileNameOf(path).contains(QLatin1Char('.')))
        path += QLatin1Char('.') + ext1.toLower();

    const bool exists = FileExists(path);
    if (openMode && !exists) {
        prompter.exclamation(QString::fromUtf8("对不起！你要打开的文件不存在！"));
        return QString();
    }
    if (!openMode && exists
        && prompter.yesNo(QString::fromUtf8("请注意！当前文件已存在,是否覆盖")) != Prompter::Answer::Yes)
        return QString();

    const QString extension = extensionOf(path);
    if (extension != ext1.toLower() && extension != ext2.toLower()) {
        prompter.exclamation(QString::fromUtf8("对不起！当前[") + FileTitle(path)
                             + QString::fromUtf8("]文件不是有效文件！"));
        return QString();
    }
    return path;
}

} // namespace Quadrel
