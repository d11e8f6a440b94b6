// The geometry of the 3D samples: grids of triangles over a surface, and the surface of a ring.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sample {

struct Vertex {
    std::array<float, 3> position;
    std::array<float, 3> normal;
    std::array<float, 2> tex_coord;
};

struct Grid {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;  // of triangles that turn from u towards v
};

// Quads over a surface that is given for u and v from 0 to 1.
Grid make_grid(int columns, int rows, Vertex (*surface)(float u, float v));

// A point of a ring about the z axis, without texture coordinates. u goes round the axis, and v
// round the tube.
Vertex ring_vertex(float u, float v, float radius, float tube_radius);

}  // namespace sample
