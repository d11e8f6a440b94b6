// The geometry stage writes its outputs to memory through a chain of stores with an emit marker
// behind each vertex. Stores behind the last emit that the target keeps are dropped here.
#include <algorithm>

#include "core/ir.h"
#include "core/pipeline.h"
#include "model/target.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

bool IsEmit(const IrInstruction* inst) { return inst->is(Op::OutputChainA, Op::OutputChainB); }

bool IsChainNode(const IrInstruction* inst) { return inst->is(Op::Phi) || IsEmit(inst); }

IrInstruction* NextLink(const IrInstruction* inst) {
    return inst->def(inst->is(Op::UintKillGe, Op::ExportPrevious) ? inst->srcCount : 1);
}

// Visits the links from a source down to, and without, the next node.
template <typename Visitor>
void ForEachLink(const IrInstruction* inst, int source, Visitor visit) {
    for (IrInstruction* link = inst->def(source); !IsChainNode(link) && link->srcCount > 0;
         link = NextLink(link)) {
        visit(link);
    }
}

void PointAt(IrInstruction* inst, IrInstruction* def) {
    for (int i : {1, 2}) InstAddUse(inst, i, def, false, inst->compiler);
}

// The fewest and the most emits on the paths down from a node.
struct EmitCount {
    int lo = 0;
    int hi = 0;
};

class ChainSimplifier {
public:
    explicit ChainSimplifier(Cfg* cfg)
        : cfg_(cfg),
          stamp_(++cfg->stamp),
          counts_(ArenaArray<EmitCount>(cfg->compiler->passArena(), cfg->compiler->instSerial)),
          stack_(cfg->compiler->passArena()) {}

    bool Run(IrInstruction* end) {
        cfg_->flags.clear(CfgFlag::UnevenOutputChain);
        if (!Descend(CfgChainFindStop(cfg_, end, 1))) return changed_;
        while (!stack_.empty()) {
            IrInstruction* node = stack_.back();
            if (IrInstruction* open = UnfinishedStop(node)) {
                if (!Descend(open)) return changed_;
                continue;
            }
            stack_.pop();
            node->visitMark = stamp_;
            node->is(Op::Phi) ? FinishPhi(node) : FinishEmit(node);
        }
        if (IrInstruction* stop = CfgChainFindStop(cfg_, end, 1); stop != end->def(1))
            PointAt(end, stop);
        return changed_;
    }

private:
    bool IsFinished(const IrInstruction* stop) const {
        return stop->srcCount == 0 || stop->visitMark == stamp_;
    }

    // False when the chain runs through a loop, where emits cannot be counted.
    bool Descend(IrInstruction* stop) {
        if (IsFinished(stop)) return true;
        stack_.push_back(stop);
        if (!stop->is(Op::Phi) || !stop->block->IsLoopHeader()) return true;
        cfg_->flags.set(CfgFlag::UnevenOutputChain);
        return false;
    }

    IrInstruction* UnfinishedStop(IrInstruction* node) const {
        const int sources = node->is(Op::Phi) ? node->srcCount : 1;
        for (int i = 1; i <= sources; ++i) {
            if (IrInstruction* stop = CfgChainFindStop(cfg_, node, i); !IsFinished(stop))
                return stop;
        }
        return nullptr;
    }

    void Remove(IrInstruction* inst) {
        InstRemove(inst, false, cfg_->compiler);
        changed_ = true;
    }

    void Shortcut(IrInstruction* node, int source) {
        if (CfgChainShortcut(cfg_, node, source)) changed_ = true;
    }

    void FinishPhi(IrInstruction* phi) {
        EmitCount total{INT32_MAX, 0};
        bool kept = false;
        for (int i = 1; i <= phi->srcCount; ++i) {
            IrInstruction* stop = CfgChainFindStop(cfg_, phi, i);
            const EmitCount count = counts_[stop->serial];
            total = {std::min(total.lo, count.lo), std::max(total.hi, count.hi)};
            kept = kept || stop != CfgChainFindStop(cfg_, phi, 1);
            if (stop == phi->def(i)) continue;
            if (count.lo < cfg_->chainLimit) {
                kept = true;
                if (count.lo == count.hi) Shortcut(phi, i);
            } else {
                CfgChainRemoveLinks(cfg_, phi, i);
                InstAddUse(phi, i, stop, false, cfg_->compiler);
                changed_ = true;
            }
        }
        counts_[phi->serial] = total;
        if (!kept) {
            Remove(phi);
        } else if (total.lo == 0 && total.hi != 0) {
            cfg_->flags.set(CfgFlag::UnevenOutputChain);
        }
    }

