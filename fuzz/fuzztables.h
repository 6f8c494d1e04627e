#pragma once

#include "fuzzinput.h"
#include "platform/tables/outsidereader.h"
#include "platform/tables/tablesource.h"

#include <QFile>

#include <memory>

namespace QuadrelFuzz {

// What the reader program does with a file from another program, here in
// this process so that the sanitizers see inside the format libraries.
inline void readOutside(Quadrel::OutsideKind kind, const QString &path)
{
    const QString scratch = scratchFolder() + QStringLiteral("/rows.sqlite");
    QFile::remove(scratch);
    QString error;
    Quadrel::readOutsideTables(kind, path, scratch, {}, &error);
}

// What an import does with a file: open it by its extension and read every
// table it names. The formats of other programs are read as the reader
// program reads them; only workbooks of our own reader stay in the program.
inline void readEveryTable(const uint8_t *data, size_t size, const QString &name)
{
    const QString path = writeInput(data, size, name);
    if (!name.endsWith(QLatin1String(".xlsx"))) {
        readOutside(Quadrel::OutsideKind::Tables, path);
        return;
    }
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
