#pragma once

#include <QByteArray>
#include <QString>

namespace Quadrel {

// The installation's public key for downloaded packages, from its base64
// text; empty when the text is not one Ed25519 public key.
QByteArray decodePublicKey(const QString &base64);

// The signature file of an upgrade package names the version the package is
// signed as, so that an older package, signed in its day, cannot pass for
// the newer one: the 64-byte detached Ed25519 signature of
// signedVersionMessage(content, version), followed by the version's text
// (digits and dots, "5.9").
QByteArray signedVersionMessage(const QByteArray &content, const QString &version);

// True when signatureFile, of the form above, verifies content under
// publicKey; version is then the version it was signed as.
bool verifySignedVersion(const QByteArray &content, const QByteArray &signatureFile, const QByteArray &publicKey,
                         QString *version, QString *error = nullptr);

} // namespace Quadrel
