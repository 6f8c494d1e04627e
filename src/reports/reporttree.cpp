/*
 * Reads and edits the project's report list in table bb and finds each report's template.
 * LoadReportTree turns bb rows, ordered by outline code, into a flat node vector whose parent
 * indexes come from the last node seen at each shallower level. loadview fetches one entry by name
 * and loads its template from the stored text in bg or from the file path.
 * resolveReportTemplatePath finds that file, first where it was recorded and then under this
 * program folder. addReport, updateReport and checkReportEntry share checkInput, and the first two
 * also share nameTaken. addReport also renumbers sibling codes inside one transaction so the new
 * row fits right after the selected entry.
 */
#include "reports/reporttree.h"

#include "common/programfolder.h"
#include "platform/base/errortext.h"
#include "platform/db/database.h"
#include "reports/reportfolder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace Quadrel {

namespace {

// The folder part looked for in a recorded path; everything from it on is rebuilt under this
// program folder.
const QString templateFolderName = QStringLiteral("报表文件");

// Tree level of an outline code: 2 characters a level, any other length
// the fourth level.
int levelOf(const QString &syid)
{
    // e.g. "01" is level 1, "0102" level 2, "010203" level 3; a code of 3 or of 8 characters both
    // count as level 4.
    switch (syid.size()) {
    case 2:
        return 1;
    case 4:
        return 2;
    case 6:
        return 3;
    default:
        return 4;
    }
}

// The code after code at one outline level. Codes are two digits in every
// list this program writes; letters carry on past 99 so the order by text
// still holds. Empty when there is no code after it.
QString nextLevelCode(const QString &code)
{
    // A character's position in this string is its value, so each code is a two-place number in
    // base 36.
    static const QString digits = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (code.size() != 2)
        return {};
    const int high = int(digits.indexOf(code.at(0)));
    const int low = int(digits.indexOf(code.at(1)));
    if (high < 0 || low < 0)
        return {};
    // e.g. "05": high 0, low 5, value 6, giving "06"; "ZZ" gives 35*36+35+1 = 1296, which reaches
    // 36*36, so the result is empty.
    const int value = high * int(digits.size()) + low + 1;
    if (value >= digits.size() * digits.size())
        return {};
    return QString(digits.at(value / digits.size())) + digits.at(value % digits.size());
}

QString nextOutlineCode(const QString &syid)
{
    // Only the last two characters step: "0103" gives "0104" with the prefix "01" kept. A code
    // shorter than 2 characters gives empty, since nextLevelCode wants exactly two.
    const QString code = nextLevelCode(syid.right(2));
    return code.isEmpty() ? QString() : syid.left(syid.size() - 2) + code;
}

ReportEditStatus checkInput(const ReportEntryInput &input)
{
    // A name or path of only whitespace counts as empty. The name is checked first, so when both
    // are empty the result is EmptyName.
    if (input.name.trimmed().isEmpty())
        return ReportEditStatus::EmptyName;
    if (input.path.trimmed().isEmpty())
        return ReportEditStatus::EmptyTemplate;
    return ReportEditStatus::Done;
}

// Whether an entry other than exceptId is called name.
bool nameTaken(const Database &db, const QString &name, qint64 exceptId, bool *ok, QString *error)
{
    bool found = false;
    QString failure;
    // found says whether a row came back; a non-empty failure marks the query itself as failed,
    // and *ok lets callers tell that apart from no match.
    db.queryValue(QStringLiteral("SELECT id FROM bb WHERE mc=? AND id<>? LIMIT 1"), {name, exceptId}, &found, &failure);
    *ok = failure.isEmpty();
    if (!*ok)
        setError(error, failure);
    return found;
}

} // namespace

