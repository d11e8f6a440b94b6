// The operations of the two ALU units, a quad of lanes at a time. Operations that the processor
// has no vector instruction for are applied to each lane alone.
#include "arithmetic.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>
#include <utility>

#include "gpu/in_order.h"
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

// Zero times anything, even an infinity or a NaN, is zero. Products and sums keep their operands'
// order, so that every executor gives the same NaN from two.
constexpr auto multiply = [](Float4 a, Float4 b) {
    const Int4 either_zero = (a == 0.0f) | (b == 0.0f);
    return std::bit_cast<Float4>(std::bit_cast<Int4>(multiply_in_order(a, b)) & ~either_zero);
};
// A source that is the same in every lane, such as a constant: its value, and where it is zero,
// found once for all lanes.
struct Uniform {
    explicit Uniform(const Lanes& lanes) : value(splat(lanes[0])), zero(value == 0.0f) {}

    Float4 value;
    Int4 zero;
};

// One that is not zero, so that only the other factor's zeros clear a product.
struct NonzeroUniform {
    Float4 value;
};

// multiply() with either factor uniform, its operands in the same order.
Float4 times(Float4 a, Float4 b) { return multiply(a, b); }
Float4 times(Float4 a, Uniform b) {
    return std::bit_cast<Float4>(std::bit_cast<Int4>(multiply_in_order(a, b.value)) &
                                 ~((a == 0.0f) | b.zero));
}
Float4 times(Uniform a, Float4 b) {
    return std::bit_cast<Float4>(std::bit_cast<Int4>(multiply_in_order(a.value, b)) &
                                 ~(a.zero | (b == 0.0f)));
}
Float4 times(Float4 a, NonzeroUniform b) {
    return std::bit_cast<Float4>(std::bit_cast<Int4>(multiply_in_order(a, b.value)) & ~(a == 0.0f));
}
Float4 times(NonzeroUniform a, Float4 b) {
    return std::bit_cast<Float4>(std::bit_cast<Int4>(multiply_in_order(a.value, b)) & ~(b == 0.0f));
}

// Calls `action` with the uniform values of `sources`: NonzeroUniforms where none is zero, and
// Uniforms otherwise, by a call of its own so that the compiler keeps the two apart. Worth it
// where each quad has several products.
template <typename Action>
[[gnu::noinline]] void with_zero_uniforms(const auto& uniforms, Action action) {
    action(uniforms);
}

template <std::size_t... kI, typename Action>
[[gnu::always_inline]] inline void with_uniforms(
    std::index_sequence<kI...>, const std::array<const Lanes*, sizeof...(kI)>& sources,
    Action action) {
    const std::array uniforms{Uniform(*sources[kI])...};
    if (((sources[kI]->v[0] == 0) || ...)) {
        with_zero_uniforms(uniforms, action);
    } else {
        action(std::array{NonzeroUniform{uniforms[kI].value}...});
    }
}

template <std::size_t kCount, typename Action>
[[gnu::always_inline]] inline void with_uniforms(const std::array<const Lanes*, kCount>& sources,
                                                 Action action) {
    with_uniforms(std::make_index_sequence<kCount>(), sources, action);
}

