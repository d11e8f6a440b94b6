// What a target with indexed temporaries does when colouring fails. This GPU has none, and gives up
// at the first failure.
#include "backend/regalloc/liveness.h"
#include "backend/regalloc/register_assignment.h"
#include "model/opcode_info.h"

namespace k17::sc {
namespace {

constexpr int kScratchSlotLimit = 8096;

bool IsLoad(const IrInstruction* inst) {
    return inst->is(OpClass::Load, OpClass::LoadB, OpClass::LoadC);
}
bool IsStore(const IrInstruction* inst) { return inst->is(OpClass::Store, OpClass::StoreB); }

bool OperandKindHasFlag6(const IrInstruction* inst, int i) {
    return RegKindHasFlag6(InstOperandKind(inst, i));
}

bool LoadsFromFixedAddress(const IrInstruction* inst) {
    return IsMoveClass(inst) && !IsMoveWithFlag(inst) && OperandKindHasFlag7(inst, 2) &&
           inst->def(2) && InstConstantComponent(inst->def(2), kX);
}

bool ReadsOnlyConstants(const IrInstruction* inst) {
    for (int i = 1; i <= inst->srcCount; ++i) {
        const bool constant = OperandKindHasFlag7(inst, i) || OperandKindHasFlag6(inst, i);
        const bool direct = InstOperandIndexCode(inst, i) == IndexCode::None ||
                            (inst->def(i) && InstIsOutputC(inst->def(i)));
        if (!constant || !direct) return false;
    }
    return true;
}

void MoveBehind(IrInstruction* inst, IrInstruction* position) {
    ListUnlink(inst);
    BlockInsertAfter(position->block, position, inst);
    inst->flags0.clear(InstFlag::GroupedWithNext);
}

// A load directly before a store of something else changes places with it.
bool SinkLoad(IrInstruction* load, IrInstruction* store) {
    if (!IsLoad(load) || !IsStore(store) || store->def(1) == load) return false;
    MoveBehind(load, store);
    store->flags0.clear(InstFlag::GroupedWithNext);
    return true;
}

// A store to a fixed address goes right behind the value that it stores.
bool HoistStore(IrInstruction* store, Compiler* compiler) {
    if (!store->def(1) || !OperandKindHasFlag7(store, 2)) return false;
    IrInstruction* position = RegAssignSkipToGroupEnd(store->def(1));
    if (position == store->Prev()) return false;
    compiler->target->TargetSpillHook(position->Next(), compiler);
    MoveBehind(store, position);
    store->Next()->flags0.set(InstFlag::Wait);
    return true;
}

}  // namespace

bool IsMoveWithFlag(const IrInstruction* inst) {
    return IsMoveClass(inst) && inst->flags1.has(InstFlag1::SpillAccess);
}

void RegAssignMarkConstantSourced(Cfg* cfg) {
    ForEachInstruction(cfg, [](IrInstruction* inst) {
        if (LoadsFromFixedAddress(inst) || (InstIsMove(inst) && ReadsOnlyConstants(inst))) {
            inst->flags1.set(InstFlag1::ConstantSourced);
        }
    });
}

void RegAssignMarkNoSpill(InterferenceGraph* graph) {
    ForEachInstruction(graph->cfg, [graph](IrInstruction* inst) {
        if (inst->has(InstFlag::NotEncoded) && !inst->is(Op::Phi)) return;
        if (IsMoveWithFlag(inst)) inst->flags0.set(InstFlag::NoSpill);
        if (IsValue(inst) && inst->has(InstFlag::NoSpill)) {
            graph->nodes[graph->parents[NodeOf(inst)]]->noSpill = true;
        }
    });
}

void RegAssignFirstOverflow(Compiler* compiler) {
    if (!compiler->target->has(Capability::IndexedTemps)) return;
    ForEachInstruction(compiler->cfg, [compiler](IrInstruction* inst) {
        while (IsLoad(inst) && SinkLoad(inst, inst->Next())) {
        }
        if (!IsStore(inst) || HoistStore(inst, compiler)) return;
        while (SinkLoad(inst->Prev(), inst)) {
        }
    });
}

void RegAssignDemotePrecoloured(Cfg* cfg, InterferenceGraph* graph, bool hadOverflowNodes,
                                int* budget) {
    Compiler* compiler = cfg->compiler;
    const bool halve = !hadOverflowNodes || graph->precolouredCount[kTempClass] ==
                                                compiler->target->TargetMaxTemps(compiler);
    if (halve) *budget /= 2;

    ForEachInstruction(cfg, [&](IrInstruction* inst) {
        if (!IsValue(inst) || !inst->has(InstFlag::PhysicalDest)) return;
        const int node = NodeOf(inst);
        inst->dest().number = cfg->tempReg[node];
        if (halve && *budget > 0 && node >= *budget && !InstIsKind31To34Or45(inst) &&
            InstRegisterClass(inst, cfg) == kTempClass &&
            RegPoolIsAssignable(cfg, inst->dest().number)) {
            inst->dest().number = RegPoolNewTemp(cfg, &graph->virtualCount[kTempClass]);
            inst->flags0.clear(InstFlag::PhysicalDest);
        }
    });
}

// Closes the gaps that the rounds left among the slots of the scratch array.
void RenumberScratchSlots(Cfg* cfg) {
    IrInstruction* scratch = ScratchTemp(cfg);
    PtrArray<int> slots(cfg->compiler->passArena());
    for (IrInstruction* inst : cfg->entryBlock->insts) {
        if (!inst->live() || !IsOpcode295(inst) ||
            inst->classData.array.number != scratch->classData.array.number)
            continue;
        if (inst->classData.slotNumber < 0 || inst->classData.slotNumber >= kScratchSlotLimit) {
            CompilerAbort(cfg->compiler, Status::BadProgram);
        }
        if (!slots.contains(inst->classData.slotNumber))
            slots.push_back(inst->classData.slotNumber);
        inst->dest().number = inst->classData.slotNumber = slots.find(inst->classData.slotNumber);
    }
    cfg->scratchSlotCount = slots.size();
    TempSetArraySize(cfg, scratch, slots.size());
    cfg->scratchRenumbered = true;
}

}  // namespace k17::sc
