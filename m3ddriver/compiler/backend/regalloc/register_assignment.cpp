// Maps every temporary to a physical register: numbers the values as graph nodes, then runs rounds
// of liveness, coalescing and colouring.
#include "backend/regalloc/register_assignment.h"

#include <algorithm>

#include "backend/regalloc/issue_groups.h"
#include "backend/regalloc/liveness.h"

namespace k17::sc {
namespace {

// The graph's size grows with the square of this.
constexpr int kNodeLimit = 8192;

template <typename Visitor>
void ForEachValue(const Cfg* cfg, Visitor visit) {
    ForEachInstruction(cfg, [&](IrInstruction* inst) {
        if (IsValue(inst)) visit(inst);
    });
}

// Whatever its kind, a value occupies a register; on a target with one class, one of that class.
int NodeClass(const IrInstruction* value, const Cfg* cfg) {
    const int regClass = InstRegisterClass(value, cfg);
    return regClass >= 0 && regClass < cfg->compiler->target->registerClassCount ? regClass
                                                                                 : kTempClass;
}

void RegAssignSetupMaps(Cfg* cfg) {
    Compiler* compiler = cfg->compiler;
    cfg->tempsMade = compiler->allocCounter + 1;
    cfg->precolouredCount = RegPoolCountUsed(cfg);
    cfg->tempsMade2 = cfg->precolouredCount + cfg->tempsMade;
    cfg->tempCount = cfg->tempsMade2;
    if (cfg->tempsMade2 >= kNodeLimit) CompilerAbort(compiler, Status::OutOfRegisters);

    const int registers = CfgTableSizes(compiler->target, compiler);
    cfg->tempCapacity = registers * (cfg->tempsMade2 / registers + 2);
    for (std::int32_t** map : {&cfg->tempClass, &cfg->tempReg, &cfg->precolouredIndex}) {
        *map = ArenaArray<std::int32_t>(compiler->irArena(), cfg->tempCapacity);
        std::fill_n(*map, cfg->tempCapacity, -1);
    }
}

// The physical registers come first, class by class in order of appearance. After the first round
// the virtual ones already have their node numbers.
void RegAssignNumberNodes(Cfg* cfg, bool retry) {
    InterferenceGraph* graph = cfg->graph;
    ForEachValue(cfg, [&](const IrInstruction* value) {
        if (!value->has(InstFlag::PhysicalDest)) return;
        std::int32_t& index = cfg->precolouredIndex[value->dest().number];
        if (index < 0) index = graph->precolouredCount[NodeClass(value, cfg)]++;
    });
    std::array<int, kRegisterClasses> offsets{};
    for (int c = 1; c < kRegisterClasses; ++c)
        offsets[c] = offsets[c - 1] + graph->precolouredCount[c - 1];

    ForEachValue(cfg, [&](IrInstruction* value) {
        const int regClass = NodeClass(value, cfg);
        std::int32_t& number = value->dest().number;
        if (value->has(InstFlag::PhysicalDest)) {
            const int reg = number;
            number = offsets[regClass] + cfg->precolouredIndex[reg];
            cfg->tempReg[number] = reg;
        } else {
            if (!retry) number += graph->precoloured;
            if (number < graph->precoloured || number >= cfg->tempsMade2) {
                CompilerAbort(cfg->compiler, Status::BadProgram);
            }
            if (cfg->tempClass[number] < 0) ++graph->virtualCount[regClass];
        }
        cfg->tempClass[number] = regClass;
    });
    cfg->registerStage = kRegistersNumbered;
}

class AssignmentRounds {
public:
    AssignmentRounds(Cfg* cfg, const PtrArray<RegisterGroupRecord*>& groups)
        : cfg_(cfg),
          compiler_(cfg->compiler),
          target_(compiler_->target),
          groups_(groups),
          freeRegs_(Snapshot(cfg->freeRegs)),
          assignableRegs_(Snapshot(cfg->assignableRegs)),
          removed_{PtrArray<IrInstruction*>(compiler_->passArena()),
                   PtrArray<IrInstruction*>(compiler_->passArena())} {}

    void Run() {
        CfgBlockLevels(cfg_);
        if (target_->has(Capability::IndexedTemps)) RegAssignMarkConstantSourced(cfg_);
        for (bool retry = false;; retry = true) {
            cfg_->graph = ArenaNew<InterferenceGraph>(compiler_->passArena(), cfg_, compiler_);
            const bool overflowed = Colour(cfg_->graph, retry);
            if (overflowed) PrepareRetry(cfg_->graph);
            GraphRelease(cfg_->graph);
            if (!overflowed) break;
        }
        ReviveRemoved([&](IrInstruction* inst) { InstRemove(inst, false, compiler_); });
    }

private:
    BitVector* Snapshot(const BitVector* set) const {
        return BitVectorEnlarged(set, set->bitCount, compiler_->passArena());
    }

    template <typename Visitor>
    void ReviveRemoved(Visitor then) {
        for (PtrArray<IrInstruction*>& list : removed_) {
            for (IrInstruction* inst : list) {
                inst->flags0.set(InstFlag::Live);
                then(inst);
            }
            list.clear();
        }
    }

    bool Colour(InterferenceGraph* graph, bool retry) {
        RegAssignNumberNodes(cfg_, retry);
        target_->TargetComputeLiveness(graph, cfg_, compiler_);
        if (retry) RegAssignMarkNoSpill(graph);
        target_->TargetCoalesceMoves(graph, cfg_, retry, &removed_[0], &removed_[1],
                                     CfgLevelOrder(cfg_), compiler_);
        LivenessFreeBlockSets(cfg_);
        if (!groups_.empty()) {
            GraphFoldGroups(graph, groups_);
            if (retry) RegAssignMarkNoSpill(graph);
        }
        if (!groups_.empty() || retry) GraphSpillCosts(graph);
        return GraphColour(graph, retry);
    }