constexpr auto add = [](Float4 a, Float4 b) { return add_in_order(a, b); };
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
[[gnu::always_inline]] inline bool with_relation(Op op, Op first,
                                                 const std::array<Relation, 4>& order,
                                                 Action action) {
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

// A loop over the lanes that calls a function for each lane may stay a loop in a full batch.
auto rolled(auto count) {
    if constexpr (std::is_same_v<decltype(count), FullBatch>) {
        return int{count};
    } else {
        return count;
    }
}

// Applies `function` to the channels in `mask` of its `kSources` sources. A uniform source comes to
// it as a Uniform.
template <unsigned kSources, UniformSource kUniform = UniformSource::None, typename Function>
[[gnu::always_inline]] inline void per_channel(const VectorOperands& in, unsigned mask, auto count,
                                               Vec4Lanes& out, Function function) {
    for (unsigned left = mask; left != 0; left &= left - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(left));
        if constexpr (kUniform == UniformSource::First) {
            const Uniform a(in(0, i));
            if constexpr (kSources == 2) {
                map_lanes(
                    count, out[i], [=](Float4 b) { return function(a, b); }, in(1, i));
            } else {
                map_lanes(
                    count, out[i], [=](Float4 b, Float4 c) { return function(a, b, c); }, in(1, i),
                    in(2, i));
            }
        } else if constexpr (kUniform == UniformSource::Second) {
            const Uniform b(in(1, i));
            if constexpr (kSources == 2) {
                map_lanes(
                    count, out[i], [=](Float4 a) { return function(a, b); }, in(0, i));
            } else {
                map_lanes(
                    count, out[i], [=](Float4 a, Float4 c) { return function(a, b, c); }, in(0, i),
                    in(2, i));
            }
        } else if constexpr (kSources == 1) {
            map_lanes(count, out[i], function, in(0, i));
        } else if constexpr (kSources == 2) {
            map_lanes(count, out[i], function, in(0, i), in(1, i));
        } else {
            map_lanes(count, out[i], function, in(0, i), in(1, i), in(2, i));
        }
    }
}

// A call of its own, so that the compiler does not share the work of finding the lanes with the
// operation that might have been computed instead, at the cost of each.
[[gnu::noinline]] void move_lanes(auto count, const Lanes& from, Lanes& to) {
    map_lanes(
        count, to, [](Float4 a) { return a; }, from);
}

// A move is MAX of a source with itself, and max(a, a) is a, NaN included.
[[gnu::always_inline]] inline void maximum_per_channel(const VectorOperands& in, unsigned mask,
                                                       auto count, Vec4Lanes& out) {
    for (unsigned left = mask; left != 0; left &= left - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(left));
        if (&in(0, i) == &in(1, i)) {
            move_lanes(count, in(0, i), out[i]);
        } else {
            map_lanes(count, out[i], maximum, in(0, i), in(1, i));
        }
    }
}

// Inlined, so that a kernel for one operation keeps only that operation's loop. Only the
// operations that multiply take a uniform source apart.
template <UniformSource kUniform = UniformSource::None>
[[gnu::always_inline]] inline void compute_per_channel(VectorOp op, const VectorOperands& in,
                                                       unsigned mask, auto count, Vec4Lanes& out) {
    const auto select = [&](auto holds) {
        per_channel<3>(in, mask, count, out,
                       [=](Float4 x, Float4 y, Float4 z) { return holds(x, kZeros) ? y : z; });
    };
    switch (op) {
    case VectorOp::Add:
        return per_channel<2>(in, mask, count, out, add);
    case VectorOp::Mul:
        return per_channel<2, kUniform>(in, mask, count, out,
                                        [](auto x, auto y) { return times(x, y); });
    case VectorOp::Max:
        return maximum_per_channel(in, mask, count, out);
    case VectorOp::Min:
        return per_channel<2>(in, mask, count, out, minimum);
    case VectorOp::Frac:
        return per_channel<1>(in, mask, rolled(count), out, fraction);
    case VectorOp::Trunc:
        return per_channel<1>(in, mask, rolled(count), out, truncate);
    case VectorOp::Floor:
        return per_channel<1>(in, mask, rolled(count), out, round_down);
    case VectorOp::MulAdd:
        return per_channel<3, kUniform>(in, mask, count, out, [](auto x, auto y, Float4 z) {
            return add_in_order(times(x, y), z);
        });
    case VectorOp::CndE:
        return select(std::equal_to<>());
    case VectorOp::CndGte:
        return select(std::greater_equal<>());
    case VectorOp::CndGt:
        return select(std::greater<>());
    default:
        with_relation(op, VectorOp::SetE, kSetOrder, [&](auto holds) {
            per_channel<2>(in, mask, count, out,
                           [=](Float4 x, Float4 y) { return holds(x, y) ? kOnes : kZeros; });
        });
    }
}

