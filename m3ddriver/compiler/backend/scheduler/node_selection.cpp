// The choice of the next node to issue in the current cycle.
#include "backend/scheduler/scheduler_state.h"

namespace k17::sc {
namespace {

constexpr int kLocalResultQueueLength = 7;
// The registers of the second file that ordinary values may take.
constexpr int kSecondFileShare = 4;
constexpr int kPromotedLoads = 2;

// A producer of this very cycle whose result an operand can take without a register.
struct ScalarFeeder {
    int count = 0;  // Stops at 2.
    int slot = 0;
    int source = 0;
};

bool TakesScalarFeeder(const SchedulerState* state, const IrInstruction* inst) {
    return state->enabled(Option::ScalarCoIssue) &&
           inst->is(Op::Add, Op::Mul, Op::MulAdd, Op::MulIeee, Op::MulAddIeee);
}

ScalarFeeder FindSingleScalarFeeder(const SchedulerState* state, const DependencyNode* node) {
    ScalarFeeder feeder;
    for (const DependencyEdge* edge : node->predecessors) {
        const DependencyNode* producer = edge->from;
        if (!edge->isData() || edge->latency != 0 || producer->issueCycle != state->cycle ||
            producer->unitKind != UnitKind::Vector)
            continue;
        if (++feeder.count > 1) break;
        const IrInstruction* inst = producer->instruction;
        feeder.slot =
            inst->has(InstFlag::NearLateLoad) ? kComponents : MaskFirstWritten(inst->dest().mask);
        feeder.source = edge->operandIndex;
    }
    return feeder;
}

DependencyNode* OnlyIssuedNode(const IssueGroup& group) {
    DependencyNode* only = nullptr;
    for (DependencyNode* node : group.slots) {
        if (node && std::exchange(only, node)) return nullptr;
    }
    return only;
}

// One walk down the ready list of the phase.
class Selection {
public:
    Selection(SchedulerState* state, int window)
        : state_(state), model_(state->model), window_(window) {}

    DependencyNode* Run() {
        for (DependencyNode* node : state_->phaseList()) {
            if (IsBeyondWindow(node)) break;
            if (DependencyNode* chosen = Consider(node)) return chosen;
        }
        if (IsBlockedBySlots()) return FreeSlots();
        return sawRealCandidate_ ? nullptr : SelectBySplittingGroup();
    }

private:
    bool IsBeyondWindow(const DependencyNode* node) const {
        return !state_->fetchMode && state_->registerMode && node->registersFreed <= 0 &&
               node->programIndex > window_;
    }

    DependencyNode* Hold(DependencyNode* node) {
        MoveTo(state_->holding, node);
        return nullptr;
    }

    // A node that waits for its group's register stays in the list.
    DependencyNode* Consider(DependencyNode* node) {
        const IrInstruction* inst = node->instruction;
        if (InstIsOutputB(inst)) {
            sawIndexWrite_ = true;
            return AttachToSourceSlot(state_, node, false) ? node : Hold(node);
        }
        if (ReadsConstantLoad(inst)) {
            sawConstantReader_ = true;
            if (!NodeConstantsFitWindows(state_, node)) return Hold(node);
        }
        if (OpInfoIsKind55To61(inst->info)) {
            if (inst->is(Op::LocalRead) && MergeIntoFetchResult(state_, node)) return nullptr;
            if (state_->pendingLocalResults.size() >= kLocalResultQueueLength) return Hold(node);
        }
        if (!state_->hazards->HazardCanIssue(inst)) return Hold(node);

        sawCandidate_ = true;
        if (!GroupRegisterReusable(state_, node)) return nullptr;
        if (WritesChannelOfThisCycle(node)) return Hold(node);
        if (!AdoptGroupKind(node)) return nullptr;
        LeaveCrowdedSecondFile(node);

        sawRealCandidate_ = true;
        DependencyNode* chosen = state_->target->has(Capability::PairedSlots)
                                     ? FitIntoPairedSlots(node)
                                     : FitIntoUnits(node);
        if (!chosen) PassOver(node);
        return chosen;
    }

