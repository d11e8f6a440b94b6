// Registers for the values that live and die in one block. A value gets its register at the end of
// the cycle in which it issues, so it can take the register of an operand that it was the last to
// read. With an extra register file the choice is made again at the last use, when the whole
// lifetime is known. What finds no register stays virtual.
#include "backend/scheduler/scheduler_state.h"

namespace k17::sc {
namespace {

constexpr int kNoRegister = -1;
constexpr int kForwardingRegisters = 2;

void SetRegister(IrInstruction* inst, int reg, bool physical) {
    inst->dest().number = reg;
    inst->flags0.assign(InstFlag::PhysicalDest, physical);
}

int NewVirtualRegister(SchedulerState* state) { return ++state->compiler->allocCounter; }

bool HasOwners(const SchedulerState* state, int reg) {
    return reg >= 0 && reg < state->owners.size();
}

void TakeOwnership(SchedulerState* state, DependencyNode* node, int reg, CompSet channels) {
    if (!HasOwners(state, reg)) return;
    for (int c = 0; c < kComponents; ++c) {
        if (channels.has(c)) state->owners[reg][c] = node;
    }
}

void SetFreeTime(ChannelCounts& freeTime, CompSet channels, int cycle) {
    for (int c = 0; c < kComponents; ++c) {
        if (channels.has(c)) freeTime[c] = cycle;
    }
}

void HoldFromBlockStart(SchedulerState* state, int reg, CompSet channels) {
    if (state->freeTimeTemp && reg < state->registerCount)
        SetFreeTime(state->freeTimeTemp[reg], channels, kNever);
}

CompSet ChannelsOfValue(const DependencyNode* node) {
    return node->group ? node->group->mask : node->instruction->aux;
}

void AdoptLiveInValue(SchedulerState* state, DependencyNode* proxy) {
    const int reg = proxy->instruction->dest().number;
    if (RegisterGroup* group = proxy->group) {
        group->owner = proxy;
        group->reg = reg;
        group->earliestCycle = 0;
    }
    TakeOwnership(state, proxy, reg, proxy->instruction->aux);
    HoldFromBlockStart(state, reg, ChannelsOfValue(proxy));

    if (proxy->instruction->dest().kind == RegKind::Rt) {
        state->highKind1 =
            std::max(state->highKind1, reg - state->target->TargetMaxTemps(state->compiler));
    } else {
        state->highAssignedTemp = std::max(state->highAssignedTemp, reg);
        state->highTemp = std::max(state->highTemp, reg);
    }
}

// Visits the node's instruction and the other partial writes of its group that have issued.
template <typename Visitor>
void ForEachWriteOfValue(const DependencyNode* node, Visitor visit) {
    visit(node->instruction);
    if (!node->group || !node->group->owner) return;
    for (IrInstruction* write = node->group->owner->instruction;
         write && InstWritesAllocatable(write); write = write->previousValue())
        visit(write);
}

// `onlyMembers` overlooks other values that have come to share the group's register.
bool ValueIsStillRead(const SchedulerState* state, const DependencyNode* node, bool onlyMembers) {
    const RegisterGroup* group = node->group;
    if (!group) return node->hasPendingUses();
    if (!HasOwners(state, group->reg)) return false;
    for (int c = 0; c < kComponents; ++c) {
        const DependencyNode* owner = state->owners[group->reg][c];
        if (group->mask.has(c) && owner && owner->pendingUses[c] > 0 &&
            (!onlyMembers || owner->group == group))
            return true;
    }
    return false;
}

// Best fit: the register whose last occupant died most recently before `definitionCycle`.
int FindFreeRegister(SchedulerState* state, CompSet channels, int definitionCycle, bool extraFile) {
    ChannelCounts* freeTime = extraFile ? state->freeTimeExtra : state->freeTimeTemp;
    int& highMark = extraFile ? state->highAssignedExtra : state->highAssignedTemp;
    int best = kNoRegister;
    int bestSlack = kNever;
    for (int reg = 0; reg < (extraFile ? state->extraSize : state->registerCount); ++reg) {
        if (!extraFile && !state->freeRegisters->test(reg)) continue;
        if (reg > highMark) {
            if (best == kNoRegister) best = reg;
            break;
        }
        int slack = kNever;
        for (int c = 0; c < kComponents; ++c) {
            if (channels.has(c)) slack = std::min(slack, definitionCycle - freeTime[reg][c]);
        }
        if (slack >= 0 && slack < bestSlack) {
            best = reg;
            bestSlack = slack;
        }
    }
    if (best == kNoRegister) return best;
    highMark = std::max(highMark, best);
    SetFreeTime(freeTime[best], channels, state->cycle);
    return best;
}

void AssignVirtualRegisterAtLastUse(SchedulerState* state, const DependencyNode* node) {
    if (ValueIsStillRead(state, node, false)) return;
    const int reg = NewVirtualRegister(state);
    ForEachWriteOfValue(node, [&](IrInstruction* write) { SetRegister(write, reg, false); });
}

// The extra file does not survive a wait, and the forwarding registers last for one cycle.
void ChooseFinalRegister(SchedulerState* state, const DependencyNode* node, CompSet channels,
                         int born) {
    const bool sinceLastWait = born >= state->hazards->HazardWindowStart();
    const int forwarding = FirstForwardingRegister(state);
    if (sinceLastWait && born >= state->previousCycle && forwarding != kNoRegister) {
        return ForEachWriteOfValue(node, [&](IrInstruction* write) {
            SetRegister(write, forwarding + write->has(InstFlag::NearLateLoad), true);
        });
    }

    int reg = sinceLastWait ? FindFreeRegister(state, channels, born, true) : kNoRegister;
    reg = reg != kNoRegister ? state->registerCount + reg
                             : FindFreeRegister(state, channels, born, false);
    const bool physical = reg != kNoRegister;
    if (!physical) reg = NewVirtualRegister(state);
    ForEachWriteOfValue(node, [&](IrInstruction* write) { SetRegister(write, reg, physical); });
}

void AssignRegisterAtLastUse(SchedulerState* state, const DependencyNode* node) {
    if (ValueIsStillRead(state, node, true)) return;
    const int reg = node->group ? node->group->reg : node->instruction->dest().number;
    const int born = node->group ? node->group->earliestCycle : node->issueCycle;
    if (state->freeRegisters->holds(reg) && node->instruction->has(InstFlag::PhysicalDest)) {
        if (!state->freeRegisters->test(reg)) return;
        if (born == 0)
            return SetFreeTime(state->freeTimeTemp[reg], ChannelsOfValue(node), state->cycle);
    }
    ChooseFinalRegister(state, node, ChannelsOfValue(node), born);
}

void NoteLastUse(SchedulerState* state, const DependencyNode* producer) {
    const IrInstruction* value = producer->instruction;
    if (!state->assignsRegisters || !(IsLocalValue(value) || IsPhysicalValue(value))) return;
    if (state->extraSize > 0) {
        AssignRegisterAtLastUse(state, producer);
    } else if (value->dest().number >= state->registerCount) {
        AssignVirtualRegisterAtLastUse(state, producer);
    }
}

void ConsumeOperands(SchedulerState* state, const DependencyNode* node) {
    const IrInstruction* inst = node->instruction;
    for (const DependencyEdge* edge : node->predecessors) {
        if (!edge->isData()) continue;
        DependencyNode* producer = edge->from;
        if (inst->is(OpClass::Gather) && IsCombine(producer->instruction)) producer->Unlist();
        if (inst->live() && NeedsWindow(producer->instruction)) IssueConstantLoad(state, producer);
        producer->pendingUses.add(edge->channels, -1);
        if (!(edge->channels & ~producer->pendingUses.positive()).empty())
            NoteLastUse(state, producer);
    }
}

// An operand must name the write that completes its register.
void ForwardOperands(IrInstruction* inst) {
    for (int i = 1; i <= inst->srcCount; ++i) {
        IrInstruction*& definer = inst->operand(i).def;
        while (definer && definer->dest().def) definer = definer->dest().def;
    }
}

void SkipDroppedPreviousValues(IrInstruction* inst, Compiler* compiler) {
    while (inst->previousValue() && !inst->previousValue()->live()) {
        IrInstruction* older = inst->previousValue()->previousValue();
        InstDropPreviousValue(inst, false, compiler);
        if (older) InstSetPreviousValue(inst, older, false, compiler);
    }
}

void WriteGroupRegister(SchedulerState* state, DependencyNode* node) {
    RegisterGroup* group = node->group;
    SetRegister(node->instruction, group->reg, true);
    TakeOwnership(state, node, group->reg, node->instruction->aux);
    if (group->earliestCycle == 0) HoldFromBlockStart(state, group->reg, node->instruction->aux);
}

// A previous value from outside the group lies in another register. The assembler would copy it
// over channels that have been given to other values.
void ChainBehindGroupOwner(SchedulerState* state, const DependencyNode* node) {
    IrInstruction* inst = node->instruction;
    if (const DependencyNode* owner = node->group ? node->group->owner : nullptr) {
        owner->instruction->dest().def = inst;
        InstSetPreviousValue(inst, owner->instruction, false, state->compiler);
    } else if (inst->previousValue() && !inst->previousValue()->is(OpClass::Anchor)) {
        InstDropPreviousValue(inst, false, state->compiler);
    }
}

void BecomeGroupOwner(const SchedulerState* state, DependencyNode* node) {
    RegisterGroup* group = node->group;
    const bool sharesCycle = group->owner && group->owner->issueCycle == state->cycle;
    const WriteMask written = node->instruction->dest().mask;
    group->selector = WriteMask::From(
        [&](int c) { return sharesCycle && !written.writes(c) ? group->selector[c] : written[c]; });
    group->owner = node;
    group->earliestCycle = std::min(group->earliestCycle, node->issueCycle);
}

// Those that a value still needs or has reserved for its other partial writes, and those written in
// this cycle.
CompSet BusyChannels(const SchedulerState* state, int reg) {
    CompSet busy;
    for (int c = 0; c < kComponents; ++c) {
        const DependencyNode* owner = state->owners[reg][c];
        if (!owner) continue;
        if (owner->pendingUses[c] > 0 || owner->issueCycle == state->cycle) busy[c] = 1;
        if (owner->pendingUses[c] > 0 && owner->group) busy = busy | owner->group->mask;
    }
    return busy;
}

// The vertex index cannot be overwritten in the cycle that reads it.
bool ReadsVertexIndexNow(const SchedulerState* state, int reg, CompSet channels) {
    const auto& parameters = state->cfg->paramDecls;
    for (int c = 0; c < kComponents && !parameters.empty(); ++c) {
        const DependencyNode* owner = state->owners[reg][c];
        if (channels.has(c) && owner && owner->instruction == parameters[0] &&
            LatestUseCycle(owner, c) == state->cycle)
            return true;
    }
    return false;
}

int PlaceValue(SchedulerState* state, const DependencyNode* node) {
    if (node->group && node->group->reg != kNoRegister) return node->group->reg;
    const int reg =
        FindRegisterForValue(state, node->instruction->dest().kind, ChannelsToReserve(state, node));
    if (reg != kNoRegister) return reg;
    state->owners.push_back({});
    return state->owners.size() - 1;
}

void AssignRegister(SchedulerState* state, DependencyNode* node) {
    IrInstruction* inst = node->instruction;
    if (!InstWritesAllocatable(inst)) return;
    if (!inst->has(InstFlag::PhysicalDest)) {
        if (!state->assignsRegisters || !IsLocalValue(inst))
            return GiveVirtualRegister(state, inst);
        SetRegister(inst, PlaceValue(state, node), true);
        TakeOwnership(state, node, inst->dest().number, inst->aux);
    }
    if (node->group) node->group->reg = inst->dest().number;
}

template <typename Visitor>
void ForEachNodeOf(const IssueGroup& group, Visitor visit) {
    for (DependencyNode* node : group.slots) {
        if (node) visit(node);
    }
    for (DependencyNode* node : group.slotless) visit(node);
}

// The second file pays only when both units are at work.
void KeepLoneResultInFirstFile(const IssueGroup& group) {
    const DependencyNode* vector = group.slots[IssueGroup::kVectorSlot];
    const DependencyNode* scalar = group.slots[IssueGroup::kScalarSlot];
    if (!vector == !scalar) return;
    const DependencyNode* lone = vector ? vector : scalar;
    RegKind& kind = lone->instruction->dest().kind;
    if (!lone->insertedMove && !lone->group && kind == RegKind::Rt) kind = RegKind::R;
}

}  // namespace

int FirstForwardingRegister(SchedulerState* state) {
    if (state->target->TargetRegFileSizeC(state->compiler) != kForwardingRegisters)
        return kNoRegister;
    return CfgTableSizes(state->target, state->compiler) - kForwardingRegisters;
}

void GiveVirtualRegister(SchedulerState* state, IrInstruction* inst) {
    SetRegister(inst, NewVirtualRegister(state), false);
}

void BeginBlockRegisters(SchedulerState* state, int* liveInValues) {
    BitVectorClear(state->freeRegisters);
    state->owners.clear();
    for (int reg = 0; reg < state->registerCount; ++reg) {
        if (RegPoolIsAssignable(state->cfg, reg) && !state->block->liveOut()->test(reg))
            state->freeRegisters->set(reg);
        state->owners.push_back({});
    }
    if (state->extraSize > 0) {
        std::fill_n(state->freeTimeTemp, state->registerCount, ChannelCounts{});
        std::fill_n(state->freeTimeExtra, state->extraSize, ChannelCounts{});
    }

    // A register that one of the block's instructions is bound to write is not to be taken
    // meanwhile.
    for (const DependencyNode* node : state->nodes) {
        const IrInstruction* inst = node->instruction;
        if (IsPhysicalValue(inst) && state->freeRegisters->holds(inst->dest().number))
            state->freeRegisters->clear(inst->dest().number);
    }
    for (DependencyNode* proxy : state->externalNodes) {
        if (!IsPhysicalValue(proxy->instruction) ||
            !HasOwners(state, proxy->instruction->dest().number))
            continue;
        AdoptLiveInValue(state, proxy);
        ++*liveInValues;
    }
}

// A value that nothing reads has no last use at which to give up its stand-in register.
void FinishBlockRegisters(SchedulerState* state) {
    if (state->extraSize > 0) return;
    for (const DependencyNode* node : state->nodes) {
        const IrInstruction* inst = node->instruction;
        if (inst->live() && IsPhysicalValue(inst) && inst->dest().number >= state->registerCount)
            AssignVirtualRegisterAtLastUse(state, node);
    }
}

void CommitNodeRegisters(SchedulerState* state, DependencyNode* node) {
    IrInstruction* inst = node->instruction;
    ConsumeOperands(state, node);
    if (!inst->live()) return;
    if (state->assignsRegisters) {
        ForwardOperands(inst);
    } else {
        SkipDroppedPreviousValues(inst, state->compiler);
    }

    if (state->assignsRegisters && node->group && node->group->reg != kNoRegister)
        WriteGroupRegister(state, node);
    if (!IsLocalValue(inst)) return;
    if (state->assignsRegisters) ChainBehindGroupOwner(state, node);
    if (node->group && !inst->aux.empty()) BecomeGroupOwner(state, node);
}

CompSet ChannelsToReserve(SchedulerState* state, const DependencyNode* node) {
    return state->target->TargetMaskRewritable(node->instruction) ? ChannelsOfValue(node)
                                                                  : CompSet::All();
}

// Best fit: the register in use that has the fewest channels left over; else the first unused one.
int FindRegisterForValue(SchedulerState* state, RegKind kind, CompSet channels) {
    const bool secondFile = kind == RegKind::Rt;
    const int firstFileSize = state->target->TargetMaxTemps(state->compiler);
    const int first = secondFile ? firstFileSize : 0;
    int& highMark = secondFile ? state->highKind1 : state->highTemp;

    int best = kNoRegister;
    int bestWaste = kComponents + 1;
    for (int reg = first; reg < (secondFile ? state->registerCount : firstFileSize); ++reg) {
        if (!state->freeRegisters->test(reg)) continue;
        if (reg - first > highMark) {
            if (best == kNoRegister) best = reg;
            break;
        }
        const CompSet busy = BusyChannels(state, reg);
        const int waste = (~(busy | channels)).count();
        if (waste < bestWaste && (busy & channels).empty() &&
            !ReadsVertexIndexNow(state, reg, channels)) {
            best = reg;
            bestWaste = waste;
        }
    }
    if (best != kNoRegister) highMark = std::max(highMark, best - first);
    return best;
}

void AssignGroupRegisters(SchedulerState* state, const IssueGroup& group) {
    KeepLoneResultInFirstFile(group);
    ForEachNodeOf(group, [&](DependencyNode* node) {
        const IrInstruction* inst = node->instruction;
        if (IsPhysicalValue(inst)) TakeOwnership(state, node, inst->dest().number, inst->aux);
    });
    ForEachNodeOf(group, [&](DependencyNode* node) { AssignRegister(state, node); });
}

}  // namespace k17::sc
