// Solid fills and lines are collected, so that a run of them costs one submission. A batch is drawn
// with the state at its flush; the setters flush before they change anything that it depends on.
#pragma once

#include "context.h"

inline constexpr int32_t kBatchVertices = 128;
// The words that drawing lines may write, whether one alone or a batch of them.
inline constexpr int32_t kLineWords = 154;

n2d_status n2d_batch_fill(n2d_context& context);
n2d_status n2d_batch_line(n2d_context& context, n2d_point start, n2d_point end);
// Does nothing when no batch is pending.
n2d_status n2d_flush_batch(n2d_context& context);
