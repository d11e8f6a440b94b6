// Depth and stencil share a word, so one load and one store serve both.
#include "fragment/depth_stencil.h"

#include "gpu/bypass.h"

namespace k17::gpu {
namespace {

// Stands for a setting that is not fixed at compile time.
struct FromState {};

// A float's mantissa is too short to round to 24 bits.
using Double2 = double __attribute__((vector_size(16)));

#ifdef __SSE2__
using gpu::max;
using gpu::min;

// As the processor gives them, exactly what the comparisons of the general forms give.
Double2 min(Double2 a, Double2 b) { return __builtin_ia32_minpd(a, b); }
Double2 max(Double2 a, Double2 b) { return __builtin_ia32_maxpd(a, b); }
#endif

Int4 to_steps(Double2 first_row, Double2 second_row, double steps) {
    const auto scale = [steps](Double2 depth) {
        return min(max(depth, Double2{0, 0}), Double2{1, 1}) * steps + 0.5;
    };
    const Double2 first = scale(first_row);
    const Double2 second = scale(second_row);
    return Int4{static_cast<std::int32_t>(first[0]), static_cast<std::int32_t>(first[1]),
                static_cast<std::int32_t>(second[0]), static_cast<std::int32_t>(second[1])};
}

// The result may exceed eight bits; the write mask cuts it.
Int4 apply(StencilOp operation, Int4 value, std::int32_t reference) {
    switch (operation) {
    case StencilOp::Zero:
        return splat(0);
    case StencilOp::Replace:
        return splat(reference);
    case StencilOp::Increment:
        return min(value + 1, as_signed(splat(kStencilBits)));
    case StencilOp::Decrement:
        return max(value - 1, splat(0));
    case StencilOp::Invert:
        return ~value;
    case StencilOp::IncrementWrap:
        return value + 1;
    case StencilOp::DecrementWrap:
        return value - 1;
    default:
        return value;
    }
}

// Updates the stencil bits of `words`, and returns the lanes that pass the stencil test.
Int4 test_stencil(const StencilFace& face, Int4 depth_passed, Uint4& words) {
    const Int4 value = as_signed(words & kStencilBits);
    const Int4 passed =
        passes(face.compare, splat(face.reference & face.compare_mask), value & face.compare_mask);
    const Int4 after_depth = depth_passed ? apply(face.on_pass, value, face.reference)
                                          : apply(face.on_depth_fail, value, face.reference);
    const Int4 updated = passed ? after_depth : apply(face.on_fail, value, face.reference);
    const std::uint32_t bits = face.write_mask;
    words = (words & ~bits) | (as_unsigned(updated) & bits);
    return passed;
}

}  // namespace

DepthStencilUnit::DepthStencilUnit(const DepthStencilState& state, const Image& target)
    : state_(state), target_(target) {
    const bool usable = !target.empty() && is_depth(target.format);
    const Channel depth = format_info(usable ? target.format : Format::Depth24).channels[0];
    depth_shift_ = depth.shift;
    steps_ = depth.max();
    tests_depth_ = usable && state.depth_test;
    tests_stencil_ = usable && state.stencil_test && target.format == Format::Depth24Stencil8;
    const ::gpu::Bypass& off = ::gpu::bypass();
    tests_when_idle_ = usable && off.idle_depth_stencil;
    active_ = tests_depth_ || tests_stencil_ || tests_when_idle_;
    const Tests chosen = choose_test(off);
    test_ = chosen.quad;
    test_row_ = chosen.row;
}

Int4 DepthStencilUnit::quantize(const Plane& depth, double x, double y) const {
    const Double2 first_row = depth.at(x, y) + Double2{0, depth.per_x};
    return to_steps(first_row, first_row + depth.per_y, steps_);
}

Int4 DepthStencilUnit::quantize(Float4 depth) const {
    return to_steps(Double2{depth[0], depth[1]}, Double2{depth[2], depth[3]}, steps_);
}

template <class CompareMode, class StencilMode, class WriteMode, class SizeMode>
[[gnu::flatten]] QuadMask DepthStencilUnit::test_with(int x, int y, int sample, QuadMask lanes,
                                                      Int4 depth, bool front) const {
    const auto fixed_or = [](auto fixed, auto bound) {
        if constexpr (std::is_same_v<decltype(fixed), FromState>) {
            return bound;
        } else {
            return fixed;
        }
    };
    const Compare compare = fixed_or(CompareMode{}, state_.depth_compare);
    const bool tests_stencil = fixed_or(StencilMode{}, tests_stencil_);
    const bool writes_depth = fixed_or(WriteMode{}, tests_depth_ && state_.depth_write);

    Uint4 words;
    if constexpr (std::is_same_v<SizeMode, FromState>) {
        words = target_.load(x, y, sample, lanes);
    } else {
        words = target_.load(SizeMode{}, x, y, sample, lanes);
    }
    Int4 passed =
        tests_depth_ ? passes(compare, depth, as_signed(words >> depth_shift_)) : splat(-1);
    if (tests_stencil) passed &= test_stencil(state_.stencil[front], passed, words);

    const QuadMask survivors = to_mask(passed) & lanes;
    if (writes_depth) {
        const std::uint32_t other_bits = (1u << depth_shift_) - 1;
        words = passed ? (words & other_bits) | as_unsigned(depth) << depth_shift_ : words;
    }
    // Lanes that fail keep their words, so storing them too changes nothing.
    if (tests_stencil || writes_depth) {
        if constexpr (std::is_same_v<SizeMode, FromState>) {
            target_.store(x, y, sample, lanes, words);
        } else {
            target_.store(SizeMode{}, x, y, sample, lanes, words);
        }
    }
    return survivors;
}

// Byte stores into the target could change members and the plane as far as the compiler knows, so
// the loop works on copies of them, which it keeps in registers.
template <class CompareMode, class StencilMode, class WriteMode, class SizeMode>
[[gnu::flatten]] void DepthStencilUnit::test_row_with(const Plane& depth, int x, int y,
                                                      std::array<double, 2> offset, int count,
                                                      bool front, QuadMask* passed) const {
    const DepthStencilUnit unit = *this;
    const Plane plane = depth;
    const double row_at = y + offset[1];
    for (int i = 0; i < count; ++i, x += 2) {
        passed[i] = unit.test_with<CompareMode, StencilMode, WriteMode, SizeMode>(
            x, y, 0, kWholeQuad, unit.quantize(plane, x + offset[0], row_at), front);
    }
}

// The depth tests without stencil that pass nearer or farther fragments, into a 16-bit or a 32-bit
// word.
template <Compare C>
DepthStencilUnit::Tests DepthStencilUnit::fixed_test(int bytes) {
    using NoStencil = std::false_type;
    using WritesDepth = std::true_type;
    if (bytes == 2) return tests<Fixed<C>, NoStencil, WritesDepth, Fixed<2>>();
    return tests<Fixed<C>, NoStencil, WritesDepth, Fixed<4>>();
}

DepthStencilUnit::Tests DepthStencilUnit::choose_test(const ::gpu::Bypass& off) const {
    const Tests general = tests<FromState, FromState, FromState, FromState>();
    if (off.fixed_depth_test || !tests_depth_ || tests_stencil_ || !state_.depth_write)
        return general;
    const int bytes = format_info(target_.format()).bytes;
    switch (state_.depth_compare) {
    case Compare::Less:
        return fixed_test<Compare::Less>(bytes);
    case Compare::LessEqual:
        return fixed_test<Compare::LessEqual>(bytes);
    case Compare::Greater:
        return fixed_test<Compare::Greater>(bytes);
    case Compare::GreaterEqual:
        return fixed_test<Compare::GreaterEqual>(bytes);
    default:
        return general;
    }
}

}  // namespace k17::gpu
