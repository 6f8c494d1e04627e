/*
 * Reads and edits the five 常用信息维护 lists in the quota library. Tabs 0 to 2 share list_gs, with the
 * tab number stored as 类别; tab 3 uses list_bz and tab 4 uses list_dw. A person moves through the
 * class as one string, 姓名[资格证号]: personName and personNumber split it and personEntry joins it, so
 * entries, add and rename all use that form. Each change opens a Transaction on the library and
 * commits it only after every statement has succeeded. A tab number outside 0–4 reads nothing and
 * writes nothing.
 */
#include "settings/commonlists.h"

#include "platform/base/errortext.h"

namespace Quadrel {

namespace {

bool isCompanyTab(int tab)
{
    // The three company tabs are exactly the tab numbers from BuildingUnits through Compilers.
    return tab >= CommonLists::BuildingUnits && tab <= CommonLists::Compilers;
}

bool exists(const Database &library, const QString &sql, const QVariantList &params, bool *found, QString *error)
{
    // queryValue reports failure only through why, so an empty why means the query ran and found
    // tells whether a row matched.
    QString why;
    library.queryValue(sql, params, found, &why);
    if (why.isEmpty())
        return true;
    setError(error, why);
    return false;
}

} // namespace

QStringList CommonLists::tabCaptions()
{
    return {QStringLiteral("建设单位"), QStringLiteral("施工单位"), QStringLiteral("编制单位"), QStringLiteral("人员信息"),
            QStringLiteral("基本单位")};
}

QString CommonLists::personName(const QString &entry)
{
    // When the entry has no "[", the whole entry is the name, so "张三" gives "张三".
    const int open = entry.indexOf(QLatin1Char('['));
    return open < 0 ? entry : entry.left(open);
}

QString CommonLists::personNumber(const QString &entry)
{
    const int open = entry.indexOf(QLatin1Char('['));
    // The "]" is searched for only after the "[". So "张三[A1]" gives "A1", while "张三]x[" gives an
    // empty number.
    const int close = open < 0 ? -1 : entry.indexOf(QLatin1Char(']'), open + 1);
    return close < 0 ? QString() : entry.mid(open + 1, close - open - 1);
}

QString CommonLists::personEntry(const QString &name, const QString &number)
{
    return name + QLatin1Char('[') + number + QLatin1Char(']');
}

QStringList CommonLists::entries(int tab, QString *error) const
{
    QString why;
    QVector<QVariantList> rows;
    if (isCompanyTab(tab))
        rows = m_library.queryRows(QStringLiteral("SELECT 公司名称 FROM list_gs WHERE 类别 = ? ORDER BY id"), {tab}, &why);
    else if (tab == Persons)
        rows = m_library.queryRows(QStringLiteral("SELECT 姓名, 资格证号 FROM list_bz ORDER BY id"), {}, &why);
    else if (tab == Units)
        rows = m_library.queryRows(QStringLiteral("SELECT 单位 FROM list_dw ORDER BY id"), {}, &why);
    QStringList list;
    for (const QVariantList &row : rows)
        list << (tab == Persons ? personEntry(row.at(0).toString(), row.at(1).toString()) : row.at(0).toString());
    // The rows read so far are still returned when the query failed, and error then carries the
    // reason.
    if (!why.isEmpty())
        setError(error, why);
    return list;
}

bool CommonLists::add(int tab, const QString &text, QString *shown, bool *added, QString *error)
{
    *added = false;
    *shown = text;
    // Empty text writes nothing and opens no transaction: added stays false, shown is empty and
    // the call succeeds.
    if (text.isEmpty())
        return true;
    Transaction transaction(m_library);
    bool found = false;
    if (isCompanyTab(tab)) {
        if (!exists(m_library, QStringLiteral("SELECT 1 FROM list_gs WHERE 类别 = ? AND 公司名称 = ?"), {tab, text},
                    &found, error))
            return false;
        if (!found
            && !m_library.exec(QStringLiteral("INSERT INTO list_gs (类别, 公司名称) VALUES (?, ?)"), {tab, text}, error))
            return false;
    } else if (tab == Persons) {
        const QString name = personName(text);
        QString number = personNumber(text);
        QString why;
        // The person listed under that name is the entry to show.
        const QVariant stored = m_library.queryValue(
            QStringLiteral("SELECT 资格证号 FROM list_bz WHERE 姓名 = ? ORDER BY id LIMIT 1"), {name}, &found, &why);
        if (!why.isEmpty()) {
            setError(error, why);
            return false;
        }
        // The person is matched by name only. Adding "张三[B2]" when 张三 is stored with A1 makes no
        // row and shows "张三[A1]".
        if (found)
            number = stored.toString();
        else if (!m_library.exec(QStringLiteral("INSERT INTO list_bz (姓名, 资格证号) VALUES (?, ?)"), {name, number},
                                 error))
            return false;
        *shown = personEntry(name, number);
    } else if (tab == Units) {
        if (!exists(m_library, QStringLiteral("SELECT 1 FROM list_dw WHERE 单位 = ?"), {text}, &found, error))
            return false;
        if (!found && !m_library.exec(QStringLiteral("INSERT INTO list_dw (单位) VALUES (?)"), {text}, error))
            return false;
    } else {
        // An unknown tab returns before the commit, so nothing is written.
        return true;
    }
    if (!transaction.commit(error))
        return false;
    *added = !found;
    return true;
}

bool CommonLists::remove(int tab, const QString &entry, QString *error)
{
    Transaction transaction(m_library);
    bool ok = true;
    if (isCompanyTab(tab))
        ok = m_library.exec(QStringLiteral("DELETE FROM list_gs WHERE 类别 = ? AND 公司名称 = ?"), {tab, entry}, error);
    else if (tab == Persons)
        ok = m_library.exec(QStringLiteral("DELETE FROM list_bz WHERE id = (SELECT id FROM list_bz WHERE 姓名 = ? "
                                           "ORDER BY id LIMIT 1)"),
                            {personName(entry)}, error);
    else if (tab == Units)
        ok = m_library.exec(QStringLiteral("DELETE FROM list_dw WHERE 单位 = ?"), {entry}, error);
    return ok && transaction.commit(error);
}

bool CommonLists::rename(int tab, const QString &entry, const QString &text, QString *shown, QString *error)
{
    *shown = text;
    Transaction transaction(m_library);
    bool ok = true;
    if (isCompanyTab(tab)) {
        ok = m_library.exec(QStringLiteral("UPDATE list_gs SET 公司名称 = ? WHERE 类别 = ? AND 公司名称 = ?"),
                            {text, tab, entry}, error);
    } else if (tab == Persons) {
        // An entry without "[" is not a person entry, so nothing is renamed and shown keeps the
        // typed text.
        if (!entry.contains(QLatin1Char('[')))
            return true;
        const QString name = personName(text);
        const QString number = personNumber(text);
        // Every row with the old 姓名 takes the new name and number. Text typed without brackets
        // stores an empty number.
        ok = m_library.exec(QStringLiteral("UPDATE list_bz SET 资格证号 = ?, 姓名 = ? WHERE 姓名 = ?"),
                            {number, name, personName(entry)}, error);
        *shown = personEntry(name, number);
    } else if (tab == Units) {
        ok = m_library.exec(QStringLiteral("UPDATE list_dw SET 单位 = ? WHERE 单位 = ?"), {text, entry}, error);
    }
    return ok && transaction.commit(error);
}

} // namespace Quadrel
