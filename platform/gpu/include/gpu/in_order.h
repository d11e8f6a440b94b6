// Sums and products whose operands stay in the order written. Where both operands are NaN, the
// host's arithmetic gives one of them, the first on every host this runs on; but the host compiler
// takes these operations as commutative and may swap the operands of one loop or kernel and not of
// the next, so that a NaN would depend on which one ran. Written out here, the order is the one
// given. The microcode interpreter and the GLSL executor both compute through these.
#pragma once

#include <cmath>
#include <type_traits>

namespace k17::gpu {

// A quad is four floats in one 16-byte vector, whatever its name where it is used.
template <class Quad>
concept FourLanes = !std::is_arithmetic_v<Quad> && sizeof(Quad) == 4 * sizeof(float);

#if defined(__SSE__)

inline float add_in_order(float a, float b) {
#if defined(__AVX__)
    float sum;
    asm("vaddss %2, %1, %0" : "=x"(sum) : "x"(a), "xm"(b));
    return sum;
#else
    asm("addss %1, %0" : "+x"(a) : "xm"(b));
    return a;
#endif
}

inline float multiply_in_order(float a, float b) {
#if defined(__AVX__)
    float product;
    asm("vmulss %2, %1, %0" : "=x"(product) : "x"(a), "xm"(b));
    return product;
#else
    asm("mulss %1, %0" : "+x"(a) : "xm"(b));
    return a;
#endif
}

// Four lanes take one instruction, for the loops that the compiler would otherwise vectorise.
inline constexpr bool kInOrderQuads = true;

template <FourLanes Quad>
inline Quad add_in_order(Quad a, Quad b) {
#if defined(__AVX__)
    Quad sum;
    asm("vaddps %2, %1, %0" : "=x"(sum) : "x"(a), "xm"(b));
    return sum;
#else
    asm("addps %1, %0" : "+x"(a) : "xm"(b));
    return a;
#endif
}

template <FourLanes Quad>
inline Quad multiply_in_order(Quad a, Quad b) {
#if defined(__AVX__)
    Quad product;
    asm("vmulps %2, %1, %0" : "=x"(product) : "x"(a), "xm"(b));
    return product;
#else
    asm("mulps %1, %0" : "+x"(a) : "xm"(b));
    return a;
#endif
}

#else

#if defined(__arm__) && defined(__ARM_FP) && (__ARM_FP & 4)

// Single precision in the floating-point unit's registers.
inline float add_in_order(float a, float b) {
    float sum;
    asm("vadd.f32 %0, %1, %2" : "=t"(sum) : "t"(a), "t"(b));
    return sum;
}

inline float multiply_in_order(float a, float b) {
    float product;
    asm("vmul.f32 %0, %1, %2" : "=t"(product) : "t"(a), "t"(b));
    return product;
}

#else

// Elsewhere the first operand's NaN is chosen outright; a sum of one NaN gives that NaN.
inline float add_in_order(float a, float b) {
    return std::isnan(a) && std::isnan(b) ? a + a : a + b;
}

inline float multiply_in_order(float a, float b) {
    return std::isnan(a) && std::isnan(b) ? a * a : a * b;
}

#endif

// No instruction takes four lanes in order here: lane by lane. The GLSL executor's loops then keep
// their lane-by-lane form, which the host compiler does not vectorise on these hosts.
inline constexpr bool kInOrderQuads = false;

template <FourLanes Quad>
inline Quad add_in_order(Quad a, Quad b) {
    Quad sum;
    for (int i = 0; i < 4; ++i) sum[i] = add_in_order(float{a[i]}, float{b[i]});
    return sum;
}

template <FourLanes Quad>
inline Quad multiply_in_order(Quad a, Quad b) {
    Quad product;
    for (int i = 0; i < 4; ++i) product[i] = multiply_in_order(float{a[i]}, float{b[i]});
    return product;
}

#endif

}  // namespace k17::gpu
