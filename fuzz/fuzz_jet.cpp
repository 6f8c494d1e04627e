#include "fuzztables.h"

// An Access file reaches the program two ways: an import reads its tables
// as a table source, and the conversions and the price tables copy them
// into SQLite; the reader program does both.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QuadrelFuzz::readEveryTable(data, size, QStringLiteral("input.mdb"));
    QuadrelFuzz::readOutside(Quadrel::OutsideKind::Jet, QuadrelFuzz::scratchFolder() + QStringLiteral("/input.mdb"));
    return 0;
}
