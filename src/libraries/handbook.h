#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace Quadrel {

// 预算手册速查: the pages of the budget handbook in the open quota library
// (yssc). A page is kept as clip text (a tab between cells, a carriage
// return between rows) and its column widths in twips, each followed by
// "\". Pages are addressed by their row id, never by a position in a list.

// One node of the page tree, in table order.
struct HandbookNode
{
    qint64 id = 0;
    QString title;      // mc, trimmed
    int parent = -1;    // index of the parent node; -1 for a root
};

// DBOpen's tree: a syid of 4 characters is a root, 8 a child of the last
// root, 12 a child of the last node of level 2, any other a child of the
// last node of level 3; a node whose parent level has no node yet hangs
// under the nearest level that has one (a root at the top).
QVector<HandbookNode> handbookTree(const Database &library, QString *error = nullptr);

struct HandbookPage
{
    qint64 id = 0;
    QString title;
    QVector<QStringList> cells;   // rows of cells, row 0 the header
    QVector<int> widths;          // twips, by column
};

// The page with this id; false when there is none (or the read failed).
bool readHandbookPage(const Database &library, qint64 id, HandbookPage *page, QString *error = nullptr);
// Writes a page's txt and cc, the whole grid as given.
bool saveHandbookPage(Database &library, qint64 id, const QVector<QStringList> &cells, const QVector<int> &widths,
                      QString *error = nullptr);

// Clip text into rows of cells and back. Rows may end in "\r\n" or "\n" as
// well; every row of the grid gets as many cells as the widest row.
QVector<QStringList> parseClipText(const QString &text);
QString clipText(const QVector<QStringList> &cells);
// The width of the widest row.
int columnCount(const QVector<QStringList> &cells);

// cc into widths and back: "2400\3600\" ↔ {2400, 3600}. A width that is not
// a number ends the list.
QVector<int> parseColumnWidths(const QString &cc);
QString columnWidthsText(const QVector<int> &widths);

// A column is hidden when its header cell is empty, or holds 名称 and ends
// with a digit (a helper column of the page).
bool isHandbookColumnShown(const QString &header);

// Search down a column: the first row after fromRow whose cell equals text
// (wholeCell) or contains it, compared without case unless caseSensitive.
// -1 without a match.
int findInColumn(const QStringList &column, int fromRow, const QString &text, bool wholeCell, bool caseSensitive);

// "没有找到[" + text + "]数据！"
QString handbookNotFoundMessage(const QString &text);
// "是否保存[预算手册]修改！"
QString handbookSaveQuestion();

} // namespace Quadrel
