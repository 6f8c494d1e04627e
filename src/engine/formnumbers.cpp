#include "engine/formnumbers.h"

namespace Quadrel {

QString table1FormNumber(const QString &code)
{
    static const struct {
        const char *code;
        const char *number;
    } forms[] = {
        {"B2", "表二"},
        {"B3J", "表三甲"},
        {"B3Y", "表三乙"},
        {"B3B", "表三丙"},
        {"B4", "表四"},
        {"B4J", "表四甲（主要材料）"},
        {"B4J_JL", "表四甲（局领材料）"},
        {"B4J_XY", "表四甲（需安装设备）"},
        {"B4J_BX", "表四甲（不需安装设备）"},
        {"B4Y_ZC", "表四乙（进口主要材料）"},
        {"B4Y_XY", "表四乙（进口需安装设备）"},
        {"B4Y", "表四乙（进口需安装设备）"},
        {"B4Y_BX", "表四乙（进口不需安装设备）"},
        {"B5J", "表五甲"},
        {"B5Y", "表五乙"},
        {"折扣", ""},
    };
    const int star = code.indexOf(QLatin1Char('*'));
    const QString source = (star < 0 ? code : code.left(star)).trimmed();
    for (const auto &form : forms) {
        if (source.compare(QString::fromUtf8(form.code), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(form.number);
    }
    return code;
}

void describeFormNumbers(const QStringList &columns, QVector<QVariantList> &rows)
{
    const int column = int(columns.indexOf(QStringLiteral("表编号")));
    if (column < 0)
        return;
    for (QVariantList &row : rows) {
        if (column < row.size() && !row.at(column).isNull())
            row[column] = table1FormNumber(row.at(column).toString());
    }
}

} // namespace Quadrel
