#pragma once

#include "fuzzinput.h"
#include "platform/tables/tablesource.h"

#include <memory>

namespace QuadrelFuzz {

// What an import does with a file: open it by its extension and read every
// table it names.
inline void readEveryTable(const uint8_t *data, size_t size, const QString &name)
{
    const QString path = writeInput(data, size, name);
    QString error;
    std::unique_ptr<Quadrel::TableSource> source = Quadrel::openTableSource(path, &error);
    if (!source)
        return;
    const int count = source->tableNames().size();
    for (int i = 0; i < count; ++i) {
        Quadrel::TableData table;
        if (source->readTable(i, &table, &error)) {
            // Every row is as wide as the column list: callers index by column.
            for (const QStringList &row : table.rows) {
                if (row.size() != table.columns.size())
                    abort();
            }
        }
    }
}

} // namespace QuadrelFuzz
