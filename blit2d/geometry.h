// From the rotated frame that the application sees to a surface's own coordinates, and the
// constants that place the unit square.
#pragma once

#include <array>

#include "draw_state.h"
#include "surface.h"

constexpr bool is_sideways(int32_t degrees) { return degrees % 180 != 0; }

// All of the surface, in its rotated frame.
n2d_rect whole_surface(const n2d_surface& surface, int32_t degrees);
n2d_rect to_surface(const n2d_rect& rect, const n2d_surface& surface, int32_t degrees);
n2d_rect from_surface(const n2d_rect& rect, const n2d_surface& surface, int32_t degrees);
n2d_point to_surface(n2d_point point, const n2d_surface& surface, int32_t degrees);

// The state's rectangle, or without one the whole surface: as given, and in surface coordinates.
n2d_rect source_rect(const n2d_draw_state& state);
n2d_rect destination_rect(const n2d_draw_state& state);
n2d_rect source_area(const n2d_draw_state& state);
n2d_rect destination_area(const n2d_draw_state& state);

// Batches carry their rectangles as vertices, so the destination rectangle does not bound them.
enum class Bounds { Surface, DestinationRect };
n2d_rect n2d_scissor_for(const n2d_draw_state& state, Bounds bounds);

// Half the size, then the centre.
using Placement = std::array<float, 4>;
Placement placement_of(const n2d_rect& rect);
// The same, as fractions of a surface's size.
Placement texture_placement(const n2d_rect& rect, const n2d_surface& surface);

// The three columns, each padded with a 0, of the matrix that turns the unit square onto a
// rectangle.
std::array<float, 12> transform_matrix(const n2d_rect& rect, int32_t degrees);
