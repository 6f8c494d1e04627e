#pragma once

#include <QPair>
#include <QString>
#include <QVector>

namespace Quadrel {

// The branding and start-up settings of MainPro.ini, resolved before the
// main window exists, so every key acts wherever it stands in the file.
struct StartupSettings
{
    QString appTitle;               // sname
    QString libraryPasswordChoice;  // isdb
    QString iconFile;               // ico: only when the file exists
    QString vendorName;             // name
    QString versionLabel = QStringLiteral("版本:V5.8");  // ver
    QString compilingUnit;          // dw
    QString startPicture;           // pic: covers the start form
    QString formPicture;            // pic or pic1: the picture that stays (About view)
    QString statusText;             // tel
    QString siteHost;               // url
    QString helpSetting;            // help
    bool hasVendorName = false;
    bool hasStatusText = false;
    bool hideOnlineService = false; // fw=0: miEfw
    bool hideWebsite = false;       // wz=0: miHwz
    bool hideVersionNotes = false;  // new=0: miHjc
    bool hideTipOfDay = false;      // day=0: miHday
    bool hideOnlineUpgrade = false; // sj=0: miHlive
};

// The fields of a MainPro.ini text (see readDelimitedFields): a field ends
// at a comma or a line end, a field in double quotes may hold commas and
// loses its quotes, and at most 18 fields are read.
// Each field is split at its first "="; only the key is lower-cased (values
// keep their case: titles, and file names on a case-sensitive system).
// Fields without "=" or with an empty value are dropped.
QVector<QPair<QString, QString>> parseMainProIni(const QString &text);

// Applies the fields in order, later ones overriding earlier ones. Picture
// and icon names are joined to folder and taken only when the file exists.
StartupSettings resolveStartupSettings(const QVector<QPair<QString, QString>> &fields, const QString &folder);

// Reads folder/MainPro.ini (UTF-8, else GB18030). A missing file gives the
// start values.
StartupSettings readStartupSettings(const QString &folder);

} // namespace Quadrel
