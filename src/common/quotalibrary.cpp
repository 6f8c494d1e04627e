#include "common/quotalibrary.h"

#include "common/programfolder.h"
#include "common/shippedfeerates.h"
#include "platform/base/errortext.h"

#include <QFileInfo>


namespace Quadrel {

namespace {

struct EditionRow
{
    const char *variantName;
    const char *family;
    const char *standardCode;
    const char *extension;
    const char *word;
    bool firstLibraryPassword;
};

// The one table of editions. The start values fill what a row leaves alone:
// family "", extension qdrp, word "", the configured project password.
constexpr EditionRow kNoVariantRow = {"", "1", "?", "qdrp", "", false};
constexpr EditionRow kNamedRows[] = {
    {"广电定额", "2", "9", "qdrv", "广电", false},
    {"广电定额2016", "2", "#1", "qdrv", "广电", false},
    {"通信定额2016", "", "#2", "qdrp", "通信", false},
    {"通信定额2017", "", "#3", "qdrp", "通信", true},
};
constexpr EditionRow kOtherNameRow = {"", "", "?8", "qdrp", "通信", false};

QuotaEdition toEdition(const EditionRow &row, const QString &variantName)
{
    QuotaEdition edition;
    edition.variantName = variantName;
    edition.editionFamily = QString::fromUtf8(row.family);
    edition.quotaStandardCode = QString::fromUtf8(row.standardCode);
    edition.projectExtension = QString::fromUtf8(row.extension);
    edition.editionWord = QString::fromUtf8(row.word);
    edition.firstLibraryPassword = row.firstLibraryPassword;
    return edition;
}

bool isPlainName(const QString &name)
{
    return !name.trimmed().isEmpty() && !name.startsWith(QLatin1Char('.'))
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QStringLiteral("..")) && !name.contains(QChar(0));
}

// Opens the library into a database of its own, so that a failure never
// disturbs the library that is open now.
bool openLibraryFile(const QString &name, Database &library, QString *error)
{
    const QString path = quotaLibraryPath(name);
    if (path.isEmpty() || !library.open(path)
        || !library.hasTable(QStringLiteral("dek")) || !library.hasTable(QStringLiteral("list_dw"))) {
        library.close();
        setError(error, libraryOpenFailedMessage(name));
        return false;
    }
    // A library the correction cannot be written to (a read-only file) still
    // opens, with the rates it holds.
    correctShippedFeeRates(library);
    return true;
}

QString rowNumberList()
{
    QString list;
    for (int n = 1; n <= 500; ++n)
        list += QString::number(n) + QLatin1Char('\r');
    return list;
}

} // namespace

const QVector<QuotaEdition> &namedQuotaEditions()
{
    static const QVector<QuotaEdition> editions = [] {
        QVector<QuotaEdition> list;
        for (const EditionRow &row : kNamedRows)
            list.append(toEdition(row, QString::fromUtf8(row.variantName)));
        return list;
    }();
    return editions;
}

QuotaEdition quotaEditionFor(bool hasVariantRow, const QString &variantName)
{
    if (!hasVariantRow)
        return toEdition(kNoVariantRow, QString());
    for (const QuotaEdition &edition : namedQuotaEditions()) {
        if (edition.variantName == variantName)
            return edition;
    }
    return toEdition(kOtherNameRow, variantName);
}

QString quotaLibraryPath(const QString &name)
{
    if (!isPlainName(name))
        return QString();
    return programFile(QStringLiteral("定额文件/") + name + QStringLiteral(".qdlb"));
}

QString libraryOpenFailedMessage(const QString &name)
{
    return QStringLiteral("对不起！定额库[") + name + QStringLiteral("]无法打开！");
}

QString libraryDisplayName(const Database &library)
{
    if (!library.isOpen())
        return QString();
    const QString file = QFileInfo(library.path()).completeBaseName();
    if (file.compare(QLatin1String("db"), Qt::CaseInsensitive) != 0)
        return file;
    const QString edition =
        library.queryValue(QStringLiteral("SELECT name FROM Variants ORDER BY rowid LIMIT 1")).toString().trimmed();
    return edition.isEmpty() ? file : edition;
}

bool OpenQuotaLibrary(AppState &state, const QString &name, QString *error)
{
    Database library;
    if (!openLibraryFile(name, library, error))
        return false;
    state.libraryConnection = std::move(library);
    return true;
}

namespace {

bool selectLibrary(AppState &state, const QString &name, bool keepOpen, QString *error)
{
    Database reopened;
    const bool kept = keepOpen && state.libraryConnection.readsFileAt(quotaLibraryPath(name));
    if (!kept && !openLibraryFile(name, reopened, error))
        return false;
    const Database &library = kept ? state.libraryConnection : reopened;

    // The Variants row is read by rowid, which is the id order of the table;
    // a library without the table counts as one without a row.
    bool hasVariantRow = false;
    const QVariant variantName = library.queryValue(
        QStringLiteral("SELECT name FROM Variants ORDER BY rowid LIMIT 1"), {}, &hasVariantRow);
    const QuotaEdition edition = quotaEditionFor(hasVariantRow, variantName.toString());

    QString units;
    for (const QVariantList &row : library.queryRows(QStringLiteral("SELECT 单位 FROM list_dw ORDER BY rowid")))
        units += row.value(0).toString() + QLatin1Char('|');

    if (!kept)
        state.libraryConnection = std::move(reopened);
    state.editionFamily = edition.editionFamily;
    state.quotaStandardCode = edition.quotaStandardCode;
    state.projectExtension = edition.projectExtension;
    state.editionWord = edition.editionWord;
    state.projectPassword = edition.firstLibraryPassword ? state.config.libraryPassword1
                                                         : state.config.projectPassword;
    state.unitList = units;
    state.rowNumberList = rowNumberList();
    return true;
}

} // namespace

bool SelectQuotaLibrary(AppState &state, const QString &name, QString *error)
{
    return selectLibrary(state, name, false, error);
}

bool SelectQuotaLibraryKeepingOpen(AppState &state, const QString &name, QString *error)
{
    // A project of the library open now, opened after another, reads it as
    // it is: the library's windows and panels stay on the same connection,
    // and the file is not opened and checked again. A file put over it
    // since is another library and is opened anew.
    return selectLibrary(state, name, true, error);
}

} // namespace Quadrel
