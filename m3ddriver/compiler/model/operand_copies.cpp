// Makes the copy of an operand, and points its reader at it.
#include "model/operand_copies.h"

#include "core/inst_result.h"
#include "core/ir.h"

namespace k17::sc {
namespace {

// A copy for a fetch goes ahead of the fetches that lead up to it, so that they stay in one run.
void PlaceCopy(IrInstruction* copy, IrInstruction* user) {
    IrInstruction* after = user->Prev();
    if (InstIsKind38(user)) {
        while (InstIsKind38(after) && after != copy->def(1)) after = after->Prev();
    }
    BlockInsertAfter(user->block, after, copy);
}

}  // namespace

IrInstruction* NewTempInstruction(Op op, CompSet written, Compiler* compiler) {
    IrInstruction* inst = InstCreate(op, compiler);
    inst->dest().kind = RegKind::R;
    inst->dest().number = inst->serial;
    inst->dest().mask = MaskFromCompSet(written);
    inst->aux = written;
    return inst;
}

IrInstruction* NewCopyOf(IrInstruction* value, CompSet components, Compiler* compiler) {
    IrInstruction* copy = NewTempInstruction(Op::Move, components, compiler);
    copy->operand(1).def = value;
    InstNormalizeMask(copy);
    return copy;
}

IrInstruction* CopySourceToTemp(IrInstruction* inst, int source, EquivalenceTable* equivalents,
                                Compiler* compiler) {
    IrOperand& operand = inst->operand(source);
    const bool passesThrough = inst->has(InstFlag::PreviousValue) && source == inst->srcCount;
    const CompSet read = passesThrough ? ~WrittenLanes(inst) : MaskFromSwizzle(operand.select);

    IrInstruction* made = NewCopyOf(operand.def, read, compiler);
    for (Modifier modifier : {Modifier::Negate, Modifier::Absolute}) {
        made->operand(1).mods.assign(modifier, operand.mods.has(modifier));
        operand.mods.clear(modifier);
    }
    IrInstruction* copy = FindEquivalentInstruction(equivalents, made);
    if (copy == made) PlaceCopy(copy, inst);
    operand.def = copy;
    if (inst->has(InstFlag::OutputChain)) copy->flags0.set(InstFlag::OutputChain);
    return copy;
}

bool IsConstantCompareOp(const IrInstruction* inst) {
    if (!inst->is(Op::MoveS) || !inst->def(1)) return false;
    const IrInstruction* source = inst->def(1);
    const int component = inst->operand(1).select[kX];
    return component < kComponents && InstConstantComponent(source, component) &&
           source->classData.literal.components[component].asFloat() == 0.0f;
}

}  // namespace k17::sc
