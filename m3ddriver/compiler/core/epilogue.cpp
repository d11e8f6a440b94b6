// The end of a program before scheduling: the allocations that exports have to follow, the position
// export, and the closing barrier.
#include <algorithm>

#include "backend/backend.h"
#include "core/inst_result.h"
#include "core/ir.h"
#include "core/pipeline.h"
#include "model/opcode_info.h"
#include "model/target.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

// The size operand counts from 0.
IrInstruction* NewAllocation(Cfg* cfg, Op op, RegKind resource, int exports) {
    IrInstruction* alloc = InstCreate(op, cfg->compiler);
    alloc->dest().kind = resource;
    alloc->dest().number = 0;
    alloc->classData.auxWord = std::max(exports - 1, 0);
    return alloc;
}

IrInstruction* NewOutputAllocation(Cfg* cfg, int exports) {
    return NewAllocation(cfg, cfg->stage == Stage::Pixel ? Op::AllocPixel : Op::AllocParameter,
                         RegKind::IC_RSC, exports);
}

PtrArray<IrInstruction*> ExportsOf(const Cfg* cfg) {
    PtrArray<IrInstruction*> exports(cfg->compiler->passArena());
    for (IrInstruction* inst : cfg->exitBlock->insts) {
        if (inst->live() && InstIsExport(inst)) exports.push_back(inst);
    }
    return exports;
}

void FinalizeSplitEnd(Cfg* cfg) {
    const PtrArray<IrInstruction*> exports = ExportsOf(cfg);
    const auto withPosition = [](const IrInstruction* inst) {
        return IsSpecialRegKind(inst->dest().kind);
    };
    const auto positions = static_cast<int>(std::ranges::count_if(exports, withPosition));
    cfg->finalInst = NewOutputAllocation(cfg, exports.size() - positions);
    cfg->finalInst2 = NewAllocation(cfg, Op::AllocPosition, RegKind::P_RSC, positions);
    BlockInsertAfterPhis(cfg->exitBlock, cfg->finalInst2);
    BlockInsertAfter(cfg->exitBlock, cfg->finalInst2, cfg->finalInst);
    for (IrInstruction* inst : exports) {
        InstAppendSourceDef(inst, withPosition(inst) ? cfg->finalInst2 : cfg->finalInst,
                            cfg->compiler);
    }
}

void FinalizeFixedLocations(Cfg* cfg) {
    CfgPropagateBlockFlags(cfg);
    IrInstruction *position = nullptr, *pointSize = nullptr;
    PtrArray<IrInstruction*> outputs(cfg->compiler->passArena());
    for (IrInstruction* inst : ExportsOf(cfg)) {
        if (inst->classData.decl.kind == RegKind::EP) {
            position = inst;
        } else if (inst->classData.decl.kind == RegKind::ES) {
            pointSize = inst;
        } else {
            outputs.push_back(inst);
        }
    }
    if (position) CfgCombinePosition(cfg, position, pointSize);

    IrInstruction* colour = cfg->ecExport;
    if (colour && colour->is(Op::ExportScalar, Op::ExportFogBlend) &&
        cfg->compiler->target->TargetExportFlag()) {
        colour->flags0.set(InstFlag::ExportDest);
        outputs.push_back(colour);
    }
    CfgMakeFinalInst(cfg, outputs.size());
    for (IrInstruction* inst : outputs) CfgLowerExport(cfg, cfg->finalInst, inst);
}

void FinalizeFloatingLocations(Cfg* cfg) {
    CfgMakeEntryFinalInst(cfg);
    for (IrInstruction* inst : ExportsOf(cfg)) {
        (inst->classData.decl.chained ? CfgLowerExportChain : CfgLowerExport)(cfg, cfg->finalInst,
                                                                              inst);
    }
}

// As early as the position and the memory exports allow, so that producers can export directly.
Block* EarliestAllocationBlock(Cfg* cfg) {
    Block* block = cfg->exitBlock;
    for (; block->idom; block = block->idom) {
        if (block->idom->flags.hasAny(BlockFlag::FeedsPosition, BlockFlag::ExportsToMemory,
                                      BlockFlag::AllocationFence)) {
            return BlockPredCount(block) == 1 ? block->idom : block;
        }
    }
    return block;
}

void MarkDominatedAfterAllocation(Cfg* cfg, Block* root) {
    PtrArray<Block*> pending(cfg->compiler->passArena());
    pending.push_back(root);
    while (!pending.empty()) {
        Block* block = pending.pop();
        block->flags.set(BlockFlag::AfterAllocation);
        for (Block* child : block->domChildren) pending.push_back(child);
    }
}

