/*
 * Reads the start-up settings file in two steps. parseMainProIni turns the text into trimmed
 * key/value pairs, and resolveStartupSettings applies those pairs in order onto a default
 * StartupSettings. readStartupSettings joins the two steps, and a missing or unreadable file gives
 * the default settings.
 */
#include "shell/mainproini.h"

#include "common/delimitedfields.h"
#include "common/textfile.h"

#include <QFileInfo>

namespace Quadrel {

namespace {

// Any fields past the eighteenth are ignored.
constexpr int MaxFields = 18;

QString existingFile(const QString &folder, const QString &name)
{
    // An empty name would otherwise join to the folder path itself.
    if (name.isEmpty())
        return QString();
    const QString path = folder + QLatin1Char('/') + name;
    const QFileInfo info(path);
    // isFile is false for a directory or a missing file. The caller then keeps its earlier value.
    return info.isFile() ? path : QString();
}

} // namespace

QVector<QPair<QString, QString>> parseMainProIni(const QString &text)
{
    const QStringList fields = readDelimitedFields(text, MaxFields);

    QVector<QPair<QString, QString>> pairs;
    for (const QString &field : qAsConst(fields)) {
        // The split is at the first "=", so a value may itself hold "=". Example: "url=a=b" gives
        // the key "url" and the value "a=b".
        const int eq = field.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Example: " SName =X" gives the key "sname".
        const QString key = field.left(eq).trimmed().toLower();
        const QString value = field.mid(eq + 1).trimmed();
        // An empty value is dropped, so "ver=" keeps the default version label.
        if (value.isEmpty())
            continue;
        pairs.append({key, value});
    }
    return pairs;
}

StartupSettings resolveStartupSettings(const QVector<QPair<QString, QString>> &fields, const QString &folder)
{
    StartupSettings s;
    for (const auto &[key, value] : fields) {
        // Only the exact text "0" hides an item. Any other value sets the flag false, so a later
        // "fw=1" undoes an earlier "fw=0".
        const bool zero = value == QLatin1String("0");
        if (key == QLatin1String("sname")) {
            s.appTitle = value;
        } else if (key == QLatin1String("isdb")) {
            s.libraryPasswordChoice = value;
        } else if (key == QLatin1String("ico")) {
            const QString path = existingFile(folder, value);
            if (!path.isEmpty())
                s.iconFile = path;
        } else if (key == QLatin1String("name")) {
            s.vendorName = value;
            // Empty values never reach this point, so the flag means a non-empty name was given.
            s.hasVendorName = true;
        } else if (key == QLatin1String("ver")) {
            s.versionLabel = value;
        } else if (key == QLatin1String("dw")) {
            s.compilingUnit = value;
        } else if (key == QLatin1String("pic")) {
            const QString path = existingFile(folder, value);
            // Example: "pic=a.jpg" followed by "pic1=b.jpg" gives a start picture of a.jpg and a
            // form picture of b.jpg. If pic comes last, both become a.jpg.
            if (!path.isEmpty()) {
                s.startPicture = path;
                s.formPicture = path;
            }
        } else if (key == QLatin1String("pic1")) {
            const QString path = existingFile(folder, value);
            if (!path.isEmpty())
                s.formPicture = path;
        } else if (key == QLatin1String("tel")) {
            s.statusText = value;
            s.hasStatusText = true;
        } else if (key == QLatin1String("url")) {
            s.siteHost = value;
        } else if (key == QLatin1String("help")) {
            s.helpSetting = value;
        } else if (key == QLatin1String("fw")) {
            s.hideOnlineService = zero;
        } else if (key == QLatin1String("wz")) {
            s.hideWebsite = zero;
        } else if (key == QLatin1String("new")) {
            s.hideVersionNotes = zero;
        } else if (key == QLatin1String("day")) {
            s.hideTipOfDay = zero;
        } else if (key == QLatin1String("sj")) {
            s.hideOnlineUpgrade = zero;
        }
    }
    return s;
}

StartupSettings readStartupSettings(const QString &folder)
{
    const QString path = folder + QStringLiteral("/MainPro.ini");
    if (!QFileInfo(path).isFile())
        return StartupSettings();
    bool ok = false;
    const QString text = readTextFile(path, &ok);
    // A file that exists but cannot be read also gives the default settings.
    if (!ok)
        return StartupSettings();
    return resolveStartupSettings(parseMainProIni(text), folder);
}

} // namespace Quadrel
