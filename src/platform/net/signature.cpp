#include "platform/net/signature.h"

#include <QFile>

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
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != int(crypto_sign_PUBLICKEYBYTES))
        return QByteArray();
    return decoded.decoded;
}

bool verifyDetachedSignature(const QString &filePath, const QByteArray &signature, const QByteArray &publicKey,
                             QString *error)
{
    if (sodium_init() < 0)
        return fail(QStringLiteral("libsodium"), error);
    if (publicKey.size() != int(crypto_sign_PUBLICKEYBYTES))
        return fail(QStringLiteral("没有配置公钥"), error);
    if (signature.size() != int(crypto_sign_BYTES))
        return fail(QStringLiteral("签名文件无效"), error);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString(), error);
    const QByteArray content = file.readAll();
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                    reinterpret_cast<const unsigned char *>(content.constData()),
                                    quint64(content.size()),
                                    reinterpret_cast<const unsigned char *>(publicKey.constData())) != 0)
        return fail(QStringLiteral("签名不符"), error);
    return true;
}

} // namespace Quadrel
