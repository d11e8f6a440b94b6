// Sums and products whose operands stay in the order written. Where both operands are NaN, the
// host's arithmetic gives one of them, the first on every host this runs on; but the host compiler
// takes these operations as commutative and may swap the operands of one loop and not of the next,
// so that a NaN would depend on which loop ran. Written out here, the order is the one given.
#pragma once

#include <cmath>

namespace k17::glsl {

// Four lanes, where the host takes them in one instruction (kInOrderQuads).
using Quad = float __attribute__((vector_size(16), may_alias));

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

// Four lanes at a time, for the executor's loops, which the compiler would otherwise vectorise.
inline constexpr bool kInOrderQuads = true;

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

#elif defined(__arm__) && defined(__ARM_FP) && (__ARM_FP & 4)

// Single precision in the floating-point unit's registers; the host compiler does not vectorise
// these loops here, so lane by lane costs nothing.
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

inline constexpr bool kInOrderQuads = false;

#else

// Elsewhere the first operand's NaN is chosen outright; a sum of one NaN gives that NaN.
inline float add_in_order(float a, float b) {
    return std::isnan(a) && std::isnan(b) ? a + a : a + b;
}

inline float multiply_in_order(float a, float b) {
    return std::isnan(a) && std::isnan(b) ? a * a : a * b;
}

inline constexpr bool kInOrderQuads = false;

#endif

#if !defined(__SSE__)
// Not used where kInOrderQuads is false; here for the executor's loops to compile.
inline Quad add_in_order(Quad a, Quad b) {
    for (int i = 0; i < 4; ++i) a[i] = add_in_order(a[i], b[i]);
    return a;
}

inline Quad multiply_in_order(Quad a, Quad b) {
    for (int i = 0; i < 4; ++i) a[i] = multiply_in_order(a[i], b[i]);
    return a;
}
#endif

}  // namespace k17::glsl