    void PrepareRetry(InterferenceGraph* graph) {
        ReviveRemoved([](IrInstruction*) {});
        if (!cfg_->has(CfgFlag::Overflowed)) {
            RegAssignFirstOverflow(compiler_);
            budget_ = graph->precolouredCount[kTempClass];
            cfg_->flags.set(CfgFlag::Overflowed);
        }
        const int uncoloured = BitVectorCount(graph->overflow);
        compiler_->retry.largestSpillCount =
            std::max(compiler_->retry.largestSpillCount, uncoloured);
        if ((uncoloured == 0 && budget_ == 0) ||
            cfg_->assignRounds >= compiler_->limits.assignRoundLimit) {
            CompilerAbort(compiler_, Status::OutOfRegisters);
        }

        ++cfg_->assignRounds;
        target_->TargetRegAssignHookA(cfg_, graph);
        target_->TargetRegAssignHookB(cfg_, graph);
        BitVectorCopyWords(cfg_->freeRegs, freeRegs_);
        BitVectorCopyWords(cfg_->assignableRegs, assignableRegs_);
        RegAssignDemotePrecoloured(cfg_, graph, uncoloured > 0, &budget_);
        RegAssignSetupMaps(cfg_);
    }

    Cfg* cfg_;
    Compiler* compiler_;
    Target* target_;
    const PtrArray<RegisterGroupRecord*>& groups_;
    BitVector* freeRegs_;  // The pool as it was before the first round.
    BitVector* assignableRegs_;
    std::array<PtrArray<IrInstruction*>, 2> removed_;  // Not live, but still in their blocks.
    int budget_ = 0;  // The precoloured nodes that may keep their registers.
};

bool StandsAlone(const IrInstruction* inst) {
    return inst->is(OpClass::Store, OpClass::StoreB, OpClass::ResourceStore) ||
           IsMoveWithFlag(inst);
}

}  // namespace

void RunRegisterAssignment(Cfg* cfg) {
    Compiler* compiler = cfg->compiler;
    const Target* target = compiler->target;
    TempPoolAssignArrays(cfg);
    PtrArray<RegisterGroupRecord*> groups(compiler->passArena());
    TargetLowerShaderInfo(cfg, &groups);
    if (!target->has(Capability::SharedIndexRegisters) ||
        target->has(Capability::ReservedIndexRegisters)) {
        RegAssignBindIndexedRegisters(cfg);
    }

    ForEachValue(cfg, [cfg](const IrInstruction* value) {
        if (value->has(InstFlag::PhysicalDest)) RegPoolMarkUsed(cfg, value->dest().number);
    });
    RegAssignSetupMaps(cfg);
    cfg->tempBase = cfg->precolouredCount;
    if (compiler->allocCounter < 0) return;

    cfg->scratchDecl = nullptr;
    cfg->flags.set(CfgFlag::NodesMapped);
    AssignmentRounds(cfg, groups).Run();
    if (cfg->assignRounds > 0) RenumberScratchSlots(cfg);
}

int InstRegisterClass(const IrInstruction* inst, const Cfg* cfg) {
    const IrOperand& dest = inst->dest();
    if (dest.kind != RegKind::R) return dest.kind == RegKind::Rt ? kSecondFileClass : -1;
    if (!inst->has(InstFlag::PhysicalDest)) return kTempClass;
    for (int c = 0; c < kRegisterClasses; ++c) {
        if (dest.number >= cfg->classStart[c] && dest.number < cfg->classEnd[c]) return c;
    }
    return -1;
}

int InstDestPhysReg(Cfg* cfg, const IrInstruction* inst) {
    const IrOperand& dest = inst->dest();
    if (dest.kind == RegKind::K) return dest.number;
    if (inst->is(OpClass::Anchor)) return 0;
    if (dest.kind == RegKind::Vx || !IsValue(inst)) return dest.number;
    if (dest.mask == WriteMask::None()) return 0;
    const bool physical =
        inst->has(InstFlag::PhysicalDest) ||
        cfg->compiler->registerAssignmentMode == RegisterAssignmentMode::Preassigned;
    return physical && !cfg->has(CfgFlag::NodesMapped) ? dest.number : cfg->tempReg[dest.number];
}

bool IsSequencedClass(const IrInstruction* inst) {
    using enum OpClass;
    return inst->is(Allocation, FetchAlu, TextureFetchMulti, TextureFetch, VertexFetch, LoadC,
                    ResourceLoad, ResourceReturn, ResourceAccessA, ResourceAccessB,
                    ResourceCounter) ||
           inst->is(Op::ConstantBufferLoad);
}

IrInstruction* RegAssignSkipToAnchor(IrInstruction* inst) {
    if (inst->is(OpClass::BlockBegin) || StandsAlone(inst)) return inst;
    const auto skipWhile = [&](auto belongs) {
        while (!inst->has(InstFlag::Wait) && belongs(inst->Prev())) inst = inst->Prev();
        return inst;
    };
    if (IsSequencedClass(inst)) return skipWhile(IsSequencedClass);
    if (!inst->has(InstFlag::ExportDest)) return GroupStart(inst);
    return skipWhile([](const IrInstruction* other) { return other->has(InstFlag::ExportDest); });
}

IrInstruction* RegAssignSkipToGroupEnd(IrInstruction* inst) {
    if (inst->is(OpClass::BlockEnd) || StandsAlone(inst)) return inst;
    if (!IsSequencedClass(inst)) return GroupEnd(inst);
    while (IsSequencedClass(inst->Next()) && !inst->Next()->has(InstFlag::Wait))
        inst = inst->Next();
    return inst;
}

}  // namespace k17::sc
