#pragma once

// A signing key pair made in the test, as the release key signs upgrade
// packages: the program is given the public half.

#include "platform/net/signature.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>
#include <sodium.h>

namespace QuadrelTest {

struct KeyPair
{
    KeyPair()
    {
        EXPECT_GE(sodium_init(), 0);
        publicKey.resize(crypto_sign_PUBLICKEYBYTES);
        secretKey.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                            reinterpret_cast<unsigned char *>(secretKey.data()));
    }
    QByteArray sign(const QByteArray &message) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(message.constData()), quint64(message.size()),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return signature;
    }
    // An upgrade package's signature file: the package signed as version.
    QByteArray signPackage(const QByteArray &package, const QString &version = QStringLiteral("5.9")) const
    {
        return sign(Quadrel::signedVersionMessage(package, version)) + version.toUtf8();
    }
    QByteArray publicKey;
    QByteArray secretKey;
};

} // namespace QuadrelTest
