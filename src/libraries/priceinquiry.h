#pragma once

#include <QString>
#include <QUrl>
#include <QVector>

namespace Quadrel {

// One material row of the estimate grid, read by its fields.
struct InquiryRow
{
    QString code;       // 材料编号
    QString name;       // 名称
    QString category;   // 类别
};

// What the grid offers the inquiry: its current row and the rows its
// selection spans, top to bottom whichever way it was made.
struct InquirySelection
{
    InquiryRow current;
    QVector<InquiryRow> selected;
};

// The inquiry options of the strip.
enum InquiryOption { ByCode = 0, ByName = 1, ByCategory = 2 };

// A category name as the site's code: 光缆 2, 电缆 4, 钢材及其它 6,
// 塑料及塑料制品 8, 木材及木制品 10, 水泥及水泥制品 12, 设备 14; any other
// text unchanged.
QString inquiryCategoryValue(const QString &category);

// findjg: the inquiry page for option and text txt, the grid giving the
// value when txt is empty. By code a selection of several rows asks for
// every one of them that has a code (cjid='…' or cjid='…', a quote in a code
// doubled). An invalid address when by name or category nothing is to be
// asked: the command then ends without showing anything.
QUrl findjg(const QString &host, InquiryOption option, const QString &txt, const InquirySelection &grid);

// The inquiry window's web engine ends the whole process when it starts as
// root with its sandbox on, taking the open project with it. False, with the
// message in why, when that would happen: run as root without
// QTWEBENGINE_DISABLE_SANDBOX (or --no-sandbox in its flags).
bool inquiryViewCanStart(QString *why);

} // namespace Quadrel
