// An operand that is indexed by the address register names no value, so liveness would not see the
// physical register behind it. A pseudo-definition, read as an extra source, stands in for it.
#include "backend/regalloc/issue_groups.h"
#include "backend/regalloc/liveness.h"
#include "backend/regalloc/register_assignment.h"

namespace k17::sc {
namespace {

class IndexedRegisterBinder {
public:
    explicit IndexedRegisterBinder(Cfg* cfg)
        : cfg_(cfg),
          compiler_(cfg->compiler),
          registers_(compiler_->target->TargetMaxTemps(compiler_)),
          definitions_(ArenaArray<IrInstruction*>(compiler_->passArena(), registers_)),
          pending_(BitVectorNew(registers_, compiler_->passArena())),
          groupWrites_(BitVectorNew(registers_, compiler_->passArena())) {}

    void Bind(const IssueRun& group) {
        bool consuming = false;
        group.forEach([&](IrInstruction* inst) {
            consuming |= BindInstruction(inst) ||
                         !(InstIsPlainTemp(inst) || inst->has(InstFlag::NotEncoded));
        });
        if (!consuming) return;
        BitVectorCopyWords(pending_, groupWrites_);
        BitVectorClear(groupWrites_);
    }

private:
    int IndexOf(const IrInstruction* inst, int operand) const {
        const int index = InstOperandIndexInst(inst, operand);
        if (!pending_->holds(index)) CompilerAbort(compiler_, Status::OutOfRegisters);
        return index;
    }

    // True when the instruction got an extra source.
    bool BindInstruction(IrInstruction* inst) {
        if (RegKindIndexCode(inst->dest().kind) == IndexCode::OutputByAddress &&
            !inst->has(InstFlag::NotEncoded)) {
            groupWrites_->set(IndexOf(inst, 0));
        }
        if (!InstIsMove(inst)) return false;

        bool attached = false;
        bool readsVirtual = false;
        // Counted before Attach adds sources.
        const int sources = OrdinarySourceCount(inst);
        for (int i = 1; i <= sources; ++i) {
            if (InstOperandIndexCode(inst, i) == IndexCode::TempByAddress) {
                Attach(inst, IndexOf(inst, i));
                attached = true;
            } else {
                readsVirtual |= inst->def(i) && !inst->def(i)->has(InstFlag::PhysicalDest);
            }
        }
        // The register of an indexed write stays taken up to the next word that reads others.
        if (IsValue(inst) && (attached || readsVirtual)) {
            for (int index; (index = BitVectorFirstSet(pending_)) >= 0; pending_->clear(index)) {
                Attach(inst, index);
                attached = true;
            }
        }
        if (attached && inst->is(OpClass::Move)) inst->flags0.set(InstFlag::NeverCoalesce);
        return attached;
    }

    void Attach(IrInstruction* inst, int index) {
        IrInstruction*& definition = definitions_[index];
        if (!definition) {
            definition = InstCreate(Op::PredicateScratch, compiler_);
            definition->dest().number = index;
            definition->flags0.set(InstFlag::PhysicalDest);
            RegPoolMarkUsed(cfg_, index);
            BlockInsertAfterPhis(inst->block, definition);
        }
        InstAppendSourceDef(inst, definition, compiler_);
    }

    Cfg* cfg_;
    Compiler* compiler_;
    int registers_;
    IrInstruction** definitions_;  // By physical register.
    BitVector* pending_;           // Written through an index by the last consuming group.
    BitVector* groupWrites_;
};

}  // namespace

void RegAssignBindIndexedRegisters(Cfg* cfg) {
    IndexedRegisterBinder binder(cfg);
    for (const Block* block : cfg->blocks) {
        ForEachGroup(block, [&](const IssueRun& group) { binder.Bind(group); });
    }
}

}  // namespace k17::sc
