// Register groups: all producers of one operand belong to one group, and so write one register.
// Where that register cannot hold what a member is about to write, the group is split with moves.
#include "backend/scheduler/scheduler_state.h"

namespace k17::sc {
namespace {

// Calls visit(edge) for each edge by which another node feeds an operand that `member` feeds.
template <typename Visitor>
void ForEachSiblingEdge(const DependencyNode* member, Visitor visit) {
    for (const DependencyEdge* own : member->successors) {
        if (!own->isData()) continue;
        for (DependencyEdge* edge : own->to->predecessors) {
            if (edge->from != member && edge->feedsSameOperand(own)) visit(edge);
        }
    }
}

class GroupSplit {
public:
    explicit GroupSplit(SchedulerState* state)
        : state_(state),
          group_(ArenaNew<RegisterGroup>(state->arena)),
          members_(state->arena),
          copies_(state->arena) {}

    void Run(DependencyNode* first) {
        Admit(first);
        for (int i = 0; i < members_.size(); ++i) {
            DependencyNode* member = members_[i];
            ForEachSiblingEdge(member, [&](DependencyEdge* edge) { TakeAlong(edge, member); });
        }
        for (const Copy& copy : copies_) Finish(copy);
    }

    // Makes the group from copies of all that the operand of `own` reads.
    void CopyOperand(const DependencyEdge* own) {
        const DependencyNode* first = own->from;
        for (DependencyEdge* edge : own->to->predecessors) {
            if (edge->feedsSameOperand(own)) ReadThroughCopy(edge, first);
        }
        for (const Copy& copy : copies_) Finish(copy);
    }

private:
    struct Copy {
        DependencyNode* producer;
        DependencyNode* move;
    };

    void Admit(DependencyNode* node) {
        JoinGroup(node, group_);
        members_.push_back(node);
    }

    // A producer comes along itself unless it is already bound to the old register.
    void TakeAlong(DependencyEdge* edge, const DependencyNode* member) {
        DependencyNode* producer = edge->from;
        if (producer->group == group_) return;
        if (!producer->issued() && !HasAssignedSibling(producer, edge->to)) return Admit(producer);
        ReadThroughCopy(edge, member);
    }

    void ReadThroughCopy(DependencyEdge* edge, const DependencyNode* member) {
        DependencyNode* producer = edge->from;
        DependencyNode* move = MoveOf(producer, member);
        move->instruction->aux = move->instruction->aux | edge->channels;
        RedirectOperand(edge, producer->instruction, move->instruction);
        ChangeEdgeSource(edge, move);
        edge->fromIsFetch = false;
        if (producer->issued()) AwaitOneMore(edge->to);
    }

    DependencyNode* MoveOf(DependencyNode* producer, const DependencyNode* member) {
        const auto known = std::ranges::find(copies_, producer, &Copy::producer);
        if (known != copies_.end()) return known->move;

        const int earliest = producer->issueCycle + state_->model->ModelDataLatency();
        DependencyNode* move =
            InsertMoveNode(state_, producer->instruction, CompSet::All(), earliest, producer);
        move->instruction->aux = {};
        move->group = group_;
        move->copiesForGroup = true;
        InstSetPreviousValue(move->instruction, member->instruction, false, state_->compiler);
        copies_.push_back({producer, move});
        return move;
    }

    // Only now is it known which channels the move has to copy.
    void Finish(const Copy& copy) {
        const auto [producer, move] = copy;
        IrInstruction* inst = move->instruction;
        RegisterGroupAdd(group_, inst->aux);
        state_->model->ModelRemoveNode(move);
        inst->dest().mask = MaskFromCompSet(inst->aux);
        InstNormalizeMask(inst);
        move->unitKind = state_->model->ModelUnitKind(inst);
        AddDependencyEdge(state_, producer, move, 1, 0, inst->aux);
        state_->model->ModelAddNode(move);
        if (!producer->issued()) return;
        --move->unissuedPredecessors;
        MakeNodeReady(state_, move);
    }

    SchedulerState* state_;
    RegisterGroup* group_;
    PtrArray<DependencyNode*> members_;
    PtrArray<Copy> copies_;
};

// Copies that serve several operands can block one another in every group that they are put in. A
// group that serves one operand never blocks.
void GiveEachOperandItsOwnGroup(SchedulerState* state, DependencyNode* node) {
    JoinGroup(node, ArenaNew<RegisterGroup>(state->arena));
    for (int i = node->successors.size() - 1; i >= 0; --i) {
        const DependencyEdge* own = node->successors[i];
        const bool hasSibling = std::ranges::any_of(
            own->to->predecessors,
            [&](const DependencyEdge* edge) { return edge != own && edge->feedsSameOperand(own); });
        if (hasSibling) GroupSplit(state).CopyOperand(own);
    }
}

}  // namespace

void RegisterGroupAdd(RegisterGroup* group, CompSet mask) {
    ++group->references;
    group->uses.add(mask, 1);
    group->mask = group->mask | mask;
}

void RegisterGroupRemove(RegisterGroup* group, CompSet mask) {
    --group->references;
    group->uses.add(mask, -1);
    group->mask = group->uses.positive();
}

void JoinGroup(DependencyNode* node, RegisterGroup* group) {
    if (node->group) RegisterGroupRemove(node->group, node->instruction->aux);
    node->group = group;
    RegisterGroupAdd(group, node->instruction->aux);
}

void FormRegisterGroups(SchedulerState* state) {
    PtrArray<DependencyNode*> pending(state->arena);
    RegisterGroup* group = nullptr;
    for (DependencyNode* seed : state->nodes) {
        if (seed->group || !IsLocalValue(seed->instruction) ||
            seed->instruction->has(InstFlag::PhysicalDest))
            continue;
        if (!group) group = ArenaNew<RegisterGroup>(state->arena);
        const auto admit = [&](DependencyNode* node) {
            if (node->group) return;
            JoinGroup(node, group);
            pending.push_back(node);
        };

        admit(seed);
        while (!pending.empty())
            ForEachSiblingEdge(pending.pop(),
                               [&](const DependencyEdge* edge) { admit(edge->from); });
        if (group->references > 1) {
            group = nullptr;
        } else {
            *std::exchange(seed->group, nullptr) = {};
        }
    }
}

bool GroupRegisterReusable(SchedulerState* state, const DependencyNode* node) {
    if (!node->group || node->group->reg < 0 || !state->assignsRegisters) return true;
    if (InstIsSamplerOrSpecial(node->instruction)) return false;

    const int reg = node->group->reg;
    ChannelCounts laterReads{};
    for (int c = 0; c < kComponents; ++c) {
        if (const DependencyNode* owner = state->owners[reg][c])
            laterReads[c] = owner->pendingUses[c];
    }
    for (const DependencyEdge* edge : node->predecessors) {
        const IrInstruction* producer = edge->from->instruction;
        if (edge->isData() && IsPhysicalValue(producer) && producer->dest().number == reg)
            laterReads.add(edge->channels, -1);
    }
    return (laterReads.positive() & node->instruction->aux).empty();
}

bool HasAssignedSibling(const DependencyNode* producer, const DependencyNode* user) {
    bool found = false;
    ForEachSiblingEdge(producer, [&](const DependencyEdge* edge) {
        found |= edge->to != user && edge->from->instruction->has(InstFlag::PhysicalDest);
    });
    return found;
}

void SplitRegisterGroup(SchedulerState* state, DependencyNode* node) {
    node->copiesForGroup ? GiveEachOperandItsOwnGroup(state, node) : GroupSplit(state).Run(node);
}

}  // namespace k17::sc
