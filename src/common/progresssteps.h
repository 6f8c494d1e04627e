#pragma once

#include "common/projectcontext.h"

namespace Quadrel {

// The steps of one computation on the context's progress: the bar starts at 0 of
// maximum and goes back to 0 when the computation ends, however it ends.
class ProgressSteps
{
public:
    ProgressSteps(const ProjectContext &ctx, int maximum);
    ~ProgressSteps();
    ProgressSteps(const ProgressSteps &) = delete;
    ProgressSteps &operator=(const ProgressSteps &) = delete;

    void step() { setValue(m_value + 1); }
    // Never past the maximum, so a bar never refuses the value.
    void setValue(int value);

private:
    const ProjectContext &m_ctx;
    int m_maximum = 0;
    int m_value = 0;
};

} // namespace Quadrel
