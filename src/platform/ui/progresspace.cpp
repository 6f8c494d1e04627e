/*
 * Throttles progress reports to a show callback: nothing shows until delay ms after the first
 * step, then at most one step per interval ms; a value of zero or less restarts the timing. Copies
 * share one State.
 */
#include "platform/ui/progresspace.h"

#include <QElapsedTimer>

namespace Quadrel {

ProgressPace::ProgressPace(Show show, Clock clock, qint64 delay, qint64 interval)
    : m_state(std::make_shared<State>())
{
    m_state->show = std::move(show);
    m_state->clock = std::move(clock);
    m_state->delay = delay;
    m_state->interval = interval;
    if (!m_state->clock) {
        // Without a clock, a timer started on the first call counts milliseconds.
        m_state->clock = [timer = std::make_shared<QElapsedTimer>()] {
            if (!timer->isValid())
                timer->start();
            return timer->elapsed();
        };
    }
}

void ProgressPace::operator()(int value, int maximum)
{
    State &s = *m_state;
    const qint64 now = s.clock();
    if (value <= 0) {
        // A start or an end: the bar goes back to empty if it showed a step.
        if (s.shownAt >= 0)
            s.show(0, maximum);
        s.shownAt = -1;
        s.started = now;
        return;
    }
    if (s.started < 0)
        s.started = now;
    // With delay 500 and interval 100, steps at 0, 200, 600 and 650 ms show only 600.
    if (now - s.started < s.delay || (s.shownAt >= 0 && now - s.shownAt < s.interval))
        return;
    s.shownAt = now;
    s.show(value, maximum);
}

} // namespace Quadrel
