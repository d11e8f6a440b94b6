// What the vector and the scalar unit compute, for all lanes of a batch. Operands arrive with their
// swizzles and modifiers applied; results never alias them.
#pragma once

#include <array>

#include "decoder.h"
#include "gpu/lanes.h"
#include "quad.h"

namespace k17::gpu::mc {

// What an operation does with its result beside writing it.
enum class Effect { None, SetPredicate, Kill, RoundToAddress, FloorToAddress };

// By source, then by swizzle position; only the positions that the operation reads are set, and
// only those are read.
using VectorOperands = std::array<std::array<const Lanes*, kChannels>, 3>;

// Whether `op` gives one value for all channels. It then leaves that value in channel 0.
bool is_broadcast(VectorOp op);

// Computes at least the channels in `mask`.
Effect compute_vector(VectorOp op, const VectorOperands& operands, unsigned mask, int count,
                      Vec4Lanes& out);

// Computes the one value of a broadcast operation into `out`.
Effect compute_broadcast(VectorOp op, const VectorOperands& operands, int count, Lanes& out);

Effect compute_scalar(ScalarOp op, const Lanes& a, const Lanes& b, const Lanes& previous, int count,
                      Lanes& out);

// out[lanes] = function(in[lanes]...), a quad of lanes at a time; `count` is a multiple of
// kQuadLanes. Each quad is read before it is written, so `out` may be one of the inputs.
template <typename Function, typename... In>
void map_lanes(int count, Lanes& out, Function function, const In&... in) {
    for (int lane = 0; lane < count; lane += kQuadLanes) {
        store_quad(out, lane, function(load_quad(in, lane)...));
    }
}

inline void copy_lanes(int count, const Lanes& from, Lanes& to) {
    map_lanes(
        count, to, [](Float4 value) { return value; }, from);
}

}  // namespace k17::gpu::mc
