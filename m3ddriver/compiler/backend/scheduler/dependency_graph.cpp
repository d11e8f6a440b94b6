// The nodes of a block and the edges that its operands call for, and the editing of the graph
// during scheduling.
#include "backend/scheduler/scheduler_state.h"
#include "core/inst_result.h"

namespace k17::sc {
namespace {

DependencyNode* AppendNode(SchedulerState* state, PtrArray<DependencyNode*>& nodes,
                           IrInstruction* inst) {
    auto* node = ArenaNew<DependencyNode>(state->arena, inst, nodes.size(), state->arena);
    inst->nodeIndex = node->index;
    nodes.push_back(node);
    return node;
}

DependencyNode* FindNode(const PtrArray<DependencyNode*>& nodes, const IrInstruction* inst) {
    DependencyNode* node = nullptr;
    return VectorGetChecked(&nodes, inst->nodeIndex, &node) && node->instruction == inst ? node
                                                                                         : nullptr;
}

DependencyNode* GetExternalNode(SchedulerState* state, IrInstruction* definer) {
    if (DependencyNode* proxy = FindNode(state->externalNodes, definer)) return proxy;
    DependencyNode* proxy = AppendNode(state, state->externalNodes, definer);
    proxy->issueCycle = 0;
    return proxy;
}

DependencyNode* NodeOf(SchedulerState* state, IrInstruction* definer) {
    DependencyNode* node = FindNode(state->nodes, definer);
    return node ? node : GetExternalNode(state, definer);
}

IrInstruction* UndefinedValue(SchedulerState* state) {
    if (!state->undefinedValue) {
        state->undefinedValue = InstCreate(Op::Anchor, state->compiler);
        state->undefinedValue->dest().kind = RegKind::R;
        state->undefinedValue->dest().number = 0;
        BlockPrependInst(state->cfg->entryBlock, state->undefinedValue);
    }
    return state->undefinedValue;
}

// Also the copy that names the result of a fetch.
bool DeliversFetch(SchedulerState* state, const IrInstruction* writer) {
    const bool copies = writer->is(OpClass::SetIndex) && writer->srcCount > 0 &&
                        !InstIsOutputB(writer) && !InstIsOutputC(writer);
    return state->hazards->HazardIsFetch(copies ? writer->def(1) : writer);
}

DependencyEdge* LinkData(SchedulerState* state, IrInstruction* writer, DependencyNode* node,
                         int operandIndex, int level, CompSet channels) {
    DependencyEdge* edge =
        LinkNodes(state, NodeOf(state, writer), node, EdgeKind::Data, operandIndex);
    edge->level = level;
    edge->channels = channels;
    return edge;
}

void AddPreviousValueEdge(SchedulerState* state, DependencyNode* node, const IrInstruction* user) {
    if (state->reordersPartialWrites && !user->has(InstFlag::CrossesBlock)) return;
    DependencyEdge* edge =
        LinkNodes(state, NodeOf(state, user->previousValue()), node, EdgeKind::PreviousValue);
    edge->channels = user->aux;
    // Two writes of one channel in one word would have no order: the word leaves the scalar result
    // in a channel that both halves write, whichever the program wrote last. Register assignment
    // gives two such writes different registers while either is still read, but a register fixed
    // before scheduling, as an indexed range of outputs is, stays shared; and since the later write
    // reads the earlier one, no output edge orders them.
    if (!(user->aux & user->previousValue()->aux).empty()) edge->latency = 1;
}

// The channels of source `level` of a gather or combine that reach the node's operand.
CompSet ChannelsReadThrough(const IrInstruction* reader, int operandIndex,
                            const IrInstruction* combine, int level) {
    Swizzle outer = reader->operand(operandIndex).select;
    if (const IrInstruction* direct = reader->def(operandIndex); direct != combine)
        outer = SwizzleCompose(direct->operand(1).select, outer);
    return MaskFromSwizzle(SwizzleCompose(combine->operand(level).select, outer));
}

// Of two writers of one operand that write a common channel, the older must come first.
void OrderOverlappingWriters(SchedulerState* state, const DependencyNode* node, int firstEdge) {
    const auto& edges = node->predecessors;
    for (int newer = firstEdge; newer < edges.size(); ++newer) {
        for (int older = newer + 1; older < edges.size(); ++older) {
            const CompSet overlap =
                edges[newer]->from->instruction->aux & edges[older]->from->instruction->aux;
            if (!overlap.empty())
                LinkNodes(state, edges[older]->from, edges[newer]->from, EdgeKind::PreviousValue)
                    ->channels = overlap;
        }
    }
}

// `user` is the node's instruction, or with a level the one that its operand reads through.
void AddSourceEdges(SchedulerState* state, DependencyNode* node, IrInstruction* user,
                    int operandIndex, int level) {
    const int source = level > 0 ? level : operandIndex;
    IrInstruction* definer = user->def(source);
    if (!definer) return;
    if (user->has(InstFlag::PreviousValue) && source == user->srcCount)
        return AddPreviousValueEdge(state, node, user);
    if (source > InstFixedSourceCount(user)) {
        LinkData(state, definer, node, operandIndex, level, definer->aux);
        return;
    }

    CompSet need = level > 0 && InstIsLookedThrough(user)
                       ? ChannelsReadThrough(node->instruction, operandIndex, user, level)
                       : MaskFromSwizzle(user->operand(source).select);
    const int firstEdge = node->predecessors.size();
    for (IrInstruction* writer = definer; writer && !need.empty();
         writer = writer->previousValue()) {
        if (writer != definer && writer->is(OpClass::Anchor)) break;
        const CompSet got = need & writer->aux;
        if (got.empty()) continue;
        if (node->predecessors.size() == firstEdge && level == 0)
            user->operand(source).def = writer;
        LinkData(state, writer, node, operandIndex, level, got)->fromIsFetch =
            !node->instruction->has(InstFlag::NoIssueSlot) && DeliversFetch(state, writer);
        need = need & ~got;
    }
    OrderOverlappingWriters(state, node, firstEdge);

    // Without an edge the definer might be dropped, and the operand left without a register.
    const bool readsNothingDefined = level == 0 && node->predecessors.size() == firstEdge;
    if (readsNothingDefined && InstWritesAllocatable(definer))
        user->operand(source).def = UndefinedValue(state);
}

// An index stays alive until the indexed operand is read, because its slot may have to be loaded
// again.
IrInstruction* InstructionReadThrough(SchedulerState* state, IrInstruction* definer) {
    if (!definer) return nullptr;
    if (definer->is(OpClass::Gather) && definer->def(1) && IsCombine(definer->def(1)))
        return definer->def(1);
    return InstIsLookedThrough(definer) ||
                   (InstIsOutputB(definer) && state->target->TargetSchedFlagC())
               ? definer
               : nullptr;
}

void AddOperandEdges(SchedulerState* state, DependencyNode* node) {
    IrInstruction* inst = node->instruction;
    for (int i = 1; i <= inst->srcCount; ++i) {
        AddSourceEdges(state, node, inst, i, 0);
        IrInstruction* through = InstructionReadThrough(state, inst->def(i));
        for (int level = 1; through && level <= through->srcCount; ++level)
            AddSourceEdges(state, node, through, i, level);
    }
}

}  // namespace

bool IsUngraphedInstruction(const IrInstruction* inst) {
    return inst->is(Op::Phi, Op::InputLoad) ||
           (inst->has(InstFlag::NoIssueSlot) && inst->srcCount == 0 &&
            !inst->is(OpClass::Allocation));
}

void BuildDependencyGraph(SchedulerState* state, Block* block) {
    state->block = block;
    MachineModelReset(state->model);
    for (IrInstruction* inst : block->insts) {
        if (!inst->live()) continue;
        inst->flags0.clear(InstFlag::Wait);
        if (!IsUngraphedInstruction(inst)) {
            AddOperandEdges(state, AppendNode(state, state->nodes, inst));
        } else if (InstWritesAllocatable(inst) && !inst->has(InstFlag::PhysicalDest)) {
            GiveVirtualRegister(state, inst);
        }
    }
    AddOrderingEdges(state);
}

// The memory goes back with the pass arena.
void ReleaseBlockGraph(SchedulerState* state) {
    ListInitHead(&state->combineNodes);
    ListInitHead(&state->constantLoads);
    state->pendingLocalResults.clear();
    ListInitHead(&state->freeSlots);
    for (PtrArray<DependencyNode*>* nodes : {&state->nodes, &state->externalNodes}) {
        for (DependencyNode* node : *nodes) {
            node->instruction->nodeIndex = 0;
            node->instruction->dest().def = nullptr;
        }
        nodes->clear();
    }
}

int EdgeLatency(SchedulerState* state, const IrInstruction* from, const IrInstruction* to,
                int operandIndex, EdgeKind kind) {
    if (kind != EdgeKind::Data) return kind == EdgeKind::Order ? 1 : 0;
    if (int latency = 0; state->model->ModelEdgeLatency(from, to, operandIndex, &latency))
        return latency;

    const bool immediate =
        from->is(OpClass::Allocation) || InstIsOutputC(from) || to->is(OpClass::Gather) ||
        (to->is(OpClass::SetIndex) && !InstIsOutputB(to)) || (IsCombine(to) && InstIsKind38(from));
    return immediate ? 0 : state->model->ModelDataLatency();
}

DependencyEdge* LinkNodes(SchedulerState* state, DependencyNode* from, DependencyNode* to,
                          EdgeKind kind, int operandIndex) {
    const int latency = EdgeLatency(state, from->instruction, to->instruction, operandIndex, kind);
    auto* edge = ArenaNew<DependencyEdge>(state->arena,
                                          DependencyEdge{from, to, kind, latency, operandIndex});
    from->successors.push_back(edge);
    to->predecessors.push_back(edge);
    return edge;
}

DependencyEdge* AddDependencyEdge(SchedulerState* state, DependencyNode* from, DependencyNode* to,
                                  int operandIndex, int level, CompSet channels) {
    DependencyEdge* edge = LinkNodes(state, from, to, EdgeKind::Data, operandIndex);
    edge->level = level;
    edge->channels = channels;
    edge->fromIsFetch = state->hazards->HazardIsFetch(from->instruction);
    from->pendingUses.add(channels, 1);
    ++to->unissuedPredecessors;
    return edge;
}

DependencyNode* CreateNodeForInstruction(SchedulerState* state, IrInstruction* inst,
                                         const DependencyNode* model, int earliest) {
    DependencyNode* node = AppendNode(state, state->nodes, inst);
    inst->aux = WrittenLanes(inst);
    inst->flags0.clear(InstFlag::Wait, InstFlag::GroupedWithNext);
    node->unitKind = state->model->ModelUnitKind(inst);
    node->earliestCycle = earliest;
    node->fetchDepth = model->fetchDepth;
    node->programIndex = model->programIndex;
    node->height = model->height;
    node->vectorDescendants = model->vectorDescendants;
    node->unit1Descendants = model->unit1Descendants;
    node->unit2Descendants = model->unit2Descendants;
    state->model->ModelAddNode(node);
    return node;
}

void ChangeEdgeSource(DependencyEdge* edge, DependencyNode* from) {
    if (edge->isData()) {
        edge->from->pendingUses.add(edge->channels, -1);
        from->pendingUses.add(edge->channels, 1);
    }
    PtrArrayRemove(&edge->from->successors, edge);
    edge->from = from;
    from->successors.push_back(edge);
}

void ChangeEdgeTarget(DependencyEdge* edge, DependencyNode* to) {
    PtrArrayRemove(&edge->to->predecessors, edge);
    edge->to = to;
    to->predecessors.push_back(edge);
}

void RemoveEdge(DependencyEdge* edge) {
    if (edge->isData() && !edge->to->issued()) edge->from->pendingUses.add(edge->channels, -1);
    PtrArrayRemove(&edge->from->successors, edge);
    PtrArrayRemove(&edge->to->predecessors, edge);
}

void AwaitOneMore(DependencyNode* node) {
    if (node->unissuedPredecessors++ == 0) node->Unlist();
}

}  // namespace k17::sc
