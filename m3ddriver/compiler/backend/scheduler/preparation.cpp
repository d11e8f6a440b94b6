// What the scheduler works out for the whole program before it takes the first block: which values
// it must leave to register assignment, and which physical registers each block must leave alone.
#include <numeric>

#include "backend/backend.h"
#include "backend/scheduler/scheduler_state.h"
#include "core/inst_result.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

void Pin(IrInstruction* inst) { inst->flags0.set(InstFlag::CrossesBlock); }

// Partial writes can share a register only if all of them are values and free to take any register.
bool NeedsCopiedPreviousValue(const IrInstruction* inst) {
    const IrInstruction* previous = inst->previousValue();
    return previous && !previous->is(OpClass::Anchor) &&
           (!InstWritesAllocatable(inst) || !InstWritesAllocatable(previous) ||
            inst->has(InstFlag::PhysicalDest));
}

void ResetAndPin(SchedulerState* state, IrInstruction* inst) {
    inst->aux = WrittenLanes(inst);
    inst->dest().def = nullptr;
    if (inst->is(Op::MoveVariant)) inst->info = OpcodeInfoGet(Op::Move);
    if (InstIsOutputC(inst))
        state->constantSlotCount =
            std::max(state->constantSlotCount, inst->classData.slotNumber + 1);

    const bool isPhi = inst->is(Op::Phi);
    const bool expandsInPlace = inst->is(Op::Lit) && !state->target->TargetSchedDepFlagB();
    if (isPhi || expandsInPlace || inst->block->IsAny() || NeedsCopiedPreviousValue(inst))
        Pin(inst);

    for (int i = 1; i <= inst->srcCount; ++i) {
        ForEachRealSource(inst, i, [&](IrInstruction* reader, int source) {
            IrInstruction* definer = reader->def(source);
            if (isPhi || definer->block != inst->block) Pin(definer);
        });
    }
}

// Values that should share a register are pinned together.
void SpreadPins(SchedulerState* state) {
    const int count = state->compiler->instSerial;
    int* parents = ArenaArray<int>(state->arena, count);
    bool* pinned = ArenaArray<bool>(state->arena, count);
    std::iota(parents, parents + count, 0);
    const auto rootOf = [&](const IrInstruction* inst) {
        return UnionFindRoot(inst->serial, parents);
    };

    ForEachInstruction(state->cfg, [&](IrInstruction* inst) {
        const IrInstruction* partner = IsPlainMove(inst) ? inst->def(1) : inst->previousValue();
        if (!partner || !InstWritesAllocatable(partner)) return;
        const int a = rootOf(inst);
        const int b = rootOf(partner);
        UnionFindSetParent(std::min(a, b), std::max(a, b), parents);
    });
    ForEachInstruction(state->cfg, [&](IrInstruction* inst) {
        pinned[rootOf(inst)] |= inst->has(InstFlag::CrossesBlock);
    });
    ForEachInstruction(state->cfg, [&](IrInstruction* inst) {
        inst->flags0.assign(InstFlag::CrossesBlock, pinned[rootOf(inst)]);
    });
}

// A local-memory read delivers into a queue; the instruction itself becomes the move that takes the
// result out.
void SeparateQueueRead(IrInstruction* inst, Compiler* compiler) {
    IrInstruction* previous = inst->previousValue();
    if (previous) InstDropPreviousValue(inst, false, compiler);

    IrInstruction* read = InstNew(inst, compiler);
    read->dest() = {.number = read->serial, .kind = RegKind::LDS_Q, .mask = WriteMask::Only(kX)};
    read->aux = CompSet::Only(kX);
    read->clamp = false;
    read->shift = 0;
    read->flags0.clear(InstFlag::CrossesBlock);
    BlockInsertBefore(inst->block, inst, read);

    for (; inst->srcCount > 0; --inst->srcCount) InstOperandClear(inst, inst->srcCount);
    inst->info = OpcodeInfoGet(Op::Move);
    inst->srcCount = 1;
    inst->operand(1) = {.def = read,
                        .select = SwizzleRestrictToMask(Swizzle::Splat(kX), inst->aux)};
    inst->operand(1).mods.set(Modifier::QueueRead);
    inst->flags0.clear(InstFlag::NoIssueSlot, InstFlag::NotEncoded);
    if (previous) InstSetPreviousValue(inst, previous, false, compiler);
}

