// What the compiler knows about each IR opcode: its class, which channels it reads, how a new
// instruction of it starts out, how it folds constants, and which rewrite rules apply to it.
#pragma once

#include <cstdint>
#include <iterator>

#include "core/swizzle.h"
#include "model/ir_opcodes.h"

namespace k17::sc {

class Assembler;
struct Cfg;
struct Compiler;
struct IrInstruction;
struct MicrocodeWord;
struct ValueRecord;

// One channel of a constant: the bits of a float or of an integer.
using ChannelValue = std::uint32_t;

// The sign of a float's bits.
inline constexpr ChannelValue kSignBit = 0x80000000;

enum class SimplifyResult {
    Handled = 0,  // The caller runs no rule of its own and reports no change.
    Changed = 1,
    HandledUnchanged = 2,
    NotHandled = 3,  // The caller runs its own rules for the opcode.
};

// The bits of OpcodeInfo::FoldIntoUse's answer.
inline constexpr unsigned kFoldAgain = 0x1;
inline constexpr unsigned kFoldChanged = 0x2;
inline constexpr unsigned kFoldMayCombine = 0x4;

// The bits of OpcodeInfo::infoFlags.
inline constexpr std::uint32_t kInfoRecordsResourceUse = 0x1;
inline constexpr std::uint32_t kInfoSchedulingBarrier = 0x2;

// Shared by all instructions of an opcode, and by all threads: nothing changes once the table is
// built. Where a target gives an opcode another class, the initialiser points the instruction at a
// variant of the record.
struct OpcodeInfo {
    // The operations that differ by opcode; a null one has the default noted at its caller below.
    struct Hooks {
        void (*initialise)(IrInstruction*, Compiler*) = nullptr;
        bool (*evaluate)(const OpcodeInfo&, ChannelValue* out, const ChannelValue* sources,
                         Compiler*) = nullptr;
        float (*evaluateVector)(const float* a, const float* b, const float* c) = nullptr;
        SimplifyResult (*simplifyChannels)(ValueRecord*, ChannelValue* values, Compiler*) = nullptr;
        bool (*lateRewrite)(IrInstruction*, Compiler*) = nullptr;
        bool (*foldToConstant)(IrInstruction*, Compiler*) = nullptr;
        unsigned (*foldIntoUse)(IrInstruction* user, int source, IrInstruction*,
                                Compiler*) = nullptr;
        bool (*rewriteInstruction)(IrInstruction*, Compiler*) = nullptr;
    };

    OpClass classId = OpClass::None;
    Op opcode = Op::None;
    ChannelRule channelRule = ChannelRule::Componentwise;
    std::uint32_t infoFlags = 0;

    // The operand counts of a new instruction; -1 leaves them as they are.
    std::int8_t dstCount = -1;
    std::int8_t srcCount = -1;
    std::uint8_t extraReadChannels = 0;
    // What a set-on-compare opcode writes for true; 0 if it has no EvaluateFlag.
    ChannelValue trueValue = 0;
    Hooks hooks;

    void InitInstruction(IrInstruction* inst, Compiler* compiler) const;

    bool IsIntegerSetCompare() const {
        return InRange(opcode, Op::SetEMask, Op::SetNeMask) ||
               InRange(opcode, Op::IntSetE, Op::IntSetNe);
    }
    bool IsFloatSetCompare() const {
        return InRange(opcode, Op::SetE, Op::SetNe) || InRange(opcode, Op::SetES, Op::SetNeS);
    }

    // Computes one channel. `sources` is indexed by source number, so element 0 is not read; the
    // caller has applied the source modifiers and applies clamp and shift. False leaves `out`
    // untouched.
    bool EvaluateConstant(ChannelValue* out, const ChannelValue* sources,
                          Compiler* compiler) const {
        return hooks.evaluate && hooks.evaluate(*this, out, sources, compiler);
    }
    // Computes a dot product from the four channels of each source. Does nothing for other opcodes.
    ChannelValue EvaluateVector(ChannelValue* out, const ChannelValue* a, const ChannelValue* b,
                                const ChannelValue* c, Compiler* compiler) const;
    void EvaluateFlag(ChannelValue* out, bool truth) const {
        if (trueValue != 0) *out = truth ? trueValue : 0;
    }

