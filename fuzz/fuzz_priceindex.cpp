#include "common/textfile.h"
#include "fuzzinput.h"
#include "libraries/pricedownload.h"

#include <QDir>

// The price-file index (qdpf.ini) of the maker's site as the download window
// reads it: its entries, the file each one names and which ones are offered.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QuadrelFuzz::writeInput(data, size, QStringLiteral("input-qdpf.ini"));
    const Quadrel::PriceIndex index = Quadrel::readPriceIndex(Quadrel::readTextFile(path));
    if (index.entries.size() > 99)
        abort();
    const QString folder = QuadrelFuzz::scratchFolder() + QStringLiteral("/价格文件");
    QDir().mkpath(folder);
    for (const QString &entry : index.entries) {
        Quadrel::priceEntryName(entry);
        const QString file = Quadrel::priceEntryFileName(entry);
        // The name is joined to the price folder: it must stay a plain name in it.
        if (!file.isEmpty() && (file.contains(QLatin1Char('/')) || file == QLatin1String("..") || file == QLatin1String(".")))
            abort();
    }
    Quadrel::priceEntriesToOffer(index, folder);
    Quadrel::priceDownloadNotice(index.entries);
    return 0;
}
