// The floor of starting the program as a process of its own: what a plain
// Qt program does for the same window. It reads its configuration and
// start-up settings, opens the settings database and the quota library
// (reading the configured library, the recent list and one quota), builds a
// main window holding as many menus, actions, command bars, status fields
// and progress bars as the program's own, in the same style sheets, with an
// MDI area, shows it and then the project browser with its templates listed,
// modally. Arguments: a JSON file of the window's contents (written by the
// benchmark from the program's window), the configuration, the start-up
// settings, the settings database and the library.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <sqlite3.h>

namespace {

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 6)
        return 2;
    const QJsonObject contents = QJsonDocument::fromJson(readWhole(arguments.at(1))).object();
    readWhole(arguments.at(2));
    readWhole(arguments.at(3));
    sqlite3 *settings = nullptr;
    sqlite3 *library = nullptr;
    sqlite3_stmt *read = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(arguments.at(4)).constData(), &settings, SQLITE_OPEN_READWRITE, nullptr)
            == SQLITE_OK
        && sqlite3_prepare_v2(settings, "SELECT \"set\" FROM xtb WHERE mc='定额库'", -1, &read, nullptr) == SQLITE_OK
        && sqlite3_step(read) == SQLITE_ROW;
    sqlite3_finalize(read);
    ok = ok && sqlite3_prepare_v2(settings, "SELECT mc, path FROM filelist ORDER BY timer DESC", -1, &read, nullptr) == SQLITE_OK;
    while (ok && sqlite3_step(read) == SQLITE_ROW)
        sqlite3_column_text(read, 1);
    sqlite3_finalize(read);
    ok = ok && sqlite3_open_v2(QFile::encodeName(arguments.at(5)).constData(), &library, SQLITE_OPEN_READWRITE, nullptr)
            == SQLITE_OK
        && sqlite3_prepare_v2(library, "SELECT * FROM dek ORDER BY id LIMIT 1", -1, &read, nullptr) == SQLITE_OK
        && sqlite3_step(read) == SQLITE_ROW;
    sqlite3_finalize(read);
    if (!ok)
        return 3;

    QMainWindow window;
    QVector<QMenu *> menus;
    for (int m = 0; m < contents.value(QStringLiteral("menus")).toInt(); ++m)
        menus.append(window.menuBar()->addMenu(QStringLiteral("菜单%1").arg(m)));
    for (int p = 0; p < contents.value(QStringLiteral("popups")).toInt(); ++p)
        menus.append(new QMenu(QStringLiteral("弹出%1").arg(p), &window));
    window.menuBar()->setStyleSheet(contents.value(QStringLiteral("menuBarSheet")).toString());
    QVector<QToolBar *> bars;
    const QJsonArray sheets = contents.value(QStringLiteral("toolBarSheets")).toArray();
    for (int b = 0; b < contents.value(QStringLiteral("toolBars")).toInt(); ++b) {
        bars.append(window.addToolBar(QStringLiteral("工具栏%1").arg(b)));
        bars.last()->setStyleSheet(sheets.at(b).toString());
    }
    QVector<QAction *> actions;
    for (int a = 0; a < contents.value(QStringLiteral("actions")).toInt(); ++a) {
        auto *action = new QAction(QStringLiteral("命令%1").arg(a), &window);
        if (!menus.isEmpty())
            menus.at(a % menus.size())->addAction(action);
        actions.append(action);
    }
    for (int t = 0; t < contents.value(QStringLiteral("toolBarActions")).toInt() && !bars.isEmpty() && !actions.isEmpty(); ++t)
        bars.at(t % bars.size())->addAction(actions.at(t % actions.size()));
    window.setCentralWidget(new QMdiArea(&window));
    for (int l = 0; l < contents.value(QStringLiteral("statusLabels")).toInt(); ++l)
        window.statusBar()->addWidget(new QLabel(QStringLiteral("状态%1").arg(l), &window));
    for (int p = 0; p < contents.value(QStringLiteral("progressBars")).toInt(); ++p)
        window.statusBar()->addPermanentWidget(new QProgressBar(&window));

    QDialog browser(&window);
    auto *tabs = new QTabWidget(&browser);
    QTreeWidget *lists[] = {new QTreeWidget(tabs), new QTreeWidget(tabs), new QTreeWidget(tabs)};
    for (QTreeWidget *list : lists)
        tabs->addTab(list, QStringLiteral("页"));
    if (sqlite3_prepare_v2(settings, "SELECT file FROM filegl ORDER BY rowid", -1, &read, nullptr) == SQLITE_OK) {
        while (sqlite3_step(read) == SQLITE_ROW)
            lists[0]->addTopLevelItem(new QTreeWidgetItem(
                QStringList {QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(read, 0)))}));
    }
    sqlite3_finalize(read);
    window.show();
    QTimer::singleShot(0, &browser, [&browser] { browser.exec(); });
    return app.exec();
}
