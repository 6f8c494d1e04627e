#pragma once

namespace Quadrel {

// A step the user may stop while it runs on the window's thread, such as a
// report template's query that might never end. The step asks
// stopRequested() often; the window's kind shows a box with the step's text
// and 取消 once the step has run about a second (cancellableStepDelayMs),
// keeps the windows painted meanwhile and answers true once 取消 was
// pressed. The box goes when the object goes.
class Canceller
{
public:
    virtual ~Canceller() = default;
    virtual bool stopRequested() = 0;
};

constexpr int cancellableStepDelayMs = 1000;

} // namespace Quadrel
