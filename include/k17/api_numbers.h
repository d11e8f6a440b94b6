// Conversions between the number types of the graphics APIs: floats to integers as the device's ARM
// core converts them, and the 16.16 fixed point of ES 1.1 and Direct3D Mobile.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace k17 {

inline constexpr int kFixedFractionBits = 16;
inline constexpr int32_t kFixedOne = 1 << kFixedFractionBits;

// Towards zero. Values out of range saturate and a NaN gives 0, as the ARM conversion has it.
inline int32_t truncate_to_int(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<int32_t>(std::clamp<double>(value, INT32_MIN, INT32_MAX));
}

constexpr float from_fixed(int32_t value) { return static_cast<float>(value) / kFixedOne; }
inline int32_t to_fixed(double value) { return truncate_to_int(value * kFixedOne); }

// Shifts an integer into the integer part; one beyond 16 bits wraps.
constexpr int32_t integer_to_fixed(int32_t value) { return value << kFixedFractionBits; }

}  // namespace k17
