/*
 * Reads and writes the user's preferences and recent-project list through the settings connection
 * held in AppState. open() installs that connection only after the file proves to have the xtb,
 * filelist and filegl tables. read() and readDefaultLibraryName() then copy xtb rows into this
 * object and AppState, and write() puts them back inside one transaction. loadRecentList() and
 * recordOpenedProject() share the filelist table: recording advances the id counter and sets the
 * reload mark, while loading prunes rows of vanished files and clears the mark. The folder history
 * lives in memory and is flattened to '|'-joined text only when written.
 */
#include "projectfiles/settingsdatabase.h"

#include "common/programfolder.h"
#include "platform/base/errortext.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace Quadrel {

namespace {

// Values of the mc column that name the xtb rows this class uses; read() matches them exactly, so
// their text must equal what the file holds.
const QString kNextIdRow = QStringLiteral("保存编号");
const QString kHistoryRow = QStringLiteral("浏览");
const QString kContractorRow = QStringLiteral("施工单位");
const QString kCompilerRow = QStringLiteral("编制人");
const QString kBarStyleRow = QStringLiteral("XP");
const QString kColorRow = QStringLiteral("color");
const QString kLibraryRow = QStringLiteral("定额库");

// Folders are the same when their cleaned paths are; a trailing separator
// does not make another folder.
QString folderKey(const QString &folder)
{
    // An empty folder keeps an empty key, which callers treat as no folder at all; cleanPath drops
    // a trailing separator and resolves "." and "..", so "C:/a/" and "C:/a/b/.." share the key
    // "C:/a".
    return folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

// The recent list is keyed by the file, so the same file reached through
// another spelling of its path is still one row.
QString recentKey(const QString &path)
{
    // A relative path is made absolute against the current directory before cleaning; an empty
    // path stays empty so recordOpenedProject can refuse it.
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool isProjectFile(const QString &path)
{
    // Only the last suffix counts, case ignored: "x.QDRP" is a project, "x.qdrp.bak" (suffix
    // "bak") is not.
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QStringLiteral("qdrp"), Qt::CaseInsensitive) == 0
           || suffix.compare(QStringLiteral("qdrv"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString projectFileSizeText(qint64 bytes)
{
    // Negative lengths count as 0, and adding 512 before the integer division rounds to the
    // nearest KB: 1535 bytes gives 2047/1024 = 1, "1KB"; 1536 gives 2048/1024 = 2, "2KB".
    return QString::number((qMax<qint64>(bytes, 0) + 512) / 1024) + QStringLiteral("KB");
}

SettingsDatabase::SettingsDatabase(AppState &state)
    : m_state(state)
{
}

bool SettingsDatabase::open(QString *error)
{
    // The file is opened into a local connection first, so a refused file leaves AppState's
    // connection as it was.
    Database settings;
    if (!settings.open(programFile(QStringLiteral("qdsy.sys")), error))
        return false;
    // Every later operation queries these three tables; if any one is missing the whole file is
    // refused and no connection is kept.
    for (const char *table : {"xtb", "filelist", "filegl"}) {
        if (!settings.hasTable(QString::fromLatin1(table))) {
            setError(error, QStringLiteral("qdsy.sys不是本系统的设置数据库"));
            return false;
        }
    }
    m_state.settingsConnection = std::move(settings);
    return true;
}

void SettingsDatabase::close()
{
    m_state.settingsConnection.close();
}

void SettingsDatabase::read()
{
    const Database &db = m_state.settingsConnection;
    // With no connection, the in-memory values and AppState fields keep whatever they held.
    if (!db.isOpen())
        return;
    // Rows come in rowid order, so when a name appears more than once the last row with a
    // non-empty value wins.
    const auto rows = db.queryRows(QStringLiteral("SELECT mc, \"set\" FROM xtb ORDER BY rowid"));
    for (const QVariantList &row : rows) {
        const QString name = row.value(0).toString();
        const QString value = row.value(1).toString();
        // An empty value never overwrites: the default or an earlier row's value stays.
        if (value.isEmpty())
            continue;
        bool ok = false;
        if (name == kNextIdRow) {
            // A value that is not an integer leaves m_nextRecentId as it was; unlike the XP value
            // it is not trimmed first.
            const int id = value.toInt(&ok);
            if (ok)
                m_nextRecentId = id;
        } else if (name == kHistoryRow) {
            // Clearing first means a second history row replaces the first instead of merging with
            // it.
            m_folderHistory.clear();
            // The last folder counts with or without its closing "|"; an
            // empty part ends the list.
            for (const QString &part : value.split(QLatin1Char('|'))) {
                if (part.isEmpty())
                    break;
                addToFolderHistory(part);
            }
            // The first stored folder becomes the current one, matching folderHistoryText(), which
            // writes the current folder first.
            if (!m_folderHistory.isEmpty())
                m_currentFolder = m_folderHistory.constFirst();
        } else if (name == kContractorRow) {
            m_state.defaultContractor = value;
        } else if (name == kCompilerRow) {
            m_state.defaultCompiler = value;
        } else if (name == kBarStyleRow) {
            const int style = value.trimmed().toInt(&ok);
            if (ok)
                m_barStyle = style;
        } else if (name == kColorRow) {
            m_state.backgroundColor = value;
        }
    }
}

QString SettingsDatabase::readDefaultLibraryName()
{
    bool found = false;
    // Only the first 定额库 row by rowid is read. When a row exists, even with an empty value, it
    // replaces defaultLibraryName; when none exists the state keeps its old name and an empty
    // string is returned.
    const QVariant value = m_state.settingsConnection.queryValue(
        QStringLiteral("SELECT \"set\" FROM xtb WHERE mc = ? ORDER BY rowid LIMIT 1"), {kLibraryRow}, &found);
    if (found)
        m_state.defaultLibraryName = value.toString();
    return found ? m_state.defaultLibraryName : QString();
}

QVector<RecentProject> SettingsDatabase::loadRecentList()
{
    QVector<RecentProject> entries;
    Database &db = m_state.settingsConnection;
    if (!db.isOpen())
        return entries;
    // Newest timer first, and among equal times the later-inserted row first; the duplicate check
    // below keeps the first row of each file, so the newest one wins.
    const auto rows = db.queryRows(
        QStringLiteral("SELECT mc, path FROM filelist ORDER BY timer DESC, rowid DESC"));
    // The deletions of vanished files are grouped in one transaction, committed after the scan.
    Transaction transaction(db);
    QSet<QString> listed;
    for (const QVariantList &row : rows) {
        const QString path = row.value(1).toString();
        const QFileInfo info(path);
        // A vanished file's row is deleted by its stored path text, which removes every row
        // holding that exact text but not rows spelling the same file another way.
        if (path.isEmpty() || !info.exists()) {
            db.exec(QStringLiteral("DELETE FROM filelist WHERE path = ?"), {row.value(1)});
            continue;
        }
        // Existing files of other kinds are skipped but left in the table.
        if (!isProjectFile(path))
            continue;
        // Duplicates are found by the cleaned absolute path, so "D:/x/p.qdrp" and "D:/x/./p.qdrp"
        // are listed once; the entry keeps the stored spelling.
        const QString key = recentKey(path);
        if (listed.contains(key))
            continue;
        listed.insert(key);
        entries.append({row.value(0).toString(), projectFileSizeText(info.size()), info.lastModified(), path});
    }
    transaction.commit();
    // The mark is cleared even when nothing was listed.
    m_recentListNeedsReload = false;
    return entries;
}

QVector<RecentMenuEntry> SettingsDatabase::recentMenuEntries(const QVector<RecentProject> &entries)
{
    QVector<RecentMenuEntry> menu;
    // At most four entries: with six recent projects the menu gets "&1 …" to "&4 …", the digit
    // after & acting as the mnemonic.
    for (int i = 0; i < entries.size() && i < 4; ++i) {
        const QString &path = entries.at(i).path;
        menu.append({QLatin1Char('&') + QString::number(i + 1) + QLatin1Char(' ') + shortenedPath(path), path});
    }
    return menu;
}

QString SettingsDatabase::shortenedPath(const QString &path)
{
    // A 40-character path becomes its first 12 characters, "..." and its last 14, 29 characters in
    // all; paths of 30 or fewer come back unchanged.
    if (path.size() <= 30)
        return path;
    return path.left(12) + QStringLiteral("...") + path.right(14);
}

bool SettingsDatabase::recordOpenedProject(const QString &title, const QString &path, const QDateTime &when,
                                           QString *error)
{
    Database &db = m_state.settingsConnection;
    if (!db.isOpen()) {
        setError(error, QStringLiteral("设置数据库没有打开"));
        return false;
    }
    // Rows are stored and looked up by the cleaned absolute key, so only rows written in that form
    // match here.
    const QString key = recentKey(path);
    if (key.isEmpty()) {
        setError(error, QStringLiteral("没有工程文件路径"));
        return false;
    }
    // An invalid or default-constructed when means now.
    const QDateTime time = when.isValid() ? when : QDateTime::currentDateTime();
    bool found = false;
    db.queryValue(QStringLiteral("SELECT 1 FROM filelist WHERE path = ? LIMIT 1"), {key}, &found);
    // A known path only gets its timer renewed; its title stays as first recorded and the id
    // counter does not move.
    if (found) {
        if (!db.exec(QStringLiteral("UPDATE filelist SET timer = ? WHERE path = ?"), {time, key}, error))
            return false;
        m_recentListNeedsReload = true;
        return true;
    }
    // A project still at its default name is not worth remembering.
    if (title.contains(QStringLiteral("未命名")))
        return true;
    // The new row takes the current counter, which advances only after the insert succeeds, so a
    // failed insert leaves the number for the next one. The counter reaches the file only when
    // write() runs.
    if (!db.exec(QStringLiteral("INSERT INTO filelist (id, mc, path, timer) VALUES (?, ?, ?, ?)"),
                 {m_nextRecentId, title, key, time}, error))
        return false;
    ++m_nextRecentId;
    m_recentListNeedsReload = true;
    return true;
}

QStringList SettingsDatabase::templates() const
{
    QStringList names;
    // Each row's file column becomes one name, empty ones included.
    for (const QVariantList &row :
         m_state.settingsConnection.queryRows(QStringLiteral("SELECT file FROM filegl ORDER BY rowid")))
        names.append(row.value(0).toString());
    return names;
}

bool SettingsDatabase::addToFolderHistory(const QString &folder)
{
    // Comparison uses cleaned keys, but the entry is stored in the spelling passed in; an empty
    // folder is never added.
    const QString key = folderKey(folder);
    if (key.isEmpty())
        return false;
    for (const QString &known : std::as_const(m_folderHistory)) {
        if (folderKey(known) == key)
            return false;
    }
    m_folderHistory.append(folder);
    return true;
}

QString SettingsDatabase::folderHistoryText() const
{
    QString text;
    QStringList written;
    // Each folder is written once, keyed by its cleaned path, so a current folder also in the
    // history appears only at the front: current "C:/b", history "C:/a", "C:/b/" gives
    // "C:/b|C:/a|".
    auto append = [&](const QString &folder) {
        const QString key = folderKey(folder);
        if (key.isEmpty() || written.contains(key))
            return;
        written.append(key);
        text += folder + QLatin1Char('|');
    };
    append(m_currentFolder);
    for (const QString &folder : m_folderHistory)
        append(folder);
    return text;
}

bool SettingsDatabase::write(QString *error)
{
    Database &db = m_state.settingsConnection;
    if (!db.isOpen()) {
        setError(error, QStringLiteral("设置数据库没有打开"));
        return false;
    }
    // All xtb writes share one transaction; any failed statement returns before the commit.
    Transaction transaction(db);
    const QString update = QStringLiteral("UPDATE xtb SET \"set\" = ? WHERE mc = ?");
    const QString insert = QStringLiteral("INSERT INTO xtb (mc, \"set\") VALUES (?, ?)");
    // These rows ship with the file and are only ever updated.
    const QVector<QPair<QString, QString>> shipped = {
        {kNextIdRow, QString::number(m_nextRecentId)},
        {kHistoryRow, folderHistoryText()},
        {kContractorRow, m_state.defaultContractor},
        {kCompilerRow, m_state.defaultCompiler},
    };
    // Update only: if one of these rows is absent from the file it stays absent and its value is
    // not written.
    for (const auto &row : shipped) {
        if (!db.exec(update, {row.second, row.first}, error))
            return false;
    }
    const QString style = QString::number(m_barStyle);
    if (!db.exec(update, {style, kBarStyleRow}, error))
        return false;
    // changes() after the update tells whether an XP row existed; zero rows touched means the row
    // is inserted.
    if (db.changes() == 0 && !db.exec(insert, {kBarStyleRow, style}, error))
        return false;
    if (!db.exec(update, {m_state.backgroundColor, kColorRow}, error))
        return false;
    // The colour row is inserted only when there is a colour, so an empty colour never creates the
    // row, though it does blank an existing one.
    if (db.changes() == 0 && !m_state.backgroundColor.isEmpty()
        && !db.exec(insert, {kColorRow, m_state.backgroundColor}, error))
        return false;
    return transaction.commit(error);
}

} // namespace Quadrel
