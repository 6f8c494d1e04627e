#pragma once

#include "common/appstate.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "projectfiles/projectbrowser.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTabWidget;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace Quadrel {

class SettingsDatabase;

// What the user chose in the browser.
struct BrowserChoice
{
    enum class Kind { None, NewProject, OpenFile };
    Kind kind = Kind::None;
    NewProjectPlan plan; // NewProject: checked, ready for ProjectSession::createProject
    QString path;        // OpenFile: the project file for ProjectSession::opengcfile
};

// Frmxd: the project browser "快速向导". Tab 新建 makes a new project from a
// template, tab 现存 opens a project file of a folder and manages folders
// and files, tab 最新 reopens a recent project. The browser decides nothing
// about opening: OK hands back a BrowserChoice, which the caller carries out
// through ProjectSession. Closing the browser (OK or cancel) writes the
// settings database.
class Frmxd : public QDialog
{
    Q_OBJECT

public:
    enum class Tabs {
        All,     // start-up
        NewOnly, // new project
        OpenOnly // open: 现存 and 最新, 现存 selected
    };
    enum class LastList { Folder, Templates, Files, Recent };

    Frmxd(AppState &state, SettingsDatabase &settings, Prompter &prompter, FileDialogs &dialogs,
          QWidget *parent = nullptr);
    ~Frmxd() override;

    // The browser's creation: fonts, the folder of tab 现存 (first history
    // entry, else 我的工程), the template list (a message when it stays
    // empty) and the recent list. Called once.
    void load();
    void showTabs(Tabs tabs);

    BrowserChoice choice() const { return m_choice; }

    // The name prompt; tests answer it without a window.
    using NameAsker = std::function<QString(const QString &caption, const QString &name)>;
    void setNameAsker(NameAsker asker) { m_askName = std::move(asker); }

    // The folder of tab 现存 (Combo2's text).
    QString currentFolder() const;
    void setCurrentFolder(const QString &folder);
    // ListFolderProjects.
    void listFolderProjects(const QString &folder);
    void loadRecentList();

    // The command buttons and lists, by their names.
    QTabWidget *tabs() const { return m_tabs; }
    QTreeWidget *templateList() const { return m_templates; }
    QComboBox *templateCombo() const { return m_templateCombo; }
    QLineEdit *nameEdit() const { return m_name; }
    QTreeView *folderTree() const { return m_folders; }
    QComboBox *folderCombo() const { return m_folderCombo; }
    QTreeWidget *fileList() const { return m_files; }
    QTreeWidget *recentList() const { return m_recent; }
    QPushButton *newFolderButton() const { return m_newFolder; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *renameButton() const { return m_rename; }
    QPushButton *browseTemplateButton() const { return m_browseTemplate; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    LastList lastList() const { return m_lastList; }

    void done(int result) override;

private:
    void buildTabs();
    void ok();
    void newFolder();
    void deleteSelected();
    void renameSelected();
    void browseTemplate();
    void onTabChanged(int index);
    void onEntryClicked(QTreeWidget *list, QTreeWidgetItem *item);
    void onFolderChosen(const QModelIndex &index);
    void buildFolderTree();
    void selectFolder(const QString &folder);
    void goToFolderText(bool addToHistory);
    void refreshFolderHistory();
    QString extension() const;

    AppState &m_state;
    SettingsDatabase &m_settings;
    Prompter &m_prompter;
    FileDialogs &m_dialogs;
    NameAsker m_askName;
    BrowserChoice m_choice;
    LastList m_lastList = LastList::Folder;

    QTabWidget *m_tabs = nullptr;
    QTreeWidget *m_templates = nullptr;
    QComboBox *m_templateCombo = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_browseTemplate = nullptr;
    QFileSystemModel *m_folderModel = nullptr;
    bool m_followChosenFolder = false; // the tree keeps the chosen folder in sight while it fills
    QTreeView *m_folders = nullptr;
    QComboBox *m_folderCombo = nullptr;
    QTreeWidget *m_files = nullptr;
    QPushButton *m_newFolder = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_rename = nullptr;
    QTreeWidget *m_recent = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace Quadrel
