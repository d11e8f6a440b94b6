// Writing a cycle's instructions back into the block. All but the last of them are flagged as
// grouped with the next.
#include "backend/scheduler/scheduler_state.h"

namespace k17::sc {
namespace {

// The hardware reads a combine's sources itself, so they become further sources of the instruction.
void FoldCombineSources(IrInstruction* inst, Compiler* compiler) {
    const int sources = InstFixedSourceCount(inst);
    for (int i = 1; i <= sources; ++i) {
        const IrInstruction* through = inst->def(i);
        if (!through || !InstIsLookedThrough(through)) continue;
        if (through->is(OpClass::Gather) && IsCombine(through->def(1))) through = through->def(1);

        const int folded = through->is(OpClass::Gather) ? 1 : InstFixedSourceCount(through);
        for (int j = 1; j <= folded; ++j) {
            if (const int added = InstAppendSourceDef(inst, through->def(j), compiler))
                inst->operand(added).select = through->operand(j).select;
        }
    }
}

class GroupWriter {
public:
    explicit GroupWriter(SchedulerState* state)
        : state_(state), block_(state->block), anchor_(block_->endInst->Prev()) {}

    IrInstruction* Write() {
        const IrInstruction* before = anchor_;
        for (const DependencyNode* node : state_->group.slots) {
            if (node) Append(node);
        }
        for (const DependencyNode* node : state_->group.slotless) {
            IrInstruction* inst = node->instruction;
            inst->dest().kind == RegKind::CK || InstIsOutputC(inst) ? PutInFront(inst)
                                                                    : Append(node);
        }
        IrInstruction* last = block_->endInst->Prev();
        if (last == before) return nullptr;
        last->flags0.clear(InstFlag::GroupedWithNext);
        return last;
    }

    bool waits() const { return waits_; }

private:
    void PutInFront(IrInstruction* inst) {
        BlockInsertAfter(block_, std::exchange(anchor_, inst), inst);
        inst->flags0.set(InstFlag::GroupedWithNext);
    }

    void Append(const DependencyNode* node) {
        IrInstruction* inst = node->instruction;
        BlockAppendInst(block_, inst);
        FoldCombineSources(inst, state_->compiler);
        inst->flags0.set(InstFlag::GroupedWithNext);
        waits_ |= inst->has(InstFlag::Wait);
        for (const DependencyEdge* edge : node->predecessors) {
            IrInstruction* producer = edge->from->instruction;
            if (edge->isData() && IsCombine(producer) && !producer->block) PutInFront(producer);
        }
    }

    SchedulerState* state_;
    Block* block_;
    IrInstruction* anchor_;  // What is needed by the cycle's instructions goes behind this.
    bool waits_ = false;
};

bool MayTakeOrderingMark(const SchedulerState* state, const IrInstruction* inst) {
    return (inst->is(Op::BufferLoad, Op::BufferQuery) && state->enabled(Option::FetchOrderMarks)) ||
           (inst->is(OpClass::LoadC) && state->enabled(Option::FetchOrderMarksAlways));
}

// Marks, in the run of fetches that ends at `last`, the loads that can travel with texture fetches:
// all but those whose nearest company is a vertex fetch.
void MarkFetchRun(SchedulerState* state, IrInstruction* last) {
    enum class Company { Unknown, Textures, Vertices };
    Company company = Company::Unknown;
    PtrArray<IrInstruction*> undecided(state->arena);
    const auto decide = [&] {
        for (IrInstruction* load : undecided) {
            const int mark = load->is(OpClass::LoadC) ? kMarkLoadCOrder : kMarkFetchOrder;
            if (company != Company::Vertices) load->classData.marks[mark] = 1;
        }
        undecided.clear();
    };

    for (IrInstruction* inst = last; !inst->is(OpClass::BlockBegin); inst = inst->Prev()) {
        if (!inst->live()) continue;
        if (MayTakeOrderingMark(state, inst)) {
            undecided.push_back(inst);
        } else if (inst->is(OpClass::FetchAlu, OpClass::TextureFetchMulti, OpClass::TextureFetch)) {
            company = Company::Textures;
        } else if (inst->is(OpClass::VertexFetch)) {
            company = Company::Vertices;
        }
        if (company != Company::Unknown) decide();
        if (inst->has(InstFlag::Wait)) break;
    }
    decide();
}

}  // namespace

IrInstruction* EmitIssueGroup(SchedulerState* state) {
    AssignGroupRegisters(state, state->group);
    IrInstruction* before = state->block->endInst->Prev();
    GroupWriter writer(state);
    IrInstruction* last = writer.Write();

    const bool marksFetches =
        state->enabled(Option::FetchOrderMarks) || state->enabled(Option::FetchOrderMarksAlways);
    if (marksFetches && (writer.waits() || !last) && !InstIsMove(before))
        MarkFetchRun(state, before);
    return last;
}

void ClearIssueGroup(IssueGroup* group) {
    group->slots = {};
    while (TakeFirst(group->slotless)) {
    }
}

bool IssueGroupIsEmpty(const IssueGroup& group) {
    return group.slotless.empty() && group.slots == decltype(group.slots){};
}

}  // namespace k17::sc
