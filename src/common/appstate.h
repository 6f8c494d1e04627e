#pragma once

#include "common/configuration.h"
#include "common/projectcontext.h"
#include "common/rowclipboard.h"
#include "platform/db/database.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

namespace Quadrel {

// "Changed?" of the open project. Every write transaction committed on the
// project connection counts, whoever wrote it, and ++ counts an edit by hand.
// Assigning a number (0 after a save) makes the present state the new
// starting point. A connection opened anew (another project, Save As)
// starts from its own commits.
class ProjectChanges
{
public:
    explicit ProjectChanges(const Database &connection) : m_connection(connection) {}
    ProjectChanges(const ProjectChanges &) = delete;
    ProjectChanges &operator=(const ProjectChanges &) = delete;

    ProjectChanges &operator=(quint64 count);
    ProjectChanges &operator++();
    operator quint64() const;

private:
    const Database &m_connection;
    quint64 m_serial = 0;    // the connection the starting point belongs to
    quint64 m_baseline = 0;  // its committed writes at the starting point
    quint64 m_marks = 0;
};

// The application-wide values every subsystem reads. One instance is created
// by main() and handed to whoever needs it; there is no global accessor.
struct AppState
{
    explicit AppState(const Configuration &config = Configuration());

    // The three long-lived connections.
    Database libraryConnection;   // the open quota library
    Database projectConnection;   // the open project's working copy; closed = no project
    Database settingsConnection;  // qdsy.sys

    // Items and tables of the open project.
    QString currentItemCode;      // CurrentItemCode: 项目编号 of the current unit item
    QString currentItemName;      // CurrentItemName
    QString rootItemName;         // RootItemName
    QString currentTableKey;      // CurrentTableKey: but11 … but52, but61
    QString currentTableName;     // CurrentTableName
    QString projectPath;          // ProjectPath: the file as the user named it
    bool openInPlace = false;     // OpenInPlace
    bool newProjectPending = false;
    // The name a new project's root item takes, as the user typed it; the
    // file's title when empty (the file name is made safe, the name is not).
    QString newProjectName;
    QString sourceItemCode;       // SourceItemCode

    // Libraries and editions.
    QString defaultLibraryName;   // DefaultLibraryName: xtb row 定额库
    QString projectLibraryName;   // ProjectLibraryName
    QString editionFamily;        // EditionFamily: "" telecom, "1" oldest rules, "2" broadcast
    QString quotaStandardCode;    // QuotaStandardCode: "9", "#1", "#2", "#3", "?8", "?"
    QString editionWord;          // EditionWord: 通信 / 广电
    QString projectExtension = QStringLiteral("qdrp");
    QString unitList;             // UnitList: every unit followed by "|"
    QString rowNumberList;        // RowNumberList: 1..500, each followed by CR

    // Database passwords are configuration values only: SQLite files carry
    // none, but the values are kept for the files and peers that name them.
    QString projectPassword;
    QString libraryPassword;

    QString vatMode;              // VatMode: "营改增" for format version 6
    bool hasConsumptionList = false;

    // The main window's status-bar progress bar, as the long computations
    // drive it: value out of maximum, value 0 when the computation is over.
    // The engine has no widgets; the window binds this, tests record it.
    std::function<void(int value, int maximum)> progress;

    // Edits of the open project since it was opened or last saved; the
    // close asks to save only when there are any (ProjectSession).
    ProjectChanges projectChangeCount {projectConnection};

    double exchangeRate = 0;
    QStringList mainMaterialChoices;
    // The program's own clipboard marker: "but41:" + id after a copy in the
    // 表四 master list, taken (and cleared) by the supplementary material
    // dialog. The system clipboard never carries it.
    QString copiedRowMarker;
    RowClipboard rowClipboard;
    std::array<int, 4> bookmarkRows {};
    int libraryPickerMode = 0;
    int pageNumber = 0;
    bool pageEndToggle = false;
    QString defaultContractor;    // 施工单位
    QString defaultCompiler;      // 编制人
    QString backgroundColor;

    // Start-up settings from MainPro.ini.
    QString appTitle;
    QString vendorName;
    QString siteHost;
    QString helpSetting;
    QString compilingUnit;
    QString libraryPasswordChoice;

    QString appClosing;           // "close" once shutdown has begun
    QString workingCopyPath;      // the open project's working copy (or the file itself in place)

    Configuration config;

    // True when a "#" marks the open library as VAT era.
    bool isVatEraLibrary() const { return quotaStandardCode.contains(QLatin1Char('#')); }
    // True in the VAT layout of the tables (VatMode 营改增).
    bool isVatLayout() const { return vatMode == QStringLiteral("营改增"); }
    // The title every message box carries.
    QString messageTitle() const;

    // The open project as the engine sees it: what it may read and write,
    // never what the window shows.
    Edition edition() const { return Edition {editionFamily, quotaStandardCode, vatMode}; }
    ProjectContext projectContext() { return ProjectContext {projectConnection, libraryConnection, edition(), progress}; }
};

} // namespace Quadrel
