// Small vectors, and conversions between the number types of the API.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "k17/api_numbers.h"
#include "k17/one_of.h"

namespace k17::es1 {

using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;

// The first `count` values, followed by zeros.
template <class T>
Vec4 read_floats(const T* values, int count) {
    Vec4 result = {};
    for (int i = 0; i < count; ++i) result[i] = static_cast<float>(values[i]);
    return result;
}

inline Vec4 read_fixed(const int32_t* values, int count) {
    Vec4 result = {};
    std::transform(values, values + count, result.begin(), from_fixed);
    return result;
}

constexpr float clamp_to_unit(float value) { return std::clamp(value, 0.0f, 1.0f); }

constexpr Vec3 xyz(const Vec4& v) { return {v[0], v[1], v[2]}; }

constexpr Vec4 modulate(const Vec4& a, const Vec4& b) {
    return {a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]};
}

// A vector of length zero stays zero.
inline void es1_normalize3(Vec3& out, float x, float y, float z) {
    const auto length = static_cast<float>(std::sqrt(static_cast<double>(x * x + y * y + z * z)));
    const float scale = length != 0.0f ? 1.0f / length : 0.0f;
    out = {x * scale, y * scale, z * scale};
}

inline void es1_normalize_vec3(Vec3& out, const Vec3& v) { es1_normalize3(out, v[0], v[1], v[2]); }

constexpr void assign_bits(uint32_t& word, uint32_t bits, bool on) {
    word = on ? word | bits : word & ~bits;
}

}  // namespace k17::es1
