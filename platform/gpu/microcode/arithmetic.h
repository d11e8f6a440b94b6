// What the vector and the scalar unit compute, for all lanes of a batch. Operands arrive with their
// swizzles and modifiers applied; results never alias them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "decoder.h"
#include "gpu/lanes.h"
#include "quad.h"

namespace k17::gpu::mc {

// The counts of lanes in a batch of one quad and in a full one, known when compiling.
using OneQuad = std::integral_constant<int, kQuadLanes>;
using FullBatch = std::integral_constant<int, kLanes>;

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

// Computes at least the channels in `mask`. `size` is batch_size(count), or BatchSize::Any for
// the code that serves every count.
Effect compute_vector(VectorOp op, const VectorOperands& operands, unsigned mask, BatchSize size,
                      int count, Vec4Lanes& out);

// Which source of an operation that multiplies is the same in every lane, and computed as such.
enum class UniformSource : std::uint8_t { None, First, Second };

// The kernels, by BatchSize, of an operation that the plan lets compute in place straight into the
// channels in `mask` of its destination.
std::array<InPlaceKernel, kBatchSizes> in_place_kernels(VectorOp op, UniformSource uniform);

Effect compute_scalar(ScalarOp op, const Lanes& a, const Lanes& b, const Lanes& previous,
                      BatchSize size, int count, Lanes& out);

// Calls `action` with the count, as a constant where `size` has code of its own.
template <typename Action>
[[gnu::always_inline]] inline decltype(auto) with_count(BatchSize size, int count, Action action) {
    if (size == BatchSize::OneQuad) return action(OneQuad());
    if (size == BatchSize::Full) return action(FullBatch());
    return action(count);
}

template <typename Action>
[[gnu::always_inline]] inline decltype(auto) with_count(int count, Action action) {
    return with_count(batch_size(count), count, action);
}

// The lanes of a quad. Lanes are aligned to a quad, so the processor may take them straight from
// memory as an operand.
inline Float4 load_lanes(const Lanes& lanes, int first) {
    Float4 value;
    std::memcpy(&value, __builtin_assume_aligned(&lanes.v[first], sizeof value), sizeof value);
    return value;
}

inline void store_lanes(Lanes& lanes, int first, Float4 value) {
    std::memcpy(__builtin_assume_aligned(&lanes.v[first], sizeof value), &value, sizeof value);
}

// Calls `body` with the first lane of each quad; `count` is a multiple of kQuadLanes.
template <typename Body>
[[gnu::always_inline]] inline void for_quads(int count, Body body) {
#pragma GCC unroll 2
    for (int lane = 0; lane < count; lane += kQuadLanes) body(lane);
}

template <std::size_t... kQuads, typename Body>
[[gnu::always_inline]] inline void for_quads(std::index_sequence<kQuads...>, Body body) {
    (body(static_cast<int>(kQuads) * kQuadLanes), ...);
}

// The same for a count known when compiling, without a loop.
template <int kCount, typename Body>
[[gnu::always_inline]] inline void for_quads(std::integral_constant<int, kCount>, Body body) {
    for_quads(std::make_index_sequence<kCount / kQuadLanes>(), body);
}

// out[lanes] = function(in[lanes]...), a quad of lanes at a time. Each quad is read before it is
// written, so `out` may be one of the inputs.
template <typename Count, typename Function, typename... In>
[[gnu::always_inline]] inline void map_lanes(Count count, Lanes& out, Function function,
                                             const In&... in) {
    for_quads(
        count, [&](int lane) __attribute__((always_inline)) {
            store_lanes(out, lane, function(load_lanes(in, lane)...));
        });
}

// The bits of a float that the modifiers keep and flip: absolute value clears the sign and
// negation flips it, whatever the value, NaN included.
inline constexpr std::uint32_t kSignBit = 0x8000'0000u;
inline constexpr std::uint32_t kValueBits = ~kSignBit;

// NaN becomes `low`.
inline float limit(float value, float low, float high) {
    return value > low ? (value < high ? value : high) : low;
}

// The loop index and constant indices wrap as 32-bit registers do.
inline std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// `from` and `to` are different lanes.
inline void copy_lanes(BatchSize size, int count, const Lanes& from, Lanes& to) {
    with_count(size, count, [&](auto lanes) {
        map_lanes(
            lanes, to, [](Float4 value) { return value; }, from);
    });
}

}  // namespace k17::gpu::mc
