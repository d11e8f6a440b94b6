// The evaluator's numbers. A Value is the range in which a correct GPU's result must lie: one float
// where the arithmetic is exact, a little wider after a library function, and unknown where a
// result is undefined (a NaN, which the IL leaves open) or hangs on which way an inexact value
// falls. The infinities are values like any other.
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
        if (std::isnan(a) || std::isnan(b)) return;
        low = std::min(a, b);
        high = std::max(a, b);
    }

    bool Known() const { return !std::isnan(low); }
    bool Exact() const { return low == high; }
    bool Finite() const { return std::isfinite(low) && std::isfinite(high); }
    bool IsZero() const { return low == 0 && high == 0; }
    bool Positive() const { return low > 0; }
    bool Admits(float actual) const { return !Known() || (low <= actual && actual <= high); }
    float Middle() const { return Exact() ? low : low / 2 + high / 2; }
    float Magnitude() const { return std::max(-low, high); }

    bool MayBe(float infinity) const { return low == infinity || high == infinity; }

    // An infinite end stays where it is.
    Value Widened(float margin) const {
        return {std::isinf(low) ? low : low - margin, std::isinf(high) ? high : high + margin};
    }
    // Allows for the last few bits of a library function.
    Value Approximate() const {
        const float finite =
            std::max(std::isinf(low) ? 0 : std::abs(low), std::isinf(high) ? 0 : std::abs(high));
        return Widened(finite * 1e-6f + std::numeric_limits<float>::min());
    }
};

using Value4 = std::array<Value, 4>;

// Rounding is monotonic, so single-precision arithmetic on the bounds bounds the result, but for
// the infinity minus the infinity that hides between two ends.
inline Value operator-(Value a) { return {-a.high, -a.low}; }
inline Value operator+(Value a, Value b) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if ((a.MayBe(kInfinity) && b.MayBe(-kInfinity)) || (a.MayBe(-kInfinity) && b.MayBe(kInfinity)))
        return {};
    return {a.low + b.low, a.high + b.high};
}
inline Value operator-(Value a, Value b) { return a + -b; }

inline Value Hull(Value a, Value b) {
    if (!a.Known() || !b.Known()) return {};
    return {std::min(a.low, b.low), std::max(a.high, b.high)};
}

// Zero times anything, an infinity included, is zero.
inline float Product(float a, float b) { return a == 0 || b == 0 ? 0.0f : a * b; }
inline Value operator*(Value a, Value b) {
    if (a.IsZero() || b.IsZero()) return 0.0f;
    return Hull({Product(a.low, b.low), Product(a.low, b.high)},
                {Product(a.high, b.low), Product(a.high, b.high)});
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
