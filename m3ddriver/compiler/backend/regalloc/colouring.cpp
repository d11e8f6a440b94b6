// Colours the interference graph by simplify and select. Nothing is spilled: the bound under which
// a node may be set aside grows until all are, and only select can fail.
#include <algorithm>

#include "backend/regalloc/graph.h"
#include "backend/regalloc/liveness.h"
#include "backend/regalloc/register_assignment.h"
#include "model/opcode_info.h"

namespace k17::sc {
namespace {

constexpr int kDefinitionCost = 128;  // A use costs 1; both are weighted by their block.

void ChargeDefinition(GraphNode* node, const IrInstruction* inst, int weight) {
    const bool recomputable = inst->flags1.has(InstFlag1::ConstantSourced);
    node->countedOverflow |= recomputable;
    if (node->spillCost == kNeverSpill) return;
    const bool pinned = inst->has(InstFlag::PhysicalDest) && !InstIsKind31To34Or45(inst);
    if (node->noSpill || (!recomputable && pinned)) {
        node->spillCost = kNeverSpill;
    } else if (!recomputable) {
        node->spillCost += kDefinitionCost * weight;
    }
}

// The position in the list of the node that is cheapest to spill for the room it makes.
int GraphSpillCandidate(const PtrArray<GraphNode*>& list) {
    const auto ratio = [](const GraphNode* node) {
        return static_cast<float>(node->spillCost) / static_cast<float>(node->degree);
    };
    int best = 0;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i]->degree == 0) return i;
        if (ratio(list[i]) < ratio(list[best])) best = i;
    }
    return best;
}

// Colours are relative to the class's first register here, and absolute in the Cfg.
class ClassColouring {
public:
    ClassColouring(InterferenceGraph* graph, int regClass, int available)
        : graph_(graph),
          cfg_(graph->cfg),
          class_(regClass),
          first_(cfg_->classStart[regClass]),
          bound_(std::max(1, graph->precolouredCount[regClass])),
          members_(arena()),
          low_(arena()),
          stack_(arena()),
          forbidden_(BitVectorNew(available, arena())) {
        for (int i = graph->precoloured; i < graph->nodeCount(); ++i) {
            GraphNode* node = graph->nodes[i];
            if (graph->classOf(i) != class_ || graph->parents[i] != i || node->size == 0) continue;
            members_.push_back(node);
            node->degree = GraphSameClassDegree(node, graph);
        }
    }

    void Simplify() {
        for (GraphNode* node : members_) {
            if (node->degree < bound_) (node->degree == 0 ? stack_ : low_).push_back(node);
        }
        for (;;) {
            while (!low_.empty()) {
                GraphNode* node = low_.pop();
                SetAside(node);
                GraphSimplifyNeighbours(node);
            }
            if (stack_.size() == members_.size()) return;
            ++bound_;
            for (GraphNode* node : members_) {
                if (node->degree == bound_ - 1) low_.push_back(node);
            }
        }
    }

    // The nodes that are dearest to spill are coloured first.
    void OrderBySpillCost() {
        while (!members_.empty()) {
            const int cheapest = GraphSpillCandidate(members_);
            SetAside(members_[cheapest]);
            PtrArrayRemoveAt(&members_, cheapest);
        }
    }

    // True when every node found a colour.
    bool Select() {
        bool complete = true;
        while (!stack_.empty()) {
            GraphNode* node = stack_.pop();
            const int colour = FindColour(node);
            if (colour >= 0) {
                Assign(node, colour);
            } else {
                Fail(node);
                complete = false;
            }
        }
        return complete;
    }

private:
    Arena* arena() const { return graph_->compiler->passArena(); }

    int ColourOf(int node) const {
        const bool coloured = graph_->classOf(node) == class_ && cfg_->tempReg[node] >= 0;
        return coloured ? cfg_->tempReg[node] - first_ : -1;
    }

    void SetAside(GraphNode* node) {
        node->degree = 0;
        stack_.push_back(node);
    }

