// The operations of the two ALU units.
#include "arithmetic.h"

#include <cmath>
#include <functional>
#include <limits>

#include "gpu/texture.h"

namespace k17::gpu::mc {
namespace {

constexpr float kLargest = std::numeric_limits<float>::max();

// Zero times anything, even an infinity or a NaN, is zero.
constexpr auto multiply = [](float a, float b) {
    const float product = a * b;
    return ((a == 0.0f) | (b == 0.0f)) ? 0.0f : product;
};
constexpr auto maximum = [](float a, float b) { return a >= b ? a : b; };
constexpr auto minimum = [](float a, float b) { return a <= b ? a : b; };
constexpr auto fraction = [](float a) { return a - std::floor(a); };
constexpr auto round_down = [](float a) { return std::floor(a); };
constexpr auto truncate = [](float a) { return std::trunc(a); };
constexpr auto reciprocal = [](float a) { return 1.0f / a; };
constexpr auto reciprocal_root = [](float a) {
    return static_cast<float>(1.0 / std::sqrt(static_cast<double>(a)));
};
constexpr auto logarithm = [](float a) { return std::log2(a); };

// The CLAMP and FF forms differ from the IEEE ones in what stands for an infinite result.
template <typename Function>
auto with_infinity_as(float magnitude, Function function) {
    return [=](float a) {
        const float result = function(a);
        return std::isinf(result) ? std::copysign(magnitude, result) : result;
    };
}

// Calls `action` with the comparison that `op` stands for in a run of four opcodes.
enum class Relation { Equal, Greater, GreaterEqual, NotEqual };
constexpr std::array kSetOrder{Relation::Equal, Relation::Greater, Relation::GreaterEqual,
                               Relation::NotEqual};
constexpr std::array kPredicateOrder{Relation::Equal, Relation::NotEqual, Relation::Greater,
                                     Relation::GreaterEqual};

template <typename Op, typename Action>
bool with_relation(Op op, Op first, const std::array<Relation, 4>& order, Action action) {
    const auto index = static_cast<unsigned>(op) - static_cast<unsigned>(first);
    if (index >= order.size()) return false;
    switch (order[index]) {
    case Relation::Equal:
        action(std::equal_to<float>());
        break;
    case Relation::Greater:
        action(std::greater<float>());
        break;
    case Relation::GreaterEqual:
        action(std::greater_equal<float>());
        break;
    case Relation::NotEqual:
        action(std::not_equal_to<float>());
        break;
    }
    return true;
}

void compute_channel(VectorOp op, const Lanes& a, const Lanes& b, const Lanes& c, int count,
                     Lanes& out) {
    const auto select = [&](auto holds) {
        map_lanes(
            count, out, [=](float x, float y, float z) { return holds(x, 0.0f) ? y : z; }, a, b, c);
    };
    switch (op) {
    case VectorOp::Add:
        return map_lanes(count, out, std::plus<float>(), a, b);
    case VectorOp::Mul:
        return map_lanes(count, out, multiply, a, b);
    case VectorOp::Max:
        return map_lanes(count, out, maximum, a, b);
    case VectorOp::Min:
        return map_lanes(count, out, minimum, a, b);
    case VectorOp::Frac:
        return map_lanes(count, out, fraction, a);
    case VectorOp::Trunc:
        return map_lanes(count, out, truncate, a);
    case VectorOp::Floor:
        return map_lanes(count, out, round_down, a);
    case VectorOp::MulAdd:
        return map_lanes(
            count, out, [](float x, float y, float z) { return multiply(x, y) + z; }, a, b, c);
    case VectorOp::CndE:
        return select(std::equal_to<float>());
    case VectorOp::CndGte:
        return select(std::greater_equal<float>());
    case VectorOp::CndGt:
        return select(std::greater<float>());
    default:
        with_relation(op, VectorOp::SetE, kSetOrder, [&](auto holds) {
            map_lanes(
                count, out, [=](float x, float y) { return holds(x, y) ? 1.0f : 0.0f; }, a, b);
        });
    }
}

// Adds the products of channels `length` - 1 down to 0, in that order, to `sum`.
void add_products(const VectorOperands& in, unsigned length, int count, Lanes& sum) {
    for (unsigned i = length; i-- > 0;) {
        map_lanes(
            count, sum, [](float s, float a, float b) { return s + multiply(a, b); }, sum,
            *in[0][i], *in[1][i]);
    }
}

void dot(const VectorOperands& in, unsigned length, int count, Lanes& out) {
    map_lanes(count, out, multiply, *in[0][length - 1], *in[1][length - 1]);
    add_products(in, length - 1, count, out);
}

// The first source is the direction swizzled .zzxy; gives (t, s, twice the major axis, face).
void cube(const VectorOperands& in, int count, Vec4Lanes& out) {
    const auto face = [](int positive, float axis) {
        return static_cast<float>(axis < 0 ? positive + 1 : positive);
    };
    for (int lane = 0; lane < count; ++lane) {
        const float x = (*in[0][2])[lane], y = (*in[0][3])[lane], z = (*in[0][0])[lane];
        std::array<float, kChannels> result;
        if (std::abs(z) >= std::abs(x) && std::abs(z) >= std::abs(y)) {
            result = {-y, z < 0 ? -x : x, 2 * z, face(kPositiveZ, z)};
        } else if (std::abs(y) >= std::abs(x)) {
            result = {y < 0 ? -z : z, x, 2 * y, face(kPositiveY, y)};
        } else {
            result = {-y, x < 0 ? z : -z, 2 * x, face(kPositiveX, x)};
        }
        for (unsigned channel = 0; channel < kChannels; ++channel) {
            out[channel][lane] = result[channel];
        }
    }
}

void distance_vector(const VectorOperands& in, int count, Vec4Lanes& out) {
    map_lanes(count, out[0], [] { return 1.0f; });
    map_lanes(count, out[1], multiply, *in[0][1], *in[1][1]);
    out[2] = *in[0][2];
    out[3] = *in[1][3];
}

Effect compute_broadcast(VectorOp op, const VectorOperands& in, int count, Lanes& out) {
    const auto push = [&](auto holds) {
        map_lanes(
            count, out,
            [=](float depth, float a) { return depth == 0 && holds(a, 0.0f) ? 0.0f : depth + 1; },
            *in[0][kChannelW], *in[1][kChannelW]);
    };
    const auto kill = [&](auto holds) {
        map_lanes(count, out, [] { return 0.0f; });
        for (unsigned i = 0; i < kChannels; ++i) {
            map_lanes(
                count, out, [=](float any, float a, float b) { return holds(a, b) ? 1.0f : any; },
                out, *in[0][i], *in[1][i]);
        }
    };
    if (with_relation(op, VectorOp::PredSetEPush, kPredicateOrder, push)) {
        return Effect::SetPredicate;
    }
    if (with_relation(op, VectorOp::KillE, kSetOrder, kill)) return Effect::Kill;

    switch (op) {
    case VectorOp::Dot4:
        dot(in, 4, count, out);
        break;
    case VectorOp::Dot3:
        dot(in, 3, count, out);
        break;
    case VectorOp::Dot2Add:
        out = *in[2][0];
        add_products(in, 2, count, out);
        break;
    case VectorOp::Max4:
        out = *in[0][0];
        for (unsigned i = 1; i < kChannels; ++i) map_lanes(count, out, maximum, out, *in[0][i]);
        break;
    default:
        out = *in[0][kChannelW];
        return Effect::RoundToAddress;
    }
    return Effect::None;
}

// The middle of a power: exponent times logarithm, or as good as minus infinity where the base or
// the gate is not positive.
float gated_exponent(float exponent, float gate, float log_base) {
    return gate > 0 && log_base > -kLargest ? multiply(exponent, log_base) : -kLargest;
}

void compute_scalar_value(ScalarOp op, const Lanes& a, const Lanes& b, const Lanes& previous,
                          int count, Lanes& out) {
    const auto unary = [&](auto function) { map_lanes(count, out, function, a); };
    switch (op) {
    case ScalarOp::Add:
    case ScalarOp::AddConst0:
    case ScalarOp::AddConst1:
        return map_lanes(count, out, std::plus<float>(), a, b);
    case ScalarOp::AddPrev:
        return map_lanes(count, out, std::plus<float>(), a, previous);
    case ScalarOp::Sub:
    case ScalarOp::SubConst0:
    case ScalarOp::SubConst1:
        return map_lanes(count, out, std::minus<float>(), a, b);
    case ScalarOp::SubPrev:
        return map_lanes(count, out, std::minus<float>(), a, previous);
    case ScalarOp::Mul:
    case ScalarOp::MulConst0:
    case ScalarOp::MulConst1:
        return map_lanes(count, out, multiply, a, b);
    case ScalarOp::MulPrev:
        return map_lanes(count, out, multiply, a, previous);
    case ScalarOp::MulPrev2:
        return map_lanes(count, out, gated_exponent, a, b, previous);
    case ScalarOp::Max:
        return map_lanes(count, out, maximum, a, b);
    case ScalarOp::Min:
        return map_lanes(count, out, minimum, a, b);
    case ScalarOp::Frac:
        return unary(fraction);
    case ScalarOp::Trunc:
        return unary(truncate);
    case ScalarOp::Floor:
        return unary(round_down);
    case ScalarOp::ExpIeee:
        return unary([](float x) { return std::exp2(x); });
    case ScalarOp::LogClamp:
        return unary(with_infinity_as(kLargest, logarithm));
    case ScalarOp::LogIeee:
        return unary(logarithm);
    case ScalarOp::RecipClamp:
        return unary(with_infinity_as(kLargest, reciprocal));
    case ScalarOp::RecipFf:
        return unary(with_infinity_as(0.0f, reciprocal));
    case ScalarOp::RecipIeee:
        return unary(reciprocal);
    case ScalarOp::RecipSqClamp:
        return unary(with_infinity_as(kLargest, reciprocal_root));
    case ScalarOp::RecipSqFf:
        return unary(with_infinity_as(0.0f, reciprocal_root));
    case ScalarOp::RecipSqIeee:
        return unary(reciprocal_root);
    case ScalarOp::SqrtIeee:
        return unary([](float x) { return std::sqrt(x); });
    case ScalarOp::Sin:
        return unary([](float x) { return std::sin(x); });
    case ScalarOp::Cos:
        return unary([](float x) { return std::cos(x); });
    case ScalarOp::PredSetInv:
        return unary([](float depth) { return depth == 0 ? 1.0f : depth == 1 ? 0.0f : depth; });
    case ScalarOp::PredSetPop:
        return unary([](float depth) { return maximum(depth - 1, 0.0f); });
    case ScalarOp::PredSetClr:
        return map_lanes(count, out, [] { return kLargest; });
    case ScalarOp::KillOne:
        return unary([](float x) { return x == 1 ? 1.0f : 0.0f; });
    case ScalarOp::MovA:
    case ScalarOp::MovAFloor:
    case ScalarOp::PredSetRestore:
        out = a;
        return;
    default:
        break;
    }

    const auto test = [&](float if_true, float if_false) {
        return [&, if_true, if_false](auto holds) {
            unary([=](float x) { return holds(x, 0.0f) ? if_true : if_false; });
        };
    };
    with_relation(op, ScalarOp::SetE, kSetOrder, test(1, 0));
    with_relation(op, ScalarOp::KillE, kSetOrder, test(1, 0));
    with_relation(op, ScalarOp::PredSetE, kPredicateOrder, test(0, 1));
}

}  // namespace

bool is_broadcast(VectorOp op) {
    return op >= VectorOp::Dot4 && op != VectorOp::Cube && op != VectorOp::Dst;
}

Effect compute_vector(VectorOp op, const VectorOperands& in, unsigned mask, int count,
                      Vec4Lanes& out) {
    if (is_broadcast(op)) return compute_broadcast(op, in, count, out[0]);
    if (op == VectorOp::Cube) {
        cube(in, count, out);
    } else if (op == VectorOp::Dst) {
        distance_vector(in, count, out);
    } else {
        for (unsigned i = 0; i < kChannels; ++i) {
            if (!has_channel(mask, i)) continue;
            const Lanes& a = *in[0][i];
            compute_channel(op, a, in[1][i] ? *in[1][i] : a, in[2][i] ? *in[2][i] : a, count,
                            out[i]);
        }
    }
    return Effect::None;
}

Effect compute_scalar(ScalarOp op, const Lanes& a, const Lanes& b, const Lanes& previous, int count,
                      Lanes& out) {
    compute_scalar_value(op, a, b, previous, count, out);
    if (op == ScalarOp::MovA) return Effect::RoundToAddress;
    if (op == ScalarOp::MovAFloor) return Effect::FloorToAddress;
    if (op >= ScalarOp::PredSetE && op <= ScalarOp::PredSetRestore) return Effect::SetPredicate;
    if (op >= ScalarOp::KillE && op <= ScalarOp::KillOne) return Effect::Kill;
    return Effect::None;
}

}  // namespace k17::gpu::mc
