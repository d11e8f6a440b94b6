// The screen is reached through the platform's bitmap calls only.
#pragma once

#include "resources/surface.h"

namespace k17::d3dm {

// Both take a rectangle that lies inside the surface.
d3dm_result blit_to_screen(const d3dm_surface& source, const d3dm_rect& rect, int32_t x, int32_t y);
d3dm_result read_screen(d3dm_surface& primary, const d3dm_rect& rect);

}  // namespace k17::d3dm
