/*
 * Maps a template's font family to one that is installed and builds the QFont a layout measures
 * and draws with. An unknown or empty family falls back to a simplified-Chinese family; both that
 * choice and each family's answer are worked out once and then reused.
 */
#include "platform/report/reportfont.h"

#include "platform/report/reporttemplate.h"

#include <QFontDatabase>
#include <QHash>

namespace Quadrel {

namespace {

QString chineseFamily()
{
    // Chosen once: the first of these preferred families that is installed, else the first
    // simplified-Chinese family listed, else empty.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        for (const QString &wanted : {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                                      QStringLiteral("WenQuanYi Micro Hei")}) {
            if (families.contains(wanted))
                return wanted;
        }
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

} // namespace

QString reportFontFamily(const QString &family)
{
    // Keyed by the requested name, so each family is checked against the font database only once.
    static QHash<QString, QString> resolved;
    const auto found = resolved.constFind(family);
    if (found != resolved.constEnd())
        return found.value();
    QString result = family;
    // When no Chinese family exists either, the requested name is kept as it is.
    if (family.isEmpty() || !QFontDatabase::hasFamily(family)) {
        const QString chinese = chineseFamily();
        if (!chinese.isEmpty())
            result = chinese;
    }
    resolved.insert(family, result);
    return result;
}

QFont reportFont(const ReportFont &font)
{
    QFont f(reportFontFamily(font.family));
    f.setPointSizeF(font.size);
    f.setBold(font.bold);
    // Text is measured once for the layout and drawn at that place on every
    // device; hinting would make the widths depend on the device.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace Quadrel
