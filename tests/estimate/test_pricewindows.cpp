// The price-file windows: the wizard, the editor, 采用信息价 and
// 选择价格表生成材料 on the estimate window.
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "estimate/ui/commandhost.h"
#include "engine/pricefileapply.h"
#include "estimate/ui/frmys.h"
#include "libraries/pricefile.h"
#include "libraries/pricetable.h"
#include "libraries/ui/frmfindjg.h"
#include "libraries/ui/frmjg.h"
#include "libraries/ui/frmjgwj.h"
#include "libraries/ui/frmnewjg.h"
#include "libraries/ui/pricefilelist.h"
#include "libraries/ui/priceimportdialog.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "platform/ui/widgets/mappinggrid.h"
#include "platform/xlsx/workbookwriter.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/projectsession.h"
#include "support/projectfixture.h"
#include "support/estimatewindow.h"
#include "support/testhome.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

const QString shippedPrices = u("通信材料信息价2017");

QString priceFile(const QString &name)
{
    return programFile(u("价格文件/") + name + u(".qdpf"));
}

// A VAT-layout project whose item A1 lists ZC1 (税率 13, 数量 2, 单价 100)
// and ZC2 (单价 50) in b4 and B4j, with a price file 信息价 that prices ZC1
// at 120.5 and ZC2 at 50, shown on the master list.
struct PriceWindow : QuadrelTest::EstimateWindow
{
    PriceWindow()
    {
        const QString path = createProject(u("我的工程/价格.qdrp"),
                                           {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
                                            "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
                                            "UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'"});
        Database db;
        EXPECT_TRUE(db.open(path));
        const struct
        {
            const char *code, *name;
            double price;
        } rows[] = {{"ZC1", "光缆", 100}, {"ZC2", "钢管", 50}};
        int sort = 0;
        for (const auto &r : rows) {
            ++sort;
            for (const char *table : {"b4", "B4j"}) {
                EXPECT_TRUE(db.exec(u("INSERT INTO ") + u(table)
                                        + u(" (项目编号, 序号, 材料编号, 名称, 单位, TYPE, SOURCE, 数量, 单价, 合计, 税率,"
                                            " sort, subsort, auto) VALUES ('A1', ?, ?, ?, '米', '光缆', '自购主材', 2, ?,"
                                            " ?, 13, ?, 1, 1)"),
                                    {QString::number(sort), u(r.code), u(r.name), r.price, 2 * r.price, sort}));
            }
        }
        db.close();
        QFile::copy(priceFile(shippedPrices), priceFile(u("信息价")));
        QFile::setPermissions(priceFile(u("信息价")), QFile::ReadOwner | QFile::WriteOwner);
        PriceFile prices;
        EXPECT_TRUE(prices.open(priceFile(u("信息价"))));
        EXPECT_TRUE(prices.setMarketPrice(u("ZC1"), u("120.5")));
        EXPECT_TRUE(prices.setMarketPrice(u("ZC2"), u("50")));

        EXPECT_EQ(open(path), ProjectSession::OpenOutcome::Opened);
        window->openTableBand(QStringLiteral("but4"));
    }

    QVariantList row(const char *table, const char *code, const char *columns)
    {
        return state.projectConnection
            .queryRows(u("SELECT ") + u(columns) + u(" FROM ") + u(table) + u(" WHERE 项目编号='A1' AND 材料编号=?"),
                       {u(code)})
            .value(0);
    }

};

QStringList listed(const PriceFileList *files)
{
    QStringList names;
    for (int i = 0; i < files->list()->topLevelItemCount(); ++i)
        names.append(files->list()->topLevelItem(i)->text(0));
    return names;
}

} // namespace

