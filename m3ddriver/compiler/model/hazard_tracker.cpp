// The bookkeeping of results in flight, and the decision which instructions must wait.
#include "model/hazard_tracker.h"

#include "backend/scheduler/dependency_node.h"
#include "core/inst_tests.h"

namespace k17::sc {

void HazardTracker::HazardReset() {
    windowStart = 1;
    lastFetchCycle = 0;
}

bool HazardTracker::HazardIsFetch(const IrInstruction* inst) { return InstIsKind38(inst); }

void HazardTracker::Wait(DependencyNode* node) {
    node->instruction->flags0.set(InstFlag::Wait);
    windowStart = node->issueCycle;
}

bool HazardTracker::ReadsFetchInFlight(const DependencyNode* node) const {
    return std::ranges::any_of(node->predecessors, [this](const DependencyEdge* edge) {
        return edge->isData() && edge->fromIsFetch && edge->from->issueCycle >= windowStart;
    });
}

void HazardTracker::HazardIssue(DependencyNode* node) {
    if (InstIsKind38(node->instruction) && HazardIsFetch(node->instruction))
        lastFetchCycle = node->issueCycle;
    if (ReadsFetchInFlight(node)) Wait(node);
}

void HazardTrackerHw::HazardReset() {
    HazardTracker::HazardReset();
    pendingGroup = nullptr;
    state = State::Fetching;
}

bool HazardTrackerHw::HazardIsFetch(const IrInstruction* inst) {
    return InRange(inst->op(), Op::VertexFetch, Op::GetWeights) ||
           inst->is(Op::SampleBias, Op::SampleGradients, Op::SampleLod) ||
           inst->is(OpClass::VertexFetch);
}

bool HazardTrackerHw::HazardIsOrderedA(const IrInstruction* inst) {
    return InRange(inst->op(), Op::SetTexLod, Op::SetFilter4Weights);
}
bool HazardTrackerHw::HazardIsOrderedB(const IrInstruction* inst) {
    return inst->is(Op::AllocPosition, Op::AllocMemory);
}

bool HazardTrackerHw::HazardCanIssue(const IrInstruction* inst) {
    if (!IsPending()) return true;
    return !inst->is(OpClass::Allocation) &&
           !(state == State::AllocationPending ? InstIsKind38(inst) : InstIsMove(inst));
}

void HazardTrackerHw::HazardIssue(DependencyNode* node) {
    const IrInstruction* inst = node->instruction;
    if (InstIsKind38(inst)) {
        if (state == State::Computing) Wait(node);
        if (HazardIsFetch(inst)) lastFetchCycle = node->issueCycle;
    } else if (inst->is(OpClass::Allocation) || (InstIsMove(inst) && state == State::Fetching)) {
        Wait(node);
    }
    // A pending chain must not be interrupted, so its first node does the waiting.
    if (ReadsFetchInFlight(node)) Wait(IsPending() ? pendingGroup : node);
}

void HazardTrackerHw::DropFinishedChain() {
    for (const DependencyNode* node = pendingGroup; node; node = node->hazardChain) {
        if (node->hasPendingUses()) return;
    }
    pendingGroup = nullptr;
    state = state == State::AllocationPending ? State::Computing : State::Fetching;
}

void HazardTrackerHw::JoinChain(DependencyNode* node, State pendingState) {
    DependencyNode** end = &pendingGroup;
    while (*end) end = &(*end)->hazardChain;
    *end = node;
    if (!IsPending()) state = pendingState;
}

void HazardTrackerHw::HazardEndGroup(const IssueGroup& group) {
    if (IsPending()) DropFinishedChain();
    for (DependencyNode* node : group.slots) {
        if (!node) continue;
        const IrInstruction* inst = node->instruction;
        if (InstIsMove(inst) || inst->is(OpClass::Allocation)) {
            if (HazardIsOrderedB(inst)) JoinChain(node, State::AllocationPending);
            if (state == State::Fetching) state = State::Computing;
        } else if (InstIsKind38(inst)) {
            if (HazardIsOrderedA(inst)) JoinChain(node, State::FetchStatePending);
            if (state == State::Computing) state = State::Fetching;
        }
    }
}

}  // namespace k17::sc
