// Builds the interference graph. Two values may share a register as long as they never need the
// same component of it at the same time.
#include "backend/regalloc/graph.h"
#include "backend/regalloc/issue_groups.h"
#include "backend/regalloc/liveness.h"

namespace k17::sc {
namespace {

// Walks a block from its end, keeping the set of live components.
class InterferenceBuilder {
public:
    InterferenceBuilder(Target* target, InterferenceGraph* graph, bool merged)
        : target_(target),
          graph_(graph),
          merged_(merged),
          live_(BitVectorNew(graph->nodeCount() * kComponents, graph->compiler->passArena())),
          deadDefinitions_(graph->compiler->passArena()) {}

    void Build(const Block* block) {
        BitVectorClear(live_);
        ForEachLane(block->liveOut(), [&](int node, unsigned components) {
            AddToLane(live_, GraphNodeRoot(graph_, node, merged_), components);
        });
        ForEachGroupBackward(block, [&](const IssueRun& group) { Step(group); });
    }

private:
    int Root(const IrInstruction* value) { return GraphNodeRoot(graph_, NodeOf(value), merged_); }

    void Step(const IssueRun& group) {
        group.forEach([&](const IrInstruction* inst) {
            if (IsValue(inst)) Define(inst);
        });
        group.forEach([&](const IrInstruction* inst) {
            if (IsValue(inst)) RemoveFromLane(live_, Root(inst), KilledComponents(inst));
        });
        while (!deadDefinitions_.empty()) DefineDead(deadDefinitions_.pop(), group);
        group.forEach([&](const IrInstruction* inst) {
            if (IsValue(inst) && inst->dest().mask == WriteMask::None()) return;
            ForEachRegisterRead(target_, inst, [&](const IrInstruction* def, unsigned components) {
                AddToLane(live_, Root(def), components);
            });
        });
    }

    void Define(const IrInstruction* inst) {
        const int node = Root(inst);
        // These write their result before they have finished reading.
        if ((inst->is(Op::Lit) || inst->is(OpClass::VertexFetch)) && IsValue(inst->def(1))) {
            GraphAddEdge(graph_, node, Root(inst->def(1)));
        }
        // What an index may reach stands behind the further sources of a Lit.
        if (inst->is(Op::Lit) && InstOperandIndexCode(inst, 1) == IndexCode::InputByLoop) {
            const int last = inst->srcCount - (inst->has(InstFlag::PreviousValue) ? 1 : 0);
            for (int i = 2; i <= last; ++i) {
                if (IsValue(inst->def(i))) GraphAddEdge(graph_, node, Root(inst->def(i)));
            }
        }
        if (!BitVectorAnyInLane(live_, node)) deadDefinitions_.push_back(inst);

        const int copied = IsPlainMove(inst) && IsValue(inst->def(1)) ? Root(inst->def(1)) : -1;
        const int previous = IsValue(inst->previousValue()) ? Root(inst->previousValue()) : -1;
        const unsigned written = WrittenComponents(inst);
        ForEachLane(live_, [&](int other, unsigned components) {
            // A partial write may have to fill its whole register from the previous value.
            const bool clobbered = (components & written) || (previous >= 0 && other != previous);
            if (clobbered && other != copied) GraphAddEdge(graph_, node, other);
        });
    }

    // Nothing reads it, but it still writes a register: none that is live across the group, and
    // not that of the group's other result, unless that builds on it.
    void DefineDead(const IrInstruction* dead, const IssueRun& group) {
        const int node = Root(dead);
        ForEachLane(live_, [&](int other, unsigned) { GraphAddEdge(graph_, node, other); });
        group.forEach([&](const IrInstruction* inst) {
            if (IsValue(inst) && inst->previousValue() != dead && dead->previousValue() != inst) {
                GraphAddEdge(graph_, node, Root(inst));
            }
        });
    }

    Target* target_;
    InterferenceGraph* graph_;
    bool merged_;
    BitVector* live_;
    PtrArray<const IrInstruction*> deadDefinitions_;
};

}  // namespace

bool Target::TargetBuildInterference(InterferenceGraph* graph, Cfg* cfg, bool merged, Compiler*) {
    for (int i = 0; i < graph->precoloured; ++i) {
        for (int j = 0; j < i; ++j) GraphAddEdge(graph, i, j);
    }
    InterferenceBuilder builder(this, graph, merged);
    for (const Block* block : ReachedBlocks(cfg)) builder.Build(block);
    return true;
}

}  // namespace k17::sc
