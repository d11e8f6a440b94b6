// Copies for the partial writes whose previous value register assignment left in another register.
#include "backend/backend.h"
#include "backend/emit/emit_support.h"
#include "core/inst_result.h"
#include "model/opcode_info.h"

namespace k17::sc {
namespace {

CompSet DefinedAlongChain(const IrInstruction* inst) {
    return CompSet::From([&](int c) { return ComponentDefinedAlongChain(inst, c); });
}

// The instructions that share one word.
class WordGroup {
public:
    WordGroup(EmitState* state, IrInstruction* first)
        : state_(state), cfg_(state->cfg), first_(first), last_(first), resume_(first) {
        while (last_->has(InstFlag::GroupedWithNext)) last_ = last_->Next();
        tail_ = last_;
    }

    IrInstruction* Resolve() {
        std::array<IrInstruction*, 2> writes{};
        std::size_t count = 0;
        ForEachMember([&](IrInstruction* inst) {
            if (!inst->has(InstFlag::PreviousValue)) return;
            if (inst->has(InstFlag::ExportDest)) {
                InstDropPreviousValue(inst, false, state_->compiler);
            } else if (NeedsCopy(inst)) {
                if (count == writes.size()) CompilerAbort(state_->compiler, Status::BadProgram);
                inst->flags0.set(InstFlag::PartialWriteHandled);
                writes[count++] = inst;
            }
        });
        if (count == 1) ResolveOne(writes[0]);
        if (count == 2) ResolveTwo(writes[0], writes[1]);
        return resume_;
    }

private:
    template <typename Visitor>
    void ForEachMember(Visitor visit) const {
        for (IrInstruction* inst = first_; inst != last_->Next(); inst = inst->Next()) {
            if (inst->live()) visit(inst);
        }
    }

    template <typename Predicate>
    bool AnyMember(Predicate holds) const {
        bool any = false;
        ForEachMember([&](IrInstruction* inst) { any = any || holds(inst); });
        return any;
    }

    int Register(const IrInstruction* value) const { return InstDestPhysReg(cfg_, value); }

    bool SitsIn(const IrInstruction* value, int reg) const {
        return value && InstWritesAllocatable(value) && value->dest().mask != WriteMask::None() &&
               Register(value) == reg;
    }

    bool PrevValueInDestReg(const IrInstruction* inst) const {
        return SitsIn(inst->previousValue(), Register(inst));
    }

    bool NeedsCopy(const IrInstruction* inst) const {
        const IrInstruction* previous = inst->previousValue();
        return previous && !previous->is(OpClass::Anchor) && InstWritesAllocatable(inst) &&
               !inst->has(InstFlag::PartialWriteHandled) && !PrevValueInDestReg(inst);
    }

    // As a source, or as the previous value.
    bool InstUsesRegister(const IrInstruction* inst, int reg) const {
        for (int i = 1; i <= inst->srcCount; ++i) {
            if (SitsIn(inst->def(i), reg)) return true;
        }
        return false;
    }

    IrInstruction* NewMove(const IrInstruction* write, IrInstruction* value, CompSet components) {
        IrInstruction* move = InstCreate(Op::Move, state_->compiler);
        CopyDestRegister(move, write);
        move->dest().mask = MaskFromCompSet(components);
        move->operand(1).def = value;
        move->operand(1).select = SwizzleRestrictToMask(Swizzle::Identity(), components);
        move->predicateMode = write->predicateMode;
        for (int i = InstFixedSourceCount(write) + 1; i <= write->srcCount; ++i) {
            IrInstruction* extra = write->def(i);
            if (extra && extra->has(InstFlag::NeverPredicated)) {
                InstAppendSourceDef(move, extra, state_->compiler);
            }
        }
        return move;
    }

    // Brings the channels that the word leaves untouched into the write's register.
    IrInstruction* EmitSplitMove(const IrInstruction* write) {
        CompSet components = DefinedAlongChain(write->previousValue()) & ~WrittenLanes(write);
        ForEachMember([&](IrInstruction* inst) {
            if (SitsIn(inst, Register(write))) components = components & ~WrittenLanes(inst);
        });
        return components.empty() ? nullptr : NewMove(write, write->previousValue(), components);
    }

    void PlaceAfter(IrInstruction* move) {
        if (!move) return;
        // What the word fetches is in flight, and the move must not overtake it.
        if (AnyMember(InstIsKind38)) move->flags0.set(InstFlag::Wait);
        BlockInsertAfter(tail_->block, tail_, move);
        tail_ = move;
    }

