#include "exchange/projectmerge.h"
#include "fuzzinput.h"

#include <QFile>

// A project file chosen for a merge: its item tree read for the merge
// window, then the merge itself with every item ticked, into a new project of
// the scratch folder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QuadrelFuzz::writeInput(data, size, QStringLiteral("input.qdrp"));
    Quadrel::MergeFile file;
    QString error;
    if (Quadrel::readMergeFile(path, &file, &error) && !file.nodes.isEmpty()) {
        const QString target = QuadrelFuzz::scratchFolder() + QStringLiteral("/合并.qdrp");
        Quadrel::hbgc({file}, QStringLiteral("合并"), target, Quadrel::SourceUpgrade(), &error);
    }
    QuadrelFuzz::clearScratch();
    return 0;
}
