// The values that opcodes fold to, and the inputs for which they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "backend/pixel_ir.h"
#include "model/opcode_info.h"

namespace k17::sc {
namespace {

using enum Op;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kPi = std::numbers::pi_v<float>;
constexpr unsigned kTrue = 0xffffffff;

// The bits of a float or an integer, so that +0 differs from -0.
struct Bits {
    Bits(float value) : bits(std::bit_cast<ChannelValue>(value)) {}
    Bits(int value) : bits(static_cast<ChannelValue>(value)) {}
    Bits(unsigned value) : bits(value) {}

    ChannelValue bits;
};

struct Case {
    Op op;
    std::vector<Bits> sources;
    std::optional<Bits> result;  // Empty: not folded.
};

void ExpectFolds(const std::vector<Case>& cases) {
    PixelIr ir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - cases.data() << ", opcode " << int(c.op));
        constexpr ChannelValue kUntouched = 0x12345678;
        ChannelValue sources[4]{}, out = kUntouched;
        std::ranges::transform(c.sources, sources + 1, &Bits::bits);
        EXPECT_EQ(OpcodeInfoGet(c.op)->EvaluateConstant(&out, sources, ir.compiler),
                  c.result.has_value());
        EXPECT_EQ(out, c.result.value_or(kUntouched).bits);
    }
}

TEST(ConstantEvaluation, FloatArithmetic) {
    ExpectFolds({
        {Add, {1.5f, -4.0f}, -2.5f},
        {Mul, {-0.0f, kInfinity}, 0.0f},
        {Mul, {kNan, 0.0f}, 0.0f},
        {MulIeee, {-0.0f, 2.0f}, -0.0f},
        {MulS, {-0.0f, 2.0f}, -0.0f},
        {MulAdd, {-0.0f, 5.0f, -0.0f}, 0.0f},
        {MulAdd, {2.0f, 3.0f, 4.0f}, 10.0f},
        {Floor, {-1.25f}, -2.0f},
        {Frac, {-1.25f}, 0.75f},
        {Trunc, {-1.75f}, -1.0f},
        {Max, {kNan, 1.0f}, 1.0f},
        {Max, {1.0f, kNan}, kNan},
        {Min, {2.0f, -3.0f}, -3.0f},
        {CndE, {-0.0f, 1.0f, 2.0f}, 1.0f},
        {CndGe, {kNan, 1.0f, 2.0f}, 2.0f},
        {CndGt, {0.0f, 1.0f, 2.0f}, 2.0f},
        {MaxIeee, {1.0f, 2.0f}, {}},
    });
}

TEST(ConstantEvaluation, FunctionsRefuseWhatTheHardwareFormsDisagreeOn) {
    ExpectFolds({
        {Exp, {-2.0f}, 0.25f},
        {LogClamp, {8.0f}, 3.0f},
        {LogIeee, {1.0f}, 0.0f},
        {LogIeee, {0.0f}, {}},
        {LogClamp, {-8.0f}, {}},
        {RecipFf, {4.0f}, 0.25f},
        {RecipIeee, {0.0f}, {}},
        {RecipIeee, {-0.0f}, -kInfinity},
        {RsqClamp, {16.0f}, 0.25f},
        {RsqIeee, {kNan}, {}},
        {Sqrt, {4.0f}, 2.0f},
        {Sqrt, {0.0f}, 0.0f},
        {Sqrt, {-0.0f}, {}},
        {Sin, {kPi}, 0.0f},
        {Sin, {-kPi / 2}, -1.0f},
        {Sin, {-0.0f}, -0.0f},
        {Cos, {kPi}, -1.0f},
        {Cos, {kPi / 2}, 0.0f},
    });
}

