// How a node becomes ready, and its rank among the others that are.
#include <tuple>

#include "backend/scheduler/scheduler_state.h"

namespace k17::sc {
namespace {

// Positive when a's key is the larger.
template <typename Key>
int CompareBy(const DependencyNode* a, const DependencyNode* b, Key key) {
    const auto order = key(a) <=> key(b);
    return order > 0 ? 1 : order < 0 ? -1 : 0;
}

// The channels that the node would occupy, less those that it would set free.
int RegisterPressureDelta(const DependencyNode* node) {
    int delta = InstWritesAllocatable(node->instruction) ? node->instruction->aux.count() : 0;
    for (const DependencyEdge* edge : node->predecessors) {
        if (!edge->isData()) continue;
        DependencyNode* producer = edge->from;
        producer->pendingUses.add(edge->channels, -1);
        if (InstWritesAllocatable(producer->instruction))
            delta -= (edge->channels & ~producer->pendingUses.positive()).count();
    }
    for (const DependencyEdge* edge : node->predecessors) {
        if (edge->isData()) edge->from->pendingUses.add(edge->channels, 1);
    }
    return delta;
}

void RefreshUnit(SchedulerState* state, DependencyNode* node) {
    state->model->ModelRemoveNode(node);
    ClassifyUnit(state, node);
    state->model->ModelAddNode(node);
}

bool IsDead(const DependencyNode* node) {
    return IsLocalValue(node->instruction) && !node->instruction->has(InstFlag::Keep) &&
           !node->hasPendingUses();
}

// The queue of local-memory results delivers in order.
bool AwaitsQueuedResult(const SchedulerState* state, const IrInstruction* inst) {
    const int source = InstFindLdsQSource(inst);
    const auto& queue = state->pendingLocalResults;
    return source != 0 && (queue.empty() || queue.front()->instruction != inst->def(source));
}

bool DependsOnFetchOfThisPhase(SchedulerState* state, const DependencyNode* node) {
    return std::ranges::any_of(node->predecessors, [&](const DependencyEdge* edge) {
        const DependencyNode* producer = edge->from;
        return edge->isData() && edge->fromIsFetch && !producer->isProxy() &&
               producer->issueCycle >= state->modeStartCycle &&
               state->hazards->HazardIsFetch(producer->instruction);
    });
}

void NoteQueueReader(SchedulerState* state, DependencyNode* node) {
    const int source = InstFindLdsQSource(node->instruction);
    if (source == 0) return;
    (SwizzleFirstSelector(node->instruction->operand(source).select) == kX ? state->pendingNodeA
                                                                           : state->pendingNodeB) =
        node;
}

// It cannot wait for its group's register to come free, since it may be tied to a fetch of this
// cycle.
void IssueWithoutSlot(SchedulerState* state, DependencyNode* node) {
    if (!GroupRegisterReusable(state, node)) SplitLiveRangeWithMove(state, node);
    IssueNode(state, node);
}

}  // namespace

int CompareReadyNodes(SchedulerState* state, const DependencyNode* a, const DependencyNode* b) {
    MachineModel* model = state->model;
    if (state->registerMode)
        return CompareBy(a, b,
                         [](auto* n) { return std::tuple(n->registersFreed, -n->programIndex); });
    if (state->parallelMode) {
        return CompareBy(a, b, [&](auto* n) {
            return std::tuple(n->positionChain, model->ModelRankB(n), n->fetchDepth, n->height,
                              n->registersFreed, -n->programIndex);
        });
    }
    return CompareBy(a, b, [&](auto* n) {
        return std::tuple(n->positionChain, n->height, !n->vectorUnit, model->ModelRankA(n),
                          n->fetchDepth, n->registersFreed, -n->programIndex);
    });
}

// Among equals the earlier arrival stays ahead.
void InsertByRank(SchedulerState* state, NodeList& list, DependencyNode* node) {
    DependencyNode* ahead = list.last();
    while (ahead && CompareReadyNodes(state, node, ahead) > 0) ahead = ahead->Prev();
    ListLinkAfter(node, ahead ? ahead : &list.head);
}

void MakeNodeReady(SchedulerState* state, DependencyNode* node) {
    if (state->model->ModelUnitKindMayChange(node)) RefreshUnit(state, node);
    node->registersFreed = std::max(0, -RegisterPressureDelta(node));
    if (NodeMayEnterReadyList(state, node)) {
        InsertReadyNode(state, node);
    } else {
        ListAppend(&state->waiting, node);
    }
}

bool NodeMayEnterReadyList(SchedulerState* state, const DependencyNode* node) {
    if (node->earliestCycle > state->cycle || AwaitsQueuedResult(state, node->instruction))
        return false;
    return !state->hazards->HazardIsFetch(node->instruction) ||
           !DependsOnFetchOfThisPhase(state, node);
}

void InsertReadyNode(SchedulerState* state, DependencyNode* node) {
    if (node->coIssue) return ListAppend(&state->coIssueSet, node);

    const bool isFetch = state->isFetchNode(node);
    const bool writesIndex = InstIsOutputB(node->instruction);
    if (!isFetch && node->unitKind == UnitKind::None && !writesIndex)
        return IssueWithoutSlot(state, node);
    if (IsDead(node)) return IssueDeadNode(state, node);
    if (isFetch) return InsertByRank(state, state->fetchReady, node);
    if (writesIndex && state->model->ModelSharesSources() && AttachToSourceSlot(state, node, true))
        return IssueNode(state, node);
    NoteQueueReader(state, node);
    InsertByRank(state, state->aluReady, node);
}

// A successor that issues at once may take edges away from the node, hence the two walks.
void ReleaseSuccessors(SchedulerState* state, DependencyNode* node) {
    NodeList released;
    for (const DependencyEdge* edge : node->successors) {
        DependencyNode* successor = edge->to;
        successor->earliestCycle =
            std::max(successor->earliestCycle, node->issueCycle + edge->latency);
        if (--successor->unissuedPredecessors == 0) ListAppend(&released, successor);
    }
    while (DependencyNode* successor = TakeFirst(released)) MakeNodeReady(state, successor);
}

void ReleaseCoIssueSetIfComplete(SchedulerState* state) {
    if (!state->aluReady.empty() || !state->fetchReady.empty() ||
        ListLength(&state->coIssueSet) != state->coIssueSetCount)
        return;
    while (DependencyNode* node = TakeFirst(state->coIssueSet)) {
        node->coIssue = false;
        InsertReadyNode(state, node);
    }
}

}  // namespace k17::sc
