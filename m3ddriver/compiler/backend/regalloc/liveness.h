// Liveness of register components. Node r has bits 4r to 4r + 3 of every set.
#pragma once

#include <bit>
#include <span>

#include "backend/backend.h"
#include "core/ir.h"
#include "model/target.h"

namespace k17::sc {

inline constexpr int kNodesPerWord = 32 / kComponents;
inline constexpr unsigned kAllLanes = (1u << kComponents) - 1;  // A node's bits, shifted down.

inline unsigned LaneOf(const BitVector* set, int node) {
    return set->words[node / kNodesPerWord] >> node % kNodesPerWord * kComponents & kAllLanes;
}
inline void AddToLane(BitVector* set, int node, unsigned components) {
    set->words[node / kNodesPerWord] |= components << node % kNodesPerWord * kComponents;
}
inline void RemoveFromLane(BitVector* set, int node, unsigned components) {
    set->words[node / kNodesPerWord] &= ~(components << node % kNodesPerWord * kComponents);
}
inline bool BitVectorAnyInLane(const BitVector* set, int node) { return LaneOf(set, node) != 0; }

// Calls visit(node, components) for each node with a component in the set.
template <typename Visitor>
void ForEachLane(const BitVector* set, Visitor visit) {
    for (int w = 0; w < set->wordCount; ++w) {
        for (std::uint32_t word = set->words[w]; word != 0;) {
            const int shift = std::countr_zero(word) / kComponents * kComponents;
            visit(w * kNodesPerWord + shift / kComponents, word >> shift & kAllLanes);
            word &= ~(kAllLanes << shift);
        }
    }
}

// liveIn |= liveOut & ~def; true when that changed it.
bool LiveInUpdate(const BitVector* liveOut, BitVector* liveIn, const BitVector* def);

// The blocks that the entry reaches, in depth-first preorder.
inline std::span<Block*> ReachedBlocks(Cfg* cfg) {
    Block** order = CfgBlockOrder(cfg);
    return {order + 1, static_cast<std::size_t>(cfg->orderCount)};
}

inline bool IsValue(const IrInstruction* inst) { return inst && InstWritesAllocatable(inst); }
inline int NodeOf(const IrInstruction* value) { return value->dest().number; }
inline unsigned WrittenComponents(const IrInstruction* inst) {
    return MaskFromWriteMask(inst->dest().mask).bits();
}

// The components that a partial write takes over from its previous value.
unsigned PassedComponents(const IrInstruction* inst);

// The components of its register whose earlier contents are dead once the instruction has run.
unsigned KilledComponents(const IrInstruction* value);

// Calls visit(definer, components) for each value that the instruction reads from a register.
template <typename Visitor>
void ForEachRegisterRead(Target* target, const IrInstruction* inst, Visitor visit) {
    if (InstIsLookedThrough(inst)) return;
    for (int i = 1; i <= inst->srcCount; ++i) {
        const IrInstruction* def = inst->def(i);
        if (!IsValue(def) || target->TargetIsChainedPrevValueOperand(i, inst)) continue;
        const bool isPrevious = i == inst->srcCount && inst->has(InstFlag::PreviousValue);
        visit(def, isPrevious ? PassedComponents(inst)
                              : MaskFromSwizzle(inst->operand(i).select).bits());
    }
}

// Adds to a MIRROR block's sets the values that the region of its ANY block uses.
void AddMirroredUses(MirrorBlock* mirror);

}  // namespace k17::sc
