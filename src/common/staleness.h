#pragma once

#include <QString>

#include <array>
#include <initializer_list>

namespace Quadrel {

class Database;

// The tables of an item that wait for a computation. A kind is one mark for
// the whole open project, not one per item: an edit of any item marks it and
// the next computation of the item on screen clears it, as the window always
// computes the item it shows before it shows another.
enum class StaleKind {
    Machines,   // 表三乙 and 表三丙, rebuilt from the consumption lists
    Materials,  // 表四, rebuilt from the consumption lists
    Table2,     // 表二
    Table1,     // 表五甲 and 表一
};

// What is stale is kept on the project connection itself, in a temporary
// table that never reaches the saved file. A writer marks it in the same
// transaction as the rows it wrote, so a rollback takes the mark back with
// them and no caller has to remember what it was before. The table dies with
// its connection: a project opened (or reopened after Save As) starts with
// nothing stale.
class Staleness
{
public:
    explicit Staleness(Database &project) : m_project(project) {}

    bool isStale(StaleKind kind) const;
    bool anyStale() const;

    // False with the reason when the mark could not be written; the caller
    // then rolls back what it wrote with it.
    bool mark(StaleKind kind, QString *error = nullptr);
    bool mark(std::initializer_list<StaleKind> kinds, QString *error = nullptr);
    bool clear(StaleKind kind, QString *error = nullptr);
    bool clear(std::initializer_list<StaleKind> kinds, QString *error = nullptr);

private:
    Database &m_project;
};

// One computation that brings stale tables up to date.
enum class PendingComputation {
    Rejxb,  // 表三乙/丙 rebuilt from the consumption lists, with their totals
    Rcj,    // 表四 rebuilt from the consumption lists
    Jsb2,   // 表二
    Jsb5,   // 表五甲
    Jsb1,   // 表一 and the item total, from 表五甲
};

struct ScheduledComputation
{
    PendingComputation computation;
    StaleKind due;  // runs when this kind is stale at its turn
};

// The one order in which pending computations run, as the tables feed one
// another: the consumption-based tables first, then 表二 from them, then
// 表五甲 and 表一 from 表二. Each step is due when its kind is stale at its
// turn, so a step that marks a later table stale (表四 marks 表二, 表二 marks
// 表五甲 and 表一) brings that one in too.
const std::array<ScheduledComputation, 5> &pendingSchedule();

} // namespace Quadrel
