// A path as straight edges in surface coordinates, and filling them.
#pragma once

#include <complex>

#include "context.h"

namespace k17::vg {

using Point = std::complex<double>;

struct Edge {
    Point from, to;
};

// How many coordinates follow a segment command, or -1 for a byte that is none.
int coordinate_count(VGubyte command);

// Every subpath is closed.
std::vector<Edge> flatten(const Path& path, const Matrix& to_surface);

void fill(Context& context, const std::vector<Edge>& edges, const Color& color);

}  // namespace k17::vg