    void FinishEmit(IrInstruction* emit) {
        const EmitCount below = counts_[CfgChainFindStop(cfg_, emit, 1)->serial];
        counts_[emit->serial] = {below.lo + 1, below.hi + 1};
        if (below.hi < cfg_->chainLimit) {
            if (IrInstruction* guard = emit->def(1); guard->is(Op::UintKillGe)) {
                Remove(guard);
                PointAt(emit, NextLink(guard));
            }
            if (below.lo == below.hi) Shortcut(emit, 1);
        } else if (below.lo >= cfg_->chainLimit) {
            CfgChainRemoveLinks(cfg_, emit, 1);
            Remove(emit);
        }
    }

    Cfg* cfg_;
    int stamp_;
    EmitCount* counts_;  // By serial.
    PtrArray<IrInstruction*> stack_;
    bool changed_ = false;
};

}  // namespace

IrInstruction* CfgFindMemOutput(Cfg* cfg, int index) {
    for (IrInstruction* inst : cfg->instVector) {
        if (inst->live() && inst->is(Op::Export) && inst->dest().kind == RegKind::MEM &&
            inst->dest().number == index) {
            return inst;
        }
    }
    return nullptr;
}

IrInstruction* CfgChainFindStop(Cfg*, IrInstruction* inst, int source) {
    IrInstruction* link = inst->def(source);
    while (link->srcCount > 0 && !(IsChainNode(link) && link->live())) link = NextLink(link);
    return link;
}

// A store whose offset is a moved constant reads that constant itself.
bool CfgChainShortcut(Cfg* cfg, IrInstruction* inst, int source) {
    bool changed = false;
    ForEachLink(inst, source, [&](IrInstruction* store) {
        if (!IsOpcode272(store) || store->srcCount != 3) return;
        const IrInstruction* offset = store->def(2);
        if (InstWritesAllocatable(offset) && offset->is(OpClass::Move) &&
            offset->operand(1).select[kX] == kX && InstConstantComponent(offset->def(1), kX)) {
            InstAddUse(store, 2, offset->def(1), false, cfg->compiler);
            changed = true;
        }
    });
    return changed;
}

void CfgChainRemoveLinks(Cfg* cfg, IrInstruction* inst, int source) {
    ForEachLink(inst, source, [cfg](IrInstruction* link) {
        if (link->live()) InstRemove(link, false, cfg->compiler);
    });
}

bool CfgSimplifyOutputChain(Cfg* cfg, int index) {
    IrInstruction* end = CfgFindMemOutput(cfg, index);
    if (!end) return false;
    // The end of the program closes the last primitive by itself.
    if (IrInstruction* cut = end->def(1); cut->is(Op::OutputChainStart)) {
        InstRemove(cut, false, cfg->compiler);
        PointAt(end, cut->def(1));
    }
    if (end->def(1)->is(Op::OutputChainB)) InstChangeOpcode(end->def(1), Op::OutputChainA);
    return ChainSimplifier(cfg).Run(end);
}

void CfgLowerOutputsPerTarget(Cfg* cfg) {
    if (cfg->stage != Stage::Geometry) return;
    Target* target = cfg->compiler->target;
    const bool many = cfg->has(CfgFlag::ManyRenderTargets);
    bool changed = false;
    for (int index = 0; index < (many ? target->TargetOutputLowerCount() : 1); ++index) {
        if (many && !target->TargetOutputLowerCheck(index)) continue;
        if (CfgSimplifyOutputChain(cfg, index)) changed = true;
    }
    if (!changed) return;
    RunOutputOrdering(cfg, 0);
    CfgRenumberBlocks(cfg);
    SplitCriticalEdges(cfg, cfg->entryBlock, cfg->exitBlock);
}

}  // namespace k17::sc