// Positions 0 to kLength - 1 of source `slot`.
template <std::size_t... kI>
std::array<const Lanes*, sizeof...(kI)> lanes_of(const VectorOperands& in, unsigned slot,
                                                 std::index_sequence<kI...>) {
    return {&in(slot, kI)...};
}

// The sum of the products of the first kLength channels, from the last to the first, in one pass
// over the lanes. Dot2Add adds them to the x of source 2, before the first product. A uniform
// source's values come as `uniform`.
template <unsigned kLength, bool kAddend, UniformSource kUniform>
[[gnu::always_inline]] inline void sum_products(const VectorOperands& in, auto count, Lanes& out,
                                                const auto& uniform) {
    const auto a = lanes_of(in, 0, std::make_index_sequence<kLength>());
    const auto b = lanes_of(in, 1, std::make_index_sequence<kLength>());
    const Lanes* addend = kAddend ? &in(2, 0) : nullptr;
    for_quads(
        count, [&](int lane) __attribute__((always_inline)) {
            const auto product = [&](unsigned i) __attribute__((always_inline)) {
                if constexpr (kUniform == UniformSource::First) {
                    return times(uniform[i], load_lanes(*b[i], lane));
                } else if constexpr (kUniform == UniformSource::Second) {
                    return times(load_lanes(*a[i], lane), uniform[i]);
                } else {
                    return times(load_lanes(*a[i], lane), load_lanes(*b[i], lane));
                }
            };
            Float4 sum = product(kLength - 1);
            if constexpr (kAddend) sum = add_in_order(load_lanes(*addend, lane), sum);
            if constexpr (kLength == 4) sum = add_in_order(sum, product(2));
            if constexpr (kLength >= 3) sum = add_in_order(sum, product(1));
            store_lanes(out, lane, add_in_order(sum, product(0)));
        });
}

