// The moves that the scheduler adds to a graph, and the turning of combines into real additions.
#include "backend/scheduler/scheduler_state.h"
#include "model/operand_copies.h"

namespace k17::sc {
namespace {

// The definer that a source reads, behind a gather if there is one.
IrInstruction* RegisterDefiner(const IrInstruction* inst, int i) {
    IrInstruction* definer = inst->def(i);
    return definer->is(OpClass::Gather) ? definer->def(1) : definer;
}

// Makes a user that reads `from` through a gather read `to` through a copy of that gather.
void RedirectGather(SchedulerState* state, DependencyNode* user, int operandIndex,
                    const DependencyNode* from, DependencyNode* to) {
    IrOperand& operand = user->instruction->operand(operandIndex);
    if (!operand.def || !operand.def->is(OpClass::Gather) ||
        operand.def->def(1) != from->instruction)
        return;
    operand.def = InstNew(operand.def, state->compiler);
    operand.def->operand(1).def = to->instruction;

    DependencyNode* gather = CreateNodeForInstruction(state, operand.def, from, 0);
    AddDependencyEdge(state, to, gather, 1, 0, MaskFromSwizzle(operand.def->operand(1).select));
    AddDependencyEdge(state, gather, user, operandIndex, 1, MaskFromSwizzle(operand.select));
}

void HandEdgeToCopy(SchedulerState* state, DependencyEdge* edge, DependencyNode* copy) {
    const DependencyNode* original = edge->from;
    RedirectOperand(edge, original->instruction, copy->instruction);
    ChangeEdgeSource(edge, copy);
    edge->fromIsFetch = false;
    if (edge->isData() && edge->level > 0)
        RedirectGather(state, edge->to, edge->operandIndex, original, copy);
}

// The copy reads the slot in the user's place.
void HandSlotToCopy(SchedulerState* state, DependencyNode* user, DependencyNode* copy, int slot) {
    for (int i = user->predecessors.size() - 1; i >= 0; --i) {
        DependencyEdge* edge = user->predecessors[i];
        if (edge->from == state->sourceSlots[slot] && edge->channels.has(slot % kComponents))
            return ChangeEdgeTarget(edge, copy);
    }
}

DependencyNode* MoveSourceAhead(SchedulerState* state, DependencyNode* node, int i) {
    IrOperand& operand = node->instruction->operand(i);
    const CompSet read = MaskFromSwizzle(operand.select);
    DependencyNode* move = InsertMoveNode(state, operand.def, read, state->cycle, node);
    for (int e = node->predecessors.size() - 1; e >= 0; --e) {
        DependencyEdge* edge = node->predecessors[e];
        if (!edge->isData() || edge->operandIndex != i) continue;
        ChangeEdgeTarget(edge, move);
        edge->operandIndex = 1;
    }
    operand.def = move->instruction;
    node->Unlist();
    AddDependencyEdge(state, move, node, i, 0, read);
    return move;
}

bool ReadsThreeTemporaries(const IrInstruction* inst) {
    if (InstFixedSourceCount(inst) <= 2 || inst->is(Op::MulAdd)) return false;
    return std::ranges::all_of(std::array{1, 2, 3}, [&](int i) {
        return RegisterDefiner(inst, i)->dest().kind == RegKind::R;
    });
}

// Virtual registers count on from the physical ones.
int RegisterKey(SchedulerState* state, const IrInstruction* value) {
    return value->dest().number +
           (value->has(InstFlag::PhysicalDest) ? 0 : CfgTableSizes(state->target, state->compiler));
}

// Whether it is too late to choose another file for the value.
bool IsSettled(const SchedulerState* state, const IrInstruction* value) {
    if (value->is(Op::Phi) && !value->has(InstFlag::PhysicalDest)) return false;
    return !value->block || value->block == state->block ||
           value->block->visitStamp == state->cfg->stamp;
}

// An instruction can read only one register of the second file.
DependencyNode* SeparateSecondFileSources(SchedulerState* state, DependencyNode* node) {
    const IrInstruction* inst = node->instruction;
    const int sources = InstFixedSourceCount(inst);
    const IrInstruction* kept = nullptr;
    for (int i = 1; i <= sources; ++i) {
        const IrInstruction* value = RegisterDefiner(inst, i);
        if (value->dest().kind == RegKind::Rt && (!kept || IsSettled(state, value))) kept = value;
    }
    for (int i = 1; i <= sources; ++i) {
        IrInstruction* value = RegisterDefiner(inst, i);
        if (value->dest().kind != RegKind::Rt ||
            RegisterKey(state, value) == RegisterKey(state, kept))
            continue;
        if (IsSettled(state, value)) return MoveSourceAhead(state, node, i);
        value->dest().kind = RegKind::R;
    }
    return nullptr;
}

void MakeAdditionOf(IrInstruction* addition, const IrInstruction* combine) {
    addition->dest().mask = combine->dest().mask;
    addition->aux = combine->aux;
    for (int i : {1, 2})
        addition->operand(i) = {.def = combine->def(i), .select = combine->operand(i).select};
    addition->operand(2).mods.assign(Modifier::Negate, combine->is(Op::CombineSub));
}

// The user no longer reads the combine's sources.
void DropEdgesThroughCombine(DependencyNode* user, int operandIndex) {
    for (int i = user->predecessors.size() - 1; i >= 0; --i) {
        DependencyEdge* edge = user->predecessors[i];
        if (edge->isData() && edge->operandIndex == operandIndex && edge->level > 0)
            RemoveEdge(edge);
    }
}

// Takes back the issue of a combine, which is to issue again as the addition.
void ReplaceCombine(SchedulerState* state, DependencyNode* node, IrInstruction* addition) {
    const IrInstruction* combine = std::exchange(node->instruction, addition);
    addition->nodeIndex = node->index;
    node->issueCycle = -1;
    ClassifyUnit(state, node);
    state->model->ModelAddNode(node);

    for (DependencyEdge* edge : node->predecessors) {
        if (!edge->isData()) continue;
        edge->from->pendingUses.add(edge->channels, 1);
        edge->fromIsFetch = state->hazards->HazardIsFetch(edge->from->instruction);
    }
    for (int i = node->successors.size() - 1; i >= 0; --i) {
        DependencyEdge* edge = node->successors[i];
        if (edge->to->issued()) {
            RemoveEdge(edge);
            continue;
        }
        AwaitOneMore(edge->to);
        if (!edge->isData()) continue;
        RedirectOperand(edge, combine, addition);
        DropEdgesThroughCombine(edge->to, edge->operandIndex);
    }
}

}  // namespace

void RedirectOperand(const DependencyEdge* edge, const IrInstruction* from, IrInstruction* to) {
    if (!edge->isData() || edge->level != 0) return;
    IrOperand& operand = edge->to->instruction->operand(edge->operandIndex);
    if (operand.def == from) operand.def = to;
}

DependencyNode* InsertMoveNode(SchedulerState* state, IrInstruction* source, CompSet channels,
                               int earliest, const DependencyNode* model) {
    IrInstruction* move = NewCopyOf(source, channels, state->compiler);
    move->flags0.assign(InstFlag::CrossesBlock,
                        InstWritesAllocatable(source) && source->has(InstFlag::CrossesBlock));
    return CreateNodeForInstruction(state, move, model, earliest);
}

// The node then writes a register of its own, and the move writes the group's when that has come
// free.
void SplitLiveRangeWithMove(SchedulerState* state, DependencyNode* node) {
    IrInstruction* inst = node->instruction;
    DependencyNode* move = InsertMoveNode(state, inst, inst->aux, node->earliestCycle + 1, node);
    move->group = std::exchange(node->group, nullptr);
    if (IrInstruction* previous = inst->previousValue()) {
        InstSetPreviousValue(move->instruction, previous, false, state->compiler);
        InstDropPreviousValue(inst, false, state->compiler);
    }
    while (!node->successors.empty()) HandEdgeToCopy(state, node->successors.back(), move);
    AddDependencyEdge(state, node, move, 1, 0, inst->aux);
}

// The node has issued. The caller makes the copy ready.
DependencyNode* SplitNodeForLateUsers(SchedulerState* state, DependencyNode* node, CompSet channels,
                                      int slot) {
    DependencyNode* copy = InsertMoveNode(state, node->instruction, channels, state->cycle, node);
    for (int i = node->successors.size() - 1; i >= 0; --i) {
        DependencyEdge* edge = node->successors[i];
        DependencyNode* user = edge->to;
        if (user->issued()) continue;
        AwaitOneMore(user);
        HandEdgeToCopy(state, edge, copy);
        if (slot >= 0 && edge->isData()) HandSlotToCopy(state, user, copy, slot);
    }
    const DependencyEdge* edge = AddDependencyEdge(state, node, copy, 1, 0, channels);
    --copy->unissuedPredecessors;
    copy->earliestCycle = std::max(copy->earliestCycle, node->issueCycle + edge->latency);
    return copy;
}

// For a node that does not even fit an empty cycle, because of the register files that it reads.
DependencyNode* InsertSourceMoveForNode(SchedulerState* state, DependencyNode* node) {
    if (!ReadsThreeTemporaries(node->instruction)) return SeparateSecondFileSources(state, node);
    DependencyNode* move = MoveSourceAhead(state, node, 1);
    move->instruction->dest().kind = RegKind::Rt;
    move->insertedMove = true;
    return move;
}

DependencyNode* MaterialiseCombineNode(SchedulerState* state) {
    IrInstruction* addition = nullptr;
    for (DependencyNode* node : state->combineNodes) {
        if (InstFixedSourceCount(node->instruction) <= 1 || !node->hasPendingUses()) {
            node->Unlist();
            continue;
        }
        if (!addition) addition = NewTempInstruction(Op::Add, CompSet::All(), state->compiler);
        MakeAdditionOf(addition, node->instruction);
        if (!state->model->ModelCanIssue(addition)) continue;
        node->Unlist();
        ReplaceCombine(state, node, addition);
        return node;
    }
    ArenaDelete(addition);
    return nullptr;
}

}  // namespace k17::sc
