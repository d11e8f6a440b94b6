// Depth-first orders of the block graph, and the dominator tree built from them.
#pragma once

#include "core/cfg.h"

namespace k17::sc {

// Both orders count from 1 and lie in the pass arena.
struct DomTree {
    Cfg* cfg = nullptr;
    PtrArray<Block*> preorder;
    PtrArray<Block*> postorder;
};

void DomTreeInit(DomTree* tree, Cfg* cfg);
// Gives the blocks that `entry` reaches their `dfsNumber`, and all others kNoDfsNumber.
void DomTreeNumber(DomTree* tree, Block* entry);
void DomTreeStoreOrder(const DomTree* tree, Cfg* cfg);
void DomTreeRelease(DomTree* tree);

// Sets `idom`, `domChildren` (in list order) and `domFrontier` of every block.
void BuildDominatorTree(Cfg* cfg);

}  // namespace k17::sc
