// The edges that carry no value: they keep the order of accesses to fixed registers, of fetch
// state, of allocations and of exports, and where reordering is off that of the whole block.
#include "backend/scheduler/scheduler_state.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

bool SameRegister(const IrInstruction* a, const IrInstruction* b) {
    return a->dest().kind == b->dest().kind && a->dest().number == b->dest().number;
}

bool ReadsSpecialRegister(const IrInstruction* inst, int lastSource) {
    for (int i = 1; i <= lastSource; ++i) {
        if (inst->def(i) && InstIsSamplerOrSpecial(inst->def(i))) return true;
    }
    return false;
}

class OrderingEdges {
public:
    explicit OrderingEdges(SchedulerState* state)
        : state_(state),
          hazards_(state->hazards),
          allocations_(state->arena),
          exports_(state->arena),
          kills_(state->arena),
          laterWriters_(state->arena) {}

    void Add() {
        for (DependencyNode* node : state_->nodes) AddFromEarlier(node);
        PutConditionLast();
        if (!hasFixedOrder_) return;
        for (int i = state_->nodes.size() - 1; i >= 0; --i) AddToLater(state_->nodes[i]);
    }

private:
    void Link(DependencyNode* from, DependencyNode* to, EdgeKind kind) {
        if (from && to && from != to) LinkNodes(state_, from, to, kind);
    }

    void AddFromEarlier(DependencyNode* node) {
        const IrInstruction* inst = node->instruction;
        hasFixedOrder_ |= WritesFixedRegister(inst) || hazards_->HazardIsOrderedA(inst) ||
                          hazards_->HazardIsOrderedB(inst);

        if (ReadsSpecialRegister(inst, inst->srcCount))
            Link(earlierSpecial_, node, EdgeKind::SpecialRegister);
        if (InstIsSamplerOrSpecial(inst)) earlierSpecial_ = node;
        if (IsKindCode2(RegKindIndexCode(inst->dest().kind)) && !inst->is(OpClass::SetIndex))
            LoadIndexLast(node);
        if (inst->has(InstFlag::ExportDest)) FollowOverwrittenExports(node);
        if (!state_->enabled(Option::Reorder)) FollowProgramOrder(node);
        if (inst->is(OpClass::SetIndex) && inst->def(1) &&
            inst->def(1)->classData.fetch.partner == inst)
            TieToFetch(node);

        if (inst->is(OpClass::Allocation)) allocations_.push_back(node);
        if (inst->has(InstFlag::ExportDest)) exports_.push_back(node);
        if (IsPositionExportWrite(inst)) kills_.push_back(node);
    }

    // Makes `first` wait for the node's other predecessors.
    void WaitForOthers(DependencyNode* first, const DependencyNode* node) {
        for (const DependencyEdge* edge : node->predecessors)
            Link(edge->from, first, EdgeKind::IndexOperand);
    }

    // The index slot of an indexed destination is then held for as short a time as possible.
    void LoadIndexLast(const DependencyNode* node) {
        const auto index = std::ranges::find_if(node->predecessors, [](const DependencyEdge* edge) {
            return InstIsOutputB(edge->from->instruction);
        });
        if (index != node->predecessors.end()) WaitForOthers((*index)->from, node);
    }

    // The fetch writes its partner's register, so the two have to issue in the same cycle.
    void TieToFetch(const DependencyNode* partner) {
        DependencyNode* fetch = nullptr;
        for (DependencyEdge* edge : partner->predecessors) {
            if (edge->from->instruction != partner->instruction->def(1)) continue;
            edge->latency = 0;
            fetch = edge->from;
        }
        if (fetch && !fetch->isProxy()) WaitForOthers(fetch, partner);
    }

    void FollowOverwrittenExports(DependencyNode* node) {
        for (DependencyNode* earlier : exports_) {
            const IrInstruction* inst = earlier->instruction;
            if (SameRegister(inst, node->instruction) &&
                !(inst->aux & node->instruction->aux).empty())
                Link(earlier, node, EdgeKind::Order);
        }
    }

    void FollowProgramOrder(DependencyNode* node) {
        if (node->index == 0) return;
        DependencyNode* before = state_->nodes[node->index - 1];
        if (!before->instruction->is(OpClass::Allocation))
            LinkNodes(state_, before, node, EdgeKind::Order)->programOrderOnly = true;
    }

    // The assembler evaluates it at the end of the block, so its operand must be kept until then.
    void PutConditionLast() {
        const auto* header = BlockAs<IfHeaderBlock>(state_->block);
        if (!header || state_->nodes.empty() ||
            state_->nodes.back()->instruction != header->condInst)
            return;
        for (DependencyNode* node : state_->nodes)
            Link(node, state_->nodes.back(), EdgeKind::Order);
    }

    void AddToLater(DependencyNode* node) {
        OrderFixedRegisters(node);
        OrderHazards(node);
        OrderExports(node);
        OrderSpecialRegisters(node);
        PutKillsBeforeFetches(node);
    }

