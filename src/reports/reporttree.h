#pragma once

#include "platform/report/reporttemplate.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace Quadrel {

class Database;

// The project's list of printable reports (table bb): folders and reports
// in outline order. syid is the outline code, two characters a level.
enum class ReportEntryKind { Report = 1, Folder = 2 };

// Tree pictures, as the report pane's image list numbers them.
namespace ReportTreePicture {
inline constexpr int Folder = 2;
inline constexpr int FolderSelected = 3;
inline constexpr int StoredTemplate = 4; // template text kept in the project
inline constexpr int TemplateFile = 5;
inline constexpr int TemplateFileSelected = 6;
} // namespace ReportTreePicture

struct ReportTreeNode
{
    qint64 id = 0; // bb.id: the row the node stands for
    QString syid;
    ReportEntryKind kind = ReportEntryKind::Report;
    QString name;  // bb.mc, the text shown
    int parent = -1; // index into ReportTree::nodes; -1 at the top level
    int picture = ReportTreePicture::TemplateFile;
    int selectedPicture = ReportTreePicture::TemplateFileSelected;

    bool isFolder() const { return kind == ReportEntryKind::Folder; }
};

struct ReportTree
{
    // In tree order: every node follows its parent and the children of the
    // node before it.
    QVector<ReportTreeNode> nodes;
    int selected = -1; // the node selected after loading
};

// Reads bb in syid order. A syid of 2 characters is a top-level node, 4 a
// child of the last top-level node, 6 a child of the last node of 4, any
// other length a child of the last node of 6. A node whose parent level has
// had no node since the last shallower one hangs under the nearest level
// above that has (or stays at the top), never in an earlier branch. Rows without a name are skipped. The second node ends up
// selected (the first when there is only one). False only when bb cannot be
// read; an empty bb gives an empty tree.
bool LoadReportTree(const Database &db, ReportTree *tree, QString *error = nullptr);

// Stored template text counts only when longer than this; a few characters
// are a leftover, and the template file is used instead.
constexpr int StoredTemplateMinimumLength = 11;

// The report named name, ready to lay out.
struct LoadedReport
{
    qint64 id = 0;
    QString name;
    ReportTemplate report;
    bool fromStoredText = false; // bb.bg rather than a file
    QString file;                // the file read, when from a file
    QString title;               // document title: name [item code]
};

enum class ReportLoadStatus {
    Loaded,
    NotFound,     // no entry of that name
    Folder,       // the name is a folder's
    NoTemplate,   // no stored text and no template path
    FileMissing,  // the template file is found neither where bb says nor in this program folder
    Invalid,      // the stored text or the file is no template this program reads
};

// Finds the entry named name and loads its template: the text stored in bb.bg
// when it is long enough, else the file bb.path names. A relative path lies
// in the program folder's 报表文件; a path recorded elsewhere (another
// computer, a moved program folder) whose file is gone is looked for again
// from its "报表文件" part on, under this program folder. itemCode goes into
// the title. Anything but Loaded leaves *loaded untouched.
ReportLoadStatus loadview(const Database &db, const QString &name, const QString &itemCode, LoadedReport *loaded,
                          QString *error = nullptr);

// The template file bb.path names, as found on this computer; empty when it
// does not exist.
QString resolveReportTemplatePath(const QString &path);

// The document title of a loaded report: name + "[" + item code + "]",
// unless the name carries a "[" already.
QString reportDocumentTitle(const QString &name, const QString &itemCode);

// Every template file (*.qdrt) of the program folder's 报表文件, full paths
// in name order.
QStringList reportTemplateFiles();

// What the report dialog hands over.
struct ReportEntryInput
{
    QString name;
    QString path; // template file as chosen
    QString note;
};

enum class ReportEditStatus {
    Done,
    EmptyName,     // "报表名称不能为空!"
    EmptyTemplate, // "报表模板不能为空!"
    NoSelection,   // nothing (or a vanished entry) selected: nothing happens
    DuplicateName, // the message of reportEditMessage
    Failed,        // the database refused; nothing changed
    BadTemplate,   // the template file is missing or no template this program reads
};

// The exclamation message of a refusal; empty for Done, NoSelection and
// Failed.
QString reportEditMessage(ReportEditStatus status, bool creating, const QString &name);

// What the report dialog's 确定 checks before the entry is stored: a name,
// a template, and a template file that exists (as loadview finds it) and
// reads as a template, so that a report never lands in the list that
// cannot be shown. BadTemplate with a message naming the file and the
// place of the fault.
ReportEditStatus checkReportEntry(const ReportEntryInput &input, QString *error = nullptr);

// Adds a report right after the entry selectedId at its level: the new row
// takes the next outline code after the selected entry, and the later
// entries of that level move up one code with everything under them, so the
// new report never adopts the selected folder's children. Refuses a name any
// entry has. *newId gets the new row's id.
ReportEditStatus addReport(Database &db, qint64 selectedId, const ReportEntryInput &input, qint64 *newId = nullptr,
                           QString *error = nullptr);

// What the report dialog shows for entry id (报表属性); false when there is
// no such entry.
bool readReportEntry(const Database &db, qint64 id, ReportEntryInput *input);

// 报表属性: the entry id gets name, template path and remark; a template kept
// in the project is given up for the file. Refuses a name another entry has,
// since reports are found by name.
ReportEditStatus updateReport(Database &db, qint64 id, const ReportEntryInput &input, QString *error = nullptr);

} // namespace Quadrel
