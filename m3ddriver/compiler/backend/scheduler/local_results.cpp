// Local-memory operations deliver into a queue, in order. The moves that read the head of the queue
// go before any other work, the last of them pops it, and the queue must be empty before the next
// run of fetches.
#include "backend/scheduler/scheduler_state.h"

namespace k17::sc {
namespace {

constexpr int kQueueLatency = 5;

bool DeliversValue(const IrInstruction* inst) {
    return inst->is(OpClass::LocalRead, OpClass::LocalReadPair) || ValueIsOutput(inst);
}
bool IsLocalStore(const IrInstruction* inst) {
    return InRange(inst->opClass(), OpClass::LocalStore, OpClass::LocalUpdateTernary);
}
bool HasQueueReaders(const DependencyNode* result) {
    return result->pendingUses[kX] > 0 || result->pendingUses[kY] > 0;
}

void LeaveInQueue(const DependencyNode* reader) {
    reader->instruction->operand(1).mods.clear(Modifier::QueueRead);
}

// It cannot wait for its group's register.
void EnsureRegister(SchedulerState* state, DependencyNode* reader) {
    if (!GroupRegisterReusable(state, reader)) SplitLiveRangeWithMove(state, reader);
}

void CloseCycle(SchedulerState* state) {
    EmitIssueGroup(state);
    ClearIssueGroup(&state->group);
}

void DrainResult(SchedulerState* state, const DependencyNode* result) {
    CompSet written;
    for (const DependencyEdge* edge : result->successors) {
        DependencyNode* reader = edge->to;
        if (!edge->isData() || reader->issued() || InstFindLdsQSource(reader->instruction) == 0)
            continue;
        EnsureRegister(state, reader);
        reader->Unlist();
        if (reader == state->pendingNodeA) state->pendingNodeA = nullptr;
        if (reader == state->pendingNodeB) state->pendingNodeB = nullptr;

        if (!(written & reader->instruction->aux).empty()) {
            CloseCycle(state);
            written = {};
        }
        written = written | reader->instruction->aux;
        state->model->ModelAddToGroup(reader, &state->group);
        IssueOutsideGroup(state, reader,
                          std::min(state->cycle - 1, result->issueCycle + kQueueLatency));
        if (HasQueueReaders(result)) LeaveInQueue(reader);
    }
    if (!written.empty()) CloseCycle(state);
}

// The readers of a read that was merged into another find their value in y.
void ReadSecondResult(DependencyEdge* edge, DependencyNode* result) {
    if (edge->isData()) {
        edge->from->pendingUses.add(edge->channels, -1);
        edge->channels[kX] = 0;
        edge->channels[kY] = 1;
        edge->from->pendingUses.add(edge->channels, 1);

        IrOperand& operand = edge->to->instruction->operand(edge->operandIndex);
        operand.def = result->instruction;
        operand.select =
            Swizzle::From([&](int k) { return operand.select.uses(k) ? kY : kUnused; });
    }
    ChangeEdgeSource(edge, result);
}

}  // namespace

bool QueuesLocalResult(const IrInstruction* inst) {
    return DeliversValue(inst) || IsLocalStore(inst);
}

DependencyNode* SelectQueueReader(SchedulerState* state) {
    if (DependencyNode* first = state->pendingNodeA; first && !first->issued()) {
        EnsureRegister(state, first);
        return first;
    }
    DependencyNode* second = state->pendingNodeB;
    if (!second || second->issued()) return nullptr;
    EnsureRegister(state, second);
    MachineModel* model = state->model;
    const bool fits =
        model->ModelCycleEmpty() || model->ModelCanIssue(second->instruction) ||
        (model->ModelIsVectorNode(second) && model->ModelPairNode(second, state->nodes.size()));
    return fits ? second : nullptr;
}

bool MergeIntoFetchResult(SchedulerState* state, DependencyNode* node) {
    if (state->pendingLocalResults.empty()) return false;
    DependencyNode* result = state->pendingLocalResults.back();
    if (!result->instruction->is(Op::LocalRead) || result->issueCycle != state->cycle ||
        !state->model->ModelMergeFetchResult(result, node))
        return false;

    node->Unlist();
    IssueOutsideGroup(state, node, state->cycle);
    while (!node->successors.empty()) ReadSecondResult(node->successors.back(), result);
    return true;
}

void RetireLocalResults(SchedulerState* state) {
    auto& queue = state->pendingLocalResults;
    const bool delivered = !queue.empty() && DeliversValue(queue.front()->instruction) &&
                           !HasQueueReaders(queue.front());
    if (delivered) PtrArrayRemoveAt(&queue, 0);

    for (DependencyNode** reader : {&state->pendingNodeA, &state->pendingNodeB}) {
        if (!*reader || !(*reader)->issued()) continue;
        if (!delivered) LeaveInQueue(*reader);
        *reader = nullptr;
    }
    while (!queue.empty() && IsLocalStore(queue.front()->instruction)) PtrArrayRemoveAt(&queue, 0);
}

void DrainLocalResults(SchedulerState* state) {
    while (!state->pendingLocalResults.empty()) {
        const DependencyNode* result = state->pendingLocalResults.front();
        PtrArrayRemoveAt(&state->pendingLocalResults, 0);
        if (!IsLocalStore(result->instruction)) DrainResult(state, result);
    }
}

}  // namespace k17::sc
