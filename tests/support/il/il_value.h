// The evaluator's numbers. A Value is the range in which a correct GPU's result must lie: one float
// where the arithmetic is exact, a little wider after a library function, and unknown where a
// result is undefined, is not finite, or hangs on which way an inexact value falls.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace k17::il {

struct Value {
    float low = std::numeric_limits<float>::quiet_NaN();
    float high = std::numeric_limits<float>::quiet_NaN();

    Value() = default;  // unknown
    Value(float exact) : Value(exact, exact) {}
    Value(float a, float b) {
        if (!std::isfinite(a) || !std::isfinite(b)) return;
        low = std::min(a, b);
        high = std::max(a, b);
    }

    bool Known() const { return !std::isnan(low); }
    bool Exact() const { return low == high; }
    bool IsZero() const { return low == 0 && high == 0; }
    bool Positive() const { return low > 0; }
    bool Admits(float actual) const { return !Known() || (low <= actual && actual <= high); }
    float Middle() const { return Exact() ? low : low / 2 + high / 2; }
    float Magnitude() const { return std::max(-low, high); }

    Value Widened(float margin) const { return {low - margin, high + margin}; }
    // Allows for the last few bits of a library function.
    Value Approximate() const {
        return Widened(Magnitude() * 1e-6f + std::numeric_limits<float>::min());
    }
};

using Value4 = std::array<Value, 4>;

// Rounding is monotonic, so single-precision arithmetic on the bounds bounds the result.
inline Value operator-(Value a) { return {-a.high, -a.low}; }
inline Value operator+(Value a, Value b) { return {a.low + b.low, a.high + b.high}; }
inline Value operator-(Value a, Value b) { return a + -b; }

inline Value Hull(Value a, Value b) {
    if (!a.Known() || !b.Known()) return {};
    return {std::min(a.low, b.low), std::max(a.high, b.high)};
}

// Zero times anything is zero.
inline Value operator*(Value a, Value b) {
    if (a.IsZero() || b.IsZero()) return 0.0f;
    return Hull({a.low * b.low, a.low * b.high}, {a.high * b.low, a.high * b.high});
}

inline Value Max(Value a, Value b) {
    if (!a.Known() || !b.Known()) return {};
    return {std::max(a.low, b.low), std::max(a.high, b.high)};
}
inline Value Min(Value a, Value b) { return -Max(-a, -b); }
inline Value Abs(Value a) { return Max(Max(a, -a), 0.0f); }
inline Value Clamp(Value a, Value low, Value high) { return Min(Max(a, low), high); }

// Of a function that only rises or only falls over the range, computed in double precision.
inline Value Monotonic(Value a, double (*function)(double)) {
    return {static_cast<float>(function(a.low)), static_cast<float>(function(a.high))};
}

// A comparison's outcome; empty when the ranges leave it open.
using Truth = std::optional<bool>;

inline Truth Not(Truth truth) { return truth ? Truth(!*truth) : truth; }

inline Truth Greater(Value a, Value b) {
    if (a.low > b.high) return true;
    if (a.high <= b.low) return false;
    return {};
}

inline Truth Equal(Value a, Value b) {
    if (a.low > b.high || a.high < b.low) return false;
    if (a.Exact() && b.Exact()) return true;
    return {};
}

inline Value Choose(Truth condition, Value whenTrue, Value whenFalse) {
    if (!condition) return Hull(whenTrue, whenFalse);
    return *condition ? whenTrue : whenFalse;
}

}  // namespace k17::il
