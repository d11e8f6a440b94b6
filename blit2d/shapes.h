// n2dDrawRect and n2dDrawLine.
#pragma once

#include "context.h"

n2d_status n2d_draw_rect(n2d_context& context, int32_t mode);
n2d_status n2d_draw_line(n2d_context& context, n2d_point start, n2d_point end, uint32_t flags);
