// Works out the vertices and indices of grids and rings.
#include "sample_mesh.h"

#include <cmath>
#include <numbers>

namespace sample {

Grid make_grid(int columns, int rows, Vertex (*surface)(float u, float v)) {
    Grid grid;
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column <= columns; ++column) {
            const int corner = static_cast<int>(grid.vertices.size());
            grid.vertices.push_back(surface(float(column) / columns, float(row) / rows));
            if (row == rows || column == columns) continue;
            for (const int step : {0, 1, columns + 1, columns + 1, 1, columns + 2})
                grid.indices.push_back(static_cast<uint16_t>(corner + step));
        }
    }
    return grid;
}

Vertex ring_vertex(float u, float v, float radius, float tube_radius) {
    constexpr float kTurn = 2 * std::numbers::pi_v<float>;
    const float x = std::cos(u * kTurn), y = std::sin(u * kTurn);
    const float outward = std::cos(v * kTurn), upward = std::sin(v * kTurn);
    const float from_axis = radius + tube_radius * outward;
    return {{x * from_axis, y * from_axis, tube_radius * upward},
            {x * outward, y * outward, upward}};
}

}  // namespace sample
