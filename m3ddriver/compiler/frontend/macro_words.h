// The language of macro programs, the small read-only scripts that expand one IL instruction into
// IR, and the sub-program tables that its calling words choose from.
#pragma once

#include <cstdint>
#include <span>

#include "frontend/il_tokens.h"

namespace k17::sc {

// "(x)" marks a word that is followed by argument words.
enum class MacroWord : std::uint32_t {
    // IL operands, in the order of the operand layout table. Row1 to Row3 are the further registers
    // of a matrix operand.
    Dst = 2,
    DstRow1,
    DstRow2,
    DstRow3,
    DstViaTemp,  // a partial write goes through a temporary
    Src0,
    Src0ViaTemp,  // a constant is read through a temporary
    Src0Row1,
    Src0Row2,
    Src0Row3,
    Src1,
    Src1Row1,
    Src1Row2,
    Src1Row3,
    Src2,
    Src3,
    Src4,
    Src5,
    Src0Direct,

    // Other operands.
    Temp0 = 90,
    Temp8 = 98,
    Immediate = 70,        // (float)
    ImmediateVector = 52,  // (x, y, z, w)
    KillTarget = 56,
    BiasedSrc0 = 38,  // stands in for the next word when the instruction token asks for a bias

    // Modifiers of the next operand.
    Absolute = 21,
    Negate = 65,
    Selector = 35,  // (selector bytes)
    Mask = 36,      // (write mask)

    // The instruction under construction.
    Instruction = 59,  // (IR opcode)
    Saturate = 62,
    MaskOverridesModes = 60,
    ResultSelector = 116,  // (selector bytes)
    UseSampler = 85,
    NameSampler = 86,
    MarkRounding = 88,
    Keep = 89,

    // Calls of the sub-program that the control field picks.
    CallLog2 = 23,
    CallLogPartial = 24,
    CallLogE = 25,
    CallSelect = 37,
    CallInvertX = 71,
    CallInvertY = 72,
    CallInvertZ = 73,
    CallInvertW = 74,
    CallReciprocal = 75,
    CallReciprocalSqrt = 76,
    CallInverseLength = 78,
    CallReflect = 79,
    CallSet = 82,
    CallBreak = 28,

    // Choices made at translation time: Test Then ... Otherwise ... EndTest.
    Test = 53,  // (MacroTest)
    Then = 101,
    Otherwise = 42,
    EndTest = 44,

    // Control flow of the translated program.
    If = 54,  // (MacroIf)
    Else = 43,
    EndIf = 45,
    Loop = 58,
    EndLoop = 57,
    Break = 26,
    Continue = 40,

    SampleTexture = 48,
    Refuse = 111,

    Begin = 22,
    End = 46,
    Nothing = 64,
    Projection = 68,  // does nothing either
};

enum class MacroTest : std::uint32_t {
    FourComponents = 67,
    KillByTexel = 100,
    ColourUnclamped = 108,  // always holds; the two clamps never do
    ColourClampedToUnit = 109,
    ColourClampedToSigned = 110,
};

enum class MacroIf : std::uint32_t { Boolean = 104, Relation = 105 };

// The sub-program of a calling word for this instruction token; null when the control field names
// no row. CallSet is answered by `SelectMacroVariant`.
const MacroWord* MacroSubProgram(MacroWord call, il::Token instruction);

// The forms of one set-on-compare sub-program.
struct MacroVariants {
    const MacroWord* flagged;
    const MacroWord* otherTargets;
    const MacroWord* plain;
};

// By il::Relation.
std::span<const MacroVariants> SetMacroVariants();

}  // namespace k17::sc
