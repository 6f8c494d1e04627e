/*
 * Builds the installation's Configuration from built-in defaults and then from any values the ini
 * file holds.
 */
#include "common/configuration.h"

#include "common/programfolder.h"

#include <QFileInfo>
#include <QSettings>

#ifndef QUADREL_SITE_HOST
// Used when the build does not define its own default web host.
#define QUADREL_SITE_HOST "www.tolvan.example"
#endif

namespace Quadrel {

Configuration Configuration::load(const QString &iniPath)
{
    Configuration config;
    config.defaultSiteHost = QStringLiteral(QUADREL_SITE_HOST);
    // An empty argument means quadrel.ini in the share folder.
    const QString path = iniPath.isEmpty() ? shareFolder() + QStringLiteral("/quadrel.ini") : iniPath;
    // Without the file, every password is empty except the Jet project one, which keeps its
    // default.
    if (!QFileInfo::exists(path))
        return config;
    QSettings ini(path, QSettings::IniFormat);
    // These keys have no default, so a missing key leaves the password empty.
    config.libraryPassword1 = ini.value(QStringLiteral("Passwords/library1")).toString();
    config.libraryPassword2 = ini.value(QStringLiteral("Passwords/library2")).toString();
    config.projectPassword = ini.value(QStringLiteral("Passwords/project")).toString();
    config.priceFilePassword = ini.value(QStringLiteral("Passwords/pricefile")).toString();
    // Passing the current value as the default keeps it when the key is absent.
    config.jetProjectPassword = ini.value(QStringLiteral("Passwords/jetproject"), config.jetProjectPassword).toString();
    config.defaultSiteHost = ini.value(QStringLiteral("Site/host"), config.defaultSiteHost).toString();
    return config;
}

} // namespace Quadrel
