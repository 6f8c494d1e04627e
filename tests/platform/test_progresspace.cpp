// Long work's progress on the bar at a human pace.
#include "platform/ui/progresspace.h"

#include <QVector>

#include <gtest/gtest.h>

#include <utility>

using namespace Quadrel;

namespace {

struct Step
{
    qint64 at; // ms
    int value;
};

// Work of steps maximum steps, one every every ms from start (value 0 at
// start and at the end).
QVector<Step> work(qint64 start, int steps, qint64 every)
{
    QVector<Step> sequence {{start, 0}};
    for (int n = 1; n <= steps; ++n)
        sequence.append({start + n * every, n});
    sequence.append({start + steps * every, 0});
    return sequence;
}

// What the bar is given: (ms, value) pairs.
QVector<std::pair<qint64, int>> shown(const QVector<Step> &steps)
{
    qint64 now = 0;
    QVector<std::pair<qint64, int>> bar;
    ProgressPace pace([&](int value, int) { bar.append({now, value}); }, [&now] { return now; });
    for (const Step &step : steps) {
        now = step.at;
        pace(step.value, 100);
    }
    return bar;
}

} // namespace

TEST(ProgressPace, ShowsOnlyWorkThatNeedsABarAndAtMostTenTimesASecond)
{
    const struct
    {
        const char *name;
        QVector<Step> steps;
        QVector<std::pair<qint64, int>> bar;
    } cases[] = {
        // 100 steps in 200 ms: over before a bar would help; not even the end.
        {"short work", work(0, 100, 2), {}},
        // 100 steps of 10 ms: from 300 ms on, every 100 ms; then back to 0.
        {"long work",
         work(0, 100, 10),
         {{300, 30}, {400, 40}, {500, 50}, {600, 60}, {700, 70}, {800, 80}, {900, 90}, {1000, 100}, {1000, 0}}},
        // Slow steps each show, the first once the delay is past.
        {"slow steps", work(0, 3, 500), {{500, 1}, {1000, 2}, {1500, 3}, {1500, 0}}},
        // A long piece and a short one after it: the short one shows nothing.
        {"long then short",
         work(0, 4, 250) + work(2000, 10, 5),
         {{500, 2}, {750, 3}, {1000, 4}, {1000, 0}}},
        // Work that reports no start is timed from its first step.
        {"no start", {{1000, 1}, {1200, 2}, {1400, 3}, {1600, 4}, {1700, 0}}, {{1400, 3}, {1600, 4}, {1700, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(c.steps), c.bar);
    }
}
