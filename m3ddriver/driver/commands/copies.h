// Moving pixels between surfaces.
#pragma once

#include "resources/surface.h"

namespace k17::d3dm {

// A rectangle inside its surface.
struct SurfaceArea {
    d3dm_surface& surface;
    d3dm_rect rect;
};

// Makes `surface` one that the back end can read and write, to live within one command.
bool init_temporary(d3dm_surface& surface, d3dm_context& context, const d3dm_rect& size,
                    Format format);
bool stretch_copy(d3dm_context& context, const SurfaceArea& from, const SurfaceArea& to,
                  Filter filter);

}  // namespace k17::d3dm
