#include "fuzztables.h"
#include "platform/db/database.h"

// An Access file reaches the program two ways: an import reads its tables
// as a table source, and the conversions and the price tables copy them
// into SQLite; the reader does both, and the program takes its rows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QuadrelFuzz::readEveryTable(data, size, QStringLiteral("input.mdb"));
    const QString path = QuadrelFuzz::scratchFolder() + QStringLiteral("/input.mdb");
    QString error;
    Quadrel::accessTableNames(path, &error);
    Quadrel::openAccessAsDatabase(path, {}, &error);
    return 0;
}