    void GraphSimplifyNeighbours(const GraphNode* node) {
        for (const int entry : node->neighbours) {
            GraphNode* neighbour = graph_->nodes[entry];
            if (neighbour->degree <= 0 || graph_->classOf(entry) != class_) continue;
            if (--neighbour->degree == bound_ - 1) low_.push_back(neighbour);
        }
    }

    bool RunIsFree(int colour, int length) const {
        for (int i = colour; i < colour + length; ++i) {
            if (!forbidden_->holds(i) || forbidden_->test(i)) return false;
        }
        return true;
    }

    int FindColour(const GraphNode* node) {
        BitVectorClear(forbidden_);
        for (int colour = 0; colour < forbidden_->bitCount; ++colour) {
            if (!RegPoolIsAssignable(cfg_, first_ + colour)) forbidden_->set(colour);
        }
        for (const int entry : node->neighbours) {
            if (forbidden_->holds(ColourOf(entry))) forbidden_->set(ColourOf(entry));
        }
        if (node->partners) {
            for (const int partner : *node->partners) {
                if (RunIsFree(ColourOf(partner), node->size)) return ColourOf(partner);
            }
        }
        return BitVectorFindFreeRun(forbidden_, node->size);
    }

    void Assign(const GraphNode* head, int colour) {
        for (int node = head->number; node >= 0; node = graph_->nodes[node]->nextInGroup) {
            cfg_->tempReg[node] = first_ + colour++;
            RegPoolMarkUsed(cfg_, cfg_->tempReg[node]);
        }
    }

    void Fail(const GraphNode* node) {
        Compiler* compiler = graph_->compiler;
        if (!compiler->target->has(Capability::IndexedTemps) ||
            !CompilerOption(compiler, Option::RetryColouring)) {
            CompilerAbort(compiler, Status::OutOfRegisters);
        }
        if (!node->noSpill || node->countedOverflow) graph_->overflow->set(node->number);
    }

    InterferenceGraph* graph_;
    Cfg* cfg_;
    int class_;
    int first_;
    int bound_;  // A node with fewer neighbours than this may be set aside.
    PtrArray<GraphNode*> members_;
    PtrArray<GraphNode*> low_;
    PtrArray<GraphNode*> stack_;
    BitVector* forbidden_;
};

}  // namespace

void GraphSpillCosts(InterferenceGraph* graph) {
    const auto nodeOf = [graph](const IrInstruction* value) {
        return graph->nodes[graph->parents[NodeOf(value)]];
    };
    ForEachInstruction(graph->cfg, [&](const IrInstruction* inst) {
        const int weight = inst->block->nestLevel;
        if (IsValue(inst)) ChargeDefinition(nodeOf(inst), inst, weight);
        for (int i = 1; i <= InstFixedSourceCount(inst); ++i) {
            if (!IsValue(inst->def(i))) continue;
            GraphNode* used = nodeOf(inst->def(i));
            if (!used->noSpill && used->spillCost != kNeverSpill) used->spillCost += weight;
        }
    });
    for (GraphNode* node : graph->nodes) {
        const bool isRoot = graph->parents[node->number] == node->number;
        if (isRoot && node->neighbours.size() > 1) node->spillCost /= node->neighbours.size();
    }
}

bool GraphColour(InterferenceGraph* graph, bool retry) {
    Compiler* compiler = graph->compiler;
    Cfg* cfg = graph->cfg;
    BitVectorClear(graph->overflow);
    std::array<int, kRegisterClasses> available{};
    compiler->target->TargetGraphVerifyHook(available.data(), compiler);

    bool complete = true;
    for (int regClass = 0; regClass < compiler->target->registerClassCount; ++regClass) {
        ClassColouring colouring(graph, regClass, available[regClass]);
        if (retry && regClass == kTempClass) {
            colouring.OrderBySpillCost();
        } else {
            colouring.Simplify();
        }
        complete &= colouring.Select();
    }

    for (int node = graph->precoloured; node < graph->nodeCount(); ++node) {
        cfg->tempReg[node] = cfg->tempReg[graph->parents[node]];
    }
    cfg->tempCount = graph->nodeCount();
    cfg->registerStage = kRegistersColoured;
    return !complete;
}

}  // namespace k17::sc
