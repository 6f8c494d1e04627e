#include "platform/ui/widgets/dialogrunner.h"

#include "ensureapplication.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

using QuadrelTest::ensureApplication;

class PriceDialog : public QDialog
{
public:
    PriceDialog() { setWindowTitle(QStringLiteral("价格")); }
    QString price;
};

// A dialog of its own kind that a script for PriceDialog also answers.
class MarketPriceDialog : public PriceDialog
{
public:
    MarketPriceDialog() { setWindowTitle(QStringLiteral("信息价")); }
};

class SourceDialog : public QDialog
{
public:
    SourceDialog() { setWindowTitle(QStringLiteral("材料来源")); }
};

class DialogRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureApplication(); }
};

} // namespace

// A script answers its type (and types derived from it) whichever way it
// says so: by the value it returns or by the button it pressed.
TEST_F(DialogRunnerTest, EachDialogGoesToTheScriptOfItsType)
{
    ScriptedDialogs scripts;
    scripts.answer<PriceDialog>([](PriceDialog &d) {
        d.price = QStringLiteral("2.3");
        return true;
    });
    scripts.answer<SourceDialog>([](SourceDialog &d) { d.reject(); });

    PriceDialog price;
    EXPECT_EQ(runDialog(price), QDialog::Accepted);
    EXPECT_EQ(price.price, QStringLiteral("2.3"));
    EXPECT_EQ(price.result(), QDialog::Accepted);

    MarketPriceDialog market;
    EXPECT_TRUE(dialogAccepted(market));
    EXPECT_EQ(market.price, QStringLiteral("2.3"));

    SourceDialog source;
    EXPECT_FALSE(dialogAccepted(source));

    // A later script for a type takes the place of the earlier one.
    scripts.answer<SourceDialog>([](SourceDialog &) { return int(QDialog::Accepted); });
    EXPECT_TRUE(dialogAccepted(source));
    EXPECT_EQ(scripts.shown(),
              (QStringList {QStringLiteral("价格"), QStringLiteral("信息价"), QStringLiteral("材料来源"),
                            QStringLiteral("材料来源")}));
}

// Scripts for one step sit inside a test's: what they do not answer goes
// to the outer one, which answers alone again once they are gone. A dialog
// nobody scripted is cancelled, never left waiting for a user.
TEST_F(DialogRunnerTest, InnerScriptsFallBackToOuterOnesAndTheRestIsCancelled)
{
    ScriptedDialogs outer;
    int outerPrices = 0;
    outer.answer<PriceDialog>([&](PriceDialog &) { return ++outerPrices, true; });
    PriceDialog price;
    SourceDialog source;
    {
        ScriptedDialogs inner;
        inner.answer<SourceDialog>([](SourceDialog &) { return true; });
        EXPECT_TRUE(dialogAccepted(source));
        EXPECT_TRUE(dialogAccepted(price));
        EXPECT_EQ(outerPrices, 1);
    }
    EXPECT_FALSE(dialogAccepted(source));
    EXPECT_EQ(source.result(), QDialog::Rejected);
    EXPECT_TRUE(dialogAccepted(price));
    EXPECT_EQ(outerPrices, 2);

    // A catch-all takes what the typed scripts leave.
    QStringList others;
    outer.answerAny([&](QDialog &d) {
        others << d.windowTitle();
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(dialogAccepted(source));
    EXPECT_TRUE(dialogAccepted(price));
    EXPECT_EQ(outerPrices, 3);
    EXPECT_EQ(others, QStringList {QStringLiteral("材料来源")});
}

// Without scripts the dialog runs modally, as in the program.
TEST_F(DialogRunnerTest, WithoutScriptsTheDialogRunsModally)
{
    SourceDialog source;
    QTimer::singleShot(0, &source, [&source] {
        EXPECT_TRUE(source.isVisible());
        source.accept();
    });
    EXPECT_EQ(runDialog(source), QDialog::Accepted);
}
