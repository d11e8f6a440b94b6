// Depth-first numbering, and dominators by iterating over the reverse postorder.
#include "passes/dominators.h"

#include "core/block_graph.h"

namespace k17::sc {
namespace {

bool IsReached(const Block* block) { return block->dfsNumber != kNoDfsNumber; }

// A dominator comes before the blocks it dominates in any depth-first preorder.
Block* NearestCommonDominator(Block* a, Block* b) {
    while (a != b) {
        Block*& deeper = a->dfsNumber > b->dfsNumber ? a : b;
        deeper = deeper->idom;
    }
    return a;
}

void FindImmediateDominators(Cfg* cfg) {
    for (bool changed = true; changed;) {
        changed = false;
        // The entry block is the last of the postorder.
        for (int i = cfg->orderCount - 1; i >= 1; --i) {
            Block* block = cfg->order2[i];
            Block* idom = nullptr;
            for (Block* pred : block->preds) {
                if (!pred->idom && pred != cfg->entryBlock) continue;
                idom = idom ? NearestCommonDominator(idom, pred) : pred;
            }
            changed = changed || idom != block->idom;
            block->idom = idom;
        }
    }
}

void AddToFrontiers(Block* join) {
    for (Block* pred : join->preds) {
        if (!IsReached(pred)) continue;
        for (Block* up = pred; up != join->idom; up = up->idom) {
            if (up->domFrontier.empty() || up->domFrontier.back() != join)
                BlockAddFrontier(up, join);
        }
    }
}

}  // namespace

void DomTreeInit(DomTree* tree, Cfg* cfg) {
    tree->cfg = cfg;
    for (PtrArray<Block*>* order : {&tree->preorder, &tree->postorder}) {
        ArenaArrayInit(order, cfg->compiler->passArena())->push_back(nullptr);
    }
}

void DomTreeNumber(DomTree* tree, Block* entry) {
    for (Block* block : tree->cfg->blocks) {
        block->savedDfsNumber = std::exchange(block->dfsNumber, kNoDfsNumber);
    }

    struct Step {
        Block* block;
        int nextSucc;
    };
    PtrArray<Step> path(tree->cfg->compiler->passArena());
    const auto enter = [&](Block* block) {
        block->dfsNumber = tree->preorder.size();
        tree->preorder.push_back(block);
        path.push_back({block, 0});
    };
    enter(entry);
    while (!path.empty()) {
        Block* succ = BlockSucc(path.back().block, path.back().nextSucc++);
        if (!succ) {
            tree->postorder.push_back(path.pop().block);
        } else if (!IsReached(succ)) {
            enter(succ);
        }
    }
}

void DomTreeStoreOrder(const DomTree* tree, Cfg* cfg) {
    CfgSetOrder(cfg, tree->preorder.data, tree->preorder.size() - 1);
    CfgSetOrder2(cfg, tree->postorder.data, tree->postorder.size() - 1);
}

void DomTreeRelease(DomTree* tree) { *tree = {}; }

void BuildDominatorTree(Cfg* cfg) {
    CfgRenumberBlocks(cfg);
    CfgBlockOrder(cfg);
    for (Block* block : cfg->blocks) {
        block->idom = nullptr;
        block->domChildren.clear();
        block->domFrontier.clear();
    }
    FindImmediateDominators(cfg);
    for (Block* block : cfg->blocks) {
        if (!block->idom) continue;
        BlockAddDomChild(block->idom, block);
        if (BlockPredCount(block) > 1) AddToFrontiers(block);
    }
}

}  // namespace k17::sc
