// Small edits and queries that the machine model, the back end and export lowering ask for.
#include <bit>
#include <cmath>

#include "model/opcode_info.h"
#include "model/opcode_properties.h"
#include "rewrite/values.h"

namespace k17::sc {
namespace {

constexpr int kLargestOutputShift = 3;

// A value of its own, named by its serial like every temporary in SSA form.
IrInstruction* NewDefinition(Op op, RegKind kind, Compiler* compiler) {
    IrInstruction* inst = InstCreate(op, compiler);
    inst->dest().kind = kind;
    inst->dest().number = inst->serial;
    return inst;
}

}  // namespace

CompareKind OpcodeCompareKind(const IrInstruction* inst) {
    using enum Op;
    if (inst->is(IfCompare, IfZeroTest, IfRegister)) return inst->compareKind();
    if (inst->is(SetE, SetES, SetEMask, IntSetE, KillE, KillES, IntKillE, CndE, CndES, IntCndE)) {
        return CompareKind::Equal;
    }
    if (inst->is(SetNe, SetNeS, SetNeMask, IntSetNe, KillNe, KillNeS, IntKillNe)) {
        return CompareKind::NotEqual;
    }
    if (inst->is(SetGt, SetGtS, SetGtMask, IntSetGt, UintSetGt, KillGt, KillGtS, IntKillGt,
                 UintKillGt, CndGt, CndGtS, IntCndGt)) {
        return CompareKind::Greater;
    }
    if (inst->is(SetGe, SetGeS, SetGeMask, IntSetGe, UintSetGe, KillGe, KillGeS, IntKillGe,
                 UintKillGe, CndGe, CndGeS, IntCndGe)) {
        return CompareKind::GreaterEqual;
    }
    return CompareKind::None;
}

bool IsMoveLikeInst(const IrInstruction* inst) { return InstIsExport(inst); }

int OutputScaleIndex(std::uint32_t floatBits) {
    for (int shift = -kLargestOutputShift; shift <= kLargestOutputShift; ++shift) {
        if (std::bit_cast<float>(floatBits) == std::ldexp(1.0f, shift)) return shift;
    }
    return kNoOutputScale;
}

// Use lists name the user and not the operand, so they stay as they are.
void SwapOperands(IrInstruction* inst, int i, int j, Compiler*) {
    std::swap(inst->operand(i), inst->operand(j));
}

void RewriteOpcodeForTarget(IrInstruction* inst, Compiler* compiler) {
    const Op counterpart = TargetOpCounterpart(inst->op(), compiler);
    if (OpInfoIsScalar(compiler, inst) && counterpart != Op::None)
        InstChangeOpcode(inst, counterpart);
}

void RewriteOpcodeWithConstants(IrInstruction* inst, int component1, int component2, int component3,
                                bool negate, Compiler* compiler) {
    InstChangeOpcode(inst, negate ? Op::SubS : TargetOpCounterpart(inst->op(), compiler));
    if (negate) inst->operand(2).mods.toggle(Modifier::Negate);
    const int components[] = {component1, component2, component3};
    for (int i = 1; i <= std::min<int>(InstFixedSourceCount(inst), std::size(components)); ++i) {
        if (components[i - 1] >= 0) inst->operand(i).select = Swizzle::Splat(components[i - 1]);
    }
}

IrInstruction* NewInstructionAfter(int sourceCount, WriteMask mask, IrInstruction* value, Cfg* cfg,
                                   Compiler* compiler, float literal) {
    IrInstruction* gather = NewDefinition(Op::Gather, RegKind::Mix, compiler);
    gather->dest().mask = mask;
    gather->srcCount = sourceCount;
    MoveUse(gather, 1, value);
    if (sourceCount > 1) {
        gather->operand(2).select = Swizzle::Identity();
        SetOperandImmediateF32(gather, cfg, 2, literal, literal, literal, literal);
    }
    return gather;
}

IrInstruction* SourceOrDefault(IrInstruction* user, int index, IrInstruction* definition) {
    return user ? user->def(index) : definition;
}

void InsertCopyBefore(IrInstruction* user, int index, IrInstruction* definition,
                      RewritePass* pass) {
    IrInstruction* copy = NewDefinition(Op::Move, RegKind::R, pass->cfg->compiler);
    MoveUse(copy, 1, definition);
    if (!user->is(Op::Phi)) {
        BlockInsertBefore(user->block, user, copy);
    } else if (const auto* entry = BlockAs<SubrEntryBlock>(user->block)) {
        BlockAppendInst(entry->callers[index - 1], copy);
    } else {
        BlockAppendInst(BlockPred(user->block, index - 1), copy);
    }
    MoveUse(user, index, copy);
}

}  // namespace k17::sc
