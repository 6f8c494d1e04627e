/*
 * Project browser dialog: three tabs (新建 from a template, 现存 for a folder's project files, 最新 for
 * recent projects) are filled from SettingsDatabase, and OK only records a BrowserChoice for the
 * caller. load() fills the folder box, the template list and the recent list. showTabs() clears
 * the old choice, then shows and lists the starting tab. Clicks set m_lastList, which decides
 * whether delete and rename act on the current folder or on a project file. done() stores the
 * folder box's folder and writes the settings on every close, whatever the result.
 */
#include "projectfiles/ui/frmxd.h"

#include "common/askfilename.h"
#include "common/programfolder.h"
#include "projectfiles/projectfileutil.h"
#include "projectfiles/settingsdatabase.h"
#include "projectfiles/ui/frmnewmc.h"
#include "platform/ui/widgets/qtfiledialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// These values match the order in which buildTabs adds the pages. setTabVisible only hides a page,
// so the indexes stay valid in every Tabs mode; reordering the addTab calls would break showTabs,
// onTabChanged and ok.
enum TabIndex { NewTab = 0, ExistingTab = 1, RecentTab = 2 };

// Default projects folder under the program folder. It is also the folder name that renameSelected
// refuses to rename; that check compares only the last path component.
const QString kMyProjects = QStringLiteral("我的工程");

// The lists are flat, so the root decoration is turned off and only one entry can be selected at a
// time.
QTreeWidget *makeList(QWidget *parent, const QString &name, const QStringList &headers)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(headers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

QString dateText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// load treats a stored folder with neither slash nor backslash as unusable. For example,
// "projects" is replaced by 我的工程, while "D:\\projects" is kept.
bool hasSeparator(const QString &path)
{
    return path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\'));
}

// A folder as the folder box shows it.
QString folderText(const QString &folder)
{
    // cleanPath removes doubled and trailing separators, and on Windows the slashes become
    // backslashes. For example, "C:/a//b/" shows as "C:\\a\\b".
    return QDir::toNativeSeparators(QDir::cleanPath(folder));
}

} // namespace

Frmxd::Frmxd(AppState &state, SettingsDatabase &settings, Prompter &prompter, FileDialogs &dialogs, QWidget *parent)
    : QDialog(parent),
      m_state(state),
      m_settings(settings),
      m_prompter(prompter),
      m_dialogs(dialogs)
{
    setWindowTitle(QStringLiteral("快速向导"));
    // Default name prompt; setNameAsker replaces it. newFolder and renameSelected pass its answer
    // straight on to the helpers.
    m_askName = [this](const QString &caption, const QString &name) { return Frmnewmc::ask(this, caption, name); };
    buildTabs();
}

Frmxd::~Frmxd() = default;

