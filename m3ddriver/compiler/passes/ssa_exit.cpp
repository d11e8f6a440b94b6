// Leaves SSA form after scheduling. Every value gets a virtual register, and each phi source
// becomes a copy into the phi's register at the end of the block it comes from. No edge is
// critical, so such a copy runs only on the way to its phi.
#include "core/ir.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

void AssignVirtualRegister(IrInstruction* inst) {
    if (inst->dest().kind != RegKind::Rt) inst->dest().kind = RegKind::R;
    inst->dest().number = ++inst->compiler->allocCounter;
}

bool SharesHardwareRegister(const IrInstruction* a, const IrInstruction* b) {
    return a->has(InstFlag::PhysicalDest) && b->has(InstFlag::PhysicalDest) &&
           a->dest().kind == b->dest().kind && a->dest().number == b->dest().number;
}

bool HoldsFetch(const Block* block) {
    for (const IrInstruction* inst : block->insts) {
        if (InstIsKind38(inst)) return true;
    }
    return false;
}

// Components that the value never got are not read: they would seem live from the program's start.
IrInstruction* AppendCopy(Block* block, IrInstruction* value, WriteMask mask) {
    IrInstruction* copy = InstCreate(Op::Move, block->compiler);
    copy->flags0.set(InstFlag::CrossesBlock);
    copy->dest().mask = mask;
    copy->aux = MaskFromWriteMask(mask);
    InstAddUseIfTracked(copy, 1, value, block->cfg);
    copy->operand(1).select = SwizzleIdentityForMask(mask);
    for (int c = 0; c < kComponents; ++c) {
        const IrInstruction* writer = value;
        while (writer && !DestWritesComponent(writer, c)) writer = writer->previousValue();
        if (!writer) copy->operand(1).select[c] = kUnused;
    }
    BlockAppendInst(block, copy);
    return copy;
}

template <typename Visitor>
void ForEachValuePhi(const Block* block, Visitor visit) {
    for (IrInstruction* inst : block->insts) {
        if (inst->is(Op::Phi) && InstWritesAllocatable(inst)) visit(inst);
    }
}

// The first instruction that the scheduler issues in a block waits for the fetches of the blocks
// before it.
bool HasWaited(const Block* block) {
    for (const IrInstruction* inst : block->insts) {
        if (inst->has(InstFlag::Wait)) return true;
    }
    return false;
}

void CopyPhiSources(Block* join, int source) {
    Block* from = BlockPhiSourceBlock(join, source);
    IrInstruction* lastScheduled = from->endInst->Prev();

    // The copies act as one, so a phi that another one reads is saved before any is overwritten.
    ForEachValuePhi(join, [&](IrInstruction* phi) {
        IrInstruction* value = phi->def(source);
        if (value == phi || !value->is(Op::Phi) || value->block != join) return;
        IrInstruction* saved = AppendCopy(from, value, phi->dest().mask);
        AssignVirtualRegister(saved);
        InstAddUse(phi, source, saved, false, join->compiler);
    });
    ForEachValuePhi(join, [&](IrInstruction* phi) {
        IrInstruction* value = phi->def(source);
        if (value == phi || SharesHardwareRegister(value, phi)) return;
        IrInstruction* copy = AppendCopy(from, value, phi->dest().mask);
        copy->dest().kind = phi->dest().kind;
        copy->dest().number = phi->dest().number;
        copy->flags0.assign(InstFlag::PhysicalDest, phi->has(InstFlag::PhysicalDest));
    });

    // The scheduler did not expect readers here, so a fetch may still be under way.
    IrInstruction* firstCopy = lastScheduled->Next();
    if (firstCopy == from->endInst) return;
    lastScheduled->flags0.clear(InstFlag::GroupedWithNext);
    if (HoldsFetch(from) || !HasWaited(from)) firstCopy->flags0.set(InstFlag::Wait);
}

}  // namespace

void RunSsaExit(Cfg* cfg) {
    cfg->compiler->allocCounter = -1;
    ForEachInstruction(cfg, [](IrInstruction* inst) {
        if (InstWritesAllocatable(inst) && !inst->has(InstFlag::PhysicalDest)) {
            AssignVirtualRegister(inst);
        }
    });
    for (Block* join : cfg->blocks) {
        int sources = 0;
        ForEachValuePhi(join, [&](const IrInstruction* phi) { sources = phi->srcCount; });
        for (int source = 1; source <= sources; ++source) CopyPhiSources(join, source);
    }
    cfg->flags.clear(CfgFlag::Ssa);
}

}  // namespace k17::sc
