#include "platform/db/database.h"
#include "platform/grid/columnfit.h"
#include "platform/grid/sqltablemodel.h"
#include "support/projectfixture.h"
#include "support/testhome.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// After a load a grid measures every row once; an edit then measures only
// the rows it changed, and what they show only ever widens a column.
TEST(ShownTextWidths, MeasureOnlyTheRowsAnEditChanged)
{
    QuadrelTest::TestHome home;
    Database db;
    QString error;
    const QString path = home.file(QStringLiteral("grid.qdrp"));
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, QStringLiteral("6"), &error)) << error.toStdString();
    ASSERT_TRUE(db.open(path, &error)) << error.toStdString();
    for (const double quantity : {2.675, 1.005})
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO b3j (项目编号, 数量) VALUES ('A1', ?)"), {quantity}));

    GridColumn amount;
    amount.field = QStringLiteral("数量");
    amount.decimals = 2;
    GridColumn key;
    key.field = QStringLiteral("id");
    key.hidden = true;
    GridQuery query;
    query.table = QStringLiteral("b3j");
    query.columns = {amount, key};
    query.orderBy = {QStringLiteral("id")};
    SqlTableModel model(db);
    ASSERT_TRUE(model.setQuery(query));

    const QFont font;
    const QFontMetrics metrics(font);
    const auto width = [&metrics](const char *text) { return metrics.horizontalAdvance(QString::fromLatin1(text)); };
    ShownTextWidths widths;
    // 2.675 and 1.005 show as 2.68 and 1.01.
    const int loaded = qMax(width("2.68"), width("1.01"));
    EXPECT_EQ(widths.widest(model, 0, font), loaded);

    const auto setFirstQuantity = [&](double value) {
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE b3j SET 数量 = ? WHERE id = (SELECT min(id) FROM b3j)"), {value}));
        ASSERT_TRUE(model.reload());
    };
    // 1234567.891 shows as 1234567.89, but only the second row is said to
    // have changed: the first is not measured again.
    setFirstQuantity(1234567.891);
    widths.rowsChanged(model, 1, 1, font);
    EXPECT_EQ(widths.widest(model, 0, font), loaded);
    widths.rowsChanged(model, 0, 0, font);
    EXPECT_EQ(widths.widest(model, 0, font), width("1234567.89"));

    // A narrower amount leaves the column as wide as it was.
    setFirstQuantity(1.0);
    widths.rowsChanged(model, 0, 0, font);
    EXPECT_EQ(widths.widest(model, 0, font), width("1234567.89"));

    // The next load measures every row again: 1.00 and 1.01.
    widths.clear();
    EXPECT_EQ(widths.widest(model, 0, font), qMax(width("1.00"), width("1.01")));
}

} // namespace
