// Edges, merging and register groups of the interference graph.
#include "backend/regalloc/graph.h"

#include <algorithm>
#include <utility>

#include "backend/backend.h"
#include "model/target.h"

namespace k17::sc {
namespace {

int PairCount(int nodes) { return nodes * (nodes - 1) / 2; }
int PairIndex(int a, int b) { return std::min(a, b) + PairCount(std::max(a, b)); }

void AppendNode(InterferenceGraph* graph) {
    Arena* arena = graph->compiler->passArena();
    graph->parents.push_back(graph->nodeCount());
    graph->nodes.push_back(ArenaNew<GraphNode>(arena, graph->nodeCount(), arena));
}

// The neighbours' own lists go on naming `from`.
void MoveAdjacency(InterferenceGraph* graph, GraphNode* from, GraphNode* to) {
    for (const int entry : from->neighbours) {
        const int root = GraphNodeRoot(graph, entry, true);
        if (root == to->number || GraphInterferes(graph, root, to->number)) continue;
        graph->pairs->set(PairIndex(root, to->number));
        to->neighbours.push_back(root);
    }
    from->neighbours.clear();
}

void FoldMember(InterferenceGraph* graph, GraphNode* head, GraphNode* member) {
    if (GraphInterferes(graph, head->number, member->number)) {
        graph->pairs->clear(PairIndex(head->number, member->number));
        GraphListRemove(head, member->number, graph);
        GraphListRemove(member, head->number, graph);
    }
    MoveAdjacency(graph, member, head);
    ++head->size;
    member->size = 0;
    member->partners = nullptr;
}

}  // namespace

int UnionFindRoot(int node, int* parents) {
    int root = node;
    while (parents[root] != root) root = parents[root];
    while (node != root) node = std::exchange(parents[node], root);
    return root;
}

InterferenceGraph::InterferenceGraph(Cfg* program, Compiler* owner)
    : pairs(BitVectorNew(PairCount(program->tempsMade2), owner->passArena())),
      nodes(owner->passArena()),
      precoloured(program->precolouredCount),
      parents(owner->passArena()),
      overflow(BitVectorNew(program->tempsMade2, owner->passArena())),
      cfg(program),
      compiler(owner) {
    while (nodeCount() < cfg->tempsMade2) AppendNode(this);
    compiler->target->TargetReservedRegisters(classBase.data(), compiler);
}

// The rest goes with the pass arena.
void GraphRelease(InterferenceGraph* graph) {
    graph->cfg->graph = nullptr;
    ArenaDelete(graph);
}

void GraphReset(InterferenceGraph* graph) { BitVectorClear(graph->pairs); }

void GraphClearDegrees(InterferenceGraph* graph) {
    for (GraphNode* node : graph->nodes) node->neighbours.clear();
}

bool GraphInterferes(const InterferenceGraph* graph, int a, int b) {
    return a != b && graph->pairs->test(PairIndex(a, b));
}

void GraphAddEdge(InterferenceGraph* graph, int a, int b) {
    if (a == b || GraphInterferes(graph, a, b)) return;
    graph->pairs->set(PairIndex(a, b));
    graph->nodes[a]->neighbours.push_back(b);
    graph->nodes[b]->neighbours.push_back(a);
}

bool GraphMerge(InterferenceGraph* graph, int a, int b) {
    if (a == b) return true;
    if (GraphInterferes(graph, a, b)) return false;
    const auto [kept, merged] = std::minmax(a, b);
    MoveAdjacency(graph, graph->nodes[merged], graph->nodes[kept]);
    UnionFindSetParent(kept, merged, graph->parents.data);
    return true;
}

bool GraphCanMerge(const InterferenceGraph* graph, int a, int b) {
    return graph->nodes[a]->neighbours.size() + graph->nodes[b]->neighbours.size() <
           graph->compiler->target->TargetMaxTemps(graph->compiler);
}

void GraphAddPartner(InterferenceGraph* graph, int a, int b) {
    PtrArray<int>*& partners = graph->nodes[a]->partners;
    if (!partners) partners = PtrArrayNew<int>(graph->compiler->passArena());
    partners->push_back(b);
}

void GraphAddNode(InterferenceGraph* graph) {
    AppendNode(graph);
    Arena* arena = graph->compiler->passArena();
    graph->pairs = BitVectorEnlarged(graph->pairs, PairCount(graph->nodeCount()), arena);
    graph->overflow = BitVectorEnlarged(graph->overflow, graph->nodeCount(), arena);
}

int GraphSameClassDegree(const GraphNode* node, const InterferenceGraph* graph) {
    return static_cast<int>(std::ranges::count_if(node->neighbours, [&](int entry) {
        return graph->classOf(graph->parents[entry]) == graph->classOf(node->number);
    }));
}

void GraphListRemove(GraphNode* node, int root, InterferenceGraph* graph) {
    for (int& entry : node->neighbours) {
        if (GraphNodeRoot(graph, entry, true) != root) continue;
        entry = node->neighbours.back();
        node->neighbours.pop();
        return;
    }
}

int GraphNodeRoot(InterferenceGraph* graph, int node, bool merged) {
    return merged ? UnionFindRoot(node, graph->parents.data) : graph->parents[node];
}

void GraphFoldGroups(InterferenceGraph* graph, const PtrArray<RegisterGroupRecord*>& groups) {
    const auto member = [graph](const RegisterGroupRecord* group, int i) {
        return graph->nodes[GraphNodeRoot(graph, group->nodes[i], true)];
    };
    for (const RegisterGroupRecord* group : groups) {
        GraphNode* head = member(group, 0);
        head->partners = nullptr;
        for (int i = 1; i < group->length; ++i) {
            FoldMember(graph, head, member(group, i));
            member(group, i - 1)->nextInGroup = member(group, i)->number;
        }
    }
    // A head counts each neighbour once for every register that it occupies.
    for (const RegisterGroupRecord* group : groups) {
        GraphNode* head = member(group, 0);
        for (const int entry : head->neighbours) {
            for (int copy = 1; copy < head->size; ++copy) head->neighbours.push_back(entry);
        }
    }
}

}  // namespace k17::sc
