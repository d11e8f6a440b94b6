// The outlines of line segments.
#pragma once

#include <array>

#include "fragment/interpolation.h"
#include "geometry/window.h"

namespace k17::gpu {

struct LineShape {
    std::array<WindowPoint, 4> outline{};
    Plane along;   // 0 at the start and 1 at the end
    Plane across;  // 0 at one side and 1 at the other
};

// One run of `width` pixels at each step along the longer axis. The end's pixel is left out unless
// `last_pixel` is set, so that joined segments touch no pixel twice.
LineShape aliased_line(WindowPoint start, WindowPoint end, float width, bool last_pixel);

// A rectangle centred on the segment, for multisampling.
LineShape rectangular_line(WindowPoint start, WindowPoint end, float width);

}  // namespace k17::gpu
