/*
 * Reads and writes the budget handbook pages in table yssc and converts their stored text forms.
 * handbookTree builds a flat node list with parent indexes from the length of each syid.
 * readHandbookPage decodes txt with parseClipText and cc with parseColumnWidths. saveHandbookPage
 * encodes them back with clipText and columnWidthsText inside a transaction. findInColumn and the
 * message texts serve a search over one column of a page.
 */
#include "libraries/handbook.h"

#include <QRegularExpression>

namespace Quadrel {

QVector<HandbookNode> handbookTree(const Database &library, QString *error)
{
    QVector<HandbookNode> nodes;
    // The last node of levels 1, 2 and 3.
    int last[3] = {-1, -1, -1};
    for (const QVariantList &row :
         library.queryRows(QStringLiteral("SELECT id, syid, mc FROM yssc ORDER BY id"), {}, error)) {
        const int length = int(row.at(1).toString().trimmed().size());
        // For example, a trimmed syid of 8 characters is level 2.
        const int level = length == 4 ? 1 : length == 8 ? 2 : length == 12 ? 3 : 4;
        HandbookNode node;
        node.id = row.at(0).toLongLong();
        node.title = row.at(2).toString().trimmed();
        // A root has up = -1, so it keeps parent -1. A level-3 node tries last[1] first, then
        // last[0].
        for (int up = level - 2; up >= 0 && node.parent < 0; --up)
            node.parent = last[up];
        const int index = int(nodes.size());
        nodes.append(node);
        // A node of level 4 or one whose parents are missing takes its place
        // below them; what follows hangs under it at its own level.
        if (level <= 3) {
            // Clearing the deeper levels stops a new level-2 node's children from attaching to a
            // level-3 node of the previous branch. Level-4 nodes leave last alone, so consecutive
            // ones share one parent.
            last[level - 1] = index;
            for (int below = level; below < 3; ++below)
                last[below] = -1;
        }
    }
    return nodes;
}

QVector<QStringList> parseClipText(const QString &text)
{
    QVector<QStringList> cells;
    // Splitting an empty string would give one row with one empty cell, so empty text returns no
    // rows instead.
    if (text.isEmpty())
        return cells;
    // "\r\n" comes first in the alternation, so a CRLF counts as one break and not two.
    static const QRegularExpression rowBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : text.split(rowBreak))
        cells.append(line.split(QLatin1Char('\t')));
    const int width = columnCount(cells);
    for (QStringList &row : cells)
        while (row.size() < width)
            row.append(QString());
    return cells;
}

QString clipText(const QVector<QStringList> &cells)
{
    QStringList rows;
    for (const QStringList &row : cells)
        rows.append(row.join(QLatin1Char('\t')));
    // Rows are always joined with a bare '\r', whatever breaks the text was read with.
    return rows.join(QLatin1Char('\r'));
}

int columnCount(const QVector<QStringList> &cells)
{
    int width = 0;
    for (const QStringList &row : cells)
        width = qMax(width, int(row.size()));
    return width;
}

QVector<int> parseColumnWidths(const QString &cc)
{
    QVector<int> widths;
    // SkipEmptyParts drops the empty part after the trailing '\'. A non-number stops the list, so
    // "2400\x\3600\" gives {2400}.
    for (const QString &part : cc.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int width = part.trimmed().toInt(&ok);
        if (!ok)
            break;
        widths.append(width);
    }
    return widths;
}

QString columnWidthsText(const QVector<int> &widths)
{
    QString text;
    for (int width : widths)
        text += QString::number(width) + QLatin1Char('\\');
    return text;
}

bool isHandbookColumnShown(const QString &header)
{
    if (header.isEmpty())
        return false;
    // back() is reached only on a non-empty header. Example: "名称2" is hidden, while "名称" and "名称A"
    // are shown.
    return !(header.contains(QStringLiteral("名称")) && header.back().isDigit());
}

bool readHandbookPage(const Database &library, qint64 id, HandbookPage *page, QString *error)
{
    const auto rows = library.queryRows(QStringLiteral("SELECT id, mc, txt, cc FROM yssc WHERE id = ?"), {id}, error);
    // An empty result covers both a missing id and a failed query; only error tells them apart.
    if (rows.isEmpty())
        return false;
    const QVariantList &row = rows.first();
    page->id = row.at(0).toLongLong();
    page->title = row.at(1).toString().trimmed();
    page->cells = parseClipText(row.at(2).toString());
    page->widths = parseColumnWidths(row.at(3).toString());
    return true;
}

bool saveHandbookPage(Database &library, qint64 id, const QVector<QStringList> &cells, const QVector<int> &widths,
                      QString *error)
{
    Transaction transaction(library);
    // A failed update returns before commit, so nothing is committed.
    if (!library.exec(QStringLiteral("UPDATE yssc SET txt = ?, cc = ? WHERE id = ?"),
                      {clipText(cells), columnWidthsText(widths), id}, error))
        return false;
    return transaction.commit(error);
}

int findInColumn(const QStringList &column, int fromRow, const QString &text, bool wholeCell, bool caseSensitive)
{
    const Qt::CaseSensitivity sensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The search starts after fromRow. Passing -1 searches from row 0, and passing the last
    // match's row finds the next one.
    for (int row = qMax(0, fromRow + 1); row < column.size(); ++row) {
        const QString &cell = column.at(row);
        if (wholeCell ? cell.compare(text, sensitivity) == 0 : cell.contains(text, sensitivity))
            return row;
    }
    return -1;
}

QString handbookNotFoundMessage(const QString &text)
{
    return QStringLiteral("没有找到[") + text + QStringLiteral("]数据！");
}

QString handbookSaveQuestion()
{
    return QStringLiteral("是否保存[预算手册]修改！");
}

} // namespace Quadrel