bool LoadReportTree(const Database &db, ReportTree *tree, QString *error)
{
    QString failure;
    // Ordered by syid then id, so every parent comes before its children and rows with equal codes
    // keep their id order.
    const QVector<QVariantList> rows =
        db.queryRows(QStringLiteral("SELECT id, syid, lb, mc, bg FROM bb ORDER BY syid, id"), {}, &failure);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    ReportTree result;
    // The last node added at levels 1 to 3: where the next deeper one hangs.
    int lastAtLevel[4] = {-1, -1, -1, -1};
    for (const QVariantList &row : rows) {
        ReportTreeNode node;
        node.id = row.value(0).toLongLong();
        node.syid = row.value(1).toString();
        node.name = row.value(3).toString();
        // A nameless row is dropped before it is recorded at its level, so rows under it hang from
        // the last named node above.
        if (node.name.isEmpty())
            continue;
        // Any lb other than the folder value, including a missing one, reads as a report.
        node.kind = row.value(2).toInt() == int(ReportEntryKind::Folder) ? ReportEntryKind::Folder
                                                                         : ReportEntryKind::Report;
        if (node.isFolder()) {
            node.picture = ReportTreePicture::Folder;
            node.selectedPicture = ReportTreePicture::FolderSelected;
        } else if (row.value(4).toString().size() >= StoredTemplateMinimumLength) {
            node.picture = ReportTreePicture::StoredTemplate;
            node.selectedPicture = ReportTreePicture::StoredTemplate;
        }
        const int level = levelOf(node.syid);
        // Walks up from the level just above until a level has a node. e.g. with 01, 0102, 02,
        // 020301: after 02, lastAtLevel[2] is -1, so 020301 (level 3) hangs under 02.
        for (int above = level - 1; above >= 1 && node.parent < 0; --above)
            node.parent = lastAtLevel[above];
        result.nodes.append(node);
        // Level 4 nodes are never parents, so only levels 1 to 3 are recorded; slot 0 of the array
        // stays unused.
        if (level <= 3)
            lastAtLevel[level] = int(result.nodes.size()) - 1;
        // A node hangs under the latest node of the level above: a new top
        // node ends what deeper levels could attach to from before it.
        for (int deeper = level + 1; deeper <= 3; ++deeper)
            lastAtLevel[deeper] = -1;
    }
    // An empty tree keeps selected at -1.
    if (!result.nodes.isEmpty())
        result.selected = result.nodes.size() > 1 ? 1 : 0;
    *tree = result;
    // *tree is written only on success, so a failed read leaves it as it was.
    return true;
}

QString reportDocumentTitle(const QString &name, const QString &itemCode)
{
    // e.g. name 表一 and item 0101 give 表一[0101]; a name already holding [ is returned unchanged.
    if (name.contains(QLatin1Char('[')))
        return name;
    return name + QLatin1Char('[') + itemCode + QLatin1Char(']');
}

QString resolveReportTemplatePath(const QString &path)
{
    // Paths from Windows keep their backslashes and drive letters in old
    // projects.
    QString normal = path.trimmed();
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (normal.isEmpty())
        return {};
    // A colon counts as absolute, so a drive path such as D:/x recorded on Windows is not put
    // under the template folder.
    const bool absolute = normal.contains(QLatin1Char(':')) || QDir::isAbsolutePath(normal);
    const QString recorded = absolute ? normal : reportTemplateFolder() + QLatin1Char('/') + normal;
    if (QFileInfo(recorded).isFile())
        return recorded;
    // e.g. D:/old/报表文件/a.qdrt, missing here, is tried again as programFile("报表文件/a.qdrt").
    const qsizetype from = normal.indexOf(templateFolderName);
    if (from >= 0) {
        const QString here = programFile(normal.mid(from));
        if (QFileInfo(here).isFile())
            return here;
    }
    // Also empty when the recorded file is missing and its path holds no 报表文件 part.
    return {};
}