void Frmxd::buildTabs()
{
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));

    // 新建: templates, the chosen template and the new project's name.
    auto *newPage = new QWidget(m_tabs);
    m_templates = makeList(newPage, QStringLiteral("ListV1_1"), {QStringLiteral("工程模板")});
    m_templateCombo = new QComboBox(newPage);
    m_templateCombo->setObjectName(QStringLiteral("Combo1_0"));
    // Editable, so a clicked template name, a browsed file path or typed text can all be used; ok
    // reads its trimmed text.
    m_templateCombo->setEditable(true);
    m_browseTemplate = new QPushButton(QStringLiteral("..."), newPage);
    m_browseTemplate->setObjectName(QStringLiteral("Command1_3"));
    m_name = new QLineEdit(newPage);
    m_name->setObjectName(QStringLiteral("Text1_0"));
    auto *newLayout = new QGridLayout(newPage);
    newLayout->addWidget(m_templates, 0, 0, 1, 3);
    newLayout->addWidget(new QLabel(QStringLiteral("模板:"), newPage), 1, 0);
    newLayout->addWidget(m_templateCombo, 1, 1);
    newLayout->addWidget(m_browseTemplate, 1, 2);
    newLayout->addWidget(new QLabel(QStringLiteral("名称:"), newPage), 2, 0);
    newLayout->addWidget(m_name, 2, 1, 1, 2);

    // 现存: the folder tree, the folder and its history, its project files.
    auto *existingPage = new QWidget(m_tabs);
    m_folders = new QTreeView(existingPage);
    m_folders->setObjectName(QStringLiteral("Dir1"));
    m_folders->setHeaderHidden(true);
    m_folderCombo = new QComboBox(existingPage);
    m_folderCombo->setObjectName(QStringLiteral("Combo2"));
    m_folderCombo->setEditable(true);
    // Typed folders are not added to the list here. The list always mirrors the settings history
    // through refreshFolderHistory.
    m_folderCombo->setInsertPolicy(QComboBox::NoInsert);
    m_files = makeList(existingPage, QStringLiteral("ListV1_0"),
                       {QStringLiteral("名称"), QStringLiteral("大小"), QStringLiteral("日期")});
    m_newFolder = new QPushButton(QStringLiteral("新建(&N)"), existingPage);
    m_delete = new QPushButton(QStringLiteral("删除(&D)"), existingPage);
    m_rename = new QPushButton(QStringLiteral("更名(&R)"), existingPage);
    auto *commands = new QHBoxLayout;
    commands->addWidget(m_newFolder);
    commands->addWidget(m_delete);
    commands->addWidget(m_rename);
    commands->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(m_folderCombo);
    right->addWidget(m_files, 1);
    right->addLayout(commands);
    auto *existingLayout = new QHBoxLayout(existingPage);
    existingLayout->addWidget(m_folders, 2);
    existingLayout->addLayout(right, 3);

    // 最新: the recent projects.
    auto *recentPage = new QWidget(m_tabs);
    m_recent = makeList(recentPage, QStringLiteral("ListV1_2"),
                        {QStringLiteral("名称"), QStringLiteral("大小"), QStringLiteral("日期"), QStringLiteral("路径")});
    auto *recentLayout = new QVBoxLayout(recentPage);
    recentLayout->addWidget(m_recent);

    m_tabs->addTab(newPage, QStringLiteral(" 新建 "));
    m_tabs->addTab(existingPage, QStringLiteral(" 现存 "));
    m_tabs->addTab(recentPage, QStringLiteral(" 最新 "));

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("Cmdsd_0"));
    // OK stays disabled until onEntryClicked sees an entry with a non-empty name. Nothing in this
    // file disables it again, and showTabs leaves it unchanged.
    m_ok->setEnabled(false);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("Cmdsd_1"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(m_ok, &QPushButton::clicked, this, [this] { ok(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_newFolder, &QPushButton::clicked, this, [this] { newFolder(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(m_rename, &QPushButton::clicked, this, [this] { renameSelected(); });
    connect(m_browseTemplate, &QPushButton::clicked, this, [this] { browseTemplate(); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { onTabChanged(index); });
    connect(m_folders, &QTreeView::clicked, this, [this](const QModelIndex &index) { onFolderChosen(index); });
    // Picking a history entry changes folder without touching the history. Pressing Return in the
    // editor adds the typed folder to the history first.
    connect(m_folderCombo, &QComboBox::activated, this, [this] { goToFolderText(false); });
    connect(m_folderCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] { goToFolderText(true); });
    // All three lists share these handlers. A double-click first records the click (list, template
    // text, OK enabled) and then runs ok() when the entry has a name.
    for (QTreeWidget *list : {m_templates, m_files, m_recent}) {
        connect(list, &QTreeWidget::itemClicked, this,
                [this, list](QTreeWidgetItem *item) { onEntryClicked(list, item); });
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list](QTreeWidgetItem *item) {
            onEntryClicked(list, item);
            if (item && !item->text(0).isEmpty())
                ok();
        });
    }
}

void Frmxd::load()
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    setFont(font);

    // Folder choice, in order: the stored current folder, then the first history entry, then 我的工程.
    // 我的工程 is also used when the folder has no separator, and it is then added to the history.
    QString folder = m_settings.currentFolder();
    if (folder.isEmpty() && !m_settings.folderHistory().isEmpty())
        folder = m_settings.folderHistory().constFirst();
    if (folder.isEmpty() || !hasSeparator(folder)) {
        folder = programFile(kMyProjects);
        m_settings.addToFolderHistory(folder);
    }
    refreshFolderHistory();
    // Its files are listed when 现存 shows them.
    m_folderCombo->setEditText(folderText(folder));

    m_templates->clear();
    for (const QString &name : m_settings.templates())
        m_templates->addTopLevelItem(new QTreeWidgetItem(QStringList {name}));
    // An empty template list leaves nothing to create a project from, so the user is warned.
    // Loading still goes on to the recent list.
    if (m_templates->topLevelItemCount() == 0)
        m_prompter.exclamation(QStringLiteral(
            "系统提示:没有正确安装定额库,请在光盘中安装数据库引擎,如还有问题请与Zarvo软件联系！"));
    loadRecentList();
}

void Frmxd::showTabs(Tabs tabs)
{
    // Cleared so that a cancelled showing reports Kind::None instead of the previous run's choice.
    m_choice = BrowserChoice();
    m_tabs->setTabVisible(NewTab, tabs != Tabs::OpenOnly);
    m_tabs->setTabVisible(ExistingTab, tabs != Tabs::NewOnly);
    m_tabs->setTabVisible(RecentTab, tabs != Tabs::NewOnly);
    const int shown = tabs == Tabs::OpenOnly ? ExistingTab : NewTab;
    // The signal is blocked and onTabChanged is called directly. It therefore runs exactly once,
    // including when the index is unchanged and no currentChanged signal would be emitted.
    const QSignalBlocker quiet(m_tabs);
    m_tabs->setCurrentIndex(shown);
    // The kept browser comes back on the tab it was left on: what was
    // saved in the meantime must show all the same.
    onTabChanged(shown);
}

void Frmxd::buildFolderTree()
{
    // Built at most once per dialog. Later calls return at once, and the model lives as long as
    // the dialog.
    if (m_folderModel)
        return;
    // The model reads and watches every folder and file from the root down
    // to the folder it shows (a busy temporary folder holds thousands); it
    // is made only when 现存 is shown, never while the user waits for the
    // program to start.
    m_folderModel = new QFileSystemModel(this);
    m_folderModel->setIconProvider(nameOnlyIconProvider());
    // Only folders and drives are listed, without "." and "..". The extra columns are then hidden
    // so the tree shows names only.
    m_folderModel->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    m_folderModel->setRootPath(QDir::rootPath());
    m_folders->setModel(m_folderModel);
    for (int column = 1; column < m_folderModel->columnCount(); ++column)
        m_folders->hideColumn(column);
    // The folders above the chosen one arrive from the model's reader
    // thread, and are sorted, while the tree already shows, each pushing the
    // chosen folder out of sight: the tree follows it until the user takes
    // the tree in hand.
    const auto follow = [this] {
        if (m_followChosenFolder)
            m_folders->scrollTo(m_folders->currentIndex());
    };
    connect(m_folderModel, &QAbstractItemModel::rowsInserted, this, follow);
    connect(m_folderModel, &QAbstractItemModel::layoutChanged, this, follow);
    connect(m_folderModel, &QFileSystemModel::directoryLoaded, this, follow);
    // A press in the tree or any scroll-bar action hands control to the user. Following stays off
    // until selectFolder chooses a folder again.
    const auto release = [this] { m_followChosenFolder = false; };
    connect(m_folders, &QTreeView::pressed, this, release);
    connect(m_folders->verticalScrollBar(), &QScrollBar::actionTriggered, this, release);
    selectFolder(currentFolder());
}

void Frmxd::selectFolder(const QString &folder)
{
    // Does nothing before buildFolderTree has made the model. Otherwise it does nothing when the
    // path gives no valid model index, as with a missing folder; the file listing still runs in
    // setCurrentFolder.
    if (!m_folderModel || folder.isEmpty())
        return;
    const QModelIndex index = m_folderModel->index(QDir::cleanPath(QDir::fromNativeSeparators(folder)));
    if (!index.isValid())
        return;
    m_folders->setCurrentIndex(index);
    m_folders->scrollTo(index);
    m_followChosenFolder = true;
}

QString Frmxd::extension() const
{
    // Falls back to "qdrp" when the application state names no project extension.
    return m_state.projectExtension.isEmpty() ? QStringLiteral("qdrp") : m_state.projectExtension;
}

QString Frmxd::currentFolder() const
{
    return m_folderCombo->currentText().trimmed();
}

void Frmxd::setCurrentFolder(const QString &folder)
{
    // An empty folder is ignored. Otherwise the tree selection (if the tree exists) and the file
    // listing both move to the folder.
    if (folder.isEmpty())
        return;
    selectFolder(folder);
    listFolderProjects(folder);
}

void Frmxd::listFolderProjects(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // Also rewrites the folder box, so currentFolder() then returns this folder; ok, delete and
    // rename rely on that. Each entry keeps its full path under Qt::UserRole.
    m_folderCombo->setEditText(folderText(folder));
    m_files->clear();
    for (const ProjectFileEntry &entry : Quadrel::listFolderProjects(folder, extension())) {
        auto *item = new QTreeWidgetItem(QStringList {entry.title, entry.sizeText, dateText(entry.modified)});
        item->setData(0, Qt::UserRole, entry.path);
        m_files->addTopLevelItem(item);
    }
}

void Frmxd::loadRecentList()
{
    m_recent->clear();
    for (const RecentProject &entry : m_settings.loadRecentList()) {
        auto *item = new QTreeWidgetItem(QStringList {entry.title, entry.sizeText, dateText(entry.modified),
                                                      QDir::toNativeSeparators(entry.path)});
        // The raw path is kept for ok and the tooltip, while column 3 shows it with native
        // separators.
        item->setData(0, Qt::UserRole, entry.path);
        m_recent->addTopLevelItem(item);
    }
}

void Frmxd::refreshFolderHistory()
{
    // Clearing the combo would also clear its edit text, so the typed folder is saved and put back
    // afterwards.
    const QString text = m_folderCombo->currentText();
    m_folderCombo->clear();
    for (const QString &folder : m_settings.folderHistory())
        m_folderCombo->addItem(folderText(folder));
    m_folderCombo->setEditText(text);
}

void Frmxd::goToFolderText(bool addToHistory)
{
    const QString folder = currentFolder();
    if (folder.isEmpty())
        return;
    // The combo is rebuilt only when addToFolderHistory reports that the history changed.
    if (addToHistory && m_settings.addToFolderHistory(folder))
        refreshFolderHistory();
    setCurrentFolder(folder);
}

void Frmxd::onFolderChosen(const QModelIndex &index)
{
    // A folder click makes delete and rename act on the folder. Its files are listed without
    // adding it to the history.
    m_lastList = LastList::Folder;
    listFolderProjects(m_folderModel->filePath(index));
}

void Frmxd::onEntryClicked(QTreeWidget *list, QTreeWidgetItem *item)
{
    // Templates counts as a folder choice for delete and rename. Files and Recent both make them
    // act on the file list's current item.
    if (list == m_templates)
        m_lastList = LastList::Templates;
    else if (list == m_files)
        m_lastList = LastList::Files;
    else
        m_lastList = LastList::Recent;
    // The list is recorded even when no entry was hit.
    if (!item)
        return;
    if (list == m_templates)
        m_templateCombo->setEditText(item->text(0));
    if (list == m_recent)
        list->setToolTip(item->data(0, Qt::UserRole).toString());
    if (!item->text(0).isEmpty())
        m_ok->setEnabled(true);
}

void Frmxd::onTabChanged(int index)
{
    // 现存 is listed again on every visit, so files saved meanwhile appear. 最新 is reloaded only when
    // the settings report the list as stale.
    if (index == ExistingTab) {
        buildFolderTree();
        listFolderProjects(currentFolder());
    } else if (index == RecentTab && m_settings.recentListNeedsReload()) {
        loadRecentList();
    }
}

void Frmxd::ok()
{
    // Reset first so that any failed check below returns with Kind::None and leaves the dialog
    // open.
    m_choice = BrowserChoice();
    const int tab = m_tabs->currentIndex();
    if (tab == NewTab) {
        NewProjectPlan plan;
        // planNewProject receives the prompter and the raw name, folder and template. When it
        // returns false, nothing is chosen.
        if (!planNewProject(m_prompter, m_name->text(), currentFolder(), m_templateCombo->currentText().trimmed(),
                            extension(), &plan))
            return;
        m_choice.kind = BrowserChoice::Kind::NewProject;
        m_choice.plan = plan;
    } else {
        QTreeWidget *list = tab == ExistingTab ? m_files : m_recent;
        const QTreeWidgetItem *item = list->currentItem();
        if (!item || item->text(0).isEmpty())
            return;
        QString path = item->data(0, Qt::UserRole).toString();
        if (tab == ExistingTab) {
            QString folder = currentFolder();
            if (folder.isEmpty() && m_folderModel)
                folder = m_folderModel->filePath(m_folders->currentIndex());
            if (folder.isEmpty())
                folder = programFile(kMyProjects);
            // For 现存 the path is rebuilt from the folder and the title instead of the stored path.
            // For example, title 楼 with extension qdrp gives "楼.qdrp" inside the folder. When the
            // folder box is empty, the tree's current folder is used, then 我的工程. Recent entries
            // keep their stored path.
            path = QDir(folder).filePath(item->text(0) + QLatin1Char('.') + extension());
        }
        m_choice.kind = BrowserChoice::Kind::OpenFile;
        m_choice.path = path;
    }
    m_state.openInPlace = false;
    accept();
}

void Frmxd::newFolder()
{
    // The folder is created inside the current folder. The listing moves to it only when
    // createProjectFolder returns its path.
    const QString name = m_askName(QStringLiteral("新建项目"), QString());
    const QString created = createProjectFolder(m_prompter, currentFolder(), name);
    if (!created.isEmpty())
        setCurrentFolder(created);
}

void Frmxd::deleteSelected()
{
    if (m_lastList == LastList::Folder || m_lastList == LastList::Templates) {
        // For a folder, the helper returns the folder to show next (the parent). An empty result
        // leaves the listing as it is.
        const QString parent = deleteProjectFolder(m_prompter, currentFolder());
        if (!parent.isEmpty())
            setCurrentFolder(parent);
        return;
    }
    QTreeWidgetItem *item = m_files->currentItem();
    if (!item)
        return;
    // The entry is removed only when the file was deleted. Focus and selection then go back to the
    // list's current item so the user can continue from the keyboard.
    if (deleteProjectFile(m_prompter, currentFolder(), item->text(0), extension()))
        delete item;
    m_files->setFocus();
    if (QTreeWidgetItem *current = m_files->currentItem())
        current->setSelected(true);
}

void Frmxd::renameSelected()
{
    if (m_lastList == LastList::Folder || m_lastList == LastList::Templates) {
        const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(currentFolder()));
        const QString name = QFileInfo(folder).fileName();
        // An empty folder and 我的工程 itself are never renamed.
        if (folder.isEmpty() || name == kMyProjects)
            return;
        const QString renamed = renameProjectFolder(m_prompter, folder, m_askName(QStringLiteral("项目重命名"), name));
        if (!renamed.isEmpty())
            setCurrentFolder(renamed);
        return;
    }
    QTreeWidgetItem *item = m_files->currentItem();
    if (!item)
        return;
    const QString oldName = item->text(0);
    const QString newName = m_askName(QStringLiteral("文件重命名"), oldName);
    if (renameProjectFile(m_prompter, currentFolder(), oldName, newName, extension())) {
        // On success both the shown title and the stored path follow the new name, taken through
        // pathComponent. For example, new name B becomes "B.qdrp" in the current folder.
        const QString title = pathComponent(newName);
        item->setText(0, title);
        item->setData(0, Qt::UserRole, QDir(currentFolder()).filePath(title + QLatin1Char('.') + extension()));
    }
}

void Frmxd::browseTemplate()
{
    // The dialog starts in the program's 模板文件 folder and filters on the project extension. A
    // chosen path replaces the template text that ok will pass on.
    const QString path = AskFileName(m_dialogs, m_prompter, QString(), FileDialogMode::Open,
                                     programFile(QStringLiteral("模板文件")), QStringLiteral("打开工程文件"),
                                     QStringLiteral("通信工程|*.") + extension(), extension(), extension());
    if (!path.isEmpty())
        m_templateCombo->setEditText(path);
}

void Frmxd::done(int result)
{
    // Every way of closing passes through here. The folder is stored in clean '/' form, and the
    // settings are written before the dialog closes.
    const QString folder = currentFolder();
    if (!folder.isEmpty())
        m_settings.setCurrentFolder(QDir::cleanPath(QDir::fromNativeSeparators(folder)));
    m_settings.write();
    QDialog::done(result);
}

} // namespace Quadrel
