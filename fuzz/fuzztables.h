#pragma once

#include "forkedreader.h"
#include "fuzzinput.h"
#include "platform/tables/outsidereader.h"
#include "platform/tables/tablesource.h"

#include <QFile>

#include <memory>

namespace QuadrelFuzz {

// What the reader does with a file, here in this process: for the formats
// read by code of ours alone, so that the fuzzer sees inside.
inline void readInProcess(Quadrel::OutsideKind kind, const QString &path)
{
    const QString scratch = scratchFolder() + QStringLiteral("/rows.sqlite");
    QFile::remove(scratch);
    QString error;
    Quadrel::readOutsideTables(kind, path, scratch, {}, &error);
}

// What an import does with a file: open it by its extension and read every
// table it names. Access, Paradox and .xls files go through the reader
// (forked, see forkedreader.h) and come back through the program's path;
// dBase tables are read as the reader reads them, in this process; workbooks
// are read in the program.
inline void readEveryTable(const uint8_t *data, size_t size, const QString &name)
{
    const QString path = writeInput(data, size, name);
    if (name.endsWith(QLatin1String(".dbf"))) {
        readInProcess(Quadrel::OutsideKind::Tables, path);
        return;
    }
    useForkedReader();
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