// The dialog lists 信息价 and the shipped file, never a "价格库"; OK on
// 信息价 takes ZC1 to 120.5 (增值税 15.67, 含税价 136.17, 合计 241, see the
// engine's worked numbers) and counts one price; ZC2 is at its price.
TEST(PriceWindows, AdoptingMarketPricesUpdatesTheShownMaterials)
{
    ScriptedDialogs scripts;
    PriceWindow w;
    ASSERT_EQ(w.window->model().rowCount(), 2);
    QFile::copy(priceFile(u("信息价")), priceFile(u("通信价格库")));
    scripts.answer<Frmjg>([&](Frmjg &dialog) {
        EXPECT_EQ(listed(dialog.files()), QStringList({u("信息价"), u("通信材料信息价2017")}));
        dialog.files()->list()->setCurrentItem(dialog.files()->list()->topLevelItem(0));
        return true;
    });
    w.window->adoptMarketPrices();
    EXPECT_EQ(w.prompter.texts(), QStringList({u("更新价格完成！本次共更新[1]项价格!")}));
    const QVariantList zc1 = w.row("B4j", "ZC1", "单价, 增值税, 含税价, 合计");
    EXPECT_DOUBLE_EQ(zc1.value(0).toDouble(), 120.5);
    EXPECT_NEAR(zc1.value(1).toDouble(), 15.67, 1e-9);
    EXPECT_NEAR(zc1.value(2).toDouble(), 136.17, 1e-9);
    EXPECT_NEAR(zc1.value(3).toDouble(), 241, 1e-9);
    // The table on screen was read again.
    const int price = w.window->model().columnOf(u("除税价"));
    ASSERT_GE(price, 0);
    EXPECT_DOUBLE_EQ(w.window->model().value(0, price).toDouble(), 120.5);
}

// On 表三甲 the rows have no 材料编号: a file that prices the quota code
// itself would change nothing, so no file is asked for and the user is told
// which tables take market prices.
TEST(PriceWindows, AdoptingOnATableWithoutMaterialsSaysSoAndChangesNothing)
{
    ScriptedDialogs scripts;
    PriceWindow w;
    ASSERT_TRUE(w.state.projectConnection.exec(
        u("INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) VALUES ('A1', 'ZC1', '测量', 5, 1)")));
    w.window->loadbg(QStringLiteral("but31"));
    ASSERT_EQ(w.state.currentTableName, u("b3j"));
    for (const ShownMaterial &material : w.window->shownMaterials())
        EXPECT_TRUE(material.code.isEmpty());
    bool asked = false;
    scripts.answer<Frmjg>([&](Frmjg &dialog) {
        asked = true;
        dialog.files()->list()->setCurrentItem(dialog.files()->list()->topLevelItem(0));
        return true;
    });
    w.window->adoptMarketPrices();
    EXPECT_FALSE(asked);
    EXPECT_EQ(w.prompter.texts(), QStringList {tableNotPricedMessage()});
    EXPECT_DOUBLE_EQ(w.row("b4", "ZC1", "单价").value(0).toDouble(), 100);
}

