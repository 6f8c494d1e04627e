#include "engine/feebasis.h"

#include "platform/base/utf8.h"

namespace Quadrel {

QString feeBasisText(const QString &formula)
{
    // Every fee shows the formula it is computed by, the management fee's
    // band included, so that a reviewer recomputes it from the page; the
    // variables a 表五甲 formula may name, in the words of the rules.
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
    const int basis = int(columns.indexOf(basisColumn));
    if (basis < 0)
        return;
    for (QVariantList &row : rows) {
        if (basis >= row.size() || row.at(basis).isNull())
            continue;
        row[basis] = feeBasisText(row.at(basis).toString());
    }
}

} // namespace Quadrel