    SimplifyResult SimplifyChannels(ValueRecord* record, ChannelValue* values,
                                    Compiler* compiler) const {
        return hooks.simplifyChannels ? hooks.simplifyChannels(record, values, compiler)
                                      : SimplifyResult::NotHandled;
    }
    bool LateRewrite(IrInstruction* inst, Compiler* compiler) const {
        return hooks.lateRewrite && hooks.lateRewrite(inst, compiler);
    }
    bool FoldToConstant(IrInstruction* inst, Compiler* compiler) const {
        return hooks.foldToConstant && hooks.foldToConstant(inst, compiler);
    }
    // `user` may be null.
    unsigned FoldIntoUse(IrInstruction* user, int source, IrInstruction* inst,
                         Compiler* compiler) const {
        return hooks.foldIntoUse ? hooks.foldIntoUse(user, source, inst, compiler)
                                 : kFoldMayCombine;
    }
    bool RewriteInstruction(IrInstruction* inst, Compiler* compiler) const {
        return hooks.rewriteInstruction && hooks.rewriteInstruction(inst, compiler);
    }

    // The coordinate channels (bit 0 x to bit 3 w) that a fetch reads beyond those of its sampler's
    // dimension.
    unsigned ExtraReadChannels() const { return extraReadChannels; }
    bool WritesAddressRegister() const { return IsOneOf(opcode, Op::MovA, Op::MovAS); }
};

// Builds the table on the first call, from any thread.
void OpcodeTableInit();

// Null for an id that is no opcode.
const OpcodeInfo* OpcodeInfoGet(Op opcode);

// The sources of the opcode's fixed layout, or -1 where the instruction's own count applies.
int OpInfoSourceCount(const OpcodeInfo* info, const IrInstruction* inst);

// OpInfoSourceCount, with the instruction's own count in place of -1.
int InstFixedSourceCount(const IrInstruction* inst);

ChannelRule OpInfoChannelRule(const OpcodeInfo* info, const IrInstruction* inst, Cfg* cfg);

// Hands the instruction to the assembler's encoder for its class.
void OpInfoDispatch(const OpcodeInfo* info, IrInstruction* inst, Assembler* assembler,
                    MicrocodeWord* word, Compiler* compiler);

// True for a vector-unit opcode whose channels are independent of each other.
bool OpInfoCanFold(Compiler* compiler, const IrInstruction* inst);
bool OpInfoIsScalar(Compiler* compiler, const IrInstruction* inst);

// The position of its selectors that a scalar instruction reads from sources 1, 2 and 3.
inline constexpr int kScalarReadPositions[] = {kW, kX, kZ};
inline constexpr int kScalarSources = static_cast<int>(std::size(kScalarReadPositions));
constexpr int ScalarReadPosition(int source) { return kScalarReadPositions[source - 1]; }

// Removes the last source; `unlink` also takes the instruction out of that definer's use list and
// count.
void InstDropPreviousValue(IrInstruction* inst, bool unlink, Compiler* compiler);

// True when there are sources besides the fixed ones and the previous value.
bool InstHasExtraSource(const IrInstruction* inst);

// Follows a chain of plain logarithms along their previous values to the one that writes just
// `channel`.
bool InstWalkChain(IrInstruction** inst, int channel, Compiler* compiler);

// Copies a combine instruction, for one user, to right after it. Null for any other instruction.
IrInstruction* InstDuplicateSplit(IrInstruction* inst, Compiler* compiler);

// Rules for an integer subtraction whose second source is another; true when they rewrote it.
bool OpInfoSimplify204A(IrInstruction* inst, Compiler* compiler);  // 0 - (0 - x) becomes x
bool OpInfoSimplify204B(IrInstruction* inst, Compiler* compiler);  // 0 - (y - x) becomes x - y
bool OpInfoSimplify204C(IrInstruction* inst, Compiler* compiler);  // z - (0 - x) becomes z + x

}  // namespace k17::sc
