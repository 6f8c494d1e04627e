#pragma once

#include "common/appstate.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Quadrel {

// One entry of the recent-project list.
struct RecentProject
{
    QString title;      // filelist.mc
    QString sizeText;   // file length in whole KB, "12KB"
    QDateTime modified; // the file's date and time
    QString path;       // full path of the project file
};

// One recent-file tool of the main window's file menu.
struct RecentMenuEntry
{
    QString caption;     // "&1 /home/user/…"
    QString description; // the full path
};

// The user's preferences and history in qdsy.sys: the library opened at
// start, the browser's folder history, the recent projects, the templates,
// the default contractor and compiler, the bar style and the background
// colour. Works on state.settingsConnection; every operation is best-effort
// and does nothing while the connection is closed.
class SettingsDatabase
{
public:
    explicit SettingsDatabase(AppState &state);

    // Opens programFolder()/qdsy.sys. A missing file is never created: the
    // connection stays closed and nothing is read. A file that is not ours
    // (not SQLite, or without xtb, filelist and filegl) is refused.
    bool open(QString *error = nullptr);
    bool isOpen() const { return m_state.settingsConnection.isOpen(); }
    void close();

    // Reads the xtb rows the browser keeps: NextRecentId, the folder history,
    // DefaultContractor, DefaultCompiler, the bar style and BackgroundColor.
    void read();
    // The 定额库 row for start-up; sets state.defaultLibraryName when the
    // row exists and returns it.
    QString readDefaultLibraryName();

    // LoadRecentList: the recent projects newest first, each path once.
    // Rows whose file is gone are deleted; qdrp and qdrv projects are
    // listed, other paths neither listed nor deleted. Clears the reload mark.
    QVector<RecentProject> loadRecentList();
    // The file-menu tools for the first four entries of a recent list.
    static QVector<RecentMenuEntry> recentMenuEntries(const QVector<RecentProject> &entries);
    // A path of more than 30 characters as its first 12 + "..." + last 14.
    static QString shortenedPath(const QString &path);

    // Records an opened project by its full path: a new path gets a row
    // numbered NextRecentId (unless the title contains "未命名"), a known
    // path gets its time renewed. when defaults to now.
    bool recordOpenedProject(const QString &title, const QString &path,
                             const QDateTime &when = QDateTime(), QString *error = nullptr);

    // The template names of filegl, in table order.
    QStringList templates() const;

    // Writes the xtb rows back (browser close). The XP row is added when
    // missing, the color row when missing and the colour is not empty.
    bool write(QString *error = nullptr);

    int nextRecentId() const { return m_nextRecentId; }
    void setNextRecentId(int id) { m_nextRecentId = id; }

    // The browser's folder and its history. Folders are compared as whole
    // cleaned paths, so a folder and its parent are two entries.
    QString currentFolder() const { return m_currentFolder; }
    void setCurrentFolder(const QString &folder) { m_currentFolder = folder; }
    QStringList folderHistory() const { return m_folderHistory; }
    // Adds folder unless the history holds it already; true when added.
    bool addToFolderHistory(const QString &folder);
    // The 浏览 text: the current folder, then every other history entry,
    // each followed by "|".
    QString folderHistoryText() const;

    int barStyle() const { return m_barStyle; }
    void setBarStyle(int style) { m_barStyle = style; }

    bool recentListNeedsReload() const { return m_recentListNeedsReload; }
    void markRecentListForReload() { m_recentListNeedsReload = true; }

private:
    AppState &m_state;
    int m_nextRecentId = 1;
    QString m_currentFolder;
    QStringList m_folderHistory;
    int m_barStyle = 0;
    bool m_recentListNeedsReload = false;
};

// File length in whole kilobytes (rounded half up) followed by "KB".
QString projectFileSizeText(qint64 bytes);

} // namespace Quadrel
