// The step from one cycle to the next in which something can issue, and the change between fetch
// and ALU phases.
#include "backend/scheduler/scheduler_state.h"

namespace k17::sc {
namespace {

// An ALU phase of this length has hidden the latency of the fetches before it.
constexpr int kFetchLatency = 8;

// The fetches that are ready in the new cycle.
struct ReadyFetches {
    int height = 0;
    int chainSum = 0;  // Of the deepest ones, with the fetches that directly follow them.
};

int FetchChainLength(SchedulerState* state, const DependencyNode* node) {
    for (int length = 1;; ++length) {
        const auto next = std::ranges::find_if(node->successors, [&](const DependencyEdge* edge) {
            return edge->to->unissuedPredecessors <= 1 &&
                   state->hazards->HazardIsOtherFetch(edge->to->instruction);
        });
        if (next == node->successors.end()) return length;
        node = (*next)->to;
    }
}

// Recomputes the figures of the candidates, and skips the cycles in which none could issue.
void SurveyCandidates(SchedulerState* state) {
    state->maxAluDepth = state->maxFetchDepth = -1;
    state->minAluOrder = state->minFetchOrder = kNoOrder;
    state->maxHeight = 0;
    int fetchNext = kNever;
    int aluNext = kNever;
    const auto survey = [&](const DependencyNode* node, bool isFetch) {
        state->maxHeight = std::max(state->maxHeight, node->height);
        int& next = isFetch ? fetchNext : aluNext;
        next = std::min(next, node->earliestCycle);
    };

    for (const NodeList* list : {&state->holding, &state->waiting}) {
        for (const DependencyNode* node : *list) {
            NoteCandidate(state, node);
            survey(node, state->isFetchNode(node));
        }
    }
    for (const DependencyNode* node : state->coIssueSet) {
        const bool isFetch = state->hazards->HazardIsOtherFetch(node->instruction);
        int& depth = isFetch ? state->maxFetchDepth : state->maxAluDepth;
        depth = std::max(depth, node->fetchDepth);
        survey(node, isFetch);
    }

    state->parallelism = state->model->ModelParallelism();
    state->parallelMode = state->parallelism >= state->maxHeight;
    const int next = state->fetchMode || aluNext == kNever ? std::min(fetchNext, aluNext) : aluNext;
    if (next != kNever) state->cycle = std::max(state->cycle, next);
}

ReadyFetches RefillReadyLists(SchedulerState* state) {
    ReadyFetches fetches;
    const auto insert = [&](DependencyNode* node) {
        InsertReadyNode(state, node);
        if (!state->isFetchNode(node)) return;
        fetches.height = std::max(fetches.height, node->height);
        if (node->fetchDepth == state->maxFetchDepth)
            fetches.chainSum += FetchChainLength(state, node);
    };

    while (DependencyNode* node = TakeFirst(state->holding)) insert(node);
    NodeList stillWaiting;
    while (DependencyNode* node = TakeFirst(state->waiting)) {
        NodeMayEnterReadyList(state, node) ? insert(node) : ListAppend(&stillWaiting, node);
    }
    while (DependencyNode* node = TakeFirst(stillWaiting)) ListAppend(&state->waiting, node);
    return fetches;
}

bool ShouldStayFetching(const SchedulerState* state, const ReadyFetches& fetches) {
    if (state->fetchReady.empty()) return false;
    if (state->modeFetchCount < state->fetchGroupLimit || state->aluReady.empty()) return true;
    return state->registerMode ? state->minFetchOrder < state->minAluOrder
                               : fetches.height >= state->maxHeight;
}

bool ShouldStartFetching(const SchedulerState* state, const ReadyFetches& fetches) {
    if (!state->pendingLocalResults.empty()) return false;
    // Otherwise more ALU work would first uncover a longer run of fetches.
    const bool runIsComplete =
        state->maxFetchDepth >= state->maxAluDepth || fetches.chainSum >= state->fetchGroupLimit;
    if (state->aluReady.empty()) return runIsComplete;
    if (state->fetchReady.empty()) return false;
    if (state->cfg->stage == Stage::Vertex && state->model->ModelFetchPending()) return true;

    if (state->registerMode)
        return state->minFetchOrder + (runIsComplete ? 0 : state->model->ModelWindow()) <
               state->minAluOrder;
    const int aluCycles = state->cycle - state->modeStartCycle;
    return runIsComplete &&
           (aluCycles >= kFetchLatency || fetches.height > state->maxHeight - aluCycles);
}

void UpdateFetchMode(SchedulerState* state, const ReadyFetches& fetches) {
    if (state->fetchMode) {
        state->fetchMode = ShouldStayFetching(state, fetches);
        if (!state->fetchMode) state->modeStartCycle = state->cycle;
    } else if (ShouldStartFetching(state, fetches)) {
        state->fetchMode = true;
        state->modeFetchCount = 0;
        state->modeDepth = state->maxFetchDepth;
    }
}

}  // namespace

void NoteCandidate(SchedulerState* state, const DependencyNode* node) {
    const bool isFetch = state->isFetchNode(node);
    int& depth = isFetch ? state->maxFetchDepth : state->maxAluDepth;
    int& order = isFetch ? state->minFetchOrder : state->minAluOrder;
    depth = std::max(depth, node->fetchDepth);
    order = std::min(order, node->programIndex);
}

int AdvanceCycle(SchedulerState* state) {
    state->previousCycle = state->cycle++;
    state->hazards->HazardEndGroup(state->group);
    state->model->ModelEndCycle();
    ClearIssueGroup(&state->group);
    RetireLocalResults(state);

    // Ranks change with the load of the units, so the ready lists are sorted anew.
    for (NodeList* ready : {&state->aluReady, &state->fetchReady}) {
        for (DependencyNode* node : *ready) MoveTo(state->holding, node);
    }
    SurveyCandidates(state);
    const ReadyFetches fetches = RefillReadyLists(state);
    ReleaseCoIssueSetIfComplete(state);

    if (state->target->TargetSchedFlagC() && state->model->ModelFetchPending()) {
        DrainLocalResults(state);
        ExpireSourceSlots(state);
    }
    UpdateFetchMode(state, fetches);
    return state->cycle - state->previousCycle;
}

}  // namespace k17::sc
