// Dead-code removal by component: starting from the instructions with an effect, finds which
// components of each value are wanted, then removes or narrows what computes the others.
#include "core/inst_result.h"
#include "core/ir.h"
#include "model/opcode_info.h"
#include "model/target.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

bool HasEffect(const IrInstruction* inst) {
    return inst->flags0.hasAny(InstFlag::Keep, InstFlag::ExportDest, InstFlag::Control) ||
           inst->dstCount == 0;
}

// Memory and shared registers are written in order, each write reading the one before.
bool IsChainedState(const IrInstruction* inst) {
    return InstIsPositionOutput(inst) || InstIsSamplerOrSpecial(inst) ||
           inst->is(OpClass::ResourceReturn) || OpInfoIsKind55To61(inst->info);
}

class LiveMarking {
public:
    explicit LiveMarking(Cfg* cfg)
        : cfg_(cfg),
          compiler_(cfg->compiler),
          wanted_(compiler_->passArena()),
          pending_(compiler_->passArena()) {}

    void Run() {
        // With room for the undefined value.
        PtrArrayAt(&wanted_, compiler_->instSerial);
        ForEachInstruction(cfg_, [this](IrInstruction* inst) {
            if (HasEffect(inst)) Want(inst, CompSet::All());
        });
        for (IrInstruction* inst : cfg_->instVector) {
            if (inst->live() && inst->block) Want(inst, CompSet::All());
        }
        Want(cfg_->ecExport, CompSet::All());
        while (!pending_.empty()) Propagate(pending_.pop());

        ForEachInstruction(cfg_, [this](IrInstruction* inst) {
            if (IsNeeded(inst)) BypassUnneededSources(inst);
        });
        ForEachInstruction(cfg_, [this](IrInstruction* inst) {
            IsNeeded(inst) ? Narrow(inst) : InstRemove(inst, false, compiler_);
        });
        CfgRecountUses(cfg_);
    }

private:
    // Only values in registers are tracked by component; anything else is wanted whole.
    void Want(IrInstruction* inst, CompSet components) {
        if (!inst) return;
        if (!InstWritesAllocatable(inst)) components = CompSet::All();
        CompSet& wanted = wanted_[inst->serial];
        if ((components & ~wanted).empty()) return;
        wanted = wanted | components;
        pending_.push_back(inst);
    }

    CompSet Computed(const IrInstruction* inst) const {
        return wanted_[inst->serial] & WrittenLanes(inst);
    }

    bool IsNeeded(const IrInstruction* inst) const {
        if (!InstWritesAllocatable(inst) || HasEffect(inst)) return !wanted_[inst->serial].empty();
        return !Computed(inst).empty();
    }

    // What the previous value has to supply.
    CompSet PassedThrough(const IrInstruction* inst) const {
        const CompSet wanted = wanted_[inst->serial];
        // The write behind an indexed-output copy may have gone to another output.
        if (InstIsOutputA(inst) || IsChainedState(inst)) return wanted;
        if (!InstWritesAllocatable(inst)) return CompSet::None();
        return wanted & ~WrittenLanes(inst);
    }

    bool CanNarrow(const IrInstruction* inst) const {
        if (inst->is(OpClass::InputDecl) && !CompilerOption(compiler_, Option::MergeInputDecls)) {
            return false;
        }
        return InstWritesAllocatable(inst) && !inst->has(InstFlag::PhysicalDest) &&
               compiler_->target->TargetMaskRewritable(inst);
    }

    // The mask that says what the instruction reads. Kills, conditions and the like act on all
    // that their selectors name, whatever they write.
    WriteMask ReadingMask(const IrInstruction* inst) const {
        if (CanNarrow(inst)) return MaskRestrict(inst->dest().mask, wanted_[inst->serial]);
        const bool writesValue = InstWritesAllocatable(inst) || inst->has(InstFlag::ExportDest);
        return writesValue ? inst->dest().mask : WriteMask::All();
    }

    Swizzle SelectorsRead(const IrInstruction* inst, int i) const {
        return SwizzleRestrictToMask(inst->operand(i).select,
                                     OperandComponentsRead(inst, i, cfg_, ReadingMask(inst)));
    }

    static int LastFixedSource(const IrInstruction* inst) {
        return std::min(InstFixedSourceCount(inst), OrdinarySourceCount(inst));
    }

    void Propagate(IrInstruction* inst) {
        if (const CompSet passed = PassedThrough(inst); !passed.empty()) {
            Want(inst->previousValue(), passed);
        }
        if (!IsNeeded(inst)) return;
        const int fixed = LastFixedSource(inst);
        for (int i = 1; i <= OrdinarySourceCount(inst); ++i) {
            Want(inst->def(i),
                 i <= fixed ? MaskFromSwizzle(SelectorsRead(inst, i)) : CompSet::All());
        }
    }

    IrInstruction* Undefined() {
        if (undefined_) return undefined_;
        undefined_ = InstCreate(Op::Anchor, compiler_);
        undefined_->dest().kind = RegKind::R;
        undefined_->dest().number = undefined_->serial;
        wanted_[undefined_->serial] = CompSet::All();
        cfg_->entryBlock->AddDeclaration(undefined_);
        return undefined_;
    }

    // The first instruction along a chain of partial writes that computes something wanted.
    IrInstruction* FirstNeeded(IrInstruction* def) const {
        while (def && !IsNeeded(def)) def = def->previousValue();
        return def;
    }

    void BypassUnneededSources(IrInstruction* inst) {
        for (int i = 1; i <= OrdinarySourceCount(inst); ++i) {
            if (!inst->def(i)) continue;
            IrInstruction* def = FirstNeeded(inst->def(i));
            InstAddUse(inst, i, def ? def : Undefined(), false, compiler_);
        }
        if (!inst->has(InstFlag::PreviousValue)) return;
        IrInstruction* previous =
            PassedThrough(inst).empty() ? nullptr : FirstNeeded(inst->previousValue());
        if (previous && !previous->is(OpClass::Anchor)) {
            InstSetPreviousValue(inst, previous, false, compiler_);
        } else {
            InstDropPreviousValue(inst, false, compiler_);
        }
    }

    // Liveness goes by the selectors, so they must not name what is no longer computed.
    void Narrow(IrInstruction* inst) {
        for (int i = LastFixedSource(inst); i >= 1; --i)
            inst->operand(i).select = SelectorsRead(inst, i);
        if (CanNarrow(inst)) inst->dest().mask = ReadingMask(inst);
    }

    Cfg* cfg_;
    Compiler* compiler_;
    PtrArray<CompSet> wanted_;  // By serial.
    PtrArray<IrInstruction*> pending_;
    IrInstruction* undefined_ = nullptr;
};

}  // namespace

void RunLiveMarking(Cfg* cfg) { LiveMarking(cfg).Run(); }

}  // namespace k17::sc
