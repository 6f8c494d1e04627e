/*
 * Searches an external price table for candidates of a material, and walks the materials of the
 * table on screen one at a time. All three searches of PriceTableSearch end in read, which runs
 * one SELECT on 价格表 with bound parameters. read drops each row whose name an exact candidate
 * already has, so a list shown beside the exact one repeats none of it. MaterialWalk keeps its own
 * copy of the rows, a position and the material last shown.
 */
#include "libraries/pricetable.h"

#include "platform/db/database.h"
#include "platform/tables/outsidereader.h"

namespace Quadrel {

namespace {

// Wraps text so a LIKE matches it anywhere in the field; escapeLike escapes the text's own % and
// _, so they match literally.
QString containing(const QString &text)
{
    return QStringLiteral("%") + escapeLike(text) + QStringLiteral("%");
}

} // namespace

QVector<PriceTableEntry> PriceTableSearch::read(const QString &where, const QVariantList &params,
                                                const QVector<PriceTableEntry> &exact) const
{
    QVector<PriceTableEntry> entries;
    Statement statement = m_db.prepare(QStringLiteral("SELECT bh, mc, xhgg, dw, dj, note FROM 价格表 WHERE ") + where
                                       + QStringLiteral(" ORDER BY rowid"));
    // A statement that does not prepare, as on a database without 价格表, gives an empty list rather
    // than an error.
    if (!statement.isValid())
        return entries;
    statement.bindAll(params);
    while (statement.next()) {
        PriceTableEntry entry {statement.value(0).toString(), statement.value(1).toString(),
                               statement.value(2).toString(), statement.value(3).toString(),
                               statement.value(4).toString(), statement.value(5).toString()};
        // Case is ignored here, so an exact candidate named 电缆A also hides a row named 电缆a.
        const bool named = std::any_of(exact.cbegin(), exact.cend(), [&](const PriceTableEntry &shown) {
            return shown.name.compare(entry.name, Qt::CaseInsensitive) == 0;
        });
        if (!named)
            entries.append(entry);
    }
    return entries;
}

QVector<PriceTableEntry> PriceTableSearch::exactMatches(const QString &code, const QString &name) const
{
    return read(QStringLiteral("cjid=? COLLATE NOCASE OR mc=? COLLATE NOCASE"), {code, name}, {});
}

QVector<PriceTableEntry> PriceTableSearch::fuzzyMatches(const QString &name,
                                                        const QVector<PriceTableEntry> &exact) const
{
    QStringList conditions;
    QVariantList params;
    for (const QString &piece : namePieces(name)) {
        conditions.append(QStringLiteral("mc LIKE ? ESCAPE '\\'"));
        params.append(containing(piece));
    }
    return read(conditions.join(QStringLiteral(" OR ")), params, exact);
}

QVector<PriceTableEntry> PriceTableSearch::query(const QString &number, const QString &name, const QString &modelSize,
                                                 const QVector<PriceTableEntry> &exact) const
{
    // An empty box becomes 无 rather than an empty pattern, which as %% would match every row.
    const auto boxText = [](const QString &text) { return text.isEmpty() ? QStringLiteral("无") : text; };
    return read(QStringLiteral("bh LIKE ? ESCAPE '\\' OR mc LIKE ? ESCAPE '\\' OR xhgg LIKE ? ESCAPE '\\'"),
                {containing(boxText(number)), containing(boxText(name)), containing(boxText(modelSize))}, exact);
}

QStringList PriceTableSearch::namePieces(const QString &name)
{
    if (name.size() <= 3)
        return {name};
    QStringList pieces;
    // Steps by two from the start: a five-character name gives the pieces at 0 and 2, and its
    // fifth character is left out; a six-character name gives three pieces.
    for (int at = 0; at + 2 <= name.size(); at += 2)
        pieces.append(name.mid(at, 2));
    return pieces;
}

QString MaterialWalk::describe(const ShownMaterial &material)
{
    return QStringList {material.code, material.name, material.modelSize, material.unit, material.price.toString()}.join(
        QLatin1Char('|'));
}

MaterialWalk::Step MaterialWalk::moveTo(int position)
{
    if (position <= 0) {
        m_position = 0;
        return Step::NoPrevious;
    }
    // Past the last row the walk returns to 0, so the next step starts again at row 1.
    if (position > m_rows.size()) {
        m_position = 0;
        return Step::Finished;
    }
    m_position = position;
    const ShownMaterial &row = m_rows.at(position - 1);
    // An empty code moves the position but keeps the earlier current material, whose code
    // replacements still write.
    if (row.code.isEmpty())
        return Step::EmptyCode;
    m_current = row;
    return Step::Shown;
}

std::unique_ptr<Database> openPriceTable(const QString &path, QString *error)
{
    // A price table kept as SQLite opens as it is; anything else is read
    // as an Access file, its 价格表 copied into memory.
    auto db = std::make_unique<Database>();
    if (db->open(path, nullptr, Database::Access::ReadOnly))
        return db;
    return openAccessAsDatabase(path, {QStringLiteral("价格表")}, error);
}

QString noPreviousMaterialMessage()
{
    return QStringLiteral("没有上一个材料!");
}

QString walkFinishedMessage()
{
    return QStringLiteral("选择已结束!");
}

} // namespace Quadrel
