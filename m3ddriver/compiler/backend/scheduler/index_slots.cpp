// Index slots are the channels of the address registers. An index write (a "reader") needs its
// index in one, so the scheduler issues a load (the slot's "holder") for it, shares that among
// readers, and repeats it after a wait.
//
// Slot i is channel i % 4 of address register i / 4. A holder has an edge to every user of its
// readers, so its pending uses say whether the slot is still needed.
#include "backend/scheduler/scheduler_state.h"

namespace k17::sc {
namespace {

int ChannelOf(int slot) { return slot % kComponents; }

// What a reader wants in a slot.
struct IndexValue {
    explicit IndexValue(const IrInstruction* reader)
        : value(reader->def(1)), rounds(reader->classData.marks[kMarkRoundsAddress] != 0) {
        const int written = MaskFirstWritten(reader->dest().mask);
        if (written >= 0) component = reader->operand(1).select[written];
    }

    bool isLoadedBy(const DependencyNode* holder) const {
        return holder && holder->instruction->def(1) == value &&
               (holder->instruction->classData.marks[kMarkRoundsAddress] != 0) == rounds;
    }

    IrInstruction* value;
    bool rounds;
    std::uint8_t component = kUnused;
};

int SlotCount(SchedulerState* state, const IrInstruction* reader) {
    if (state->sourceSlotCount < 0) {
        const bool single = IsOneOf(reader->dest().kind, RegKind::TBI, RegKind::SBI);
        state->sourceSlotCount = single ? 1 : std::min(state->target->schedIssueDefault, kMaxSlots);
    }
    return state->sourceSlotCount;
}

void ReadSlot(SchedulerState* state, DependencyNode* reader, int slot) {
    DependencyNode* holder = state->sourceSlots[slot];
    reader->instruction->operand(1) = {.def = holder->instruction,
                                       .select = Swizzle::Splat(ChannelOf(slot))};
    ChainSlotReader(holder, reader);
    for (const DependencyEdge* edge : reader->successors) {
        if (!edge->isData()) continue;
        AddDependencyEdge(state, holder, edge->to, edge->operandIndex, edge->level,
                          CompSet::Only(ChannelOf(slot)));
        if (holder->issued()) --edge->to->unissuedPredecessors;
    }
}

int FindLoadedSlot(const SchedulerState* state, const IndexValue& index, int slots) {
    for (int slot = 0; slot < slots; ++slot) {
        const DependencyNode* holder = state->sourceSlots[slot];
        if (index.isLoadedBy(holder) &&
            holder->instruction->operand(1).select[ChannelOf(slot)] == index.component)
            return slot;
    }
    return -1;
}

// An empty slot, else the one that was loaded longest ago among those no longer needed, else -1.
int ChooseSlot(const SchedulerState* state, int slots) {
    int oldest = -1;
    for (int slot = 0; slot < slots; ++slot) {
        const DependencyNode* holder = state->sourceSlots[slot];
        if (!holder) return slot;
        if (holder->pendingUses[ChannelOf(slot)] == 0 &&
            (oldest < 0 || holder->issueCycle < state->sourceSlots[oldest]->issueCycle))
            oldest = slot;
    }
    return oldest;
}

// A vector load of the same value can fill the slot too, if the slot was already free when it
// issued.
bool WidenHolder(SchedulerState* state, const IndexValue& index, int slot) {
    const int channel = ChannelOf(slot);
    const DependencyNode* current = state->sourceSlots[slot];
    for (DependencyNode* holder : state->sourceSlots) {
        if (holder == current || !index.isLoadedBy(holder) ||
            !holder->instruction->is(Op::MovA, Op::MovAFloorV))
            continue;
        if (current && LatestUseCycle(current, channel) >= holder->issueCycle) continue;
        IrInstruction* load = holder->instruction;
        load->dest().mask[channel] = Write::Result;
        load->aux[channel] = 1;
        load->operand(1).select[channel] = index.component;
        state->sourceSlots[slot] = holder;
        return true;
    }
    return false;
}

// Null when the cycle has no room for it.
DependencyNode* MakeHolder(SchedulerState* state, const DependencyNode* reader,
                           const IndexValue& index, int slot) {
    IrInstruction* load =
        state->model->ModelMakeSourceInstruction(state->scratchInstruction, index.rounds);
    load->dest() = {
        .number = slot / kComponents, .kind = RegKind::A, .mask = WriteMask::Only(ChannelOf(slot))};
    load->operand(1) = reader->instruction->operand(1);
    load->operand(1).select = Swizzle::Splat(index.component);

    const bool fits = state->model->ModelCanIssue(load);
    state->scratchInstruction = fits ? nullptr : load;
    return fits ? CreateNodeForInstruction(state, load, reader, state->cycle) : nullptr;
}

bool ReadsChannel(const DependencyNode* reader, int channel) {
    return reader->instruction->operand(1).select == Swizzle::Splat(channel);
}

void DropEdgesFrom(const DependencyNode* holder, DependencyNode* user,
                   const DependencyEdge* operandEdge) {
    for (int i = user->predecessors.size() - 1; i >= 0; --i) {
        DependencyEdge* edge = user->predecessors[i];
        if (edge->from == holder && edge->feedsSameOperand(operandEdge)) RemoveEdge(edge);
    }
}

// The users that have not issued get a copy of the reader, which starts again from what the holder
// read.
void ReissueReader(SchedulerState* state, DependencyNode* reader, const DependencyNode* holder,
                   Swizzle select) {
    IrInstruction* inst = InstNew(reader->instruction, state->compiler);
    inst->operand(1) = holder->instruction->operand(1);
    inst->operand(1).select = select;
    DependencyNode* copy = CreateNodeForInstruction(state, inst, reader, state->cycle);

    for (int i = reader->successors.size() - 1; i >= 0; --i) {
        DependencyEdge* edge = reader->successors[i];
        if (edge->to->issued()) continue;
        RedirectOperand(edge, reader->instruction, inst);
        ChangeEdgeSource(edge, copy);
        DropEdgesFrom(holder, edge->to, edge);
        AwaitOneMore(edge->to);
    }
    InsertReadyNode(state, copy);
}

// Visits the readers that have users left; `visit` may chain them elsewhere.
template <typename Visitor>
void ForEachPendingReader(const DependencyNode* holder, Visitor visit) {
    for (DependencyNode* reader = holder->slotReaders; reader;) {
        DependencyNode* earlier = reader->slotReaders;
        if (reader->issued() && reader->hasPendingUses()) visit(reader);
        reader = earlier;
    }
}

// Takes the holder out of its slot if it issued before this cycle.
DependencyNode* TakeIfStale(const SchedulerState* state, DependencyNode*& holder) {
    return holder && holder->issueCycle < state->cycle ? std::exchange(holder, nullptr) : nullptr;
}

}  // namespace

void ChainSlotReader(DependencyNode* holder, DependencyNode* reader) {
    reader->slotReaders = std::exchange(holder->slotReaders, reader);
}

int LatestUseCycle(const DependencyNode* node, int channel) {
    int latest = node->issueCycle;
    for (const DependencyEdge* edge : node->successors) {
        if (edge->isData() && edge->channels.has(channel))
            latest = std::max(latest, edge->to->issueCycle);
    }
    return latest;
}

bool AttachToSourceSlot(SchedulerState* state, DependencyNode* node, bool existingOnly) {
    const IndexValue index(node->instruction);
    const int slots = SlotCount(state, node->instruction);
    int slot = FindLoadedSlot(state, index, slots);
    if (slot >= 0) {
        ReadSlot(state, node, slot);
        return true;
    }

    slot = existingOnly ? -1 : ChooseSlot(state, slots);
    if (slot < 0) return false;
    if (!state->target->has(Capability::PairedSlots) && WidenHolder(state, index, slot)) {
        ReadSlot(state, node, slot);
        return true;
    }

    DependencyNode* holder = MakeHolder(state, node, index, slot);
    if (!holder) return false;
    state->sourceSlots[slot] = holder;
    ReadSlot(state, node, slot);
    IssueNode(state, holder);
    return true;
}

void ReissueSlotUsers(SchedulerState* state, DependencyNode* window) {
    ForEachPendingReader(window, [&](DependencyNode* reader) {
        ReissueReader(state, reader, window, reader->instruction->operand(1).select);
    });
}

void ExpireSourceSlots(SchedulerState* state) {
    for (int slot = 0; slot < kMaxSlots; ++slot) {
        const DependencyNode* holder = TakeIfStale(state, state->sourceSlots[slot]);
        if (!holder) continue;
        const int channel = ChannelOf(slot);
        const Swizzle index = Swizzle::Splat(holder->instruction->operand(1).select[channel]);
        ForEachPendingReader(holder, [&](DependencyNode* reader) {
            if (ReadsChannel(reader, channel)) ReissueReader(state, reader, holder, index);
        });
    }
    for (DependencyNode*& slot : state->windowNodes) {
        if (DependencyNode* window = TakeIfStale(state, slot)) ReissueSlotUsers(state, window);
    }
    ListInitHead(&state->freeSlots);
}

void SpillSlotReaders(SchedulerState* state) {
    for (int slot = 0; slot < kMaxSlots; ++slot) {
        if (!state->sourceSlots[slot]) continue;
        ForEachPendingReader(state->sourceSlots[slot], [&](DependencyNode* reader) {
            if (ReadsChannel(reader, ChannelOf(slot)))
                MakeNodeReady(state, SplitNodeForLateUsers(state, reader,
                                                           reader->pendingUses.positive(), slot));
        });
    }
}

}  // namespace k17::sc
