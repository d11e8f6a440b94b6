// Computes which register components are live into and out of each block.
#include "backend/regalloc/liveness.h"

#include <algorithm>
#include <ranges>

#include "backend/regalloc/issue_groups.h"

namespace k17::sc {
namespace {

void ComputeLocalSets(Target* target, Block* block) {
    ForEachGroup(block, [&](const IssueRun& group) {
        group.forEach([&](const IrInstruction* inst) {
            ForEachRegisterRead(target, inst, [&](const IrInstruction* def, unsigned components) {
                const int node = NodeOf(def);
                AddToLane(block->liveIn(), node, components & ~LaneOf(block->liveDef(), node));
            });
        });
        group.forEach([&](const IrInstruction* inst) {
            if (!IsValue(inst) || InstIsLookedThrough(inst)) return;
            AddToLane(block->liveDef(), NodeOf(inst), KilledComponents(inst));
        });
    });
}

// A subroutine's entry collects the values that its blocks define, for its calls to kill. A
// physical register is no one value: written there, it may have brought another one in.
void SummariseInEntry(const Block* block, const Cfg* cfg) {
    Block* entry = block->subrEntry;
    if (!entry || !entry->IsSubrEntry() || !entry->liveDef()) return;
    ForEachLane(block->liveDef(), [&](int node, unsigned components) {
        if (node >= cfg->precolouredCount) AddToLane(entry->liveDef(), node, components);
    });
}

void AddLiveIn(BitVector* to, const Block* block) {
    if (block && block->liveIn()) BitVectorOr(to, block->liveIn());
}

// What is live across a call enters the subroutine only `throughReturns`, and never leaves it
// through the entry; so it does not leak from one caller to the others.
bool UpdateBlock(Block* block, bool throughReturns) {
    BitVectorClear(block->liveOut());
    if (!block->IsSubrExit()) {
        for (const Block* successor : block->succs) AddLiveIn(block->liveOut(), successor);
    } else if (throughReturns) {
        for (const CallBlock* call : static_cast<SubrExitBlock*>(block)->entryBlock->callers) {
            AddLiveIn(block->liveOut(), BlockSucc(call, 0));
        }
    }
    if (throughReturns && block->IsSubrEntry()) return false;
    if (block->IsCallBlock()) {
        const Block* callee = static_cast<CallBlock*>(block)->callee;
        BitVectorOr(block->liveDef(), callee->liveDef());
        AddLiveIn(block->liveOut(), callee);
    }
    return LiveInUpdate(block->liveOut(), block->liveIn(), block->liveDef());
}

void Propagate(std::span<Block*> blocks, bool throughReturns) {
    for (bool changed = true; changed;) {
        changed = false;
        for (Block* block : blocks | std::views::reverse) {
            if (!block->IsExit()) changed |= UpdateBlock(block, throughReturns);
        }
    }
}

}  // namespace

unsigned PassedComponents(const IrInstruction* inst) {
    const IrInstruction* previous = inst->previousValue();
    if (!IsValue(previous)) return 0;
    return CompSet::From([&](int c) {
               return !DestWritesComponent(inst, c) && ComponentDefinedAlongChain(previous, c);
           })
        .bits();
}

// An input is in its register from the program's start, wherever its declaration stands.
unsigned KilledComponents(const IrInstruction* value) {
    const bool isInput = value->has(InstFlag::PhysicalDest) && value->has(InstFlag::NotEncoded) &&
                         value->srcCount == 0;
    return isInput ? 0 : WrittenComponents(value) | PassedComponents(value);
}

bool LiveInUpdate(const BitVector* liveOut, BitVector* liveIn, const BitVector* def) {
    std::uint32_t added = 0;
    for (int w = 0; w < liveIn->wordCount; ++w) {
        const std::uint32_t word = liveOut->words[w] & ~def->words[w];
        added |= word & ~liveIn->words[w];
        liveIn->words[w] |= word;
    }
    return added != 0;
}

bool Target::TargetIsChainedPrevValueOperand(int index, const IrInstruction* inst) {
    const IrInstruction* def = inst->def(index);
    for (const IrInstruction* member = inst;; member = member->Prev()) {
        if (member == def && member->live()) return true;
        if (!member->Prev() || !member->Prev()->has(InstFlag::GroupedWithNext)) return false;
    }
}

void Target::TargetComputeLiveness(InterferenceGraph*, Cfg* cfg, Compiler* compiler) {
    cfg->flags.set(CfgFlag::LivenessComputed);
    const std::span<Block*> blocks = ReachedBlocks(cfg);
    for (Block* block : blocks) {
        for (BitVector** set : {&block->liveIn(), &block->liveOut(), &block->liveDef()}) {
            *set = BitVectorNew(cfg->tempsMade2 * kComponents, compiler->passArena());
        }
    }
    for (Block* block : blocks) {
        ComputeLocalSets(this, block);
        if (block->IsMirror()) AddMirroredUses(static_cast<MirrorBlock*>(block));
        SummariseInEntry(block, cfg);
    }
    Propagate(blocks, false);
    if (std::ranges::any_of(blocks, &Block::IsCallBlock)) Propagate(blocks, true);
}

void LivenessFreeBlockSets(Cfg* cfg) {
    for (Block* block : cfg->blocks) {
        for (BitVector** set : {&block->liveDef(), &block->liveOut(), &block->liveIn()}) {
            ArenaDelete(*set);
            *set = nullptr;
        }
    }
}

}  // namespace k17::sc