// Whether the producer can write the position register in place of its own.
bool CanWritePosition(IrInstruction* producer, Cfg* cfg) {
    return !producer->is(Op::Phi) && producer->srcCount > 0 && InstUseCount(producer, cfg) <= 1 &&
           !InstIsKind38(producer) && !producer->has(InstFlag::PhysicalDest) &&
           cfg->compiler->target->TargetInstQualifies(producer);
}

// The producer takes the export's place, so it has to compute just what the export would write.
bool CanReplaceExport(IrInstruction* exportInst, Cfg* cfg) {
    return CanWritePosition(exportInst->def(1), cfg) && InstIsPlainCopy(exportInst) &&
           !InstWritesConstantComponent(exportInst->def(1));
}

void WritePosition(Cfg* cfg, IrInstruction* inst, RegKind kind, CompSet components) {
    InstSetDeclaredDest(inst, cfg, kind, 0);
    inst->dest().mask = MaskRestrict(inst->dest().mask, components);
    InstAppendSourceDef(inst, cfg->finalInst2, cfg->compiler);
}

// Has the chain of partial writes behind the export write the register itself, as far as it can.
void MergeIntoProducers(Cfg* cfg, IrInstruction* exportInst, RegKind kind) {
    Compiler* compiler = cfg->compiler;
    CompSet needed = WrittenLanes(exportInst);
    IrInstruction* producer = exportInst->def(1);
    CfgRemoveInst(cfg, exportInst);
    InstRemove(exportInst, false, compiler);

    for (;;) {
        IrInstruction* earlier = producer->previousValue();
        if (earlier) InstDropPreviousValue(producer, false, compiler);
        WritePosition(cfg, producer, kind, needed);
        needed = needed & ~WrittenLanes(producer);
        if (!earlier || needed.empty()) return;

        if (!CanWritePosition(earlier, cfg) || !OpInfoCanFold(compiler, earlier) ||
            earlier->block != producer->block) {
            IrInstruction* move = InstCreate(Op::Move, compiler);
            InstAddUse(move, 1, earlier, false, compiler);
            move->operand(1).select = SwizzleRestrictToMask(Swizzle::Identity(), needed);
            WritePosition(cfg, move, kind, needed);
            BlockInsertBefore(producer->block, producer, move);
            return;
        }
        producer = earlier;
    }
}

bool CanMergePosition(Cfg* cfg, IrInstruction* position, IrInstruction* pointSize) {
    if (!CompilerOption(cfg->compiler, Option::MergePosition) || !CanReplaceExport(position, cfg)) {
        return false;
    }
    if (!pointSize) return OpInfoCanFold(cfg->compiler, position->def(1));
    return CanReplaceExport(pointSize, cfg) && pointSize->def(1)->block == position->def(1)->block;
}

bool FollowsAlpha(const IrInstruction* inst) {
    return InstIsMove(inst) || inst->is(Op::Phi) ||
           InRange(inst->opClass(), OpClass::Store, OpClass::LoadC);
}

// The last block on the way to the exit that needs the barrier behind it, or null.
Block* LastBlockNeedingBarrier(Cfg* cfg) {
    const auto needs = [](const Block* block) { return block->flags.has(BlockFlag::NeedsBarrier); };
    Block* block = BlockPred(cfg->exitBlock, 0);
    while (block && !block->IsBarrier()) {
        if (needs(block)) return block;
        if (auto* loopEnd = BlockAs<PostLoopFooterBlock>(block)) {
            if (needs(loopEnd->header)) return block;
            block = BlockFirstPlainPred(loopEnd->header);
        } else if (auto* ifEnd = BlockAs<IfFooterBlock>(block)) {
            if (needs(ifEnd->header)) return block;
            block = BlockPred(ifEnd->header, 0);
        } else {
            block = BlockPred(block, 0);
        }
    }
    return nullptr;
}

}  // namespace

