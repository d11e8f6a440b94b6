// Rewrites, before scheduling, every instruction whose constant operands this GPU cannot read as
// they stand.
#include "core/ir.h"
#include "model/hardware_model.h"
#include "model/opcode_info.h"
#include "model/operand_copies.h"
#include "rewrite/rewrite.h"

namespace k17::sc {
namespace {

void InsertFor(IrInstruction* user, IrInstruction* made) {
    if (user->has(InstFlag::OutputChain)) made->flags0.set(InstFlag::OutputChain);
    BlockInsertBefore(user->block, user, made);
}

// A constant has no absolute-value bit, so |c| becomes max(c, -c).
void ExpandAbsoluteConstant(IrInstruction* inst, int i, EquivalenceTable* equivalents,
                            Compiler* compiler) {
    IrOperand& operand = inst->operand(i);
    IrInstruction* made = NewTempInstruction(Op::Max, MaskFromSwizzle(operand.select), compiler);
    made->operand(1).def = made->operand(2).def = operand.def;
    made->operand(2).mods.set(Modifier::Negate);
    InstNormalizeMask(made);

    operand.def = FindEquivalentInstruction(equivalents, made);
    operand.mods.clear(Modifier::Absolute);
    if (operand.def == made) InsertFor(inst, made);
}

// The expansion of Lit reads its source from all three slots of a word, and the third cannot be
// relative.
bool NeedsRegister(const IrInstruction* inst, int i) {
    return InstIsKind38(inst) || inst->is(Op::ExportScalar, Op::ExportFogBlend) ||
           (inst->is(Op::Lit) && InstOperandIndexCode(inst, i) != IndexCode::None);
}

// A move that needs one component takes the scalar unit, which is more often free.
void ReadThroughMove(IrInstruction* inst, int i, Compiler* compiler) {
    IrOperand& operand = inst->operand(i);
    IrInstruction* move = NewCopyOf(operand.def, MaskFromSwizzle(operand.select), compiler);
    if (const int component = SwizzleSingleSelector(operand.select); component >= 0) {
        RewriteOpcodeWithConstants(move, component, component, 0, false, compiler);
    }
    operand.def = move;
    InsertFor(inst, move);
}

bool IsPossible(const IrInstruction* inst, Compiler* compiler) {
    return ConstantPattern(inst, compiler) != kImpossiblePattern;
}

// Whether the pattern would be possible if source i read a register.
bool CopyWouldSuffice(IrInstruction* inst, int i, Compiler* compiler) {
    if (RegKindSlotClass(InstOperandKind(inst, i)) == SlotClass::None) return false;
    const IrOperand original = std::exchange(inst->operand(i), IrOperand{.kind = RegKind::R});
    const bool possible = IsPossible(inst, compiler);
    inst->operand(i) = original;
    return possible;
}

// The constant form of a scalar add or multiply cannot take the absolute value of its register.
// This is the source that stands in the way of that form, or 0.
int AbsoluteRegisterBesideConstant(const IrInstruction* inst) {
    if (!inst->is(Op::Add, Op::Mul) || OperandMaskCount(inst) != 1) return 0;
    for (int i : {1, 2}) {
        if (InstWritesAllocatable(inst->def(i)) && InstOperandAbsolute(inst, i) &&
            OperandKindHasFlag7(inst, OtherSource(i)))
            return i;
    }
    return 0;
}

// A partial write still holds the components that it keeps, and writing nothing would leave that
// value without a register of its own: emission reads such a write as register 0.
bool MovesUndefinedValue(const IrInstruction* inst) {
    const WriteMask mask = inst->dest().mask;
    const bool keepsComponents = inst->previousValue() && InstWritesAllocatable(inst);
    return inst->is(Op::Move, Op::Export) && inst->def(1)->is(OpClass::Anchor) &&
           CompSetFromMask(mask) == MaskFromWriteMask(mask) && !keepsComponents;
}

}  // namespace

bool MachineModelAll::ModelLegaliseSources(IrInstruction* inst) {
    const int sources = InstFixedSourceCount(inst);
    for (int i = 1; i <= sources; ++i) {
        if (OperandKindHasFlag7(inst, i) && InstOperandAbsolute(inst, i))
            ExpandAbsoluteConstant(inst, i, &equivalents_, compiler);
        if (OperandKindHasFlag7(inst, i) && NeedsRegister(inst, i))
            CopySourceToTemp(inst, i, &equivalents_, compiler);
    }
    if (IsPossible(inst, compiler)) return false;

    for (int i = 1; i <= sources; ++i) {
        if (!CopyWouldSuffice(inst, i, compiler)) continue;
        ReadThroughMove(inst, i, compiler);
        return true;
    }
    ReadThroughMove(inst, 1, compiler);
    ReadThroughMove(inst, 2, compiler);
    return true;
}

void MachineModelAll::ModelBeginProgram(Cfg* cfg) {
    for (Block* block : cfg->blocks) {
        equivalents_ = {};
        for (IrInstruction* inst : block->insts) {
            if (!inst->live() || inst->is(Op::Phi)) continue;
            if (const int source = AbsoluteRegisterBesideConstant(inst))
                CopySourceToTemp(inst, source, &equivalents_, compiler);
            ModelLegaliseSources(inst);
            if (MovesUndefinedValue(inst)) inst->dest().mask = WriteMask::None();
        }
    }
    equivalents_ = {};
}

}  // namespace k17::sc
