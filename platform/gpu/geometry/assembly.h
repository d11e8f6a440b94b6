// Which of a draw's vertices make up each primitive.
#pragma once

#include <array>
#include <cstring>

#include "gpu/pipeline.h"

namespace k17::gpu {

// Vertices are counted from the start of the draw's range. Points and lines repeat their last.
struct Primitive {
    std::array<std::uint32_t, 3> ordinals;
    int first_provoking = 0;  // the corner that provokes when the first vertex does; else it is 2
};

inline std::uint32_t primitive_count(Topology topology, std::uint32_t vertices) {
    switch (topology) {
    case Topology::Points:
        return vertices;
    case Topology::Lines:
        return vertices / 2;
    case Topology::LineLoop:
        return vertices < 2 ? 0 : vertices;
    case Topology::LineStrip:
        return vertices < 2 ? 0 : vertices - 1;
    case Topology::TriangleStrip:
    case Topology::TriangleFan:
        return vertices < 3 ? 0 : vertices - 2;
    default:
        return vertices / 3;
    }
}

inline Primitive nth_primitive(Topology topology, std::uint32_t n, std::uint32_t vertices) {
    switch (topology) {
    case Topology::Points:
        return {{n, n, n}};
    case Topology::Lines:
        return {{2 * n, 2 * n + 1, 2 * n + 1}};
    case Topology::LineLoop:
    case Topology::LineStrip: {
        const std::uint32_t next = n + 1 == vertices ? 0 : n + 1;
        return {{n, next, next}};
    }
    case Topology::TriangleStrip:  // every other triangle is turned, so that all face one way
        return n % 2 == 0 ? Primitive{{n, n + 1, n + 2}} : Primitive{{n + 1, n, n + 2}, 1};
    case Topology::TriangleFan:
        return {{0, n + 1, n + 2}, 1};
    default:
        return {{3 * n, 3 * n + 1, 3 * n + 2}};
    }
}

inline std::uint32_t vertex_index(const VertexRange& range, std::uint32_t ordinal) {
    if (!range.indices) return range.first + ordinal;
    const std::byte* entry =
        range.indices + (std::size_t{range.first} + ordinal) * range.index_size;
    const auto load = [entry](auto index) -> std::uint32_t {
        std::memcpy(&index, entry, sizeof index);
        return index;
    };
    if (range.index_size == 2) return load(std::uint16_t{});
    return range.index_size == 4 ? load(std::uint32_t{}) : load(std::uint8_t{});
}

}  // namespace k17::gpu
