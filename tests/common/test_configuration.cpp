#include "common/configuration.h"

#include "support/testhome.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// The Jet project password is carried for the converters: the shipped ini
// names it, an ini of its own wins, and an ini without the key keeps the
// installation's default.
TEST(Configuration, JetProjectPasswordFromTheIniOrItsDefault)
{
    EXPECT_EQ(Configuration::load(QuadrelTest::shareDir() + QStringLiteral("/quadrel.ini")).jetProjectPassword,
              QStringLiteral("pelmora4096"));

    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.ini"));
    {
        QFile file(own);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Passwords]\njetproject=other-7\n");
    }
    EXPECT_EQ(Configuration::load(own).jetProjectPassword, QStringLiteral("other-7"));

    const QString without = dir.filePath(QStringLiteral("without.ini"));
    {
        QFile file(without);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Passwords]\nproject=x\n");
    }
    EXPECT_EQ(Configuration::load(without).jetProjectPassword, QStringLiteral("pelmora4096"));
    EXPECT_EQ(Configuration::load(dir.filePath(QStringLiteral("missing.ini"))).jetProjectPassword,
              QStringLiteral("pelmora4096"));
}

} // namespace
