// Puts the translated graph into the shape that SSA construction and emission rely on: properly
// nested, without critical edges, unreachable code or stray subroutines.
#include <algorithm>

#include "core/ir.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

// Bounds the recursion of the passes that follow calls.
constexpr int kMaxCallDepth = 32;

void Require(const Cfg* cfg, bool wellFormed) {
    if (!wellFormed) CompilerAbort(cfg->compiler, Status::BadProgram);
}

// The header of the construct that a footer belongs to, or null for any other block.
Block* HeaderOf(Block* block) {
    if (auto* ifFooter = BlockAs<IfFooterBlock>(block)) return ifFooter->header;
    auto* loopPart = BlockAs<FooterBlock<LoopHeaderBlock>>(block);
    return loopPart ? loopPart->header : nullptr;
}

// Constructs nest within one routine, and the subroutines follow the main program.
void CheckNesting(Cfg* cfg) {
    PtrArray<Block*> open(cfg->compiler->passArena());
    const auto innermost = [&] { return open.empty() ? nullptr : open.back(); };
    bool inRoutine = true;
    for (Block* block : cfg->blocks) {
        Require(cfg, inRoutine != block->IsSubrEntry());
        inRoutine = !block->IsExit() && !block->IsSubrExit();
        if (!inRoutine) Require(cfg, open.empty() && BlockPredCount(block) == 1);

        if (auto* branch = BlockAs<IfHeaderBlock>(BlockPred(block, 0))) {
            Require(cfg, branch == innermost() && BlockSuccCount(branch) == 2);
        }
        if (Block* header = HeaderOf(block)) {
            Require(cfg, header == innermost());
            if (!block->IsLoopFooter()) open.pop();
        } else if (block->IsIfHeader() || block->IsLoopHeader()) {
            open.push_back(block);
        }
    }
    Require(cfg, !inRoutine);
}

void CutEdgesFrom(Block* block, const Block* except) {
    for (int i = BlockSuccCount(block) - 1; i >= 0; --i) {
        if (block->succs[i] != except) BlockRemoveEdge(block, block->succs[i]);
    }
}

void RemoveUnreachableCode(Cfg* cfg) {
    CfgRenumberBlocks(cfg);
    CfgBlockOrder(cfg);
    const auto isReached = [](const Block* block) { return block->dfsNumber != kNoDfsNumber; };

    PtrArray<Block*> doomed(cfg->compiler->passArena());
    for (Block* block : cfg->blocks) {
        if (isReached(block)) continue;
        Require(cfg, !block->IsExit());
        CutEdgesFrom(block, nullptr);
        while (!block->empty()) InstRemove(block->beginInst->Next(), false, cfg->compiler);
        if (auto* call = BlockAs<CallBlock>(block)) PtrArrayRemove(&call->callee->callers, call);
        // Emission closes a construct at its footer, whether anything gets there or not.
        const Block* header = HeaderOf(block);
        if (!header || !isReached(header)) doomed.push_back(block);
    }
    for (Block* block : doomed) BlockRemove(block);
}

enum CallState : std::int32_t { kUncalled = 0, kBeingWalked = -1 };

// The length of the longest chain of calls from a routine, counting itself; kept in `visited`.
int CallHeight(Cfg* cfg, Block* entry, int depth) {
    Require(cfg, entry->cfg && entry->visited != kBeingWalked && depth <= kMaxCallDepth);
    if (entry->visited != kUncalled) return entry->visited;
    entry->visited = kBeingWalked;
    int height = 0;
    for (Block* block = entry; !block->IsExit() && !block->IsSubrExit(); block = block->Next()) {
        if (auto* call = BlockAs<CallBlock>(block)) {
            height = std::max(height, CallHeight(cfg, call->callee, depth + 1));
        }
    }
    Require(cfg, height <= kMaxCallDepth);
    return entry->visited = height + 1;
}

void SplitEdge(Cfg* cfg, Block* from, Block* to) {
    Block* mid = BlockNew(cfg->compiler);
    mid->loopDepth = std::min(from->loopDepth, to->loopDepth);
    mid->subrEntry = from->subrEntry;
    BlockInsertOnEdge(from, to, mid);

    auto* header = BlockAs<IfHeaderBlock>(from);
    if (header && header->thenBlock == to) {
        header->thenBlock = mid;
        CfgInsertBlockAfter(cfg, from, mid);
        return;
    }
    if (header && header->elseBlock == to) header->elseBlock = mid;
    CfgInsertBlockBefore(cfg, to, mid);
}

}  // namespace

void SplitCriticalEdges(Cfg* cfg, Block*, Block*) {
    for (Block* from : cfg->blocks) {
        // All but one of a jump's edges lead to dead code, and go with it.
        if (!BlockHasManySuccs(from) || BlockAs<JumpBlock>(from)) continue;
        for (Block* to : from->succs) {
            if (BlockPredCount(to) > 1 && to->cfg) SplitEdge(cfg, from, to);
        }
    }
}

void LowerBreaksToIfs(Cfg* cfg) {
    CheckNesting(cfg);
    for (Block* block : cfg->blocks) {
        const auto* jump = BlockAs<JumpBlock>(block);
        if (!jump) continue;
        CutEdgesFrom(block, jump->IsBreak() ? static_cast<Block*>(jump->loop->postFooter)
                                            : jump->loop->footer);
    }
    RemoveUnreachableCode(cfg);
}

void OrderSubroutines(Cfg* cfg) {
    if (cfg->subroutines.empty()) return;
    CallHeight(cfg, cfg->entryBlock, 0);

    // The subroutines hang in a chain behind the exit block, which makes them reachable.
    cfg->subroutines.clear();
    Block* chainEnd = cfg->exitBlock;
    for (Block* block = cfg->exitBlock->Next(); block; block = block->Next()) {
        auto* entry = BlockAs<SubrEntryBlock>(block);
        if (!entry) continue;
        while (BlockHasPreds(entry)) BlockRemoveEdge(entry->preds[0], entry);
        if (entry->visited == kUncalled) continue;
        BlockAddEdge(chainEnd, entry);
        chainEnd = entry->exitBlock;
        cfg->subroutines.push_back(entry);
    }
    RemoveUnreachableCode(cfg);
}

void LoopRestructure(Cfg* cfg) {
    for (Block* block : cfg->blocks) {
        auto* loop = BlockAs<LoopHeaderBlock>(block);
        if (!loop) continue;
        loop->breakCount() =
            static_cast<int>(std::ranges::count_if(loop->postFooter->preds, &Block::IsBreak));
        loop->predicated = loop->loopFlagA =
            std::ranges::any_of(loop->footer->preds, &Block::IsContinue);
    }
}

}  // namespace k17::sc