template <unsigned kLength, bool kAddend, UniformSource kUniform>
[[gnu::always_inline]] inline void dot(const VectorOperands& in, auto count, Lanes& out) {
    static_assert(kLength >= 2 && kLength <= 4);
    if constexpr (kUniform == UniformSource::None) {
        sum_products<kLength, kAddend, kUniform>(in, count, out, 0);
    } else {
        const unsigned slot = kUniform == UniformSource::First ? 0 : 1;
        with_uniforms(lanes_of(in, slot, std::make_index_sequence<kLength>()),
                      [&](const auto& uniform) {
                          sum_products<kLength, kAddend, kUniform>(in, count, out, uniform);
                      });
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
    const auto each = [&](auto function) { map_lanes(rolled(count), out, each_lane(function), a); };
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

template <UniformSource kUniform = UniformSource::None>
[[gnu::always_inline]] inline Effect broadcast_for(VectorOp op, const VectorOperands& in,
                                                   auto count, Lanes& out) {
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
        dot<4, false, kUniform>(in, count, out);
        break;
    case VectorOp::Dot3:
        dot<3, false, kUniform>(in, count, out);
        break;
    case VectorOp::Dot2Add:
        dot<2, true, kUniform>(in, count, out);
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

// The count of lanes for batches of `kSize`.
template <BatchSize kSize>
auto lanes_of(int count) {
    if constexpr (kSize == BatchSize::OneQuad) {
        return OneQuad();
    } else if constexpr (kSize == BatchSize::Full) {
        return FullBatch();
    } else {
        return count;
    }
}

// Whether a uniform source of `op` has code of its own.
constexpr bool takes_uniform(VectorOp op) {
    return op == VectorOp::Mul || op == VectorOp::MulAdd || op == VectorOp::Dot4 ||
           op == VectorOp::Dot3 || op == VectorOp::Dot2Add;
}

// An operation that may compute into its destination, for batches of one size. The value of a
// broadcast goes to the first channel written, and from there to the others.
template <VectorOp kOp, BatchSize kSize, UniformSource kUniform>
void in_place(const VectorOperands& in, unsigned mask, int count, Vec4Lanes& out) {
    const auto lanes = lanes_of<kSize>(count);
    if constexpr (is_broadcast(kOp)) {
        if (mask == 0) return;  // never so in place, but it leaves no channel to start from
        const auto first = static_cast<unsigned>(std::countr_zero(mask));
        broadcast_for<kUniform>(kOp, in, lanes, out[first]);
        for (unsigned left = mask & (mask - 1); left != 0; left &= left - 1) {
            move_lanes(lanes, out[first], out[std::countr_zero(left)]);
        }
    } else {
        compute_per_channel<kUniform>(kOp, in, mask, lanes, out);
    }
}

// A uniform source saves work on each quad after the first, so one quad reads it as lanes.
template <VectorOp kOp, UniformSource kUniform>
constexpr std::array<InPlaceKernel, kBatchSizes> in_place_sizes() {
    constexpr UniformSource uniform = takes_uniform(kOp) ? kUniform : UniformSource::None;
    return {&in_place<kOp, BatchSize::Any, uniform>,
            &in_place<kOp, BatchSize::OneQuad, UniformSource::None>,
            &in_place<kOp, BatchSize::Full, uniform>};
}

constexpr std::size_t kUniformSources = 3;
using InPlaceKernels = std::array<std::array<InPlaceKernel, kBatchSizes>, kUniformSources>;

template <std::size_t... kOps>
constexpr auto in_place_table(std::index_sequence<kOps...>) {
    return std::array<InPlaceKernels, sizeof...(kOps)>{
        {{in_place_sizes<static_cast<VectorOp>(kOps), UniformSource::None>(),
          in_place_sizes<static_cast<VectorOp>(kOps), UniformSource::First>(),
          in_place_sizes<static_cast<VectorOp>(kOps), UniformSource::Second>()}...}};
}

template <ScalarOp kOp, BatchSize kSize>
Effect scalar_kernel(const Lanes& a, const Lanes& b, const Lanes& previous, int count, Lanes& out) {
    return scalar_for(kOp, a, b, previous, lanes_of<kSize>(count), out);
}

using ScalarKernel = Effect (*)(const Lanes& a, const Lanes& b, const Lanes& previous, int count,
                                Lanes& out);

template <std::size_t... kOps>
constexpr auto scalar_table(std::index_sequence<kOps...>) {
    return std::array<std::array<ScalarKernel, kBatchSizes>, sizeof...(kOps)>{
        {{&scalar_kernel<static_cast<ScalarOp>(kOps), BatchSize::Any>,
          &scalar_kernel<static_cast<ScalarOp>(kOps), BatchSize::OneQuad>,
          &scalar_kernel<static_cast<ScalarOp>(kOps), BatchSize::Full>}...}};
}

// By operation and batch size.
constexpr auto kScalarKernels =
    scalar_table(std::make_index_sequence<static_cast<std::size_t>(ScalarOp::Cos) + 1>());

// By operation, uniform source and batch size.
constexpr auto kInPlaceKernels =
    in_place_table(std::make_index_sequence<static_cast<std::size_t>(VectorOp::MovA) + 1>());

}  // namespace

std::array<InPlaceKernel, kBatchSizes> in_place_kernels(VectorOp op, UniformSource uniform) {
    return kInPlaceKernels[static_cast<std::size_t>(op)][static_cast<std::size_t>(uniform)];
}

Effect compute_vector(VectorOp op, const VectorOperands& in, unsigned mask, BatchSize size,
                      int count, Vec4Lanes& out) {
    return with_count(size, count,
                      [&](auto lanes) { return vector_for(op, in, mask, lanes, out); });
}

Effect compute_scalar(ScalarOp op, const Lanes& a, const Lanes& b, const Lanes& previous,
                      BatchSize size, int count, Lanes& out) {
    return kScalarKernels[static_cast<std::size_t>(op)][static_cast<std::size_t>(size)](
        a, b, previous, count, out);
}

}  // namespace k17::gpu::mc
