/*
 * Picks the family once per process, on the first call, from the fonts that support Simplified
 * Chinese. It tries 宋体 first, then the listed replacements in order, then the first such font
 * found.
 */
#include "platform/ui/widgets/dialogfont.h"

#include <QFontDatabase>
#include <QStringList>

namespace Quadrel {

QFont songTiFont()
{
    static const QString family = [] {
        const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        for (const QString &wanted : {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")}) {
            if (families.contains(wanted))
                return wanted;
        }
        // When no Simplified Chinese font is installed, the family stays empty and the default
        // QFont is returned unchanged.
        return families.isEmpty() ? QString() : families.first();
    }();
    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    return font;
}

} // namespace Quadrel
