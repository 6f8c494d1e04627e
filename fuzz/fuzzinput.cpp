#include "fuzzinput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace QuadrelFuzz {

namespace {

QTemporaryDir &scratch()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quadrel-fuzz-XXXXXX"));
    static const bool homeSet = [] {
        const QByteArray home = QFile::encodeName(dir.filePath(QStringLiteral("home")));
        QDir().mkpath(dir.filePath(QStringLiteral("home")));
        return setenv("QUADREL_HOME", home.constData(), 1) == 0;
    }();
    (void)homeSet;
    return dir;
}

} // namespace

QString scratchFolder()
{
    return scratch().path();
}

QString writeInput(const uint8_t *data, size_t size, const QString &name)
{
    const QString path = scratch().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        // A reader that kept the last input open or locked: a fault of the
        // reader, to be seen rather than fuzzed past.
        abort();
    }
    return path;
}

void clearScratch()
{
    QDir dir(scratchFolder());
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (!entry.startsWith(QLatin1String("input")))
            dir.remove(entry);
    }
}

} // namespace QuadrelFuzz
