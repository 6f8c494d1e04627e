#include <QCoreApplication>
#include <gtest/gtest.h>

// Transfers need an event loop: this program has its own main().
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
