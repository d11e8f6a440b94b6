// n2dDrawBlit: chooses a path, after a copy into an intermediate surface where one pass is not
// enough.
#pragma once

#include "context.h"

n2d_status n2d_draw_blit(n2d_context& context);
