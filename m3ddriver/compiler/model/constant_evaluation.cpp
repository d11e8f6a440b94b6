// The arithmetic of the opcodes, for sources that are known at compile time.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "core/compiler.h"
#include "model/opcode_table.h"
#include "model/target.h"

namespace k17::sc {
namespace {

using enum Op;

constexpr ChannelValue kAllOnes = 0xffffffff;
constexpr ChannelValue kOneBits = std::bit_cast<ChannelValue>(1.0f);
constexpr ChannelValue kPiBits = std::bit_cast<ChannelValue>(std::numbers::pi_v<float>);
constexpr ChannelValue kHalfPiBits = std::bit_cast<ChannelValue>(std::numbers::pi_v<float> / 2);
constexpr float kTwoToThe31 = 2147483648.0f;
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

// The sources of one channel, by source number, read as each of the three types.
struct Sources {
    const ChannelValue* values;
    Compiler* compiler;

    std::uint32_t u(int number) const { return values[number]; }
    std::int32_t i(int number) const { return static_cast<std::int32_t>(values[number]); }
    float f(int number) const { return std::bit_cast<float>(values[number]); }
};

// Adapts a formula, whose result is a 32-bit number, a truth value, or an optional number that is
// empty for "do not fold".
template <auto formula>
bool Evaluate(const OpcodeInfo& info, ChannelValue* out, const ChannelValue* values,
              Compiler* compiler) {
    const auto result = formula(Sources{values, compiler});
    if constexpr (std::is_same_v<decltype(result), const bool>) {
        info.EvaluateFlag(out, result);
    } else if constexpr (requires { result.has_value(); }) {
        if (!result) return false;
        *out = std::bit_cast<ChannelValue>(*result);
    } else {
        *out = std::bit_cast<ChannelValue>(result);
    }
    return true;
}

template <auto formula>
void Define(OpcodeTable& table, OpList opcodes) {
    table.Install(opcodes, &OpcodeInfo::Hooks::evaluate, Evaluate<formula>);
}

// Zero times anything, even an infinity or a NaN, is +0 on this GPU.
float mulz(float a, float b) { return a == 0.0f || b == 0.0f ? 0.0f : a * b; }

float Narrow(double value) { return static_cast<float>(value); }

std::optional<float> Log2(Sources s) {
    if (s.i(1) <= 0) return std::nullopt;
    if (s.f(1) == 1.0f) return 0.0f;
    return Narrow(1.0 / std::numbers::ln2) * Narrow(std::log(double{s.f(1)}));
}

std::optional<float> Reciprocal(Sources s) {
    if (s.u(1) == 0) return std::nullopt;
    if (s.u(1) == kSignBit) return -std::numeric_limits<float>::infinity();
    return 1.0f / s.f(1);
}

std::optional<float> ReciprocalSqrt(Sources s) {
    if (!(s.f(1) > 0.0f)) return std::nullopt;
    return Narrow(1.0 / std::sqrt(double{s.f(1)}));
}

std::optional<float> SquareRoot(Sources s) {
    if (s.i(1) < 0) return std::nullopt;
    return Narrow(std::sqrt(double{s.f(1)}));
}

// The floats nearest to pi and pi / 2 give the results of the exact angles.
float Sine(Sources s) {
    const ChannelValue bits = s.compiler->target->TargetRemapValue(s.u(1), s.compiler);
    const float angle = std::bit_cast<float>(bits);
    switch (bits & ~kSignBit) {
    case 0:
        return angle;
    case kPiBits:
        return 0.0f;
    case kHalfPiBits:
        return angle > 0.0f ? 1.0f : -1.0f;
    default:
        return Narrow(std::sin(double{angle}));
    }
}

float Cosine(Sources s) {
    const ChannelValue bits = s.compiler->target->TargetRemapValue(s.u(1), s.compiler);
    switch (bits & ~kSignBit) {
    case 0:
        return 1.0f;
    case kPiBits:
        return -1.0f;
    case kHalfPiBits:
        return 0.0f;
    default:
        return Narrow(std::cos(double{std::bit_cast<float>(bits)}));
    }
}

void InstallFloatArithmetic(OpcodeTable& table) {
    Define<[](Sources s) { return s.f(2) + s.f(1); }>(table, {Add, AddS});
    Define<[](Sources s) { return mulz(s.f(1), s.f(2)); }>(table, {Mul});
    Define<[](Sources s) { return s.f(2) * s.f(1); }>(table, {MulS, MulIeee});
    Define<[](Sources s) { return s.f(3) + mulz(s.f(1), s.f(2)); }>(table, {MulAdd});
    Define<[](Sources s) { return std::floor(s.f(1)); }>(table, {Floor});
    Define<[](Sources s) { return Narrow(s.f(1) - std::floor(double{s.f(1)})); }>(table, {Frac});
    Define<[](Sources s) { return std::trunc(s.f(1)); }>(table, {Trunc});
    Define<[](Sources s) { return s.f(1) >= s.f(2) ? s.u(1) : s.u(2); }>(table, {Max});
    Define<[](Sources s) { return s.f(1) <= s.f(2) ? s.u(1) : s.u(2); }>(table, {Min});
    Define<[](Sources s) { return s.f(1) == 0.0f ? s.u(2) : s.u(3); }>(table, {CndE});
    Define<[](Sources s) { return s.f(1) >= 0.0f ? s.u(2) : s.u(3); }>(table, {CndGe});
    Define<[](Sources s) { return (s.f(1) > 0.0f) ? s.u(2) : s.u(3); }>(table, {CndGt});
    Define<[](Sources s) { return s.u(1); }>(table, {Move});
    Define<[](Sources s) { return Narrow(std::pow(2.0, double{s.f(1)})); }>(table, {Exp});
    Define<Log2>(table, {{LogClamp, LogIeee}});
    Define<Reciprocal>(table, {{RecipClamp, RecipIeee}});
    Define<ReciprocalSqrt>(table, {{RsqClamp, RsqIeee}});
    Define<SquareRoot>(table, {Sqrt});
    Define<Sine>(table, {Sin});
    Define<Cosine>(table, {Cos});
}

void InstallComparisons(OpcodeTable& table) {
    table[SetE].trueValue = kOneBits;
    for (OpRange range : OpList{{SetES, SetNeS}, {SetEMask, SetNeMask}, {IntSetE, IntSetNe}}) {
        table.ForEach(range, [](OpcodeInfo& info) { info.trueValue = kAllOnes; });
    }

    Define<[](Sources s) { return s.f(1) == s.f(2); }>(table, {SetE});
    Define<[](Sources s) { return (s.f(1) > s.f(2)) ? 1.0f : 0.0f; }>(table, {SetGt});
    Define<[](Sources s) { return s.f(1) >= s.f(2) ? 1.0f : 0.0f; }>(table, {SetGe});
    Define<[](Sources s) { return s.f(1) != s.f(2) ? 1.0f : 0.0f; }>(table, {SetNe});

    // The scalar forms compare bit patterns, and the unsigned forms compare as signed.
    Define<[](Sources s) { return s.i(1) == s.i(2); }>(table, {SetES, SetEMask, IntSetE});
    Define<[](Sources s) { return (s.i(1) > s.i(2)); }>(table,
                                                        {SetGtS, SetGtMask, IntSetGt, UintSetGt});
    Define<[](Sources s) { return s.i(1) >= s.i(2); }>(table,
                                                       {SetGeS, SetGeMask, IntSetGe, UintSetGe});
    Define<[](Sources s) { return s.i(1) != s.i(2); }>(table, {SetNeS, SetNeMask, IntSetNe});
}

// A shift takes its count from the low byte of the second source.
constexpr std::uint32_t kShiftCountMask = 0xff;

std::uint32_t ShiftCount(Sources s) { return s.u(2) & kShiftCountMask; }

std::optional<std::uint32_t> Quotient(Sources s) {
    if (s.u(2) == 0) return std::nullopt;
    return s.u(1) / s.u(2);
}

std::optional<std::uint32_t> Remainder(Sources s) {
    if (s.u(2) == 0) return std::nullopt;
    return s.u(1) % s.u(2);
}

void InstallIntegerArithmetic(OpcodeTable& table) {
    Define<[](Sources s) { return s.u(1) & s.u(2); }>(table, {And});
    Define<[](Sources s) { return s.u(1) | s.u(2); }>(table, {Or});
    Define<[](Sources s) { return s.u(1) ^ s.u(2); }>(table, {Xor});
    Define<[](Sources s) { return ~s.u(1); }>(table, {Not});
    Define<[](Sources s) { return s.u(1) + s.u(2); }>(table, {IntAdd});
    Define<[](Sources s) { return s.u(1) - s.u(2); }>(table, {IntSub});
    Define<[](Sources s) { return std::max(s.i(1), s.i(2)); }>(table, {IntMax});
    Define<[](Sources s) { return std::min(s.i(1), s.i(2)); }>(table, {IntMin});
    Define<[](Sources s) { return std::max(s.u(1), s.u(2)); }>(table, {UintMax});
    Define<[](Sources s) { return std::min(s.u(1), s.u(2)); }>(table, {UintMin});
    Define<[](Sources s) { return (s.i(1) >> std::min(ShiftCount(s), 31u)); }>(table,
                                                                               {ShiftRightArith});
    Define<[](Sources s) { return ShiftCount(s) < 32 ? (s.u(1) >> ShiftCount(s)) : 0; }>(
        table, {ShiftRight, ShiftRightB});
    Define<[](Sources s) { return ShiftCount(s) < 32 ? s.u(1) << ShiftCount(s) : 0; }>(table,
                                                                                       {ShiftLeft});
    Define<[](Sources s) { return s.u(1) * s.u(2); }>(table, {IntMulLow, UintMulLow});
    Define<[](Sources s) {
        return static_cast<std::int32_t>(std::int64_t{s.i(1)} * s.i(2) >> 32);
    }>(table, {IntMulHigh});
    Define<[](Sources s) {
        return static_cast<std::uint32_t>(std::uint64_t{s.u(1)} * s.u(2) >> 32);
    }>(table, {UintMulHigh});
    Define<[](Sources s) { return s.i(1) == 0 ? s.u(2) : s.u(3); }>(table, {IntCndE});
    Define<[](Sources s) { return (s.i(1) > 0) ? s.u(2) : s.u(3); }>(table, {IntCndGt});
    Define<[](Sources s) { return s.i(1) >= 0 ? s.u(2) : s.u(3); }>(table, {IntCndGe});
    Define<Quotient>(table, {UintDiv, UintDivTernary});
    Define<Remainder>(table, {UintMod, UintModTernary});
    Define<[](Sources s) { return s.u(3) + s.u(1) * s.u(2); }>(table, {IntMulAdd});
}

// A NaN saturates by its sign, as an infinity does.
std::int32_t SaturatingInt(float value) {
    if (std::isnan(value)) return std::signbit(value) ? kIntMin : kIntMax;
    if (value >= kTwoToThe31) return kIntMax;
    if (value <= -kTwoToThe31) return kIntMin;
    return static_cast<std::int32_t>(value);
}

std::int32_t RoundedInt(float value) {
    return SaturatingInt(std::isnan(value) ? value : std::floor(value + 0.5f));
}
std::int32_t FlooredInt(float value) {
    return SaturatingInt(std::isnan(value) ? value : std::floor(value));
}

std::uint32_t SaturatingUint(float value) {
    if (std::isnan(value) || std::signbit(value)) return 0;
    return value >= 2 * kTwoToThe31 ? kAllOnes : static_cast<std::uint32_t>(value);
}

void InstallConversions(OpcodeTable& table) {
    Define<[](Sources s) { return std::isnan(s.f(1)) ? 0 : SaturatingInt(s.f(1)); }>(table,
                                                                                     {FloatToInt});
    Define<[](Sources s) { return RoundedInt(s.f(1)); }>(table, {FloatToIntRound});
    Define<[](Sources s) { return FlooredInt(s.f(1)); }>(table, {FloatToIntFloor});
    Define<[](Sources s) { return SaturatingUint(s.f(1)); }>(table, {FloatToUint});
    Define<[](Sources s) { return static_cast<float>(s.i(1)); }>(table, {IntToFloat});
    Define<[](Sources s) { return static_cast<float>(s.u(1)); }>(table, {UintToFloat});
}

// The sums run from the last channel to the first, as in the hardware.
void InstallDotProducts(OpcodeTable& table) {
    using Vector = const float*;
    table[Dot3].hooks.evaluateVector = [](Vector a, Vector b, Vector) {
        return (mulz(a[2], b[2]) + mulz(a[1], b[1])) + mulz(a[0], b[0]);
    };
    table[Dot4].hooks.evaluateVector = [](Vector a, Vector b, Vector) {
        return ((mulz(a[3], b[3]) + mulz(a[2], b[2])) + mulz(a[1], b[1])) + mulz(a[0], b[0]);
    };
    table[Dot2Add].hooks.evaluateVector = [](Vector a, Vector b, Vector c) {
        return (c[2] + mulz(a[1], b[1])) + mulz(a[0], b[0]);
    };
    table[Dot4Ieee].hooks.evaluateVector = [](Vector a, Vector b, Vector) {
        return ((a[3] * b[3] + a[2] * b[2]) + a[1] * b[1]) + a[0] * b[0];
    };
    table[Dot2AddIeee].hooks.evaluateVector = [](Vector a, Vector b, Vector c) {
        return (a[1] * b[1] + a[0] * b[0]) + c[2];
    };
}

std::array<float, kComponents> AsFloats(const ChannelValue* values) {
    std::array<float, kComponents> floats{};
    if (values)
        std::transform(values, values + kComponents, floats.begin(),
                       std::bit_cast<float, ChannelValue>);
    return floats;
}

}  // namespace

ChannelValue OpcodeInfo::EvaluateVector(ChannelValue* out, const ChannelValue* a,
                                        const ChannelValue* b, const ChannelValue* c,
                                        Compiler*) const {
    if (hooks.evaluateVector) {
        *out = std::bit_cast<ChannelValue>(
            hooks.evaluateVector(AsFloats(a).data(), AsFloats(b).data(), AsFloats(c).data()));
    }
    return *out;
}

void InstallEvaluators(OpcodeTable& table) {
    InstallFloatArithmetic(table);
    InstallComparisons(table);
    InstallIntegerArithmetic(table);
    InstallConversions(table);
    InstallDotProducts(table);
}

}  // namespace k17::sc
