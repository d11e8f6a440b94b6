// Sums and products of quads whose operands stay in the order written. Where both operands are
// NaN, the host's arithmetic gives one of them, the first on every host this runs on; but the host
// compiler takes these operations as commutative and may swap the operands in one executor's
// kernel and not in another's, so that a NaN would depend on which executor ran. Written out here,
// the order is the one given.
#pragma once

#include <cmath>

#include "quad.h"

namespace k17::gpu::mc {

#if defined(__SSE__)

inline Float4 add_in_order(Float4 a, Float4 b) {
#if defined(__AVX__)
    Float4 sum;
    asm("vaddps %2, %1, %0" : "=x"(sum) : "x"(a), "xm"(b));
    return sum;
#else
    asm("addps %1, %0" : "+x"(a) : "xm"(b));
    return a;
#endif
}

inline Float4 multiply_in_order(Float4 a, Float4 b) {
#if defined(__AVX__)
    Float4 product;
    asm("vmulps %2, %1, %0" : "=x"(product) : "x"(a), "xm"(b));
    return product;
#else
    asm("mulps %1, %0" : "+x"(a) : "xm"(b));
    return a;
#endif
}

#elif defined(__arm__) && defined(__ARM_FP) && (__ARM_FP & 4)

// Lane by lane in the floating-point unit's single-precision registers.
inline Float4 add_in_order(Float4 a, Float4 b) {
    Float4 sum;
    for (int i = 0; i < 4; ++i) {
        float lane;
        asm("vadd.f32 %0, %1, %2" : "=t"(lane) : "t"(a[i]), "t"(b[i]));
        sum[i] = lane;
    }
    return sum;
}

inline Float4 multiply_in_order(Float4 a, Float4 b) {
    Float4 product;
    for (int i = 0; i < 4; ++i) {
        float lane;
        asm("vmul.f32 %0, %1, %2" : "=t"(lane) : "t"(a[i]), "t"(b[i]));
        product[i] = lane;
    }
    return product;
}

#else

// Elsewhere the first operand's NaN is chosen outright; a sum of one NaN gives that NaN.
inline Float4 add_in_order(Float4 a, Float4 b) {
    Float4 sum;
    for (int i = 0; i < 4; ++i) {
        sum[i] = std::isnan(a[i]) && std::isnan(b[i]) ? a[i] + a[i] : a[i] + b[i];
    }
    return sum;
}

inline Float4 multiply_in_order(Float4 a, Float4 b) {
    Float4 product;
    for (int i = 0; i < 4; ++i) {
        product[i] = std::isnan(a[i]) && std::isnan(b[i]) ? a[i] * a[i] : a[i] * b[i];
    }
    return product;
}

#endif

}  // namespace k17::gpu::mc
