/*
 * Checks upgrade packages against a detached Ed25519 signature with libsodium. verifySignedVersion
 * splits the signature file into its first crypto_sign_BYTES bytes and the version text after
 * them. It rebuilds the signed message with signedVersionMessage and hands message, signature and
 * key to verifyBytes, which checks the key and signature sizes before the libsodium call. Each
 * failure goes through fail, which fills the optional error text and returns false.
 */
#include "platform/net/signature.h"

#include <QRegularExpression>

#include <sodium.h>

namespace Quadrel {

namespace {

bool fail(const QString &text, QString *error)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QByteArray decodePublicKey(const QString &base64)
{
    // AbortOnBase64DecodingErrors makes a stray character fail the decode rather than be skipped;
    // blanks around the text are trimmed first.
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != int(crypto_sign_PUBLICKEYBYTES))
        return QByteArray();
    return decoded.decoded;
}

namespace {

bool verifyBytes(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey, QString *error)
{
    // A negative result means the library cannot be used, so no signature is trusted.
    if (sodium_init() < 0)
        return fail(QStringLiteral("libsodium"), error);
    if (publicKey.size() != int(crypto_sign_PUBLICKEYBYTES))
        return fail(QStringLiteral("没有配置公钥"), error);
    if (signature.size() != int(crypto_sign_BYTES))
        return fail(QStringLiteral("签名文件无效"), error);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                    reinterpret_cast<const unsigned char *>(message.constData()),
                                    quint64(message.size()),
                                    reinterpret_cast<const unsigned char *>(publicKey.constData())) != 0)
        return fail(QStringLiteral("签名不符"), error);
    return true;
}

} // namespace

QByteArray signedVersionMessage(const QByteArray &content, const QString &version)
{
    return version.toUtf8() + '\n' + content;
}

bool verifySignedVersion(const QByteArray &content, const QByteArray &signatureFile, const QByteArray &publicKey,
                         QString *version, QString *error)
{
    static const QRegularExpression versionText(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,7}$"));
    const QString signedAs = QString::fromUtf8(signatureFile.mid(int(crypto_sign_BYTES)));
    if (signatureFile.size() <= int(crypto_sign_BYTES) || !versionText.match(signedAs).hasMatch())
        return fail(QStringLiteral("签名文件无效"), error);
    if (!verifyBytes(signedVersionMessage(content, signedAs), signatureFile.left(int(crypto_sign_BYTES)), publicKey,
                     error))
        return false;
    // The version is handed out only after the signature held.
    if (version)
        *version = signedAs;
    return true;
}

} // namespace Quadrel
