/*
 * Reads each input as a Paradox table file, input.db, the way an import does.
 */
#include "fuzztables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QuadrelFuzz::readEveryTable(data, size, QStringLiteral("input.db"));
    return 0;
}
