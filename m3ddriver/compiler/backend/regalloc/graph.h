// The interference graph of one round of register assignment. Its first nodes are the physical
// registers that earlier passes fixed; the rest are virtual. Everything lies in the pass arena.
#pragma once

#include <array>
#include <cstdint>

#include "core/ir.h"

namespace k17::sc {

inline constexpr std::int32_t kNeverSpill = INT32_MAX;

struct GraphNode {
    GraphNode(int index, Arena* arena) : number(index), neighbours(arena) {}

    int number;
    int size = 1;  // Consecutive registers; 0 once folded into a group's head.
    PtrArray<int> neighbours;
    int degree = 0;                     // Among the nodes that colouring has not yet set aside.
    PtrArray<int>* partners = nullptr;  // Joined to it by moves that stay.
    int nextInGroup = -1;               // The node that gets the register after this one's.
    bool noSpill = false;
    bool countedOverflow = false;
    std::int32_t spillCost = 0;
};

struct InterferenceGraph {
    InterferenceGraph(Cfg* cfg, Compiler* compiler);

    int nodeCount() const { return nodes.size(); }
    int classOf(int node) const { return cfg->tempClass[node]; }

    BitVector* pairs;  // The lower triangle, row by row, so that it only grows at its end.
    PtrArray<GraphNode*> nodes;
    int precoloured;
    std::array<int, kRegisterClasses> classBase{};
    std::array<std::int32_t, kRegisterClasses> precolouredCount{};
    std::array<std::int32_t, kRegisterClasses> virtualCount{};
    PtrArray<int> parents;  // A merged node's parent has the lower number.
    BitVector* overflow;    // The nodes that found no colour.
    Cfg* cfg;
    Compiler* compiler;
};

// Nodes that must get consecutive registers.
struct RegisterGroupRecord {
    static constexpr int kMaxNodes = 16;

    std::array<int, kMaxNodes> nodes{};
    int length = 0;
};

void GraphRelease(InterferenceGraph* graph);
void GraphReset(InterferenceGraph* graph);
void GraphClearDegrees(InterferenceGraph* graph);
bool GraphInterferes(const InterferenceGraph* graph, int a, int b);
void GraphAddEdge(InterferenceGraph* graph, int a, int b);
// False, and no change, for nodes that interfere.
bool GraphMerge(InterferenceGraph* graph, int a, int b);
// Whether the merged node is sure to find a colour.
bool GraphCanMerge(const InterferenceGraph* graph, int a, int b);
void GraphAddPartner(InterferenceGraph* graph, int a, int b);
void GraphAddNode(InterferenceGraph* graph);
int GraphSameClassDegree(const GraphNode* node, const InterferenceGraph* graph);
void GraphListRemove(GraphNode* node, int root, InterferenceGraph* graph);
// Unless `merged`, every parent must be a root.
int GraphNodeRoot(InterferenceGraph* graph, int node, bool merged);

void GraphFoldGroups(InterferenceGraph* graph, const PtrArray<RegisterGroupRecord*>& groups);
void GraphSpillCosts(InterferenceGraph* graph);
// True when some node found no colour; a target that cannot retry aborts instead.
bool GraphColour(InterferenceGraph* graph, bool retry);

}  // namespace k17::sc
