// Arithmetic on the four lanes of a quad at once. The compiler's vector types become SIMD
// instructions where the processor has them, and plain ones elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "gpu/lanes.h"

namespace k17::gpu {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));  // comparisons give -1 or 0
using Uint4 = std::uint32_t __attribute__((vector_size(16)));

using Rgba4 = std::array<Float4, 4>;  // [channel][lane]

// A setting fixed at compile time, for the functions that are specialised for common states. It
// converts to its value, so the general code reads it as it reads the setting itself.
template <auto Value>
using Fixed = std::integral_constant<decltype(Value), Value>;

// Bit n stands for lane n of a quad.
using QuadMask = unsigned;
inline constexpr QuadMask kWholeQuad = 0xF;

inline Float4 splat(float value) { return Float4{value, value, value, value}; }
inline Int4 splat(std::int32_t value) { return Int4{value, value, value, value}; }
inline Uint4 splat(std::uint32_t value) { return Uint4{value, value, value, value}; }

inline Float4 load_quad(const Lanes& lanes, int first) {
    Float4 value;
    std::memcpy(&value, &lanes.v[first], sizeof value);
    return value;
}

inline void store_quad(Lanes& lanes, int first, Float4 value) {
    std::memcpy(&lanes.v[first], &value, sizeof value);
}

// Both give `b` where `a` is NaN.
template <class Vector>
Vector min(Vector a, Vector b) {
    return a < b ? a : b;
}
template <class Vector>
Vector max(Vector a, Vector b) {
    return a > b ? a : b;
}

#ifdef __SSE__
// The processor's own minimum and maximum are defined just so, to the signs of zeros, but the
// compiler does not see it through the comparisons above.
inline Float4 min(Float4 a, Float4 b) { return __builtin_ia32_minps(a, b); }
inline Float4 max(Float4 a, Float4 b) { return __builtin_ia32_maxps(a, b); }
#endif

// NaN becomes `low`, so the result is always safe to convert.
inline Float4 clamp(Float4 value, float low, float high) {
    return min(max(value, splat(low)), splat(high));
}
inline Float4 saturate(Float4 value) { return clamp(value, 0, 1); }
inline Float4 abs(Float4 value) { return max(value, -value); }
inline Float4 lerp(Float4 from, Float4 to, Float4 weight) { return from + (to - from) * weight; }

inline Float4 to_float(Int4 value) { return __builtin_convertvector(value, Float4); }
inline Int4 truncate(Float4 value) { return __builtin_convertvector(value, Int4); }
inline Int4 as_signed(Uint4 value) { return __builtin_convertvector(value, Int4); }
inline Uint4 as_unsigned(Int4 value) { return __builtin_convertvector(value, Uint4); }

inline Int4 floor_to_int(Float4 value) {
    const Int4 whole = truncate(value);
    return whole + (to_float(whole) > value);
}

// For values from 0 to 1.
inline Int4 quantize(Float4 value, float steps) { return truncate(value * steps + 0.5f); }

inline QuadMask to_mask(Int4 condition) {
    // Gathers the four bits by two folds of the vector onto itself.
    const Int4 bits = condition & Int4{1, 2, 4, 8};
    const Int4 pairs = bits | __builtin_shufflevector(bits, bits, 2, 3, 0, 1);
    return static_cast<QuadMask>((pairs | __builtin_shufflevector(pairs, pairs, 1, 0, 3, 2))[0]);
}

template <class Vector>
bool is_uniform(Vector value) {
    return value[0] == value[1] && value[0] == value[2] && value[0] == value[3];
}

inline int count_lanes(QuadMask mask) {
    constexpr std::uint64_t kCountNibbles = 0x4332'3221'3221'2110;
    return static_cast<int>(kCountNibbles >> (4 * mask) & 0xF);
}

}  // namespace k17::gpu