    DependencyNode** LaterWriterOf(const IrInstruction* inst) {
        const auto found = std::ranges::find_if(laterWriters_, [&](const DependencyNode* writer) {
            return SameRegister(writer->instruction, inst);
        });
        return found == laterWriters_.end() ? nullptr : found;
    }

    void OrderFixedRegisters(DependencyNode* node) {
        const IrInstruction* inst = node->instruction;
        if (WritesFixedRegister(inst)) {
            if (DependencyNode** later = LaterWriterOf(inst)) {
                if (SourceReading((*later)->instruction, inst) == 0)
                    Link(node, *later, EdgeKind::Order);
                *later = node;
            } else {
                laterWriters_.push_back(node);
            }
        }
        for (int i = 1; i <= inst->srcCount; ++i) {
            if (!inst->def(i) || !WritesFixedRegister(inst->def(i))) continue;
            if (DependencyNode** later = LaterWriterOf(inst->def(i)))
                Link(node, *later, EdgeKind::Anti);
        }
    }

    void OrderHazards(DependencyNode* node) {
        const IrInstruction* inst = node->instruction;
        if (hazards_->HazardIsOrderedA(inst))
            Link(node, std::exchange(laterFetchState_, node), EdgeKind::Hazard);
        if (hazards_->HazardIsOrderedB(inst))
            Link(node, std::exchange(laterAllocation_, node), EdgeKind::Hazard);
        if (InstIsKind38(inst)) Link(node, laterAllocation_, EdgeKind::Hazard);
        if (InstIsMove(inst) && !inst->has(InstFlag::ExportDest))
            Link(node, laterFetchState_, EdgeKind::Hazard);
        if (!hazards_->HazardIsFetch(inst)) return;
        for (DependencyNode* allocation : allocations_) Link(node, allocation, EdgeKind::Hazard);
    }

    // The allocation that has to wait for an export of the other buffer, or null. A large parameter
    // buffer is requested only once the position is out.
    const IrInstruction* AllocationAfter(const IrInstruction* inst) const {
        const Cfg* cfg = state_->cfg;
        const bool isPosition = state_->model->ModelAllocationTest(inst);
        if (state_->enabled(Option::OrderAllocations))
            return inst->has(InstFlag::ExportDest) && !isPosition ? cfg->finalInst2 : nullptr;
        return isPosition && cfg->finalInst &&
                       state_->target->exportAllocThreshold < cfg->finalInst->classData.auxWord + 1
                   ? cfg->finalInst
                   : nullptr;
    }

    void OrderExports(DependencyNode* node) {
        if (state_->target->TargetSchedDepFlagA() && IsPositionExportWrite(node->instruction)) {
            for (DependencyNode* exportNode : exports_) Link(node, exportNode, EdgeKind::Order);
        }
        const IrInstruction* delayed = AllocationAfter(node->instruction);
        for (DependencyNode* allocation : allocations_) {
            if (allocation->instruction == delayed) Link(node, allocation, EdgeKind::Anti);
        }
    }

    void OrderSpecialRegisters(DependencyNode* node) {
        const IrInstruction* inst = node->instruction;
        if (InstIsSamplerOrSpecial(inst)) {
            Link(node, std::exchange(laterSpecial_, node), EdgeKind::SpecialRegister);
        } else if (ReadsSpecialRegister(inst, inst->srcCount - 1)) {
            Link(node, laterSpecial_, EdgeKind::SpecialRegister);
        }
    }

    // Killed pixels then cost no fetches.
    void PutKillsBeforeFetches(DependencyNode* node) {
        node->exportFeeder = IsPositionExportWrite(node->instruction) ||
                             std::ranges::any_of(node->successors, [](const DependencyEdge* edge) {
                                 return edge->to->exportFeeder;
                             });
        if (node->exportFeeder || !hazards_->HazardIsFetch(node->instruction)) return;
        for (DependencyNode* kill : kills_) Link(kill, node, EdgeKind::Anti);
    }

    SchedulerState* state_;
    HazardTracker* hazards_;
    PtrArray<DependencyNode*> allocations_;
    PtrArray<DependencyNode*> exports_;
    PtrArray<DependencyNode*> kills_;
    bool hasFixedOrder_ = false;
    DependencyNode* earlierSpecial_ = nullptr;

    // During the walk backwards, the nearest later node of each sort.
    PtrArray<DependencyNode*> laterWriters_;
    DependencyNode* laterFetchState_ = nullptr;
    DependencyNode* laterAllocation_ = nullptr;
    DependencyNode* laterSpecial_ = nullptr;
};

}  // namespace

bool WritesFixedRegister(const IrInstruction* inst) {
    using enum RegKind;
    return inst->dstCount > 0 &&
           (inst->is(OpClass::Allocation) || inst->has(InstFlag::PhysicalDest) ||
            InstIsSamplerOrSpecial(inst) ||
            IsOneOf(inst->dest().kind, A, MFN, SMB, F_T, LDS, GDS, CF_INDEX, AR, UAV, RBUF));
}

void AddOrderingEdges(SchedulerState* state) { OrderingEdges(state).Add(); }

}  // namespace k17::sc