ReportLoadStatus loadview(const Database &db, const QString &name, const QString &itemCode, LoadedReport *loaded,
                          QString *error)
{
    QString failure;
    // With duplicate names, the row with the lowest id is the one loaded.
    const QVector<QVariantList> rows = db.queryRows(
        QStringLiteral("SELECT id, lb, path, bg FROM bb WHERE mc=? ORDER BY id LIMIT 1"), {name}, &failure);
    if (!failure.isEmpty() || rows.isEmpty()) {
        // A failed query and an unknown name both give NotFound; only the message tells them
        // apart.
        setError(error, failure.isEmpty() ? QStringLiteral("没有名为%1的报表").arg(name) : failure);
        return ReportLoadStatus::NotFound;
    }
    const QVariantList &row = rows.first();
    // A folder returns without setting error.
    if (row.value(1).toInt() == int(ReportEntryKind::Folder))
        return ReportLoadStatus::Folder;

    LoadedReport result;
    result.id = row.value(0).toLongLong();
    result.name = name;
    result.title = reportDocumentTitle(name, itemCode);
    const QString stored = row.value(3).toString();
    // From StoredTemplateMinimumLength characters on, the stored text is used even when a path is
    // also set.
    if (stored.size() >= StoredTemplateMinimumLength) {
        result.fromStoredText = true;
        if (!result.report.loadFromText(stored.toUtf8(), error))
            return ReportLoadStatus::Invalid;
    } else {
        const QString path = row.value(2).toString();
        if (path.trimmed().isEmpty()) {
            setError(error, QStringLiteral("报表%1没有指定模板文件").arg(name));
            return ReportLoadStatus::NoTemplate;
        }
        result.file = resolveReportTemplatePath(path);
        if (result.file.isEmpty()) {
            setError(error, QStringLiteral("找不到报表模板文件：%1").arg(path));
            return ReportLoadStatus::FileMissing;
        }
        if (!result.report.loadFromFile(result.file, error))
            return ReportLoadStatus::Invalid;
    }
    *loaded = result;
    return ReportLoadStatus::Loaded;
}

QStringList reportTemplateFiles()
{
    const QDir folder(reportTemplateFolder());
    QStringList files;
    // Only plain files matching *.qdrt, sorted by name, each joined to the folder path.
    for (const QString &file : folder.entryList({QStringLiteral("*.qdrt")}, QDir::Files, QDir::Name))
        files.append(folder.filePath(file));
    return files;
}

QString reportEditMessage(ReportEditStatus status, bool creating, const QString &name)
{
    switch (status) {
    case ReportEditStatus::EmptyName:
        return QStringLiteral("报表名称不能为空!");
    case ReportEditStatus::EmptyTemplate:
        return QStringLiteral("报表模板不能为空!");
    case ReportEditStatus::DuplicateName:
        // creating picks the wording: 新建[...] for a new entry, 报表[...] for an edit.
        return creating ? QStringLiteral("新建[") + name + QStringLiteral("],已经存在！")
                        : QStringLiteral("报表[") + name + QStringLiteral("],已经存在！");
    default:
        return {};
    }
}

ReportEditStatus checkReportEntry(const ReportEntryInput &input, QString *error)
{
    const ReportEditStatus checked = checkInput(input);
    if (checked != ReportEditStatus::Done)
        return checked;
    // The same lookup loadview uses, so a path that passes here is found again when the report is
    // shown.
    const QString file = resolveReportTemplatePath(input.path);
    if (file.isEmpty()) {
        setError(error, QStringLiteral("找不到报表模板文件：%1").arg(input.path.trimmed()));
        return ReportEditStatus::BadTemplate;
    }
    ReportTemplate report;
    // The template is loaded only to prove it reads; the result is dropped and loadFromFile's
    // error text passes through.
    if (!report.loadFromFile(file, error))
        return ReportEditStatus::BadTemplate;
    return ReportEditStatus::Done;
}

