// What the vector and the scalar unit compute, for all lanes of a batch. Operands arrive with their
// swizzles and modifiers applied; results never alias them.
#pragma once

#include <array>
#include <cstring>

#include "decoder.h"
#include "gpu/lanes.h"
#include "quad.h"

namespace k17::gpu::mc {

// What an operation does with its result beside writing it.
enum class Effect { None, SetPredicate, Kill, RoundToAddress, FloorToAddress };

// The lanes of each source and swizzle position, which lie at byte offsets from one base. Only the
// positions that the operation reads are meaningful, and only those are read.
class VectorOperands {
public:
    VectorOperands(const std::byte* base, const OperandOffsets& offsets)
        : base_(base), offsets_(offsets) {}

    const Lanes& operator()(unsigned slot, unsigned position) const {
        return *reinterpret_cast<const Lanes*>(base_ + offsets_[kChannels * slot + position]);
    }

private:
    const std::byte* base_;
    const OperandOffsets& offsets_;
};

// Computes at least the channels in `mask`.
Effect compute_vector(VectorOp op, const VectorOperands& operands, unsigned mask, int count,
                      Vec4Lanes& out);

// Computes an operation that decode() let compute in place straight into the channels in `mask`
// of its destination; `one_quad` gives one for batches of one quad.
InPlaceKernel in_place_kernel(VectorOp op, bool one_quad);

// Computes the one value of a broadcast operation into `out`.
Effect compute_broadcast(VectorOp op, const VectorOperands& operands, int count, Lanes& out);

Effect compute_scalar(ScalarOp op, const Lanes& a, const Lanes& b, const Lanes& previous, int count,
                      Lanes& out);

// out[lanes] = function(in[lanes]...), a quad of lanes at a time; `count` is a multiple of
// kQuadLanes. Each quad is read before it is written, so `out` may be one of the inputs.
template <typename Function, typename... In>
void map_lanes(int count, Lanes& out, Function function, const In&... in) {
#pragma GCC unroll 2
    for (int lane = 0; lane < count; lane += kQuadLanes) {
        store_quad(out, lane, function(load_quad(in, lane)...));
    }
}

// `from` and `to` are different lanes. Batches of one quad and full ones are the common sizes.
inline void copy_lanes(int count, const Lanes& from, Lanes& to) {
    if (count == kQuadLanes) {
        store_quad(to, 0, load_quad(from, 0));
    } else if (count == kLanes) {
        to = from;
    } else {
        std::memcpy(to.v, from.v, static_cast<std::size_t>(count) * sizeof(float));
    }
}

}  // namespace k17::gpu::mc