// Reports the samplers that the alpha of a colour export depends on.
void CfgFinalizeOutputs(Cfg* cfg) {
    struct Item {
        IrInstruction* inst;
        int component;
    };
    PtrArray<Item> pending(cfg->compiler->passArena());
    // Above the stamp, `visitMark` holds a bit for each component already met.
    const auto visit = [&](IrInstruction* inst, int component) {
        const int met = std::max(inst->visitMark - cfg->stamp, 0);
        if ((met >> component & 1) != 0) return;
        inst->visitMark = cfg->stamp + (met | 1 << component);
        pending.push_back({inst, component});
    };
    for (IrInstruction* inst : ExportsOf(cfg)) {
        if (inst->dest().kind == RegKind::EC && DestWritesW(inst)) visit(inst, kW);
    }

    while (!pending.empty()) {
        const auto [inst, component] = pending.pop();
        if ((inst->info->infoFlags & kInfoRecordsResourceUse) != 0) {
            StageMarkConstant(inst->classData.slotNumber, cfg->compiler);
        }
        if (!FollowsAlpha(inst)) continue;
        for (int i = InstIsSampleOpcode(inst) ? 2 : 1; i <= InstFixedSourceCount(inst); ++i) {
            const CompSet read = OperandComponentsForMask(inst, i, CompSet::Only(component), cfg);
            for (int c = 0; c < kComponents; ++c) {
                int defined = c;
                if (!read.has(c) || !inst->def(i)) continue;
                if (auto* def = FindComponentDefinition(inst->def(i), c, &defined))
                    visit(def, defined);
            }
        }
    }
    cfg->stamp += static_cast<int>(CompSet::All().bits());
}

void CfgFinalize(Cfg* cfg) {
    Compiler* compiler = cfg->compiler;
    Target* target = compiler->target;
    RunStageOutputHooks(cfg);
    if (compiler->retry.spillInputs) TempPoolLayout(cfg);

    if (!target->TargetCfgFlagA()) {
        FinalizeFloatingLocations(cfg);
    } else if (target->TargetCfgFinalizeFlag()) {
        FinalizeSplitEnd(cfg);
    } else {
        FinalizeFixedLocations(cfg);
    }
    // Lowering leaves the counts as they were, since it judges producers by them.
    CfgRecountUses(cfg);
    cfg->flags.set(CfgFlag::Finalized);
    target->TargetFinalizeCfg(cfg, compiler);
}

void CfgMakeFinalInst(Cfg* cfg, int exportCount) {
    if (IsOneOf(cfg->stage, Stage::Vertex, Stage::Pixel, Stage::Geometry)) {
        cfg->finalInst = NewOutputAllocation(cfg, exportCount);
    }
    IrInstruction* alloc = cfg->finalInst;
    if (!alloc) return;
    alloc->classData.auxWord = std::max(exportCount - 1, 0);

    const bool many = exportCount > cfg->compiler->target->exportAllocThreshold;
    Block* block = many ? cfg->exitBlock : EarliestAllocationBlock(cfg);
    ListUnlink(alloc);
    BlockInsertAfterPhis(block, alloc);
    if (!many && cfg->finalSource) InstAppendSourceDef(alloc, cfg->finalSource, cfg->compiler);
    MarkDominatedAfterAllocation(cfg, block);
}

void CfgMakeEntryFinalInst(Cfg* cfg) {
    cfg->finalInst = NewAllocation(cfg, Op::AllocPosition, RegKind::IC_RSC, 0);
    BlockPrependInst(cfg->entryBlock, cfg->finalInst);
    for (Block* block : cfg->blocks) block->flags.set(BlockFlag::AfterAllocation);
}

void CfgCombinePosition(Cfg* cfg, IrInstruction* position, IrInstruction* pointSize) {
    cfg->finalInst2 = NewAllocation(cfg, Op::AllocPosition, RegKind::P_RSC, 0);
    if (cfg->stage != Stage::Vertex || !position) return;
    if (pointSize) cfg->finalInst2->classData.auxWord = 1;

    const bool merge = CanMergePosition(cfg, position, pointSize);
    BlockInsertAfterPhis(merge ? position->def(1)->block : position->block, cfg->finalInst2);
    for (IrInstruction* inst : {position, pointSize}) {
        if (!inst) continue;
        if (merge) {
            MergeIntoProducers(cfg, inst, inst == position ? RegKind::EP : RegKind::ES);
        } else {
            InstAppendSourceDef(inst, cfg->finalInst2, cfg->compiler);
        }
    }
}

void CfgInsertBarriers(Cfg* cfg) {
    if (!cfg->barrierTemplate) return;
    for (Block* block : cfg->blocks) {
        if (!block->flags.has(BlockFlag::NeedsBarrier)) continue;
        for (Block* header = RegionFindHeader(cfg, block);
             header && !header->flags.has(BlockFlag::NeedsBarrier);
             header = RegionFindHeader(cfg, header)) {
            header->flags.set(BlockFlag::NeedsBarrier);
        }
    }

    Block* last = LastBlockNeedingBarrier(cfg);
    if (!last) return;
    Block* barrier = BarrierBlockCtor(InstNew(cfg->barrierTemplate, cfg->compiler), cfg->compiler);
    CfgInsertBlockAfter(cfg, last, barrier);
    BlockAddEdge(last, barrier);
}

}  // namespace k17::sc