// An SQLite price table chosen as the external file: ZC1 光缆 finds its
// exact entry; a price with a unit is refused with its message and the
// walk stays; the good entry replaces ZC1 and the walk goes on to ZC2. On
// closing the count is shown.
TEST(PriceWindows, ReplacingMaterialsFromAPriceTable)
{
    ScriptedDialogs scripts;
    PriceWindow w;
    const QString table = w.home.file(u("价格表.mdb"));
    {
        Database db;
        ASSERT_TRUE(db.create(table));
        ASSERT_TRUE(db.execScript(u("CREATE TABLE 价格表 (cjid TEXT, bh TEXT, mc TEXT, xhgg TEXT, dw TEXT, dj TEXT,"
                                    " note TEXT);"
                                    "INSERT INTO 价格表 VALUES ('ZC1', '1', '光缆', 'GYTA-24', 'km', '12.5元', '');"
                                    "INSERT INTO 价格表 VALUES ('ZC1', '2', '光缆', 'GYTA-36', 'km', '88', '');"
                                    "INSERT INTO 价格表 VALUES ('', '3', '钢管件', 'φ50', '根', '9', '');")));
    }
    w.dialogs.queuePath(table);
    scripts.answer<Frmfindjg>([&](Frmfindjg &dialog) {
        EXPECT_EQ(dialog.materialBox()->text(), u("ZC1|光缆||米|100"));
        ASSERT_EQ(dialog.exactList()->topLevelItemCount(), 2);
        dialog.pick(true, 0);
        EXPECT_EQ(w.prompter.texts(), QStringList({u("价格[12.5元]不是数字，不能替换材料！")}));
        EXPECT_EQ(dialog.materialBox()->text(), u("ZC1|光缆||米|100"));
        dialog.pick(true, 1);
        EXPECT_EQ(dialog.materialBox()->text(), u("ZC2|钢管||米|50"));
        EXPECT_EQ(dialog.fuzzyList()->topLevelItemCount(), 1);
        EXPECT_EQ(dialog.replacements(), 1);
    });
    w.window->replaceFromPriceTable();
    EXPECT_EQ(w.prompter.texts().last(), u("更新价格完成！本次共更新[1]项价格!"));
    EXPECT_EQ(w.row("b4", "ZC1", "名称, 规格程式, 单位, 单价"),
              (QVariantList {u("光缆"), u("GYTA-36"), u("km"), 88.0}));
    EXPECT_NEAR(w.row("B4j", "ZC1", "合计_含税价").value(0).toDouble(), 198.88, 1e-9);
}

// A price table that cannot be read: the window says why (the reader's
// reason, or the damaged-file message when the reader failed) and opens no
// dialog of empty lists; nothing is written.
TEST(PriceWindows, APriceTableThatCannotBeReadIsSaidSo)
{
    const struct
    {
        const char *name;
        const char *fault;  // how the reader fails, as a damaged file makes it
        const char *expected;
    } cases[] = {
        {"not an Access file", nullptr, "不是Access(Jet)数据库文件："},
        {"the reader crashes", "crash", "文件已损坏或格式不对："},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs scripts;
        PriceWindow w;
        const QString table = w.home.file(u("价格表.mdb"));
        QFile file(table);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, '\x07'));
        file.close();
        if (c.fault)
            qputenv("QUADREL_TABLEREADER_FAULT", c.fault);
        bool shown = false;
        scripts.answer<Frmfindjg>([&](Frmfindjg &) { shown = true; });
        w.dialogs.queuePath(table);
        w.window->replaceFromPriceTable();
        qunsetenv("QUADREL_TABLEREADER_FAULT");
        EXPECT_FALSE(shown);
        EXPECT_EQ(w.prompter.texts(), QStringList {u(c.expected) + QDir::toNativeSeparators(table)});
        EXPECT_DOUBLE_EQ(w.row("b4", "ZC1", "单价").value(0).toDouble(), 100);
    }
}

