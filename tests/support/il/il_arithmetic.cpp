// The reference arithmetic of the IL opcodes.
#include "il_arithmetic.h"

#include <bit>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>

namespace k17::il {
namespace {

enum { X, Y, Z, W };

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kLargest = std::numeric_limits<float>::max();

// ---- One component ----

Value Fraction(Value a) {
    if (!a.Finite()) return {};
    if (!Floor(a).Exact()) return {0.0f, 1.0f};
    return Monotonic(a, [](double x) { return x - std::floor(x); });
}

Value Sign(Value a) {
    if (!a.Known()) return {};
    return Choose(Greater(a, 0.0f), 1.0f, 0.0f) - Choose(Greater(0.0f, a), 1.0f, 0.0f);
}

// FloatToInt's integer, truncated toward zero and saturated at the ends of its range, as the float
// that its bit pattern reads as. A NaN gives 0, but an unknown Value may be any number, so the
// result stays open; so does a pattern that reads as a NaN, every negative integer below
// -2139095040 among them, since no Value holds one.
Value IntegerPattern(Value a) {
    const auto pattern = [](float x) {
        constexpr float kTwoTo31 = 2147483648.0f;
        const std::int32_t n = x >= kTwoTo31    ? std::numeric_limits<std::int32_t>::max()
                               : x <= -kTwoTo31 ? std::numeric_limits<std::int32_t>::min()
                                                : static_cast<std::int32_t>(x);
        return std::bit_cast<float>(n);
    };
    if (!a.Known()) return {};
    if (a.Exact()) return pattern(a.low);
    // The patterns of the integers from 0 up keep their order as floats, to the infinity's.
    if (a.low >= 0) return {pattern(a.low), pattern(a.high)};
    return {};
}

// Where the exact result is infinite, the clamped forms answer the largest float of its sign and
// the zero forms 0; the others keep the infinity.
Value ByRule(Value v, ZeroRule rule) {
    const auto bound = [&](float end) {
        if (!std::isinf(end) || rule == ZeroRule::Infinity || rule == ZeroRule::InfinityAlt)
            return end;
        return rule == ZeroRule::Clamp ? std::copysign(kLargest, end) : 0.0f;
    };
    if (!v.Known()) return v;
    const Value replaced(bound(v.low), bound(v.high));
    // A zero form maps the infinite end alone to 0, not what lies between.
    if (rule == ZeroRule::Zero && !v.Finite() && !v.Exact()) {
        return Hull(replaced, {std::isinf(v.low) ? -kLargest : v.low,
                               std::isinf(v.high) ? kLargest : v.high});
    }
    return replaced;
}

// The sign of a zero is not kept track of, so only the rule that answers zero has one answer.
Value AtPole(Value a, ZeroRule rule) {
    return a.IsZero() && rule == ZeroRule::Zero ? 0.0f : Value();
}

Value Reciprocal(Value a, ZeroRule rule = ZeroRule::Infinity) {
    if (!Abs(a).Positive()) return AtPole(a, rule);
    return ByRule(Monotonic(a, [](double x) { return 1 / x; }).Approximate(), rule);
}

Value ReciprocalSqrt(Value a, ZeroRule rule) {
    if (!a.Positive()) return AtPole(a, rule);
    return ByRule(Monotonic(a, [](double x) { return 1 / std::sqrt(x); }).Approximate(), rule);
}

Value Sqrt(Value a) {
    if (a.IsZero()) return 0.0f;
    return Monotonic(a, [](double x) { return std::sqrt(x); }).Approximate();
}

Value Exp2(Value a) {
    return Monotonic(a, [](double x) { return std::exp2(x); }).Approximate();
}

// Only the clamped form has a rule of its own; the others are all the IEEE logarithm.
Value Log2(Value a, ZeroRule rule) {
    const ZeroRule form = rule == ZeroRule::Clamp ? rule : ZeroRule::Infinity;
    return ByRule(Monotonic(a, [](double x) { return std::log2(x); }).Approximate(), form);
}

Value Power(Value base, Value exponent) { return Exp2(exponent * Log2(base, ZeroRule::Clamp)); }

// Of sine or cosine, whose slope is at most 1.
Value Wave(Value a, double (*function)(double)) {
    return Value(static_cast<float>(function(a.Middle()))).Widened(a.high - a.low + 1e-6f);
}
Value Sin(Value a) {
    return Wave(a, [](double x) { return std::sin(x); });
}
Value Cos(Value a) {
    return Wave(a, [](double x) { return std::cos(x); });
}

// The inverse functions are defined by these approximations; the margin covers the printed digits
// of their coefficients.
constexpr float kCoefficientMargin = 2e-6f;

Value AcosOfMagnitude(Value a) {
    const Value x = Min(Abs(a), 1.0f);
    const Value cubic = ((x * -0.0187293f + 0.0742610f) * x - 0.2121144f) * x + 1.5707288f;
    return (cubic * Sqrt(1.0f - x)).Widened(kCoefficientMargin);
}

Value Acos(Value a) {
    const Value r = AcosOfMagnitude(a);
    return Choose(Greater(0.0f, a), kPi - r, r);
}

Value Asin(Value a) {
    const Value r = kPi / 2 - AcosOfMagnitude(a);
    return Choose(Greater(0.0f, a), -r, r);
}

Value Atan(Value a) {
    const Value x = Clamp(a, -1.0f, 1.0f);
    const Value square = Abs(x) * Abs(x);
    const Value divisor = 1.0f + 0.7644395f * square + 0.0583194f * square * square;
    return (x * (1.0f + 0.4315797f * square) * Reciprocal(divisor)).Widened(kCoefficientMargin);
}

// Next to a multiple of the divisor either end of the range is a fair answer.
Value Remainder(Value a, Value b) {
    if (b.IsZero()) return a;
    const Value times = Floor((Abs(a) * Reciprocal(Abs(b))).Approximate());
    const Value margin = Value(-1e-6f, 1e-6f) * a.Magnitude();
    const Value rest = Abs(a) - times * Abs(b) + margin;
    if (!times.Exact()) return a.IsZero() && Abs(b).Positive() ? 0.0f : Value();
    return Choose(Greater(0.0f, a), -rest, rest);
}

// ---- Whole vectors ----

Outcome All(Value v) { return {v, v, v, v}; }

template <typename Function, typename... Vectors>
Outcome Each(Function function, const Vectors&... vectors) {
    Outcome outcome;
    for (int c = 0; c < 4; ++c) outcome[c] = function(vectors[c]...);
    return outcome;
}

// Summed from the last component to the first.
Value Dot(const Value4& a, const Value4& b, int components) {
    Value sum = a[components - 1] * b[components - 1];
    for (int c = components - 2; c >= 0; --c) sum = sum + a[c] * b[c];
    return sum;
}

Value Length(const Value4& v) {
    const Value4 magnitudes{Abs(v[X]), Abs(v[Y]), Abs(v[Z]), Abs(v[W])};
    return Sqrt(Dot(magnitudes, magnitudes, 4));
}

Value4 Swizzled(const Value4& v, const char* letters) {
    Value4 result;
    for (int c = 0; c < 4; ++c) result[c] = v[std::string_view("xyzw").find(letters[c])];
    return result;
}

// Component by component.
template <typename Operation>
Value4 Each4(Operation operation, const Value4& a, const Value4& b) {
    return {operation(a[X], b[X]), operation(a[Y], b[Y]), operation(a[Z], b[Z]),
            operation(a[W], b[W])};
}
Value4 Times(const Value4& a, const Value4& b) { return Each4(std::multiplies(), a, b); }
Value4 Minus(const Value4& a, const Value4& b) { return Each4(std::minus(), a, b); }
Value4 Plus(const Value4& a, const Value4& b) { return Each4(std::plus(), a, b); }

// Products of rows 2 and 3, crosswise, in four components at once.
Value4 Minor(const Value4& m2, const Value4& m3, const char* left, const char* right) {
    return Minus(Times(Swizzled(m2, left), Swizzled(m3, right)),
                 Times(Swizzled(m2, right), Swizzled(m3, left)));
}

// By cofactors of the first row, in the opcode's own order: each step rounds, and a product that
// overflows stays lost, as it does wherever the opcode runs.
Value Determinant(const SourceReader& source) {
    const Value4 m0 = source(0, 0), m1 = source(0, 1), m2 = source(0, 2), m3 = source(0, 3);
    const Value4 first = Minor(m2, m3, "yxxw", "wwzw");
    const Value4 second = Minor(m2, m3, "zyyw", "wwzw");
    const Value4 third = Minor(m2, m3, "yxxw", "zzyw");
    const Value4 cofactors = Plus(Minus(Times(Swizzled(m1, "yxxx"), Swizzled(second, "xxyz")),
                                        Times(Swizzled(m1, "zzyy"), Swizzled(first, "xyyz"))),
                                  Times(Swizzled(m1, "wwwz"), Swizzled(third, "xyzz")));
    const Value4 terms = Times(m0, cofactors);
    return terms[X] - terms[Y] + terms[Z] - terms[W];
}

Outcome MatrixTimesVector(const SourceReader& source, int components, int rows) {
    Outcome outcome;
    for (int row = 0; row < rows; ++row)
        outcome[row] = Dot(source(0, 0), source(1, row), components);
    return outcome;
}

Outcome Lighting(const Value4& v) {
    // The hardware derives its ones and its zero from the source, which must be finite throughout.
    if (!std::ranges::all_of(v, &Value::Finite)) return All({});
    const Value lit = Choose(Greater(v[Y], 0.0f), Power(v[Y], v[W]), 0.0f);
    return {1.0f, Max(v[X], 0.0f), Choose(Greater(v[X], 0.0f), lit, 0.0f), 1.0f};
}

Outcome LogPartial(Value x, ZeroRule rule) {
    // The whole part is the logarithm less its fraction, which no infinity has.
    const Value log = Log2(x, rule);
    const Value whole = log - Fraction(log);
    const Value mantissa = x * Reciprocal(Exp2(whole));
    return {whole, Choose(Greater(x, 0.0f), mantissa, 1.0f), log, 1.0f};
}

// A zero answers -FLT_MAX itself, not that times ln 2.
Value LogE(Value x, ZeroRule rule) {
    if (x.IsZero()) return -kLargest;
    const Value log = (Log2(Abs(x), rule) * std::numbers::ln2_v<float>).Approximate();
    return Choose(Equal(x, 0.0f), -kLargest, log);
}

Outcome Reflect(const Value4& a, const Value4& normal, bool scaled) {
    const Value twice = Dot(a, normal, 4) * 2.0f;
    const Value scale = scaled ? Dot(normal, normal, 4) : 1.0f;
    return Each([&](Value v, Value n) { return v * scale - twice * n; }, a, normal);
}

float BiasOf(SelectBias bias) {
    switch (bias) {
    case SelectBias::None:
        return 0.0f;
    case SelectBias::MinusHalf:
        return -0.5f;
    case SelectBias::MinusOne:
        return -1.0f;
    case SelectBias::PlusHalf:
        return 0.5f;
    case SelectBias::PlusOne:
        return 1.0f;
    }
    throw std::invalid_argument("IL select bias");
}

// An unknown operand may be a NaN, which takes neither side reliably.
Value Pick(Value a, Relation relation, Value b, Value whenTrue, Value whenFalse) {
    return a.Known() && b.Known() ? Choose(Compare(a, relation, b), whenTrue, whenFalse) : Value();
}

}  // namespace

Value Floor(Value a) {
    return Monotonic(a, [](double x) { return std::floor(x); });
}

Truth Compare(Value a, Relation relation, Value b) {
    switch (relation) {
    case Relation::NotEqual:
        return Not(Equal(a, b));
    case Relation::Equal:
        return Equal(a, b);
    case Relation::GreaterEqual:
        return Not(Greater(b, a));
    case Relation::Greater:
        return Greater(a, b);
    case Relation::LessEqual:
        return Not(Greater(a, b));
    case Relation::Less:
        return Greater(b, a);
    }
    throw std::invalid_argument("IL relation");
}

Outcome Compute(Opcode opcode, Token token, const SourceReader& source, const Value4& previous,
                int row) {
    const Value4 a = source(0, 0), b = source(1, 0), c = source(2, 0);
    const auto rule = ZeroRule(instruction::kZeroRule.get(token));
    const auto relation = Relation(instruction::kRelation.get(token));

    using enum Opcode;
    switch (opcode) {
    case Move:
    case InvariantMove:
    case ColourMove:
    case MoveAddress:
    case Project:
    case KeptMove:
        return Each(std::identity(), a);
    case Abs:
        return Each(il::Abs, a);
    case Add:
        return Each(std::plus(), a, b);
    case Sub:
        return Each(std::minus(), a, b);
    case Mul:
        return Each(std::multiplies(), a, b);
    case MulAdd:
        return Each([](Value p, Value q, Value r) { return p * q + r; }, a, b, c);
    case Lerp:
        return Each([](Value t, Value p, Value q) { return t * (p - q) + q; }, a, b, c);
    case Divide:
        return Each([&](Value p, Value q) { return p * il::Reciprocal(q, rule); }, a, b);
    case Modulo:
        return Each(Remainder, a, b);
    case Max:
        return Each(il::Max, a, b);
    case Min:
        return Each(il::Min, a, b);
    case Clamp:
        return Each(il::Clamp, a, b, c);
    case Sign:
        return Each(il::Sign, a);

    case Floor:
        return Each(il::Floor, a);
    case Fraction:
        return Each(il::Fraction, a);
    case Truncate:
        return Each([](Value v) { return Monotonic(v, [](double x) { return std::trunc(x); }); },
                    a);
    case FloatToInt:
        return Each(IntegerPattern, a);
    case Ceil:
        return Each([](Value v) { return v + il::Fraction(-v); }, a);
    case Round:
        return Each([](Value v) { return v + 0.5f - il::Fraction(v + 0.5f); }, a);

    case Set:
        return Each([&](Value p, Value q) { return Pick(p, relation, q, 1.0f, 0.0f); }, a, b);
    case MoveIfNonZero:
        return Each(
            [](Value t, Value p, Value q) { return Pick(t, Relation::NotEqual, 0.0f, p, q); }, a, b,
            previous);
    case Select: {
        const float bias = BiasOf(SelectBias(instruction::kSelectBias.get(token)));
        return Each([&](Value t, Value p, Value q) { return Pick(t + bias, relation, 0.0f, p, q); },
                    a, b, c);
    }

    case Reciprocal:
        return All(il::Reciprocal(a[W], rule));
    case ReciprocalSqrt:
        return All(il::ReciprocalSqrt(a[W], rule));
    case Sqrt:
        return All(il::Sqrt(a[W]));
    case Exp2:
        return All(il::Exp2(a[W]));
    case ExpE:
        return All(il::Exp2(a[W] * std::numbers::log2e_v<float>));
    case ExpPartial:
        return {il::Exp2(a[W] - il::Fraction(a[W])), il::Fraction(a[W]), il::Exp2(a[W]), 1.0f};
    case Log2:
        return All(il::Log2(a[W], rule));
    case LogE:
        return All(il::LogE(a[W], rule));
    case LogPartial:
        return il::LogPartial(a[W], rule);
    case Power:
        return All(il::Power(a[W], b[W]));
    case Lighting:
        return il::Lighting(a);

    case Sin:
        return All(il::Sin(a[W]));
    case Cos:
        return All(il::Cos(a[W]));
    case Tan:
        return All(il::Sin(a[W]) * il::Reciprocal(il::Cos(a[W])));
    case SinCos:
    case SinCos3:
        return {il::Cos(a[W]), il::Sin(a[W])};
    case Acos:
        return All(il::Acos(a[W]));
    case Asin:
        return All(il::Asin(a[W]));
    case Atan:
        return All(il::Atan(a[W]));
    case WrapAngle:
        return Each(
            [](Value v) {
                const Value turns = (v * (0.5f / kPi)).Approximate() + 0.5f;
                return il::Fraction(turns) * (2 * kPi) - kPi;
            },
            a);

    case Dot2Add:
        return All(c[Z] + a[Y] * b[Y] + a[X] * b[X]);
    case Dot3:
        return All(Dot(a, b, 3));
    case Dot4:
        return All(Dot(a, b, 4));
    case Cross:
        return {a[Y] * b[Z] - a[Z] * b[Y], a[Z] * b[X] - a[X] * b[Z], a[X] * b[Y] - a[Y] * b[X]};
    case Length:
        return All(il::Length(a));
    case Distance:
        return All(il::Length({a[X] - b[X], a[Y] - b[Y], a[Z] - b[Z], a[W] - b[W]}));
    case DistanceVector:
        return {1.0f, a[Y] * b[Y], a[Z], b[W]};
    case Normalize: {
        const Value square = Dot(a, a, instruction::kNormalize4.test(token) ? 4 : 3);
        return Each([&](Value v) { return v * il::ReciprocalSqrt(square, rule); }, a);
    }
    case FaceForward:
        return Each(
            [&](Value v) { return Pick(Dot(a, b, 4), Relation::GreaterEqual, 0.0f, -v, v); }, c);
    case Reflect:
        return il::Reflect(a, b, instruction::kReflectScaled.test(token));

    case Determinant:
        return All(il::Determinant(source));
    case Transpose:
        return {a[row], source(0, 1)[row], source(0, 2)[row], source(0, 3)[row]};
    case Matrix4x4:
        return MatrixTimesVector(source, 4, 4);
    case Matrix4x3:
        return MatrixTimesVector(source, 4, 3);
    case Matrix3x4:
        return MatrixTimesVector(source, 3, 4);
    case Matrix3x3:
        return MatrixTimesVector(source, 3, 3);
    case Matrix3x2:
        return MatrixTimesVector(source, 3, 2);
    default:
        throw std::invalid_argument("IL opcode " + std::to_string(unsigned(opcode)));
    }
}

Value4 ApplySourceModifier(const Value4& value, Token modifier) {
    const std::array<Value, 6> selectable{value[X], value[Y], value[Z], value[W], 0.0f, 1.0f};
    Value4 result;
    for (unsigned c = 0; c < 4; ++c) {
        Value v = selectable.at(src::SelectOf(c).get(modifier));
        if (src::kInvert.test(modifier)) v = 1.0f - v;
        if (src::kBias.test(modifier)) v = v - 0.5f;
        if (src::kTimesTwo.test(modifier)) v = v * 2.0f;
        if (src::kSign.test(modifier)) v = Sign(v);
        result[c] = v;
    }
    // The components before the divisor are divided by it; a field beyond w divides nothing.
    const unsigned divisor = src::kDivideBy.get(modifier);
    for (unsigned c = 0; divisor <= W && c < divisor; ++c) {
        result[c] = result[c] * Reciprocal(result[divisor]);
    }
    for (unsigned c = 0; c < 4; ++c) {
        if (src::kAbsolute.test(modifier)) result[c] = Abs(result[c]);
        if (src::Negate(c).test(modifier)) result[c] = -result[c];
        if (src::kClamp.test(modifier)) result[c] = Clamp(result[c], 0.0f, 1.0f);
    }
    return result;
}

void ApplyDestinationModifier(const Outcome& outcome, Token modifier, Value4& destination) {
    constexpr std::array kFactors{1.0f, 2.0f, 4.0f, 8.0f, 0.5f, 0.25f, 0.125f};
    for (unsigned c = 0; c < 4; ++c) {
        switch (Write(dst::Mode(c).get(modifier))) {
        case Write::Keep:
            break;
        case Write::Zero:
            destination[c] = 0.0f;
            break;
        case Write::One:
            destination[c] = 1.0f;
            break;
        case Write::Result:
            if (!outcome[c]) break;
            destination[c] = *outcome[c] * kFactors.at(dst::kScale.get(modifier));
            if (dst::kSaturate.test(modifier)) destination[c] = Clamp(destination[c], 0.0f, 1.0f);
        }
    }
}

}  // namespace k17::il
