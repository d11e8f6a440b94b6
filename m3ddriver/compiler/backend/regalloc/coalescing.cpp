// Gives the two sides of a move, and the links of a chain of partial writes, one node wherever they
// do not interfere.
#include "backend/regalloc/graph.h"
#include "backend/regalloc/issue_groups.h"
#include "backend/regalloc/liveness.h"
#include "backend/regalloc/register_assignment.h"

namespace k17::sc {
namespace {

class CoalescingPass {
public:
    CoalescingPass(InterferenceGraph* graph, bool retry, PtrArray<IrInstruction*>* removed)
        : graph_(graph),
          cfg_(graph->cfg),
          compiler_(graph->compiler),
          retry_(retry),
          removed_(removed) {}

    bool changed() const { return changed_; }

    void Run(Block* block) {
        carriedWait_ = false;
        ForEachGroup(block, [&](const IssueRun& group) {
            anchor_ = nullptr;
            group.forEach([&](IrInstruction* inst) { Visit(inst); });
        });
        if (carriedWait_) BlockPassOnWait(block);
    }

private:
    int Root(const IrInstruction* value) { return GraphNodeRoot(graph_, NodeOf(value), true); }

    void Visit(IrInstruction* inst) {
        if (!inst->has(InstFlag::NotEncoded)) {
            if (!anchor_) anchor_ = inst;
            if (carriedWait_) inst->flags0.set(InstFlag::Wait);
            carriedWait_ = false;
        }
        if (!IsValue(inst)) return;
        if (IsValue(inst->previousValue())) {
            CoalesceChain(inst, inst->previousValue());
        } else if (IsPlainMove(inst) && !inst->has(InstFlag::NeverCoalesce) &&
                   IsValue(inst->def(1))) {
            CoalesceMove(inst);
        }
    }

    bool TryMerge(int a, int b) {
        const bool merged = graph_->classOf(a) == graph_->classOf(b) &&
                            (!retry_ || GraphCanMerge(graph_, a, b)) && GraphMerge(graph_, a, b);
        changed_ |= merged;
        return merged;
    }

    void CoalesceChain(IrInstruction* inst, IrInstruction* previous) {
        if (Root(inst) == Root(previous)) return;
        if (inst->has(InstFlag::PhysicalDest) && previous->has(InstFlag::PhysicalDest)) {
            SplitPrecolouredChain(inst, previous);
        } else {
            TryMerge(Root(inst), Root(previous));
        }
    }

    void CoalesceMove(IrInstruction* move) {
        const CompilerLimits& limits = compiler_->limits;
        const int dest = Root(move), source = Root(move->def(1));
        if (limits.coalesceRoundLimit >= 1 && cfg_->coalescedMoves < limits.coalesceMoveLimit &&
            TryMerge(dest, source)) {
            ++cfg_->coalescedMoves;
            Retire(move);
        } else if (dest >= graph_->precoloured &&
                   graph_->classOf(dest) == graph_->classOf(source)) {
            GraphAddPartner(graph_, dest, source);
        }
    }

    // The move keeps its place until colouring has succeeded: a retry starts from unmerged nodes,
    // and needs it back.
    void Retire(IrInstruction* move) {
        if (anchor_ == move) anchor_ = nullptr;
        if (move->has(InstFlag::Wait)) {
            if (anchor_) anchor_->flags0.set(InstFlag::Wait);
            carriedWait_ = !anchor_;
        }
        move->flags0.clear(InstFlag::Live);
        removed_->push_back(move);
    }

    // Two different physical registers cannot merge; a copy between them can, with the second.
    void SplitPrecolouredChain(IrInstruction* inst, IrInstruction* previous) {
        const CompSet passed = CompSet::FromBits(PassedComponents(inst));
        if (passed.empty() || target()->TargetIsChainedPrevValueOperand(inst->srcCount, inst))
            return;

        const int node = RegPoolNewTemp(cfg_, &graph_->virtualCount[kTempClass]);
        IrInstruction* copy = InstCreate(Op::Move, compiler_);
        copy->dest() = {.number = node, .kind = inst->dest().kind, .mask = MaskFromCompSet(passed)};
        copy->operand(1) = {.def = previous,
                            .select = SwizzleRestrictToMask(Swizzle::Identity(), passed)};
        copy->flags0.set(InstFlag::NeverCoalesce);
        copy->flags0.assign(InstFlag::Wait, InstIsKind38(previous));
        BlockInsertBefore(inst->block, GroupStart(inst), copy);
        InstSetPreviousValue(inst, copy, false, compiler_);

        GraphAddNode(graph_);
        for (Block* block : ReachedBlocks(cfg_)) {
            block->liveOut() = BitVectorEnlarged(
                block->liveOut(), graph_->nodeCount() * kComponents, compiler_->passArena());
        }
        // The next build finds the copy's other neighbours.
        ForEachLane(inst->block->liveOut(), [&](int other, unsigned) {
            GraphAddEdge(graph_, node, GraphNodeRoot(graph_, other, true));
        });
        changed_ = true;
    }

    Target* target() const { return compiler_->target; }

    InterferenceGraph* graph_;
    Cfg* cfg_;
    Compiler* compiler_;
    bool retry_;
    PtrArray<IrInstruction*>* removed_;
    bool changed_ = false;
    IrInstruction* anchor_ = nullptr;  // The group's first instruction that is encoded.
    bool carriedWait_ = false;         // Of a retired move, for the next encoded instruction.
};

}  // namespace

bool IsPlainMove(const IrInstruction* inst) {
    return InstIsPlainTemp(inst) && !inst->has(InstFlag::PreviousValue);
}

bool Target::TargetCoalesceMoves(InterferenceGraph* graph, Cfg* cfg, bool retry,
                                 PtrArray<IrInstruction*>* removedA, PtrArray<IrInstruction*>*,
                                 Block** blocksByWeight, Compiler* compiler) {
    const auto rebuild = [&](bool merged) {
        GraphClearDegrees(graph);
        GraphReset(graph);
        return TargetBuildInterference(graph, cfg, merged, compiler);
    };
    bool built = false;
    bool changed = false;
    do {
        built = rebuild(changed);
        CoalescingPass pass(graph, retry, removedA);
        for (Block** block = blocksByWeight + 1; *block; ++block) {
            if ((*block)->liveOut()) pass.Run(*block);
        }
        changed = pass.changed();
        ++cfg->coalesceRounds;
        for (int node = 0; changed && node < graph->nodeCount(); ++node)
            GraphNodeRoot(graph, node, true);
    } while (changed && cfg->coalesceRounds < compiler->limits.coalesceRoundLimit);

    cfg->registerStage = kRegistersCoalesced;
    return changed ? rebuild(false) : built;
}

bool Target::TargetCanCoalesceCopy(IrInstruction* inst, Cfg* cfg) {
    if (!InstIsPlainTemp(inst) || !IsValue(inst)) return false;
    const auto isInPlace = [&](const IrInstruction* def) {
        return def->is(OpClass::Anchor) ||
               (IsValue(def) && InstDestPhysReg(cfg, def) == InstDestPhysReg(cfg, inst));
    };
    const IrInstruction* previous = inst->previousValue();
    return (!previous || isInPlace(previous)) && inst->def(1) && isInPlace(inst->def(1));
}

}  // namespace k17::sc