// The editor on the shipped file: every library material, the differing
// prices bold; "12.5元" is refused and the old text stays; 3.9 reaches jgk
// and the linked row of GL002B01 and shows bold. Loading another file
// closes the first: the next edit lands in the file of the caption.
TEST(PriceWindows, TheEditorShowsAndStoresMarketPrices)
{
    QuadrelTest::TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    ScriptedPrompter prompter;
    ScriptedFileDialogs dialogs;
    QVector<int> steps;
    Frmjgwj editor(dialogs, prompter, [&](int value, int) { steps.append(value); });
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(editor.loadjgwj(priceFile(shippedPrices), Frmjgwj::PriceRows::All));
    EXPECT_EQ(editor.windowTitle(), u("价格文件-") + priceFile(shippedPrices));
    SqlTableModel *model = editor.materialModel();
    Database library;
    ASSERT_TRUE(library.open(programFile(u("定额文件/db.qdlb"))));
    ASSERT_EQ(model->rowCount(), library.queryValue(u("SELECT count(*) FROM clk")).toInt());
    EXPECT_EQ(steps.last(), 0);
    const auto rowOf = [&](const char *code) {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->value(row, 0).toString() == u(code))
                return row;
        }
        return -1;
    };
    const int gl001 = rowOf("GL001");
    const int gl002 = rowOf("GL002");
    EXPECT_EQ(model->style().fontWeight(gl001, 5), 0);
    EXPECT_EQ(model->style().fontWeight(gl002, 5), int(QFont::Bold));
    EXPECT_EQ(model->index(gl002, 5).data().toString(), u("3.6"));
    EXPECT_EQ(editor.basisBox()->toPlainText().left(6), u("样例价格文件"));

    EXPECT_FALSE(model->setData(model->index(gl001, 5), u("12.5元")));
    EXPECT_EQ(prompter.texts(), QStringList({marketPriceNotNumberMessage()}));
    EXPECT_EQ(model->index(gl001, 5).data().toString(), u("2.15"));
    EXPECT_FALSE(model->setData(model->index(gl001, 0), u("X")));

    const int linked = rowOf("GL002B01");
    ASSERT_TRUE(model->setData(model->index(linked, 5), u("3.9")));
    EXPECT_EQ(model->style().fontWeight(linked, 5), int(QFont::Bold));
    Database &file = editor.priceFile().database();
    EXPECT_DOUBLE_EQ(file.queryValue(u("SELECT scdj FROM jgk WHERE cjid='GL002B01'")).toDouble(), 3.9);
    EXPECT_DOUBLE_EQ(file.queryValue(u("SELECT scdj FROM jgsy WHERE cjid1='GL002B01'")).toDouble(), 3.9);

    // Differing only: the five prices of the file that differ (GL002,
    // GL002B01, GL010, DL010, GC001).
    editor.tool(u("butxs"))->trigger();
    EXPECT_FALSE(editor.showsAllMaterials());
    EXPECT_EQ(model->rowCount(), 5);

    ASSERT_TRUE(QFile::copy(priceFile(shippedPrices), priceFile(u("第二"))));
    QFile::setPermissions(priceFile(u("第二")), QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(editor.loadjgwj(priceFile(u("第二")), Frmjgwj::PriceRows::All));
    ASSERT_TRUE(model->setData(model->index(rowOf("GL001"), 5), u("2.5")));
    PriceFile first;
    PriceFile second;
    ASSERT_TRUE(first.open(priceFile(shippedPrices)));
    ASSERT_TRUE(second.open(priceFile(u("第二"))));
    double price = 0;
    EXPECT_TRUE(second.marketPrice(u("GL001"), &price));
    EXPECT_DOUBLE_EQ(price, 2.5);
    EXPECT_TRUE(first.marketPrice(u("GL001"), &price));
    EXPECT_DOUBLE_EQ(price, 2.15);
}

// Save as: the open file as target is refused; another target gets the
// copy without GL001, DL001 and GC003 (at their quota prices).
TEST(PriceWindows, TheEditorSavesATrimmedCopy)
{
    QuadrelTest::TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    ScriptedPrompter prompter;
    ScriptedFileDialogs dialogs;
    Frmjgwj editor(dialogs, prompter);
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(editor.loadjgwj(priceFile(shippedPrices), Frmjgwj::PriceRows::Differing));
    prompter.setDefaultAnswer(Prompter::Answer::Yes);
    dialogs.queuePath(priceFile(shippedPrices));
    editor.tool(u("butdc"))->trigger();
    EXPECT_EQ(prompter.texts().last(), saveOntoOpenFileMessage());
    dialogs.queuePath(priceFile(u("副本")));
    editor.tool(u("butdc"))->trigger();
    PriceFile copy;
    ASSERT_TRUE(copy.open(priceFile(u("副本"))));
    EXPECT_EQ(copy.database().queryRows(u("SELECT cjid FROM jgk ORDER BY id")),
              (QVector<QVariantList> {{u("GL002")}, {u("GL002B01")}, {u("GL010")}, {u("DL010")}, {u("GC001")}}));
    EXPECT_EQ(editor.priceFile().database().queryValue(u("SELECT count(*) FROM jgk")).toInt(), 8);
}