ReportEditStatus addReport(Database &db, qint64 selectedId, const ReportEntryInput &input, qint64 *newId,
                           QString *error)
{
    const ReportEditStatus checked = checkInput(input);
    if (checked != ReportEditStatus::Done)
        return checked;
    const QString name = input.name.trimmed();
    bool found = false;
    // The selected entry must still exist; its code decides where the new row goes.
    const QString selected =
        db.queryValue(QStringLiteral("SELECT syid FROM bb WHERE id=?"), {selectedId}, &found).toString();
    if (!found)
        return ReportEditStatus::NoSelection;
    bool ok = false;
    // An exceptId of 0 checks the name against every entry whose id is not 0.
    if (nameTaken(db, name, 0, &ok, error))
        return ReportEditStatus::DuplicateName;
    // nameTaken returned false; ok tells a failed query apart from no match.
    if (!ok)
        return ReportEditStatus::Failed;

    // Renumbering and insert share one transaction; any return before commit leaves it
    // uncommitted.
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.errorString());
        return ReportEditStatus::Failed;
    }
    QString syid = selected;
    if (selected.size() >= 2) {
        syid = nextOutlineCode(selected);
        if (syid.isEmpty()) {
            setError(error, QStringLiteral("%1之后已没有可用的编号").arg(selected));
            return ReportEditStatus::Failed;
        }
        // The codes of the same level that follow without a gap move up one,
        // last first, each with the entries under it.
        const QString parent = selected.left(selected.size() - 2);
        QStringList taken;
        for (const QVariantList &row : db.queryRows(QStringLiteral("SELECT DISTINCT syid FROM bb"))) {
            const QString code = row.value(0).toString();
            // Same-level siblings after the selected code: same length, same parent prefix,
            // greater by text.
            if (code.size() == selected.size() && code.startsWith(parent) && code > selected)
                taken.append(code);
        }
        std::sort(taken.begin(), taken.end());
        QStringList moving;
        QString wanted = syid;
        // Only the unbroken run starting at the new code moves; the first gap stops it. e.g.
        // selected 0102 with siblings 0103, 0104, 0106: the new row takes 0103, 0104 moves to
        // 0105, then 0103 to 0104, and 0106 stays.
        for (const QString &code : taken) {
            if (code != wanted)
                break;
            moving.append(code);
            wanted = nextOutlineCode(code);
            if (wanted.isEmpty()) {
                setError(error, QStringLiteral("%1之后已没有可用的编号").arg(code));
                return ReportEditStatus::Failed;
            }
        }
        const int length = int(selected.size());
        // Last first, so each code moves only after the code it moves into has been vacated, and
        // no row is matched twice.
        for (auto it = moving.crbegin(); it != moving.crend(); ++it) {
            // Replaces the first length characters and keeps the rest, so children move too: with
            // length 4, 010301 becomes 010401.
            if (!db.exec(QStringLiteral("UPDATE bb SET syid = ? || substr(syid, ?) WHERE substr(syid, 1, ?) = ?"),
                         {nextOutlineCode(*it), length + 1, length, *it}, error))
                return ReportEditStatus::Failed;
        }
    }
    if (!db.exec(QStringLiteral("INSERT INTO bb (syid, lb, mc, path, bg, note) VALUES (?, ?, ?, ?, '', ?)"),
                 {syid, int(ReportEntryKind::Report), name, input.path.trimmed(), input.note}, error))
        return ReportEditStatus::Failed;
    // Read before the commit, but handed out only once the commit succeeds.
    const qint64 id = db.lastInsertId();
    if (!transaction.commit(error))
        return ReportEditStatus::Failed;
    if (newId)
        *newId = id;
    return ReportEditStatus::Done;
}

bool readReportEntry(const Database &db, qint64 id, ReportEntryInput *input)
{
    const QVector<QVariantList> rows =
        db.queryRows(QStringLiteral("SELECT mc, path, note FROM bb WHERE id=?"), {id});
    if (rows.isEmpty())
        return false;
    *input = {rows.first().value(0).toString(), rows.first().value(1).toString(), rows.first().value(2).toString()};
    return true;
}

ReportEditStatus updateReport(Database &db, qint64 id, const ReportEntryInput &input, QString *error)
{
    const ReportEditStatus checked = checkInput(input);
    if (checked != ReportEditStatus::Done)
        return checked;
    const QString name = input.name.trimmed();
    bool found = false;
    // Checked first, so a vanished id gives NoSelection rather than an update that touches no
    // rows.
    db.queryValue(QStringLiteral("SELECT id FROM bb WHERE id=?"), {id}, &found);
    if (!found)
        return ReportEditStatus::NoSelection;
    bool ok = false;
    // The entry itself is excluded, so saving it under its own name passes.
    if (nameTaken(db, name, id, &ok, error))
        return ReportEditStatus::DuplicateName;
    if (!ok)
        return ReportEditStatus::Failed;
    if (!db.exec(QStringLiteral("UPDATE bb SET mc=?, path=?, bg='', note=? WHERE id=?"),
                 {name, input.path.trimmed(), input.note, id}, error))
        return ReportEditStatus::Failed;
    return ReportEditStatus::Done;
}

} // namespace Quadrel
