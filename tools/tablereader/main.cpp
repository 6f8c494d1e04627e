// quadrel_tablereader KIND FILE SCRATCH [TABLE…]: reads FILE with the
// readers of its format and writes its tables to the SQLite file SCRATCH.
// The program runs it under a time and a memory limit, so that whatever a
// damaged file does to the readers happens here.

#include "platform/tables/outsidereader.h"

#include <QFile>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// QUADREL_TABLEREADER_FAULT makes the reader fail as a damaged file makes
// the libraries fail, so the tests can show what the program does then.
void failOnRequest()
{
    const char *fault = std::getenv("QUADREL_TABLEREADER_FAULT");
    if (!fault)
        return;
    if (std::strcmp(fault, "abort") == 0)
        std::abort();
    if (std::strcmp(fault, "crash") == 0) {
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    }
    if (std::strcmp(fault, "hang") == 0) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (std::strcmp(fault, "spin") == 0) {
        // A loop that keeps the processor busy, as a damaged file can make
        // a format library do.
        for (volatile unsigned long turn = 0;; turn = turn + 1) {
        }
    }
    if (std::strcmp(fault, "allocate") == 0) {
        // Small blocks come from the heap, which grows until the memory
        // limit stops it; without the limit only the clock would.
        std::vector<char *> blocks;
        for (;;) {
            char *block = static_cast<char *>(std::malloc(64 << 10));
            if (!block)
                std::abort();
            block[0] = 1;
            blocks.push_back(block);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    failOnRequest();
    // No QCoreApplication: nothing here needs one, and the program waits for
    // every millisecond this one takes to start.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    return Quadrel::outsideReaderMain(arguments);
}
