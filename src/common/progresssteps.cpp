#include "common/progresssteps.h"

#include <QtGlobal>

namespace Quadrel {

ProgressSteps::ProgressSteps(const AppState &state, int maximum)
    : m_state(state)
    , m_maximum(qMax(maximum, 0))
{
    if (m_state.progress)
        m_state.progress(0, m_maximum);
}

ProgressSteps::~ProgressSteps()
{
    if (m_state.progress)
        m_state.progress(0, m_maximum);
}

void ProgressSteps::setValue(int value)
{
    m_value = qBound(0, value, m_maximum);
    if (m_state.progress)
        m_state.progress(m_value, m_maximum);
}

} // namespace Quadrel
