/*
 * Builds the address of the online price inquiry from the strip's option and the grid, and checks,
 * before the inquiry's web view opens, whether that view would end the process. findjg turns a
 * category name into the site's code through inquiryCategoryValue. inquiryViewCanStart only looks
 * at the user and the environment.
 */
#include "libraries/priceinquiry.h"

#include "platform/net/siteaddress.h"

#include <QStringList>
#include <QtGlobal>

#include <unistd.h>

namespace Quadrel {

QString inquiryCategoryValue(const QString &category)
{
    // Entry n of this list gives the code 2*(n+1), so 电缆, the second, becomes 4.
    static const char *const names[] = {"光缆", "电缆", "钢材及其它", "塑料及塑料制品", "木材及木制品",
                                        "水泥及水泥制品", "设备"};
    for (int n = 0; n < 7; ++n) {
        if (category == QString::fromUtf8(names[n]))
            return QString::number(2 * (n + 1));
    }
    return category;
}

QUrl findjg(const QString &host, InquiryOption option, const QString &txt, const InquirySelection &grid)
{
    if (option == ByName) {
        const QString name = txt.isEmpty() ? grid.current.name : txt;
        return name.isEmpty() ? QUrl() : SiteAddress::inquiry(host, QStringLiteral("mc"), name);
    }
    if (option == ByCategory) {
        const QString category = txt.isEmpty() ? grid.current.category : txt;
        return category.isEmpty() ? QUrl()
                                  : SiteAddress::inquiry(host, QStringLiteral("lb"), inquiryCategoryValue(category));
    }
    // By code, typed text wins. Otherwise a selection of more than one row becomes an or-list of
    // cjid terms, skipping rows without a code, and one selected row or none falls back to the
    // current row's code.
    QString value = txt;
    if (value.isEmpty() && grid.selected.size() > 1) {
        QStringList terms;
        for (const InquiryRow &row : grid.selected) {
            if (!row.code.isEmpty()) {
                QString code = row.code;
                terms.append(QStringLiteral("cjid='") + code.replace(QLatin1Char('\''), QStringLiteral("''"))
                             + QLatin1Char('\''));
            }
        }
        value = terms.join(QStringLiteral(" or "));
    } else if (value.isEmpty()) {
        value = grid.current.code;
    }
    return SiteAddress::inquiry(host, QStringLiteral("cjid"), value);
}

bool inquiryViewCanStart(QString *why)
{
    if (geteuid() != 0 || !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")
        || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox")))
        return true;
    if (why)
        *why = QStringLiteral("以root用户运行本系统时，网上询价的网页窗口无法启动：请以普通用户运行，"
                              "或在环境变量中设置QTWEBENGINE_DISABLE_SANDBOX=1后重新启动本系统");
    return false;
}

} // namespace Quadrel