void MarkBarrierFeeders(SchedulerState* state) {
    PtrArray<IrInstruction*> feeders(state->arena);
    PtrArray<Block*> blocks(state->arena);
    ForEachInstruction(state->cfg, [&](IrInstruction* inst) {
        IrInstruction* coordinates = inst->def(1);
        if (!IsSchedulingBarrier(inst, state->compiler) || !coordinates ||
            coordinates->has(InstFlag::FeedsBarrier))
            return;
        coordinates->flags0.set(InstFlag::FeedsBarrier);
        feeders.push_back(coordinates);
    });
    PropagateMarkThroughControl(state->cfg, &feeders, InstFlag::FeedsBarrier, &blocks,
                                BlockFlag::FeedsBarrier);
}

bool BitVectorCovers(const BitVector* a, const BitVector* b) {
    for (int word = 0; word < a->wordCount; ++word) {
        if (b->words[word] & ~a->words[word]) return false;
    }
    return true;
}

// The set that a read by source `phiSource` of a phi, or for 0 by any other instruction, goes into.
BitVector* ReadersSet(Block* block, int phiSource) {
    if (phiSource == 0) return block->usedIn();
    auto* subroutine = BlockAs<SubrEntryBlock>(block);
    return (subroutine ? subroutine->callers[phiSource - 1] : block->preds[phiSource - 1])
        ->liveOut();
}

void MarkDefinerRegisterLive(const IrInstruction* definer, CompSet sought, Block* block,
                             int phiSource) {
    if (!RegKindHasFlag0(definer->dest().kind)) return;
    while (definer && !definer->has(InstFlag::PhysicalDest)) {
        sought = sought & ~definer->aux;
        definer = sought.empty() ? nullptr : definer->previousValue();
    }
    BitVector* set = ReadersSet(block, phiSource);
    if (definer && set->holds(definer->dest().number)) set->set(definer->dest().number);
}

void MarkRegistersRead(IrInstruction* inst) {
    const bool isPhi = inst->is(Op::Phi);
    for (int i = 1; i <= inst->srcCount; ++i) {
        ForEachRealSource(inst, i, [&](IrInstruction* reader, int source) {
            const CompSet read =
                isPhi ? CompSet::All() : MaskFromSwizzle(reader->operand(source).select);
            MarkDefinerRegisterLive(reader->def(source), read, inst->block, isPhi ? i : 0);
        });
    }
}

// What callers need after a call must survive the subroutine, but must not flow from there to its
// other callers. So returns are followed only once calls have settled, and then not past the
// subroutine's entry.
bool PropagateLiveness(Block* block, bool followReturns) {
    if (block->IsExit()) return false;
    if (auto* exit = BlockAs<SubrExitBlock>(block)) {
        for (const CallBlock* call : exit->entryBlock->callers) {
            if (followReturns && BlockHasSuccs(call))
                BitVectorOr(block->liveOut(), BlockSucc(call, 0)->usedIn());
        }
    } else {
        for (const Block* successor : block->succs)
            BitVectorOr(block->liveOut(), successor->usedIn());
    }
    if (followReturns && block->IsSubrEntry()) return false;

    if (auto* call = BlockAs<CallBlock>(block))
        BitVectorOr(block->liveOut(), call->callee->usedIn());
    if (BitVectorCovers(block->usedIn(), block->liveOut())) return false;
    BitVectorOr(block->usedIn(), block->liveOut());
    return true;
}

void PropagateLiveness(const Cfg* cfg, bool followReturns) {
    for (bool changed = true; changed;) {
        changed = false;
        for (Block* block = cfg->blocks.last(); block; block = block->Prev())
            changed |= PropagateLiveness(block, followReturns);
    }
}

}  // namespace

void PrepareInstructionsForScheduling(SchedulerState* state) {
    ForEachInstruction(state->cfg, [&](IrInstruction* inst) { ResetAndPin(state, inst); });
    SpreadPins(state);
    ForEachInstruction(state->cfg, [&](IrInstruction* inst) {
        if (inst->is(OpClass::LocalRead, OpClass::LocalReadPair) || ValueIsOutput(inst))
            SeparateQueueRead(inst, state->compiler);
    });
    if (state->enabled(Option::MarkBarrierFeeders) && state->cfg->stage == Stage::Pixel)
        MarkBarrierFeeders(state);
}

void ComputeBlockRegisterLiveness(SchedulerState* state) {
    Cfg* cfg = state->cfg;
    bool hasCalls = false;
    for (Block* block : cfg->blocks) {
        block->usedIn() = BitVectorNew(state->registerCount, state->arena);
        block->liveOut() = BitVectorNew(state->registerCount, state->arena);
        block->visitStamp = cfg->stamp;
        hasCalls |= block->IsCallBlock();
    }
    ++cfg->stamp;  // From now on a block has the program's stamp once it has been scheduled.

    ForEachInstruction(cfg, MarkRegistersRead);
    PropagateLiveness(cfg, false);
    if (hasCalls) PropagateLiveness(cfg, true);
}

}  // namespace k17::sc
