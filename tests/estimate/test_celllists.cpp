// The drop-down lists of the grid cells, by table and column.
#include "common/rowkinds.h"
#include "estimate/celllists.h"

#include <gtest/gtest.h>

using namespace Quadrel;

TEST(CellLists, EachTableOffersItsListsInItsOwnColumns)
{
    // The trailing pipe in the unit string gives a last, empty choice, which is why the expected
    // units list ends with an empty string.
    const QString unitList = QStringLiteral("m|km|个|");
    const QStringList units {QStringLiteral("m"), QStringLiteral("km"), QStringLiteral("个"), QString()};
    const QStringList categories {QStringLiteral("光缆"),         QStringLiteral("电缆"),
                                  QStringLiteral("钢材及其它"),   QStringLiteral("塑料及塑料制品"),
                                  QStringLiteral("木材及木制品"), QStringLiteral("水泥及水泥制品"),
                                  QStringLiteral("设备")};
    const QStringList sources {QStringLiteral("自购主材"),     QStringLiteral("局领主材"), QStringLiteral("利旧主材"),
                               QStringLiteral("需要安装设备"), QStringLiteral("不需安装设备"),
                               QStringLiteral("引进主材"),     QStringLiteral("引进设备")};
    // The VAT context is a copy of the plain one with only vatMode changed, so any shift in the
    // expected columns comes from the VAT layout alone.
    ViewContext plain;
    plain.itemCode = QStringLiteral("A1");
    ViewContext vat = plain;
    vat.vatMode = vatLayoutMode();
    // Each case is a table key, the context its view is built from, a column and the expected
    // choices; an empty list means that column offers no drop-down. In the VAT layout but41's
    // category and source lists move to columns 13 and 14, and column 8 has none.
    const struct
    {
        const char *key;
        const ViewContext *context;
        int column;
        QStringList expected;
    } cases[] = {
        {"but31", &plain, 3, units},
        {"but31", &plain, 4, {}},
        {"but32", &plain, 5, {}},
        {"but41", &plain, 4, units},
        {"but41", &plain, 8, categories},
        {"but41", &plain, 9, sources},
        {"but41", &vat, 13, categories},
        {"but41", &vat, 14, sources},
        {"but41", &vat, 8, {}},
        {"but42", &plain, 8, categories},
        {"but42", &plain, 9, {}},        // a print table's source is its own
        {"but11", &plain, 2, {}},
    };
    for (const auto &c : cases) {
        // The trace names the key and column of a failing case, since every case runs through the
        // same check.
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.column));
        EXPECT_EQ(cellChoices(tableView(QString::fromUtf8(c.key), *c.context), c.column, unitList), c.expected);
    }

    // Detail grids are checked through detailCellChoices, which takes the tab and the query built
    // for that tab rather than a table key.
    const GridQuery materials = detailQuery(DetailTab::Materials, 1, plain);
    const GridQuery machines = detailQuery(DetailTab::Machines, 1, plain);
    EXPECT_EQ(detailCellChoices(DetailTab::Materials, materials, 4, unitList), units);
    EXPECT_EQ(detailCellChoices(DetailTab::Materials, materials, 8, unitList), categories);
    EXPECT_EQ(detailCellChoices(DetailTab::Materials, materials, 9, unitList), sources);
    EXPECT_EQ(detailCellChoices(DetailTab::Materials, materials, 2, unitList), QStringList());
    EXPECT_EQ(detailCellChoices(DetailTab::Machines, machines, 3, unitList), units);
    // The machine tab's column 7 offers a fixed pair of fee kinds instead of the unit list.
    EXPECT_EQ(detailCellChoices(DetailTab::Machines, machines, 7, unitList),
              (QStringList {QStringLiteral("机械费"), QStringLiteral("仪表费")}));
    // The quantities tab is asked for column 0 and offers no list there.
    EXPECT_EQ(detailCellChoices(DetailTab::Quantities, detailQuery(DetailTab::Quantities, 1, plain), 0, unitList),
              QStringList());
}
