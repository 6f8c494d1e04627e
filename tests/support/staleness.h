#pragma once

#include "common/appstate.h"
#include "common/staleness.h"

#include <gtest/gtest.h>

namespace QuadrelTest {

// What is stale on the open project of state.
inline bool stale(Quadrel::AppState &state, Quadrel::StaleKind kind)
{
    return Quadrel::Staleness(state.projectConnection).isStale(kind);
}

// Marks or clears one kind as an earlier edit or computation would have.
inline void setStale(Quadrel::AppState &state, Quadrel::StaleKind kind, bool on)
{
    Quadrel::Staleness staleness(state.projectConnection);
    QString error;
    ASSERT_TRUE(on ? staleness.mark(kind, &error) : staleness.clear(kind, &error)) << error.toStdString();
}

} // namespace QuadrelTest
