// Placing constant loads, on targets that read constants through windows. A load is written only
// when its first reader issues, behind the instruction that opens its window; one that finds no
// window may be copied in an earlier cycle.
#include "backend/scheduler/scheduler_state.h"
#include "model/constant_windows.h"

namespace k17::sc {
namespace {

// The windows as they stand, to try loads on.
class WindowTrial {
public:
    explicit WindowTrial(SchedulerState* state)
        : count_(std::min(state->target->TargetSchedUnitCount(), kMaxSlots)) {
        for (int slot = 0; slot < count_; ++slot) {
            if (const DependencyNode* window = state->windowNodes[slot])
                windows_[slot] = window->instruction->classData.window;
        }
    }

    std::span<ConstantWindow> windows() { return std::span(windows_).first(count_); }

private:
    int count_;
    std::array<ConstantWindow, kMaxSlots> windows_{};
};

DependencyNode* OpenWindow(SchedulerState* state, const DependencyNode* load) {
    const int slot =
        WindowToClaim(WindowTrial(state).windows(), load->instruction, state->compiler);
    if (slot < 0) CompilerAbort(state->compiler, Status::SchedulerLimit);

    IrInstruction* inst = InstCreate(Op::ConstantWindow, state->compiler);
    inst->classData.window = WindowFor(load->instruction);
    inst->dest().kind = RegKind::CK;
    inst->dest().number = slot;
    InstAppendSourceDef(inst, load->instruction->def(1), state->compiler);

    DependencyNode* window = CreateNodeForInstruction(state, inst, load, state->cycle);
    window->issueCycle = state->cycle;
    state->model->ModelAddToGroup(window, &state->group);
    return state->windowNodes[slot] = window;
}

DependencyNode* WindowServing(SchedulerState* state, const DependencyNode* load) {
    for (DependencyNode* window : state->windowNodes) {
        if (window &&
            WindowServes(&window->instruction->classData.window, load->instruction, state->model))
            return window;
    }
    return OpenWindow(state, load);
}

enum class Placement { None, Plain, SingleChannel, Before };

Placement PlacementIn(const FreeSlotRecord* record, CompSet channels) {
    if ((channels & ~record->channels).empty()) return Placement::Plain;
    if (!record->takesSingleChannel) return Placement::None;
    if (channels.count() == 1) return Placement::SingleChannel;
    return record->takesBefore && record->channels.count() == kComponents - 1 ? Placement::Before
                                                                              : Placement::None;
}

// The last instruction of a cycle that takes a slot.
IrInstruction* LastEncodedOf(IrInstruction* inst) {
    while (!inst->live() || inst->flags0.hasAny(InstFlag::NoIssueSlot, InstFlag::NotEncoded)) {
        if (!inst->Prev() || !inst->Prev()->has(InstFlag::GroupedWithNext)) break;
        inst = inst->Prev();
    }
    return inst;
}

// The displaced instruction moves to the second slot of its kind, and so to the second forwarding
// register.
void DisplaceToSecondSlot(SchedulerState* state, IrInstruction* inst) {
    inst->flags0.set(InstFlag::NearLateLoad);
    const int forwarding = FirstForwardingRegister(state);
    if (forwarding >= 0 && IsPhysicalValue(inst) && inst->dest().number == forwarding)
        ++inst->dest().number;
}

void PlaceInEarlierCycle(SchedulerState* state, IrInstruction* copy, const FreeSlotRecord* record,
                         Placement placement) {
    if (placement != Placement::Before && record->takesSingleChannel) {
        BlockInsertAfter(state->block, record->last, copy);
        record->last->flags0.set(InstFlag::GroupedWithNext);
        copy->flags0.assign(InstFlag::NearLateLoad, placement == Placement::SingleChannel);
        return;
    }
    IrInstruction* follower = LastEncodedOf(record->last);
    BlockInsertBefore(state->block, follower, copy);
    copy->flags0.set(InstFlag::GroupedWithNext);
    if (placement == Placement::Before) DisplaceToSecondSlot(state, follower);
}

bool PromoteLoad(SchedulerState* state, DependencyNode* load, CompSet channels) {
    for (FreeSlotRecord* record : state->freeSlots) {
        const Placement placement = PlacementIn(record, channels);
        if (placement == Placement::None) continue;

        DependencyNode* copy = SplitNodeForLateUsers(state, load, channels, -1);
        PlaceInEarlierCycle(state, copy->instruction, record, placement);
        state->model->ModelIssueChannels(channels.count());
        if (!state->assignsRegisters || state->extraSize == 0) {
            copy->instruction->flags0.set(InstFlag::CrossesBlock);
            GiveVirtualRegister(state, copy->instruction);
        }
        IssueOutsideGroup(state, copy, record->cycle);
        ListUnlink(record);
        return true;
    }
    return false;
}

}  // namespace

bool ReadsConstantLoad(const IrInstruction* inst) {
    for (int i = 1; i <= inst->srcCount; ++i) {
        if (inst->def(i) && InstIsOutputC(inst->def(i))) return true;
    }
    return false;
}

bool NeedsWindow(const IrInstruction* inst) {
    return InstIsOutputC(inst) && !InstIsSpecial181(inst->def(1));
}

bool NodeConstantsFitWindows(SchedulerState* state, const DependencyNode* node) {
    WindowTrial trial(state);
    return std::ranges::all_of(node->predecessors, [&](const DependencyEdge* edge) {
        const DependencyNode* load = edge->from;
        if (!edge->isData() || !NeedsWindow(load->instruction)) return true;
        // An index takes effect only at a wait.
        const bool indexInFlight = WindowFor(load->instruction).indexSource &&
                                   !state->model->ModelFetchPending() &&
                                   state->hazards->HazardWindowStart() < load->earliestCycle;
        return !indexInFlight &&
               ConstantWindowFits(state->model, load->instruction, trial.windows());
    });
}

void IssueConstantLoad(SchedulerState* state, DependencyNode* load) {
    load->Unlist();
    --state->constantUses[load->instruction->classData.slotNumber];
    DependencyNode* window = WindowServing(state, load);
    load->instruction->operand(1).def = window->instruction;
    ChainSlotReader(window, load);
    load->issueCycle = state->cycle;
    state->model->ModelAddToGroup(load, &state->group);
}

// For when more constant slots are waiting than there are windows.
void PromoteConstantLoads(SchedulerState* state, int maximum) {
    WindowTrial trial(state);
    for (DependencyNode* window : state->windowNodes) {
        if (window) ReissueSlotUsers(state, window);
    }
    const auto waitingSlots =
        std::count_if(state->constantUses, state->constantUses + state->constantSlotCount,
                      [](int uses) { return uses > 0; });
    int wanted = std::min(maximum, static_cast<int>(waitingSlots - std::ssize(trial.windows())));

    for (DependencyNode* load : state->constantLoads) {
        if (wanted <= 0) break;
        const CompSet channels = load->pendingUses.positive();
        if (channels.empty()) {
            load->Unlist();
        } else if (state->model->ModelCanIssueChannels(channels.count(), channels.has(kY)) &&
                   state->constantUses[load->instruction->classData.slotNumber] <= 1 &&
                   ConstantWindowFits(state->model, load->instruction, trial.windows()) &&
                   PromoteLoad(state, load, channels)) {
            --wanted;
        }
    }
}

void OfferFreeSlot(SchedulerState* state, IrInstruction* last) {
    auto* record = ArenaNew<FreeSlotRecord>(state->arena);
    record->cycle = state->cycle;
    record->last = last;
    state->model->ModelNoteFreeSlot(record) ? ListPrepend(&state->freeSlots, record)
                                            : ArenaDelete(record);
}

}  // namespace k17::sc
