// The cycle loop of one block, and the bookkeeping of issuing a node.
#include "backend/scheduler/scheduler_state.h"

namespace k17::sc {
namespace {

// A sound graph never leaves the scheduler idle for longer than a change of phase and a latency
// take.
constexpr int kIdleCycleLimit = 16;
// Nor does it need this many moves and copies for each of its nodes.
constexpr int kGrowthLimit = 32;

void ResetCycleState(SchedulerState* state) {
    state->model->ModelBeginCycle();
    state->hazards->HazardReset();
    state->maxAluDepth = state->maxFetchDepth = state->modeDepth = -1;
    state->minAluOrder = state->minFetchOrder = kNoOrder;
    state->cycle = 1;
    state->previousCycle = state->modeStartCycle = state->modeFetchCount = state->issuedCount = 0;
    state->pendingNodeA = state->pendingNodeB = nullptr;
}

void ResetSlots(SchedulerState* state) {
    state->sourceSlots = {};
    state->sourceSlotCount = -1;
    state->windowNodes = {};
    std::fill_n(state->constantUses, state->constantSlotCount, 0);
}

void ChooseCoIssueSets(SchedulerState* state) {
    state->coIssueSetCount = 0;
    if (!state->enabled(Option::Reorder)) return;
    if (state->enabled(Option::CoIssueSets)) {
        FormCoIssueSets(state);
    } else if (state->blockFlag && state->cfg->stage == Stage::Pixel) {
        MarkCoIssueSetNodes(state);
    }
}

void ReleaseRoots(SchedulerState* state) {
    NodeList roots;
    for (DependencyNode* node : state->nodes) {
        if (node->unissuedPredecessors == 0) ListAppend(&roots, node);
    }
    while (DependencyNode* node = TakeFirst(roots)) {
        MakeNodeReady(state, node);
        NoteCandidate(state, node);
    }
    state->fetchMode = !state->fetchReady.empty() && state->maxFetchDepth >= state->maxAluDepth - 1;
    if (state->fetchMode) state->modeDepth = state->maxFetchDepth;
}

// What has no node stays at the top of the block, as one issue group.
void EmptyBlock(Block* block) {
    for (IrInstruction* inst : block->insts) {
        if (inst->is(OpClass::BlockBegin, OpClass::BlockEnd)) {
            inst->flags0.clear(InstFlag::GroupedWithNext);
        } else if (inst->live() && IsUngraphedInstruction(inst)) {
            inst->flags0.set(InstFlag::GroupedWithNext);
        } else {
            ListUnlink(inst);
            inst->block = nullptr;
        }
    }
    block->endInst->Prev()->flags0.clear(InstFlag::GroupedWithNext);
}

void SplitDeferredNodes(SchedulerState* state) {
    for (int unitClass = 1; unitClass <= kUnitClasses; ++unitClass) {
        while (DependencyNode* node = TakeFirst(state->unitDeferred[unitClass - 1])) {
            DependencyNode* part = state->model->ModelCycleFull()
                                       ? nullptr
                                       : SplitNodeAcrossUnits(state, node, unitClass);
            if (node->unissuedPredecessors == 0) ListAppend(&state->holding, node);
            if (part) IssueNode(state, part);
        }
    }
}

template <typename Select>
void FillCycle(SchedulerState* state, Select select) {
    while (!state->model->ModelCycleFull()) {
        DependencyNode* node = select();
        if (!node) return;
        IssueNode(state, node);
    }
}

// True when no node is ready or waiting any more.
bool ScheduleCycle(SchedulerState* state) {
    const int window = state->registerMode ? state->model->ModelWindow() +
                                                 std::min(state->minAluOrder, state->minFetchOrder)
                                           : kNever;
    FillCycle(state, [&] { return SelectReadyNode(state, window); });
    SplitDeferredNodes(state);
    if (!state->fetchMode) FillCycle(state, [&] { return MaterialiseCombineNode(state); });

    IrInstruction* last = EmitIssueGroup(state);
    if (last && state->enabled(Option::LateConstantLoads)) OfferFreeSlot(state, last);
    AdvanceCycle(state);
    if (!state->aluReady.empty() || !state->fetchReady.empty()) return false;
    if (state->waiting.empty()) return true;
    EmitIssueGroup(state);
    AdvanceCycle(state);
    return false;
}

// Program order can contradict the order that allocations need. True when there was any left to
// give up.
bool GiveUpProgramOrder(SchedulerState* state) {
    bool gaveUp = false;
    for (DependencyNode* node : state->nodes) {
        for (int i = node->predecessors.size() - 1; i >= 0; --i) {
            DependencyEdge* edge = node->predecessors[i];
            if (!edge->programOrderOnly || edge->from->issued()) continue;
            RemoveEdge(edge);
            gaveUp = true;
            if (--node->unissuedPredecessors == 0) ListAppend(&state->waiting, node);
        }
    }
    return gaveUp;
}

bool AllIssued(const SchedulerState* state) {
    return std::ranges::all_of(state->nodes, &DependencyNode::issued);
}

void RunCycles(SchedulerState* state) {
    const int nodeLimit = kGrowthLimit * state->nodes.size();
    for (int idleCycles = 0;;) {
        const int issuedBefore = state->issuedCount;
        if (ScheduleCycle(state) && AllIssued(state)) return;
        idleCycles = state->issuedCount == issuedBefore ? idleCycles + 1 : 0;

        if (idleCycles == kIdleCycleLimit / 2) state->fetchMode = !state->fetchMode;
        if (idleCycles == kIdleCycleLimit && GiveUpProgramOrder(state)) idleCycles = 0;
        if (idleCycles == kIdleCycleLimit || state->nodes.size() > nodeLimit)
            CompilerAbort(state->compiler, Status::SchedulerLimit);
    }
}

void IssueAllNodes(SchedulerState* state) {
    if (!state->aluReady.empty() || !state->fetchReady.empty() || !state->waiting.empty() ||
        !state->coIssueSet.empty() || !AllIssued(state)) {
        // The nodes without a slot that were ready from the start have a cycle of their own.
        if (EmitIssueGroup(state) || !state->combineNodes.empty()) {
            AdvanceCycle(state);
        } else {
            ReleaseCoIssueSetIfComplete(state);
        }
        RunCycles(state);
    }
    EmitIssueGroup(state);
    ClearIssueGroup(&state->group);
}

void MarkIssued(SchedulerState* state, DependencyNode* node, int cycle) {
    node->issueCycle = node->earliestCycle = cycle;
    state->model->ModelRemoveNode(node);
    ++state->issuedCount;
}

void CountFetchOfPhase(SchedulerState* state, const DependencyNode* node) {
    if (state->isFetchNode(node) && node->fetchDepth >= state->modeDepth) ++state->modeFetchCount;
}

// Combines and constant loads are written only if, and where, a reader needs them.
void PlaceIssuedNode(SchedulerState* state, DependencyNode* node) {
    const IrInstruction* inst = node->instruction;
    if (IsCombine(inst)) {
        ListAppend(&state->combineNodes, node);
    } else if (InstIsOutputC(inst)) {
        ++state->constantUses[inst->classData.slotNumber];
        InsertByRank(state, state->constantLoads, node);
    } else {
        state->model->ModelAddToGroup(node, &state->group);
    }
}

}  // namespace

void ScheduleBlock(SchedulerState* state, Block* block) {
    BuildDependencyGraph(state, block);
    FormRegisterGroups(state);
    int liveInValues = 0;
    BeginBlockRegisters(state, &liveInValues);
    ResetSlots(state);
    ComputeNodePriorities(state, liveInValues);
    ChooseCoIssueSets(state);

    ResetCycleState(state);
    EmptyBlock(block);
    ReleaseRoots(state);
    IssueAllNodes(state);
    FinishBlockRegisters(state);

    if (state->hazards->HazardBlockDone()) BlockPassOnWait(block);
    ReleaseBlockGraph(state);
}

void IssueNode(SchedulerState* state, DependencyNode* node) {
    IrInstruction* inst = node->instruction;
    PlaceIssuedNode(state, node);
    state->model->ModelIssue(inst);
    MarkIssued(state, node, state->cycle);
    state->hazards->HazardIssue(node);
    if (QueuesLocalResult(inst)) state->pendingLocalResults.push_back(node);

    CommitNodeRegisters(state, node);
    if (inst->has(InstFlag::Wait) && state->target->TargetSchedFlagC()) ExpireSourceSlots(state);
    ReleaseSuccessors(state, node);
    CountFetchOfPhase(state, node);
}

void IssueOutsideGroup(SchedulerState* state, DependencyNode* node, int cycle) {
    MarkIssued(state, node, cycle);
    CommitNodeRegisters(state, node);
    ReleaseSuccessors(state, node);
}

void IssueDeadNode(SchedulerState* state, DependencyNode* node) {
    node->instruction->flags0.clear(InstFlag::Live);
    IssueOutsideGroup(state, node, state->cycle);
    CountFetchOfPhase(state, node);
}

}  // namespace k17::sc
