#pragma once

#include <QString>

namespace Quadrel {

// Values of the installation: the database passwords and the maker's web
// host. They live in the install tree's quadrel.ini so that none is built
// into the program; SQLite files are
// not encrypted, so the passwords are only carried, never applied.
struct Configuration
{
    QString libraryPassword1;
    QString libraryPassword2;
    QString projectPassword;
    QString priceFilePassword;
    // The password the other vendor's program puts on its Jet project files.
    // platform/jet reads Jet files without one, and platform cannot see this
    // struct (common is built on platform): a caller that must name the
    // password to a user or a tool takes it from here.
    QString jetProjectPassword = QStringLiteral("pelmora4096");
    QString defaultSiteHost;
    // Base64 of the Ed25519 public key that signs the upgrade packages of
    // this installation's maker; empty, no package is ever accepted.
    QString upgradePublicKey;

    // Reads share/quadrel/quadrel.ini (or the given file); missing keys keep
    // the installation defaults.
    static Configuration load(const QString &iniPath = QString());
};

} // namespace Quadrel