TEST(ConstantEvaluation, Comparisons) {
    ExpectFolds({
        {SetE, {0.0f, -0.0f}, 1.0f},
        {SetNe, {kNan, kNan}, 1.0f},
        {SetGt, {-1.0f, -2.0f}, 1.0f},
        {SetGe, {kNan, 0.0f}, 0.0f},
        {SetGtS, {-1.0f, -2.0f}, 0},  // as bit patterns
        {SetES, {0.0f, -0.0f}, 0},
        {SetNeMask, {1, 2}, kTrue},
        {IntSetGe, {-1, -1}, kTrue},
        {UintSetGt, {1, -1}, kTrue},  // as signed numbers
    });
}

TEST(ConstantEvaluation, Integers) {
    ExpectFolds({
        {IntAdd, {kTrue, 2}, 1},
        {IntSub, {3, 5}, -2},
        {Xor, {0b1100, 0b1010}, 0b0110},
        {IntMax, {-1, 1}, 1},
        {UintMax, {-1, 1}, -1},
        {ShiftRightArith, {0x80000000, 40}, kTrue},
        {ShiftRight, {0x80000000, 40}, 0},
        {ShiftLeft, {1, 0x104}, 16},
        {IntMulHigh, {-2, 3}, -1},
        {UintMulHigh, {0x80000000, 6}, 3},
        {IntCndE, {0, 7, 8}, 7},
        {IntCndGt, {-1, 7, 8}, 8},
        {IntMulAdd, {6, 7, -2}, 40},
        {UintDiv, {kTrue, 16}, 0x0fffffff},
        {UintModTernary, {17, 5}, 2},
        {UintDiv, {1, 0}, {}},
        {UintMod, {1, 0}, {}},
        {UintDivTernary, {1, 0}, {}},
        {UintModTernary, {1, 0}, {}},
    });
}

TEST(ConstantEvaluation, ConversionsSaturate) {
    ExpectFolds({
        {FloatToInt, {-2.5f}, -2},
        {FloatToInt, {kNan}, 0},
        {FloatToInt, {3e9f}, 0x7fffffff},
        {FloatToIntRound, {-2.5f}, -2},
        {FloatToIntRound, {2.5f}, 3},
        {FloatToIntRound, {std::copysign(kNan, -1.0f)}, 0x80000000},
        {FloatToIntFloor, {-2.5f}, -3},
        {FloatToIntFloor, {-kInfinity}, 0x80000000},
        {FloatToUint, {-1.0f}, 0},
        {FloatToUint, {3e9f}, 3000000000u},
        {FloatToUint, {5e9f}, kTrue},
        {IntToFloat, {-3}, -3.0f},
        {UintToFloat, {0x80000000}, 2147483648.0f},
    });
}

TEST(ConstantEvaluation, DotProductsSumFromTheLastChannel) {
    using Vector = std::array<float, 4>;
    const auto dot = [](Op op, Vector a, Vector b, Vector c = {}) {
        const auto bits = std::bit_cast<std::array<ChannelValue, 4>, Vector>;
        ChannelValue out = 0;
        return std::bit_cast<float>(OpcodeInfoGet(op)->EvaluateVector(
            &out, bits(a).data(), bits(b).data(), bits(c).data(), nullptr));
    };
    // Summed from x, the 1 would be lost in the large term.
    EXPECT_EQ(dot(Dot3, {1, 1e8f, -1e8f, 9}, {1, 1, 1, 9}), 1.0f);
    EXPECT_EQ(dot(Dot4, {1, 2, 3, 0}, {4, 5, 6, kInfinity}), 32.0f);
    EXPECT_TRUE(std::isnan(dot(Dot4Ieee, {1, 2, 3, 0}, {4, 5, 6, kInfinity})));
    EXPECT_EQ(dot(Dot2Add, {1, 2, 9, 9}, {3, 4, 9, 9}, {9, 9, 0.5f, 9}), 11.5f);
    EXPECT_EQ(dot(Dot2AddIeee, {1, 2, 9, 9}, {3, 4, 9, 9}, {9, 9, 0.5f, 9}), 11.5f);
}

}  // namespace
}  // namespace k17::sc
