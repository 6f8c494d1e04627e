#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QStringList>

namespace Quadrel {

// The lists of 常用信息维护 in the open quota library, one per tab: 建设单位,
// 施工单位, 编制单位 (list_gs by 类别 0, 1, 2), 人员信息 (list_bz, shown as
// 姓名[资格证号]) and 基本单位 (list_dw). Every change is one transaction
// with bound values, so a name with a quote in it is stored as typed; a
// failure leaves the library as it was and says why. The window lists what
// is stored after every change.
class CommonLists
{
public:
    enum Tab { BuildingUnits = 0, Contractors = 1, Compilers = 2, Persons = 3, Units = 4, TabCount = 5 };

    explicit CommonLists(Database &library) : m_library(library) {}

    static QStringList tabCaptions();

    // The entries of a tab in the order the table holds them.
    QStringList entries(int tab, QString *error = nullptr) const;
    // 增加: adds text unless the tab has it already (a person by 姓名). shown
    // gets the entry as the list shows it; added tells whether a row was
    // made. Empty text adds nothing.
    bool add(int tab, const QString &text, QString *shown, bool *added, QString *error = nullptr);
    // 删除: the entry's rows (a person: the first row of that 姓名).
    bool remove(int tab, const QString &entry, QString *error = nullptr);
    // Enter in the text box: entry becomes text. shown gets the new entry.
    bool rename(int tab, const QString &entry, const QString &text, QString *shown, QString *error = nullptr);

    // A person's entry: the name before the first "[", the number between
    // it and the next "]" (empty when either is missing).
    static QString personName(const QString &entry);
    static QString personNumber(const QString &entry);
    static QString personEntry(const QString &name, const QString &number);

private:
    Database &m_library;
};

} // namespace Quadrel
