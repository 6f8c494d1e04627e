#include "fuzzinput.h"
#include "libraries/pricefile.h"

// A price file (.qdpf) as the editor and the price apply open and read it
// (a download is checked by the same opening).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QuadrelFuzz::writeInput(data, size, QStringLiteral("input.qdpf"));
    {
        Quadrel::PriceFile file;
        QString error;
        if (file.open(path, &error)) {
            file.basis();
            const QHash<QString, double> prices = file.marketPrices(&error);
            for (auto it = prices.cbegin(); it != prices.cend(); ++it) {
                double price = 0;
                file.marketPrice(it.key(), &price);
            }
        }
    }
    QuadrelFuzz::clearScratch();
    return 0;
}
