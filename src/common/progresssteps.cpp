/*
 * Drives the context's progress callback. Construction and destruction both report 0 of the
 * maximum, and setValue reports its value clamped into 0…maximum.
 */
#include "common/progresssteps.h"

#include <QtGlobal>

namespace Quadrel {

ProgressSteps::ProgressSteps(const ProjectContext &ctx, int maximum)
    : m_ctx(ctx)
    , m_maximum(qMax(maximum, 0))
{
    m_ctx.reportProgress(0, m_maximum);
}

ProgressSteps::~ProgressSteps()
{
    m_ctx.reportProgress(0, m_maximum);
}

void ProgressSteps::setValue(int value)
{
    m_value = qBound(0, value, m_maximum);
    m_ctx.reportProgress(m_value, m_maximum);
}

} // namespace Quadrel
