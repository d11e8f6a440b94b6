// The operations of the two ALU units, a quad of lanes at a time. Operations that the processor
// has no vector instruction for are applied to each lane alone.
#include "arithmetic.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>
#include <utility>

#include "gpu/texture.h"

namespace k17::gpu::mc {
namespace {

constexpr float kLargest = std::numeric_limits<float>::max();

const Float4 kZeros = splat(0.0f);
const Float4 kOnes = splat(1.0f);

// Applies a function of one float to each lane.
template <typename Function>
auto each_lane(Function function) {
    return [=](Float4 a) {
        Float4 result;
        for (int lane = 0; lane < kQuadLanes; ++lane) result[lane] = function(a[lane]);
        return result;
    };
}

// Zero times anything, even an infinity or a NaN, is zero.
constexpr auto multiply = [](Float4 a, Float4 b) {
    const Int4 either_zero = (a == 0.0f) | (b == 0.0f);
    return std::bit_cast<Float4>(std::bit_cast<Int4>(a * b) & ~either_zero);
};
constexpr auto add = [](Float4 a, Float4 b) { return a + b; };
constexpr auto subtract = [](Float4 a, Float4 b) { return a - b; };
constexpr auto maximum = [](Float4 a, Float4 b) { return a >= b ? a : b; };
constexpr auto minimum = [](Float4 a, Float4 b) { return a <= b ? a : b; };
const auto fraction = each_lane([](float a) { return a - std::floor(a); });
const auto round_down = each_lane([](float a) { return std::floor(a); });
const auto truncate = each_lane([](float a) { return std::trunc(a); });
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
        action(std::equal_to<>());
        break;
    case Relation::Greater:
        action(std::greater<>());
        break;
    case Relation::GreaterEqual:
        action(std::greater_equal<>());
        break;
    case Relation::NotEqual:
        action(std::not_equal_to<>());
        break;
    }
    return true;
}

// Applies `function` to the channels in `mask` of three sources.
template <typename Function>
[[gnu::always_inline]] inline void per_channel(const VectorOperands& in, unsigned mask, auto count,
                                               Vec4Lanes& out, Function function) {
    for (unsigned left = mask; left != 0; left &= left - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(left));
        map_lanes(count, out[i], function, in(0, i), in(1, i), in(2, i));
    }
}

template <typename Function>
[[gnu::always_inline]] inline void per_channel_unary(const VectorOperands& in, unsigned mask,
                                                     auto count, Vec4Lanes& out,
                                                     Function function) {
    for (unsigned left = mask; left != 0; left &= left - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(left));
        map_lanes(count, out[i], function, in(0, i));
    }
}

template <typename Function>
[[gnu::always_inline]] inline void per_channel_binary(const VectorOperands& in, unsigned mask,
                                                      auto count, Vec4Lanes& out,
                                                      Function function) {
    for (unsigned left = mask; left != 0; left &= left - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(left));
        map_lanes(count, out[i], function, in(0, i), in(1, i));
    }
}

// A move is MAX of a source with itself, and max(a, a) is a, NaN included.
[[gnu::always_inline]] inline void maximum_per_channel(const VectorOperands& in, unsigned mask,
                                                       auto count, Vec4Lanes& out) {
    for (unsigned left = mask; left != 0; left &= left - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(left));
        if (&in(0, i) == &in(1, i)) {
            copy_lanes(count, in(0, i), out[i]);
        } else {
            map_lanes(count, out[i], maximum, in(0, i), in(1, i));
        }
    }
}