// The wizard: no name, then a new file copied from the selected one; a
// name taken asks first; tab 2 opens the selected file.
TEST(PriceWindows, TheWizardCopiesOrOpensAFile)
{
    QuadrelTest::TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    ScriptedPrompter prompter;
    ScriptedFileDialogs dialogs;
    {
        Frmnewjg wizard(dialogs, prompter, programFile(u("价格文件")));
        EXPECT_EQ(listed(wizard.files()), QStringList({shippedPrices}));
        wizard.okButton()->click();
        EXPECT_EQ(prompter.texts(), QStringList({u("请输入价格文件名称！")}));
        wizard.nameBox()->setText(u("2018年"));
        wizard.okButton()->click();
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
        EXPECT_EQ(wizard.fileToOpen(), priceFile(u("2018年")));
        EXPECT_TRUE(isPriceFile(priceFile(u("2018年"))));
    }
    {
        prompter.clear();
        Frmnewjg wizard(dialogs, prompter, programFile(u("价格文件")));
        wizard.nameBox()->setText(u("2018年"));
        wizard.okButton()->click();
        EXPECT_EQ(prompter.texts(), QStringList({u("要创建的价格文件名称已存在！")}));
        EXPECT_NE(wizard.result(), QDialog::Accepted);
        wizard.setTab(1);
        wizard.okButton()->click();
        EXPECT_EQ(wizard.fileToOpen(), priceFile(u("2018年")));
    }
}

namespace {

// A bulletin workbook: a sheet of notes first, then "信息价" with the
// heading and rows (the price a number when it reads as one).
QString makeBulletin(const QString &path, const QVector<QStringList> &rows)
{
    WorkbookLayout layout;
    SheetLayout notes;
    notes.name = u("说明");
    notes.cells.push_back(SheetCell::textCell(0, 0, u("价格为除税价")));
    SheetLayout prices;
    prices.name = u("信息价");
    const QStringList heading {u("材料编号"), u("材料名称"), u("规格型号"), u("单位"), u("单价")};
    for (int c = 0; c < heading.size(); ++c)
        prices.cells.push_back(SheetCell::textCell(0, c, heading.at(c)));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            bool number = false;
            const double value = rows.at(r).at(c).toDouble(&number);
            prices.cells.push_back(number && c == 4 ? SheetCell::numberCell(r + 1, c, value)
                                                    : SheetCell::textCell(r + 1, c, rows.at(r).at(c)));
        }
    }
    layout.sheets = {notes, prices};
    EXPECT_TRUE(writeWorkbook(layout, path));
    return path;
}

int listRow(SqlTableModel *model, const char *code)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->value(row, 0).toString() == u(code))
            return row;
    }
    return -1;
}

} // namespace

