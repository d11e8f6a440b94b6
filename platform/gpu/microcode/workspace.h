// The layout of a program's scratch memory: the executor's workspace, then the program's registers,
// then its constants spread over all lanes. The plan gives each operand a byte offset into it, and
// the executors read the operand there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "decoder.h"
#include "gpu/lanes.h"

namespace k17::gpu::mc {

// What a draw keeps from batch to batch comes first. A batch only touches its own lanes, so a lane
// is made ready, with the zeros that the program may read before it writes them and with the
// constants, when the first batch that has it starts.
struct Workspace {
    // The lanes that are ready, and whether a batch of this draw has run out of steps and how many
    // the rest of the draw may still take in all once one has; set by prepare().
    std::int32_t ready_lanes;
    bool overrun;
    std::uint32_t steps_after_overrun;

    Lanes previous;
    Lanes zero;
    Lanes one;
    Vec4Lanes scalar_export;  // point size or depth, of which the stage takes one channel
    std::array<std::int32_t, kLanes> address;
    // Read only by programs that sample, or that store to memory.
    Lanes lod;
    // For each texture coordinate, as the gradient instructions set them.
    std::array<Lanes, 3> horizontal_gradients;
    std::array<Lanes, 3> vertical_gradients;
    Vec4Lanes memory_address;
    Vec4Lanes memory_data;

    // Where operands are put together, by source and position, and where results wait for the
    // masked write.
    std::array<Vec4Lanes, 3> vector_operands;
    std::array<Lanes, 2> scalar_operands;
    Vec4Lanes vector_result;
    Lanes scalar_result;
};

// The byte offset in the scratch memory of lanes `index`, counted from the first register's:
// 4 * register + channel, then the constants' lanes after the program's last register.
constexpr std::uint32_t lanes_at(std::size_t index) {
    return static_cast<std::uint32_t>(sizeof(Workspace) + index * sizeof(Lanes));
}

// The staging lanes of vector operand position `index` (4 * slot + position) and of scalar
// operand `index`.
constexpr std::uint32_t vector_staging(std::size_t index) {
    return static_cast<std::uint32_t>(offsetof(Workspace, vector_operands) + index * sizeof(Lanes));
}
constexpr std::uint32_t scalar_staging(std::size_t index) {
    return static_cast<std::uint32_t>(offsetof(Workspace, scalar_operands) + index * sizeof(Lanes));
}

}  // namespace k17::gpu::mc