// Inlined, so that a kernel for one operation keeps only that operation's loop.
[[gnu::always_inline]] inline void compute_per_channel(VectorOp op, const VectorOperands& in,
                                                       unsigned mask, auto count, Vec4Lanes& out) {
    const auto select = [&](auto holds) {
        per_channel(in, mask, count, out,
                    [=](Float4 x, Float4 y, Float4 z) { return holds(x, kZeros) ? y : z; });
    };
    switch (op) {
    case VectorOp::Add:
        return per_channel_binary(in, mask, count, out, add);
    case VectorOp::Mul:
        return per_channel_binary(in, mask, count, out, multiply);
    case VectorOp::Max:
        return maximum_per_channel(in, mask, count, out);
    case VectorOp::Min:
        return per_channel_binary(in, mask, count, out, minimum);
    case VectorOp::Frac:
        return per_channel_unary(in, mask, count, out, fraction);
    case VectorOp::Trunc:
        return per_channel_unary(in, mask, count, out, truncate);
    case VectorOp::Floor:
        return per_channel_unary(in, mask, count, out, round_down);
    case VectorOp::MulAdd:
        return per_channel(in, mask, count, out,
                           [](Float4 x, Float4 y, Float4 z) { return multiply(x, y) + z; });
    case VectorOp::CndE:
        return select(std::equal_to<>());
    case VectorOp::CndGte:
        return select(std::greater_equal<>());
    case VectorOp::CndGt:
        return select(std::greater<>());
    default:
        with_relation(op, VectorOp::SetE, kSetOrder, [&](auto holds) {
            per_channel_binary(in, mask, count, out,
                               [=](Float4 x, Float4 y) { return holds(x, y) ? kOnes : kZeros; });
        });
    }
}

// Adds the products of channels `length` - 1 down to 0, in that order, to `sum`.
void add_products(const VectorOperands& in, unsigned length, auto count, Lanes& sum) {
    for (unsigned i = length; i-- > 0;) {
        map_lanes(
            count, sum, [](Float4 s, Float4 a, Float4 b) { return s + multiply(a, b); }, sum,
            in(0, i), in(1, i));
    }
}

// The sum of products from the last channel to the first, in one pass over the lanes.
template <unsigned kLength>
void dot(const VectorOperands& in, auto count, Lanes& out) {
    const Lanes &a0 = in(0, 0), &a1 = in(0, 1), &a2 = in(0, 2), &b0 = in(1, 0), &b1 = in(1, 1),
                &b2 = in(1, 2);
    const Lanes& a3 = kLength == 4 ? in(0, 3) : a2;
    const Lanes& b3 = kLength == 4 ? in(1, 3) : b2;
    for (int lane = 0; lane < count; lane += kQuadLanes) {
        const auto times = [lane](const Lanes& x, const Lanes& y) {
            return multiply(load_quad(x, lane), load_quad(y, lane));
        };
        Float4 sum = kLength == 4 ? times(a3, b3) + times(a2, b2) : times(a2, b2);
        sum = sum + times(a1, b1);
        store_quad(out, lane, sum + times(a0, b0));
    }
}

void copy(const Lanes& from, auto count, Lanes& to) {
    map_lanes(
        count, to, [](Float4 a) { return a; }, from);
}