// 导入价格 as the user runs it: the workbook chosen, its price sheet picked
// (the heading names the columns), the preview, then the import; the list
// shows the new prices.
TEST(PriceWindows, TheEditorImportsAPreviewedPriceWorkbook)
{
    QuadrelTest::TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    ScriptedPrompter prompter;
    ScriptedFileDialogs dialogs;
    Frmjgwj editor(dialogs, prompter);
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(editor.loadjgwj(priceFile(shippedPrices), Frmjgwj::PriceRows::All));
    QAction *butdr = editor.tool(u("butdr"));
    ASSERT_TRUE(butdr->isEnabled());

    // Cancelled in the file dialog: no window.
    int shown = 0;
    ScriptedDialogs scripts;
    scripts.answer<PriceImportDialog>([&](PriceImportDialog &) { return ++shown, false; });
    butdr->trigger();
    EXPECT_EQ(shown, 0);

    // GL001 2.15 → 2.3 and GL002B01 2.7 → 2.9 change, GL003 is new, GL002
    // stays at 3.6.
    dialogs.queuePath(makeBulletin(home.file(u("2026年四季度.xlsx")),
                                   {{u("GL001"), u("光缆"), u("GYTA-36B1"), u("m"), u("2.3")},
                                    {u("GL002B01"), u("光缆"), u("GYTA-48B1"), u("m"), u("2.9")},
                                    {u("GL003"), u("光缆"), u("GYTA53-36B1"), u("m"), u("3.5")},
                                    {u("GL002"), u("光缆"), u("GYTA-72B1"), u("m"), u("3.6")}}));
    scripts.answer<PriceImportDialog>([&](PriceImportDialog &dialog) {
        ++shown;
        EXPECT_EQ(dialog.sheets()->count(), 2);
        dialog.sheets()->setCurrentIndex(1);
        emit dialog.sheets()->activated(1);
        EXPECT_EQ(dialog.grid()->rowCount(), 6);  // 设置, the heading, four prices
        EXPECT_EQ(dialog.grid()->mapping(),
                  QStringList({u("材料编号"), u("名称"), u("规格"), u("单位"), u("单价")}));
        EXPECT_FALSE(dialog.importButton()->isEnabled());
        dialog.previewButton()->click();
        EXPECT_EQ(dialog.previewGrid()->rowCount(), 4);
        EXPECT_EQ(dialog.previewGrid()->item(2, 0)->text(), u("4"));  // GL003 is sheet row 4
        EXPECT_EQ(dialog.previewGrid()->item(2, 7)->text(), u("新增"));
        EXPECT_EQ(dialog.previewGrid()->item(1, 6)->text(), u("2.7"));
        EXPECT_EQ(dialog.summary()->text(), u("新增1项，更新2项，不变1项"));
        dialog.importButton()->click();
        return dialog.result() == QDialog::Accepted;
    });
    butdr->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(prompter.texts(), QStringList({u("导入价格成功！新增[1]项，更新[2]项")}));

    SqlTableModel *model = editor.materialModel();
    for (const auto &[code, price] : {std::pair {"GL001", "2.3"}, {"GL003", "3.5"}, {"GL002B01", "2.9"}}) {
        SCOPED_TRACE(code);
        const int row = listRow(model, code);
        ASSERT_GE(row, 0);
        EXPECT_EQ(model->index(row, 5).data().toString(), u(price));
        EXPECT_EQ(model->style().fontWeight(row, 5), int(QFont::Bold));
    }
    EXPECT_DOUBLE_EQ(editor.priceFile().database().queryValue(u("SELECT scdj FROM jgsy WHERE cjid1='GL002B01'")).toDouble(),
                     2.9);
}

// A price that is no number: the preview names its row, 导入 stays off and
// the file keeps its prices.
TEST(PriceWindows, APriceWorkbookWithABadPriceImportsNothing)
{
    QuadrelTest::TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    ScriptedPrompter prompter;
    ScriptedFileDialogs dialogs;
    Frmjgwj editor(dialogs, prompter);
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(editor.loadjgwj(priceFile(shippedPrices), Frmjgwj::PriceRows::All));
    const QVector<QVariantList> before = editor.priceFile().database().queryRows(u("SELECT cjid, scdj FROM jgk ORDER BY id"));
    dialogs.queuePath(makeBulletin(home.file(u("坏.xlsx")), {{u("GL001"), u("光缆"), u("GYTA-36B1"), u("m"), u("2.3")},
                                                             {u("GL003"), u("光缆"), u("GYTA53-36B1"), u("m"), u("约3元")}}));
    ScriptedDialogs scripts;
    scripts.answer<PriceImportDialog>([&](PriceImportDialog &dialog) {
        emit dialog.sheets()->activated(1);
        dialog.previewButton()->click();
        EXPECT_EQ(prompter.texts(), QStringList({priceRowNotNumberMessage(3, u("约3元"))}));
        EXPECT_EQ(dialog.previewGrid()->rowCount(), 0);
        EXPECT_FALSE(dialog.importButton()->isEnabled());
        dialog.reject();
        return false;
    });
    editor.tool(u("butdr"))->trigger();
    EXPECT_EQ(editor.priceFile().database().queryRows(u("SELECT cjid, scdj FROM jgk ORDER BY id")), before);
}
