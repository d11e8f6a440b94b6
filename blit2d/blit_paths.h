// The four command sequences of a blit. Each takes a state with both surfaces set.
#pragma once

#include "context.h"

n2d_status plain_blit(n2d_context& context, const n2d_draw_state& state);
n2d_status overlapping_copy(n2d_context& context, const n2d_draw_state& state);
n2d_status rotated_blit(n2d_context& context, const n2d_draw_state& state);
// Reads what lies in the destination from `backdrop`: the destination, or a copy of its size.
n2d_status composite_blit(n2d_context& context, const n2d_draw_state& state, n2d_surface& backdrop);

constexpr bool same_size(const n2d_rect& a, const n2d_rect& b) {
    return a.width == b.width && a.height == b.height;
}
