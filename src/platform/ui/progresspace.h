#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace Quadrel {

// Long work reports its progress at every step (value out of maximum, 0
// when it starts and when it ends); a bar drawn at every step cost more
// than the work itself, and one that flashes up for a moment tells the
// user nothing. The pace passes a step on to the bar only once the work
// has run long enough to need a bar, and then at most every interval;
// the end always reaches a bar that shows a step. Copies share one pace
// (a computation's context carries a copy of the window's).
class ProgressPace
{
public:
    using Show = std::function<void(int value, int maximum)>;
    // Milliseconds from any fixed moment.
    using Clock = std::function<qint64()>;

    static constexpr qint64 defaultDelay = 300;
    static constexpr qint64 defaultInterval = 100;

    explicit ProgressPace(Show show, Clock clock = {}, qint64 delay = defaultDelay,
                          qint64 interval = defaultInterval);

    void operator()(int value, int maximum);

private:
    struct State
    {
        Show show;
        Clock clock;
        qint64 delay = 0;
        qint64 interval = 0;
        qint64 started = -1; // when the work began; -1 before any
        qint64 shownAt = -1; // when a step was last shown; -1 while none shows
    };
    std::shared_ptr<State> m_state;
};

} // namespace Quadrel
