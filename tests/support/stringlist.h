#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace QuadrelTest {

// A list of texts written as plain UTF-8 literals, for tables of cases.
inline QStringList utf8List(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

} // namespace QuadrelTest