// The first source is the direction swizzled .zzxy; gives (t, s, twice the major axis, face).
void cube(const VectorOperands& in, auto count, Vec4Lanes& out) {
    const auto face = [](int positive, float axis) {
        return static_cast<float>(axis < 0 ? positive + 1 : positive);
    };
    for (int lane = 0; lane < count; ++lane) {
        const float x = (in(0, 2))[lane], y = (in(0, 3))[lane], z = (in(0, 0))[lane];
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

void distance_vector(const VectorOperands& in, auto count, Vec4Lanes& out) {
    map_lanes(count, out[0], [] { return kOnes; });
    map_lanes(count, out[1], multiply, in(0, 1), in(1, 1));
    copy(in(0, 2), count, out[2]);
    copy(in(1, 3), count, out[3]);
}

// The middle of a power: exponent times logarithm, or as good as minus infinity where the base or
// the gate is not positive.
Float4 gated_exponent(Float4 exponent, Float4 gate, Float4 log_base) {
    return ((gate > 0.0f) & (log_base > -kLargest)) ? multiply(exponent, log_base)
                                                    : splat(-kLargest);
}

void compute_scalar_value(ScalarOp op, const Lanes& a, const Lanes& b, const Lanes& previous,
                          auto count, Lanes& out) {
    const auto unary = [&](auto function) { map_lanes(count, out, function, a); };
    const auto each = [&](auto function) { unary(each_lane(function)); };
    switch (op) {
    case ScalarOp::Add:
    case ScalarOp::AddConst0:
    case ScalarOp::AddConst1:
        return map_lanes(count, out, add, a, b);
    case ScalarOp::AddPrev:
        return map_lanes(count, out, add, a, previous);
    case ScalarOp::Sub:
    case ScalarOp::SubConst0:
    case ScalarOp::SubConst1:
        return map_lanes(count, out, subtract, a, b);
    case ScalarOp::SubPrev:
        return map_lanes(count, out, subtract, a, previous);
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
        return each([](float x) { return std::exp2(x); });
    case ScalarOp::LogClamp:
        return each(with_infinity_as(kLargest, logarithm));
    case ScalarOp::LogIeee:
        return each(logarithm);
    case ScalarOp::RecipClamp:
        return each(with_infinity_as(kLargest, reciprocal));
    case ScalarOp::RecipFf:
        return each(with_infinity_as(0.0f, reciprocal));
    case ScalarOp::RecipIeee:
        return each(reciprocal);
    case ScalarOp::RecipSqClamp:
        return each(with_infinity_as(kLargest, reciprocal_root));
    case ScalarOp::RecipSqFf:
        return each(with_infinity_as(0.0f, reciprocal_root));
    case ScalarOp::RecipSqIeee:
        return each(reciprocal_root);
    case ScalarOp::SqrtIeee:
        return each([](float x) { return std::sqrt(x); });
    case ScalarOp::Sin:
        return each([](float x) { return std::sin(x); });
    case ScalarOp::Cos:
        return each([](float x) { return std::cos(x); });
    case ScalarOp::PredSetInv:
        return unary(
            [](Float4 depth) { return depth == 0.0f ? kOnes : (depth == 1.0f ? kZeros : depth); });
    case ScalarOp::PredSetPop:
        return unary([](Float4 depth) { return maximum(depth - 1.0f, kZeros); });
    case ScalarOp::PredSetClr:
        return map_lanes(count, out, [] { return splat(kLargest); });
    case ScalarOp::KillOne:
        return unary([](Float4 x) { return x == 1.0f ? kOnes : kZeros; });
    case ScalarOp::MovA:
    case ScalarOp::MovAFloor:
    case ScalarOp::PredSetRestore:
        return copy(a, count, out);
    default:
        break;
    }

    const auto test = [&](float if_true, float if_false) {
        return [&, on = splat(if_true), off = splat(if_false)](auto holds) {
            unary([=](Float4 x) { return holds(x, kZeros) ? on : off; });
        };
    };
    with_relation(op, ScalarOp::SetE, kSetOrder, test(1, 0));
    with_relation(op, ScalarOp::KillE, kSetOrder, test(1, 0));
    with_relation(op, ScalarOp::PredSetE, kPredicateOrder, test(0, 1));
}

Effect broadcast_for(VectorOp op, const VectorOperands& in, auto count, Lanes& out) {
    const auto push = [&](auto holds) {
        map_lanes(
            count, out,
            [=](Float4 depth, Float4 a) {
                return ((depth == 0.0f) & holds(a, kZeros)) ? kZeros : depth + 1.0f;
            },
            in(0, kChannelW), in(1, kChannelW));
    };
    const auto kill = [&](auto holds) {
        map_lanes(count, out, [] { return kZeros; });
        for (unsigned i = 0; i < kChannels; ++i) {
            map_lanes(
                count, out,
                [=](Float4 any, Float4 a, Float4 b) { return holds(a, b) ? kOnes : any; }, out,
                in(0, i), in(1, i));
        }
    };
    if (with_relation(op, VectorOp::PredSetEPush, kPredicateOrder, push)) {
        return Effect::SetPredicate;
    }
    if (with_relation(op, VectorOp::KillE, kSetOrder, kill)) return Effect::Kill;

    switch (op) {
    case VectorOp::Dot4:
        dot<4>(in, count, out);
        break;
    case VectorOp::Dot3:
        dot<3>(in, count, out);
        break;
    case VectorOp::Dot2Add:
        copy(in(2, 0), count, out);
        add_products(in, 2, count, out);
        break;
    case VectorOp::Max4:
        copy(in(0, 0), count, out);
        for (unsigned i = 1; i < kChannels; ++i) map_lanes(count, out, maximum, out, in(0, i));
        break;
    default:
        copy(in(0, kChannelW), count, out);
        return Effect::RoundToAddress;
    }
    return Effect::None;
}

Effect vector_for(VectorOp op, const VectorOperands& in, unsigned mask, auto count,
                  Vec4Lanes& out) {
    if (is_broadcast(op)) return broadcast_for(op, in, count, out[0]);
    if (op == VectorOp::Cube) {
        cube(in, count, out);
    } else if (op == VectorOp::Dst) {
        distance_vector(in, count, out);
    } else {
        compute_per_channel(op, in, mask, count, out);
    }
    return Effect::None;
}

Effect scalar_for(ScalarOp op, const Lanes& a, const Lanes& b, const Lanes& previous, auto count,
                  Lanes& out) {
    compute_scalar_value(op, a, b, previous, count, out);
    if (op == ScalarOp::MovA) return Effect::RoundToAddress;
    if (op == ScalarOp::MovAFloor) return Effect::FloorToAddress;
    if (op >= ScalarOp::PredSetE && op <= ScalarOp::PredSetRestore) return Effect::SetPredicate;
    if (op >= ScalarOp::KillE && op <= ScalarOp::KillOne) return Effect::Kill;
    return Effect::None;
}

// A batch of one quad is common: it gets code of its own, without loops.
constexpr std::integral_constant<int, kQuadLanes> kOneQuad;

// An operation that may compute into its destination, for one quad or any count of lanes. The value
// of a broadcast goes to the first channel written, and from there to the others.
template <VectorOp kOp, bool kOneQuadOnly>
void in_place(const VectorOperands& in, unsigned mask, int count, Vec4Lanes& out) {
    const auto lanes = [count] {
        if constexpr (kOneQuadOnly) {
            return kOneQuad;
        } else {
            return count;
        }
    }();
    if constexpr (is_broadcast(kOp)) {
        const auto first = static_cast<unsigned>(std::countr_zero(mask));
        broadcast_for(kOp, in, lanes, out[first]);
        for (unsigned left = mask & (mask - 1); left != 0; left &= left - 1) {
            copy_lanes(lanes, out[first], out[std::countr_zero(left)]);
        }
    } else {
        compute_per_channel(kOp, in, mask, lanes, out);
    }
}

template <std::size_t... kOps>
constexpr auto in_place_kernels(std::index_sequence<kOps...>) {
    return std::array<std::array<InPlaceKernel, 2>, sizeof...(kOps)>{
        {{&in_place<static_cast<VectorOp>(kOps), false>,
          &in_place<static_cast<VectorOp>(kOps), true>}...}};
}

template <ScalarOp kOp, bool kOneQuadOnly>
Effect scalar_kernel(const Lanes& a, const Lanes& b, const Lanes& previous, int count, Lanes& out) {
    if constexpr (kOneQuadOnly) {
        return scalar_for(kOp, a, b, previous, kOneQuad, out);
    } else {
        return scalar_for(kOp, a, b, previous, count, out);
    }
}

using ScalarKernel = Effect (*)(const Lanes& a, const Lanes& b, const Lanes& previous, int count,
                                Lanes& out);

template <std::size_t... kOps>
constexpr auto scalar_kernels(std::index_sequence<kOps...>) {
    return std::array<std::array<ScalarKernel, 2>, sizeof...(kOps)>{
        {{&scalar_kernel<static_cast<ScalarOp>(kOps), false>,
          &scalar_kernel<static_cast<ScalarOp>(kOps), true>}...}};
}

// By operation, for any count and for one quad.
constexpr auto kScalarKernels =
    scalar_kernels(std::make_index_sequence<static_cast<std::size_t>(ScalarOp::Cos) + 1>());

// By operation, for any count and for one quad.
constexpr auto kInPlaceKernels =
    in_place_kernels(std::make_index_sequence<static_cast<std::size_t>(VectorOp::MovA) + 1>());

}  // namespace

InPlaceKernel in_place_kernel(VectorOp op, bool one_quad) {
    return kInPlaceKernels[static_cast<std::size_t>(op)][one_quad ? 1 : 0];
}

Effect compute_broadcast(VectorOp op, const VectorOperands& in, int count, Lanes& out) {
    return count == kOneQuad ? broadcast_for(op, in, kOneQuad, out)
                             : broadcast_for(op, in, count, out);
}

Effect compute_vector(VectorOp op, const VectorOperands& in, unsigned mask, int count,
                      Vec4Lanes& out) {
    return count == kOneQuad ? vector_for(op, in, mask, kOneQuad, out)
                             : vector_for(op, in, mask, count, out);
}

Effect compute_scalar(ScalarOp op, const Lanes& a, const Lanes& b, const Lanes& previous, int count,
                      Lanes& out) {
    return kScalarKernels[static_cast<std::size_t>(op)][count == kOneQuad](a, b, previous, count,
                                                                           out);
}

}  // namespace k17::gpu::mc