    // Two writes of one channel in one word would have no order, even if nothing reads one of them.
    bool WritesChannelOfThisCycle(const DependencyNode* node) const {
        const RegisterGroup* group = node->group;
        if (!group) return false;
        const auto isOfThisCycle = [&](const DependencyNode* writer) {
            return writer && writer->issueCycle == state_->cycle;
        };
        CompSet written =
            isOfThisCycle(group->owner) ? MaskFromWriteMask(group->selector) : CompSet::None();
        if (state_->assignsRegisters && group->reg >= 0) {
            written = written | CompSet::From([&](int c) {
                          return isOfThisCycle(state_->owners[group->reg][c]);
                      });
        }
        return !(written & node->instruction->aux).empty();
    }

    // False when the node cannot write the kind of register that its group has.
    bool AdoptGroupKind(const DependencyNode* node) const {
        if (!node->group || !node->group->owner) return true;
        const RegKind groupKind = node->group->owner->instruction->dest().kind;
        RegKind& kind = node->instruction->dest().kind;
        if (kind == groupKind) return true;
        if (kind == RegKind::Rt) {
            kind = RegKind::R;
        } else if (kind == RegKind::R && groupKind == RegKind::Rt &&
                   !node->instruction->has(InstFlag::CrossesBlock)) {
            kind = RegKind::Rt;
        } else {
            return false;
        }
        return true;
    }

    void LeaveCrowdedSecondFile(DependencyNode* node) {
        IrInstruction* inst = node->instruction;
        if (!state_->assignsRegisters || inst->dest().kind != RegKind::Rt || node->insertedMove)
            return;
        if ((node->group && node->group->reg >= 0) ||
            inst->flags0.hasAny(InstFlag::PhysicalDest, InstFlag::CrossesBlock))
            return;
        const int reg = FindRegisterForValue(state_, RegKind::Rt, ChannelsToReserve(state_, node));
        if (reg >= 0 && reg < state_->target->TargetMaxTemps(state_->compiler) + kSecondFileShare)
            return;

        inst->dest().kind = RegKind::R;
        if (node->unitKind != UnitKind::Scalar || !model_->ModelIsVectorNode(node)) return;
        model_->ModelRemoveNode(node);
        model_->ModelMoveToOtherUnit(node);
        model_->ModelAddNode(node);
    }

    bool CoIssueWithFeeder(DependencyNode* node) {
        IrInstruction* inst = node->instruction;
        if (!TakesScalarFeeder(state_, inst)) return false;
        const ScalarFeeder feeder = FindSingleScalarFeeder(state_, node);
        if (feeder.count != 1 || !IsOneOf(feeder.slot, kZ, kW) ||
            !model_->ModelCoIssueScalar(node, feeder.slot - kZ))
            return false;

        ++state_->coIssueCount;
        const bool both = inst->is(Op::MulAdd, Op::MulAddIeee);
        if (both || feeder.source == 1) inst->flags0.set(InstFlag::CoIssueFeeder);
        if (both || feeder.source != 1) inst->flags0.set(InstFlag::CoIssueUser);
        if (IrInstruction* definer = inst->def(feeder.source); definer->is(OpClass::Move))
            definer->flags0.set(InstFlag::NeverCoalesce);
        return true;
    }

    DependencyNode* FitIntoPairedSlots(DependencyNode* node) {
        const IrInstruction* inst = node->instruction;
        if (CoIssueWithFeeder(node)) return node;
        if (state_->enabled(Option::VectorUnitPriority) && model_->ModelIsVectorNode(node)) {
            DependencyNode* paired = model_->ModelPairNode(node, state_->nodes.size());
            if (paired && paired != node) state_->nodes.push_back(paired);
            return paired;
        }
        if (model_->ModelCanIssue(inst)) return node;
        if (TargetOpClass(inst->op(), state_->compiler) != IssueClass::Splittable ||
            SplitClass(inst) != 1)
            return nullptr;
        DependencyNode* part = SplitNodeAcrossUnits(state_, node, 1);
        if (node->unissuedPredecessors > 0) node->Unlist();
        return part;
    }

