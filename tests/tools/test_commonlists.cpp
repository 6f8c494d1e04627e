// 常用信息维护: the lists of companies, persons and units in the library,
// through the dialog as the user drives it.
#include "computeproject.h"

#include "common/quotalibrary.h"
#include "settings/settingsmodel.h"
#include "settings/ui/frmxx.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// Reads every row's text in display order, so a test can compare the whole list or look for one
// entry in it.
QStringList listed(const Frmxx &dialog)
{
    QStringList entries;
    for (int i = 0; i < dialog.list()->count(); ++i)
        entries << dialog.list()->item(i)->text();
    return entries;
}

void type(Frmxx &dialog, const QString &text)
{
    dialog.entry()->setText(text);
}

// An exact match must find just one item; a failed ASSERT_EQ in this void helper returns only from
// the helper, so the calling test goes on with nothing selected.
void select(Frmxx &dialog, const QString &entry)
{
    const auto items = dialog.list()->findItems(entry, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << entry.toStdString();
    dialog.list()->setCurrentItem(items.first());
    // setCurrentItem does not emit itemClicked, so the click a user would make is emitted by hand
    // for whatever the dialog connects to it.
    emit dialog.list()->itemClicked(items.first());
}

} // namespace

TEST(CommonLists, PersonsAreStoredByNameAndCertificateNumber)
{
    ComputeTest::ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    Database &library = p.state.libraryConnection;
    ScriptedPrompter prompter;
    Frmxx dialog(library, prompter);
    dialog.showTab(CommonLists::Persons);
    // The entries already in the library before the test adds any; the later count is checked
    // against this number.
    const int shipped = dialog.list()->count();

    // Text in brackets after a name is the certificate number: this entry is stored as 姓名 张三 with
    // 资格证号 A123, as the query below checks.
    type(dialog, u("张三[A123]"));
    dialog.addEntry();
    type(dialog, u("李四"));
    dialog.addEntry();
    // A name already stored, with another number: the stored A123 is kept, so the three adds give
    // shipped + 2 in all.
    type(dialog, u("张三[B9]"));
    dialog.addEntry();   // the name is there already: ignored
    EXPECT_EQ(dialog.list()->count(), shipped + 2);
    EXPECT_EQ(dialog.list()->currentItem()->text(), u("张三[A123]")) << "the entry that has the name is selected";
    EXPECT_EQ(library.queryValue(u("SELECT 资格证号 FROM list_bz WHERE 姓名='张三'")).toString(), u("A123"));
    EXPECT_EQ(library.queryValue(u("SELECT 资格证号 FROM list_bz WHERE 姓名='李四'")).toString(), QString());
    EXPECT_TRUE(listed(dialog).contains(u("李四[]")));

    select(dialog, u("张三[A123]"));
    type(dialog, u("张三"));
    dialog.renameEntry();
    EXPECT_EQ(library.queryValue(u("SELECT count(*) FROM list_bz WHERE 姓名='张三' AND 资格证号=''")).toInt(), 1)
        << "renaming to a name without brackets clears the number";
    EXPECT_TRUE(listed(dialog).contains(u("张三[]")));

    select(dialog, u("李四[]"));
    // Deleting removes both the row and the list entry, and the empty prompter texts show that no
    // step in this test asked or reported anything.
    dialog.deleteEntry();
    EXPECT_FALSE(listed(dialog).contains(u("李四[]")));
    EXPECT_EQ(library.queryValue(u("SELECT count(*) FROM list_bz WHERE 姓名='李四'")).toInt(), 0);
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// Companies by category, a quote in a name, a rename, and what the settings
// dialog then offers.
TEST(CommonLists, CompaniesAreKeptPerCategoryAndReachTheSettingsCombos)
{
    ComputeTest::ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    Database &library = p.state.libraryConnection;
    ScriptedPrompter prompter;
    Frmxx dialog(library, prompter);
    // The apostrophe checks that a name reaches SQL intact; the count lambda binds it as a
    // parameter.
    const QString company = u("O'Neil通信工程有限公司");
    const auto count = [&](int category) {
        return library.queryValue(u("SELECT count(*) FROM list_gs WHERE 类别=? AND 公司名称=?"), {category, company})
            .toInt();
    };
    dialog.showTab(CommonLists::Contractors);
    type(dialog, company);
    dialog.addEntry();
    // Adding the same text twice on one tab leaves a single row and selects it.
    dialog.addEntry();
    EXPECT_EQ(count(1), 1) << "the same category takes a name once";
    EXPECT_EQ(dialog.list()->currentItem()->text(), company);
    // Each tab lists only its own category, so the Contractors entry (类别 1) is absent under
    // Compilers (类别 2) until it is added there.
    dialog.showTab(CommonLists::Compilers);
    EXPECT_FALSE(listed(dialog).contains(company));
    type(dialog, company);
    dialog.addEntry();
    EXPECT_EQ(count(2), 1) << "another category may have it too";

    // Renaming on the Contractors tab changes only the 类别 1 row; the 类别 2 row keeps the old name.
    dialog.showTab(CommonLists::Contractors);
    select(dialog, company);
    type(dialog, u("O'Neil通信"));
    dialog.renameEntry();
    EXPECT_EQ(count(1), 0);
    EXPECT_EQ(count(2), 1) << "a rename stays in its category";
    EXPECT_TRUE(listed(dialog).contains(u("O'Neil通信")));
    EXPECT_TRUE(prompter.texts().isEmpty());

    // A settings model loaded from the same state sees the renamed company among comboItems(1).
    SettingsModel settings(p.state);
    QString error;
    ASSERT_TRUE(settings.load(&error)) << error.toStdString();
    EXPECT_TRUE(settings.comboItems(1).contains(u("O'Neil通信")));
}

// A statement the library refuses is reported, and the list shows what is
// stored rather than the entry that failed.
TEST(CommonLists, ARefusedChangeIsReportedAndTheListShowsWhatIsStored)
{
    ComputeTest::ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    Database &library = p.state.libraryConnection;
    // These triggers make every INSERT and UPDATE on list_dw abort with the given message, so both
    // the add and the rename on the Units tab fail.
    ASSERT_TRUE(library.exec(u("CREATE TRIGGER refuse BEFORE INSERT ON list_dw BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    ASSERT_TRUE(library.exec(u("CREATE TRIGGER keep BEFORE UPDATE ON list_dw BEGIN SELECT RAISE(ABORT, 'kept'); END")));
    ScriptedPrompter prompter;
    Frmxx dialog(library, prompter);
    dialog.showTab(CommonLists::Units);
    // Snapshot of the list before the failing changes; it must come back unchanged after each one.
    const QStringList before = listed(dialog);
    type(dialog, u("米"));
    dialog.addEntry();
    EXPECT_EQ(listed(dialog), before);
    select(dialog, u("km"));
    type(dialog, u("公里"));
    dialog.renameEntry();
    EXPECT_EQ(listed(dialog), before);
    EXPECT_EQ(dialog.list()->currentItem()->text(), u("km"));
    // One message per refused statement, in order, each carrying its trigger's text.
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_TRUE(prompter.texts().at(0).contains(u("refused")));
    EXPECT_TRUE(prompter.texts().at(1).contains(u("kept")));
}

// A unit renamed on tab 5 is what the estimate grid's unit list offers the
// next time the library opens.
TEST(CommonLists, ARenamedUnitReachesTheUnitListOfTheNextOpening)
{
    ComputeTest::ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    ScriptedPrompter prompter;
    Frmxx dialog(p.state.libraryConnection, prompter);
    dialog.showTab(CommonLists::Units);
    select(dialog, u("千米条"));
    type(dialog, u("千米·条"));
    dialog.renameEntry();
    // Reopening the library rebuilds unitList, a '|'-delimited string; the first check matches the
    // new name as a whole entry, the second that no entry ends in the old name.
    ASSERT_TRUE(SelectQuotaLibrary(p.state, u("db")));
    EXPECT_TRUE(p.state.unitList.contains(u("|千米·条|")));
    EXPECT_FALSE(p.state.unitList.contains(u("千米条|")));
}
