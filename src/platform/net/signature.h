#pragma once

#include <QByteArray>
#include <QString>

namespace Quadrel {

// The installation's public key for downloaded packages, from its base64
// text; empty when the text is not one Ed25519 public key.
QByteArray decodePublicKey(const QString &base64);

// True when signature is the 64-byte detached Ed25519 signature of the
// whole file under publicKey (32 bytes). A missing key, a short or
// damaged signature, or a file that cannot be read give false.
bool verifyDetachedSignature(const QString &filePath, const QByteArray &signature, const QByteArray &publicKey,
                             QString *error = nullptr);

} // namespace Quadrel
