/*
 * Fills the optional error text that readers and writers report through, and rewrites system
 * phrases inside a message in Chinese while keeping the original phrase after them in full-width
 * brackets. The phrase table is used twice: once to build a single case-blind pattern, longest
 * phrase first, and again to look up the Chinese for each match.
 */
#include "platform/base/errortext.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace Quadrel {

void setError(QString *error, const QString &text)
{
    // A null pointer means the caller wants no text, so nothing is written.
    if (error)
        *error = text;
}

void setFirstError(QString *error, const QString &text)
{
    // An empty text counts as no failure yet; once it is set, later failures leave it as it is.
    if (error && error->isEmpty())
        *error = text;
}

QString withSystemWordsInChinese(const QString &text)
{
    // SQLite's messages and the C library's (strerror, which Qt's and the
    // standard library's file errors pass on). A longer phrase stands
    // before one it holds.
    static const struct
    {
        const char *system;
        const char *chinese;
    } words[] = {
        {"database or disk is full", "磁盘空间已满"},
        {"No space left on device", "磁盘空间已满"},
        {"Disk quota exceeded", "超出磁盘配额"},
        {"attempt to write a readonly database", "文件是只读的，不能写入"},
        {"Read-only file system", "只读文件系统，不能写入"},
        {"access permission denied", "没有访问权限"},
        {"Permission denied", "没有访问权限"},
        {"Operation not permitted", "不允许此操作"},
        {"unable to open database file", "无法打开数据库文件"},
        {"database disk image is malformed", "数据库文件已损坏"},
        {"file is not a database", "不是数据库文件"},
        {"database table is locked", "数据表被占用"},
        {"database is locked", "数据库被其他程序占用"},
        {"disk I/O error", "磁盘读写错误"},
        {"Input/output error", "磁盘读写错误"},
        {"No such file or directory", "文件或文件夹不存在"},
        {"Is a directory", "这是一个文件夹"},
        {"Not a directory", "路径中有一项不是文件夹"},
        {"Directory not empty", "文件夹不是空的"},
        {"File name too long", "文件名太长"},
        {"Too many open files", "打开的文件太多"},
        {"Device or resource busy", "设备忙"},
        {"File exists", "文件已存在"},
        {"out of memory", "内存不足"},
        {"Cannot allocate memory", "内存不足"},
    };
    // Built on the first call only, since C++ initialises a static local once.
    static const QRegularExpression pattern = [] {
        QStringList phrases;
        for (const auto &word : words)
            phrases << QRegularExpression::escape(QString::fromUtf8(word.system));
        // The longest first, so that a phrase holding another wins.
        std::sort(phrases.begin(), phrases.end(),
                  [](const QString &a, const QString &b) { return a.size() > b.size(); });
        return QRegularExpression(phrases.join(QLatin1Char('|')), QRegularExpression::CaseInsensitiveOption);
    }();
    const QChar open(0xFF08);
    QString out;
    // done marks the end of the text already copied into out; the text between matches is copied
    // unchanged.
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += text.mid(done, match.capturedStart() - done);
        done = match.capturedEnd();
        const QString found = match.captured();
        // Said already: in brackets after its Chinese.
        if (match.capturedStart() > 0 && text.at(match.capturedStart() - 1) == open) {
            out += found;
            continue;
        }
        // The match keeps the text's own case, so the table is searched without case: "PERMISSION
        // DENIED" finds "Permission denied" and becomes 没有访问权限（PERMISSION DENIED）.
        for (const auto &word : words) {
            if (found.compare(QString::fromUtf8(word.system), Qt::CaseInsensitive) == 0) {
                out += QString::fromUtf8(word.chinese) + open + found + QChar(0xFF09);
                break;
            }
        }
    }
    // The tail after the last match, or the whole text when nothing matched.
    out += text.mid(done);
    return out;
}

QString damagedFileMessage(const QString &path)
{
    // The path is shown with the platform's own separators.
    return QStringLiteral("文件已损坏或格式不对：%1").arg(QDir::toNativeSeparators(path));
}

} // namespace Quadrel