    void PlaceBefore(IrInstruction* move) {
        if (!move) return;
        const auto waits = [](const IrInstruction* inst) { return inst->has(InstFlag::Wait); };
        move->flags0.assign(InstFlag::Wait, AnyMember(waits));
        BlockInsertBefore(first_->block, first_, move);
        if (resume_ == first_) resume_ = move;
    }

    void ResolveOne(IrInstruction* write) {
        const IrInstruction* previous = write->previousValue();
        const auto overwritesPrevious = [&](const IrInstruction* inst) {
            return inst != previous && InstWritesAllocatable(previous) &&
                   SitsIn(inst, Register(previous));
        };
        const auto readsDestination = [&](const IrInstruction* inst) {
            return InstUsesRegister(inst, Register(write));
        };
        if (!AnyMember(overwritesPrevious)) {
            PlaceAfter(EmitSplitMove(write));
        } else if (!AnyMember(readsDestination)) {
            PlaceBefore(EmitSplitMove(write));
        } else {
            PlaceAfter(InstReplaceWithMove(write));
        }
    }

    void ResolveTwo(IrInstruction* a, IrInstruction* b) {
        if (Register(a) == Register(b) && a->previousValue() == b->previousValue()) {
            return PlaceAfter(EmitSplitMove(a));
        }
        // A write that builds on the other is completed after it.
        if (a->previousValue() == b) std::swap(a, b);
        if (b->previousValue() == a) {
            ResolveOne(a);
            return PlaceAfter(EmitSplitMove(b));
        }
        if (SitsIn(a->previousValue(), Register(b))) std::swap(a, b);
        if (!SitsIn(a->previousValue(), Register(b))) {
            PlaceAfter(EmitSplitMove(a));
            return ResolveOne(b);
        }
        // Each overwrites the other's previous value.
        IrInstruction* fromScratch = InstReplaceWithMove(b);
        PlaceAfter(EmitSplitMove(a));
        PlaceAfter(fromScratch);
    }

    // Lets the word merge in the scratch register instead. The write, which its users name, becomes
    // the copy from there; it is answered unplaced.
    IrInstruction* InstReplaceWithMove(IrInstruction* write) {
        Compiler* compiler = state_->compiler;
        if (state_->scratchRegister < 0) {
            const bool secondFile = write->dest().kind == RegKind::Rt;
            state_->scratchRegister =
                RegPoolTakeRegister(cfg_, secondFile ? kSecondFileClass : kTempClass);
        }
        const CompSet whole = DefinedAlongChain(write);
        IrInstruction* computation = InstNew(write, compiler);
        InstDropPreviousValue(computation, false, compiler);
        SetScratchDest(computation, state_->scratchRegister, cfg_);
        PlaceBefore(NewMove(computation, write->previousValue(), whole & ~WrittenLanes(write)));

        BlockInsertBefore(write->block, write, computation);
        ListUnlink(write);
        for (IrInstruction** member : {&first_, &last_, &tail_}) {
            if (*member == write) *member = computation;
        }
        const IrInstruction* copy = NewMove(write, computation, whole);
        InstClone(write, copy, compiler);
        return write;
    }

    EmitState* state_;
    Cfg* cfg_;
    IrInstruction* first_;
    IrInstruction* last_;
    IrInstruction* tail_;    // The last member, or the last copy placed behind the word.
    IrInstruction* resume_;  // The first member, or the first copy placed in front of the word.
};

}  // namespace

IrInstruction* ResolveChainedOperands(EmitState* state, IrInstruction* first) {
    return WordGroup(state, first).Resolve();
}

void SetScratchDest(IrInstruction* inst, int record, Cfg* cfg) {
    const bool mapped = cfg->has(CfgFlag::NodesMapped);
    inst->dstCount = 1;
    inst->dest().kind = RegKind::R;
    inst->dest().number = mapped ? record : cfg->tempReg[record];
    inst->flags0.set(InstFlag::PhysicalDest);
}

void CopyDestRegister(IrInstruction* to, const IrInstruction* from) {
    to->dest().kind = from->dest().kind;
    to->dest().number = from->dest().number;
    to->indexBase = from->indexBase;
    for (const InstFlag flag : {InstFlag::PhysicalDest, InstFlag::CrossesBlock}) {
        to->flags0.assign(flag, from->has(flag));
    }
}

}  // namespace k17::sc
