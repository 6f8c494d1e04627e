#include "engine/feebasis.h"

#include "platform/base/utf8.h"

namespace Quadrel {

QString feeBasisText(const QString &feeName, const QString &formula)
{
    // The management fee follows the bands of the Ministry of Finance's
    // rules; the band's formula is how the program works it out, the
    // rules themselves are what the table cites.
    if (feeName == utf8("项目建设管理费") && !formula.trimmed().isEmpty())
        return utf8("财建〔2016〕504号");

    // The variables a 表五甲 formula may name, in the words of the rules.
    static const struct {
        const char *variable;
        const char *words;
    } words[] = {
        {"建安费_除税价", "建筑安装工程费(除税价)"},
        {"建安费_含税价", "建筑安装工程费(含税价)"},
        {"建安费_增值税", "建筑安装工程费(增值税)"},
    };
    QString text = formula;
    for (const auto &entry : words)
        text.replace(utf8(entry.variable), utf8(entry.words));
    return text;
}

void describeFeeBases(const QStringList &columns, QVector<QVariantList> &rows, const QString &basisColumn)
{
    const int name = int(columns.indexOf(utf8("费用名称")));
    const int basis = int(columns.indexOf(basisColumn));
    if (name < 0 || basis < 0)
        return;
    for (QVariantList &row : rows) {
        if (basis >= row.size() || name >= row.size() || row.at(basis).isNull())
            continue;
        row[basis] = feeBasisText(row.at(name).toString(), row.at(basis).toString());
    }
}

} // namespace Quadrel
