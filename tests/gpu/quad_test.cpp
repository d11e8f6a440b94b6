// The processor's own minimum and maximum, where they stand in for the comparisons.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "quad.h"

namespace k17::gpu::test {
namespace {

TEST(QuadArithmetic, MinimumAndMaximumAreTheirComparisonsToTheBit) {
    const float values[] = {NAN,   -NAN,     0.0f,      -0.0f,  1.0f,
                            -1.0f, INFINITY, -INFINITY, 1e-45f, 3e38f};
    for (const float a : values) {
        for (const float b : values) {
            const Float4 low = min(splat(a), splat(b));
            const Float4 high = max(splat(a), splat(b));
            const float expected_low = a < b ? a : b;
            const float expected_high = a > b ? a : b;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(low[0]),
                      std::bit_cast<std::uint32_t>(expected_low))
                << a << ", " << b;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(high[0]),
                      std::bit_cast<std::uint32_t>(expected_high))
                << a << ", " << b;
        }
    }
}

}  // namespace
}  // namespace k17::gpu::test