    DependencyNode* FitIntoUnits(DependencyNode* node) {
        if (model_->ModelCanIssue(node->instruction)) return node;
        if (model_->ModelCycleEmpty()) {
            DependencyNode* move = InsertSourceMoveForNode(state_, node);
            return move ? move : node;
        }
        if (!state_->enabled(Option::VectorUnitPriority)) return nullptr;
        if (model_->ModelIsVectorNode(node) && model_->ModelTryCoIssue(node, state_->cycle))
            return node;
        return DisplaceIssuedNode(node->instruction) ? node : nullptr;
    }

    // Tries to make room by moving what has issued to the other unit. The cycle is replayed for the
    // purpose.
    bool DisplaceIssuedNode(IrInstruction* inst) {
        DependencyNode* issued = OnlyIssuedNode(state_->group);
        if (!issued || !model_->ModelIsVectorNode(issued)) return false;
        model_->ModelBeginCycle();
        bool displaced = false;
        if (model_->ModelCanIssue(inst)) {
            model_->ModelIssue(inst);
            displaced = model_->ModelTryCoIssue(issued, state_->cycle);
        }
        model_->ModelBeginCycle();
        model_->ModelIssue(issued->instruction);
        return displaced;
    }

    // The position is not to be delayed by splitting what it depends on.
    int SplitClass(const IrInstruction* inst) const {
        return state_->enabled(Option::UnitDeferral) && !inst->has(InstFlag::OutputChain)
                   ? model_->ModelUnitClass(inst)
                   : 0;
    }

    void PassOver(DependencyNode* node) {
        const int unitClass = state_->fetchMode ? 0 : SplitClass(node->instruction);
        MoveTo(unitClass >= 1 && unitClass <= kUnitClasses ? state_->unitDeferred[unitClass - 1]
                                                           : state_->holding,
               node);
    }

    bool IsBlockedBySlots() const {
        return !state_->fetchMode && (sawIndexWrite_ || sawConstantReader_) && !sawCandidate_ &&
               state_->waiting.empty() && IssueGroupIsEmpty(state_->group);
    }

    DependencyNode* FreeSlots() {
        if (sawIndexWrite_) return SelectAfterSourceSlots();
        if (!state_->freeSlots.empty()) PromoteConstantLoads(state_, kPromotedLoads);
        model_->ModelIdle();
        return nullptr;
    }

    DependencyNode* SelectAfterSourceSlots() {
        SpillSlotReaders(state_);
        DependencyNode* first = state_->aluReady.first();
        return first && model_->ModelCanIssue(first->instruction) &&
                       state_->hazards->HazardCanIssue(first->instruction)
                   ? first
                   : nullptr;
    }

    DependencyNode* FirstToSplit() const {
        for (DependencyNode* node : state_->phaseList()) {
            if (IsBeyondWindow(node)) break;
            if (!TakesScalarFeeder(state_, node->instruction) ||
                FindSingleScalarFeeder(state_, node).count == 0)
                return node;
        }
        return nullptr;
    }

    // All that is left waits for its group's register.
    DependencyNode* SelectBySplittingGroup() {
        DependencyNode* node = FirstToSplit();
        if (!node) return nullptr;
        if (!model_->ModelCanIssue(node->instruction)) {
            if (!model_->ModelCycleEmpty()) return nullptr;
            if (DependencyNode* move = InsertSourceMoveForNode(state_, node)) return move;
        }
        if (!state_->hazards->HazardCanIssue(node->instruction)) return nullptr;
        SplitRegisterGroup(state_, node);
        return node;
    }

    SchedulerState* state_;
    MachineModel* model_;
    int window_;
    bool sawIndexWrite_ = false;
    bool sawConstantReader_ = false;
    bool sawCandidate_ = false;      // Passed the hazard check.
    bool sawRealCandidate_ = false;  // Also had a register to write.
};

}  // namespace

DependencyNode* SelectReadyNode(SchedulerState* state, int window) {
    DependencyNode* node = SelectQueueReader(state);
    if (!node) node = Selection(state, window).Run();
    if (node) node->Unlist();
    return node;
}

}  // namespace k17::sc
