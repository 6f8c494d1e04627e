/*
 * Composes the texts the status bar shows when a command ends. Paths are shown with the platform's
 * separators, and the cost message reads the current item's frame from the open project.
 */
#include "shell/statusmessages.h"

#include "projectfiles/itemtree.h"

#include <QDir>
#include <QLocale>

namespace Quadrel {

QString savedMessage(const QString &path)
{
    return QStringLiteral("已保存到 ") + QDir::toNativeSeparators(path);
}

QString costComputedMessage(const AppState &state)
{
    // The VAT layout flag goes to itemFrame, so totalCost is read under the layout the project
    // uses; QLocale then formats 55655.14 as 55,655.14.
    const ItemFrame frame = itemFrame(state.projectConnection, state.currentItemCode, state.isVatLayout());
    // Amounts as cost engineers read them on paper: 55,655.14.
    return QStringLiteral("造价计算完成：表一总计 ")
        + QLocale(QLocale::Chinese, QLocale::China).toString(frame.totalCost, 'f', 2);
}

QString importedMessage(int rows)
{
    return QStringLiteral("已导入 %1 行").arg(rows);
}

QString projectImportedMessage(const QString &path)
{
    return QStringLiteral("已导入工程 ") + QDir::toNativeSeparators(path);
}

} // namespace Quadrel
