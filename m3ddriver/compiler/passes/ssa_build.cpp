// Construction of SSA form: phis at the dominance frontiers of the registers that live across
// blocks, then renaming along the dominator tree.
//
// A subroutine is renamed once, at its first call. Every temporary that it touches comes in through
// a phi at its entry, with a source for each call, and every one that it writes is copied out at
// the point of return. No value of a subroutine is therefore read across another call of it.
#include "backend/backend.h"
#include "core/ir.h"
#include "core/pipeline.h"
#include "core/value_record.h"
#include "model/opcode_info.h"
#include "model/target.h"
#include "passes/dominators.h"
#include "passes/passes.h"
#include "rewrite/rewrite.h"

namespace k17::sc {
namespace {

bool IsGlobal(const VReg* reg) { return reg && reg->vflags.has(VRegFlag::Global); }

VReg* WrittenRegister(const IrInstruction* inst) {
    return inst->dstCount > 0 ? inst->dest().reg : nullptr;
}

template <typename Visitor>
void ForEachBlockOf(SubrEntryBlock* entry, Visitor visit) {
    for (Block* block = entry; block && block->subrEntry == entry; block = block->Next())
        visit(block);
}

// The global temporaries that a subroutine touches, and those that it writes.
PtrArray<VReg*>& Parameters(SubrEntryBlock* entry) { return entry->extraList; }
PtrArray<VReg*>& Results(SubrEntryBlock* entry) { return entry->exitBlock->extraList; }

void NoteOnce(PtrArray<VReg*>& list, VReg* reg) {
    if (IsGlobal(reg) && reg->IsTemp() && !list.contains(reg)) list.push_back(reg);
}

void SummariseSubroutine(SubrEntryBlock* entry, int stamp) {
    if (std::exchange(entry->visitStamp, stamp) == stamp) return;
    ForEachBlockOf(entry, [&](Block* block) {
        for (const IrInstruction* inst : block->insts) {
            for (int i = 0; i <= inst->srcCount; ++i)
                NoteOnce(Parameters(entry), inst->operand(i).reg);
            NoteOnce(Results(entry), WrittenRegister(inst));
        }
        if (const auto* call = BlockAs<CallBlock>(block)) {
            SummariseSubroutine(call->callee, stamp);
            for (VReg* reg : Parameters(call->callee)) NoteOnce(Parameters(entry), reg);
            for (VReg* reg : Results(call->callee)) NoteOnce(Results(entry), reg);
        }
    });
}

class PhiPlacement {
public:
    explicit PhiPlacement(Cfg* cfg)
        : cfg_(cfg),
          arena_(cfg->compiler->passArena()),
          registers_(arena_),
          writers_(ArenaArray<PtrArray<Block*>>(arena_, cfg->compiler->regSerial)) {}

    void Run() {
        for (Block* block : cfg_->blocks) {
            for (const IrInstruction* inst : block->insts) NoteWrite(WrittenRegister(inst), block);
            if (const auto* call = BlockAs<CallBlock>(block)) {
                for (VReg* reg : Results(call->callee)) NoteWrite(reg, BlockSucc(block, 0));
            }
        }
        for (VReg* reg : registers_) PlacePhis(reg);
    }

private:
    void NoteWrite(VReg* reg, Block* block) {
        if (!IsGlobal(reg)) return;
        PtrArray<Block*>& writers = writers_[reg->serial];
        if (writers.empty()) {
            ArenaArrayInit(&writers, arena_);
            registers_.push_back(reg);
        }
        if (writers.empty() || writers.back() != block) writers.push_back(block);
    }

    void PlacePhis(VReg* reg) {
        const int hasPhi = ++cfg_->stamp;
        for (PtrArray<Block*>& pending = writers_[reg->serial]; !pending.empty();) {
            for (Block* join : pending.pop()->domFrontier) {
                if (std::exchange(join->visitStamp, hasPhi) == hasPhi) continue;
                IrInstruction* phi = InstCreate(Op::Phi, cfg_->compiler);
                InstSetOperand(phi, 0, reg);
                phi->srcCount = BlockPredCount(join);
                VRegAddDef(reg, phi);
                BlockPrependInst(join, phi);
                pending.push_back(join);
            }
        }
    }

    Cfg* cfg_;
    Arena* arena_;
    PtrArray<VReg*> registers_;
    PtrArray<Block*>* writers_;  // By register serial.
};

class Renamer {
public:
    explicit Renamer(Cfg* cfg) : compiler_(cfg->compiler) {}

    void RenameRoutine(Block* entry) {
        struct Step {
            Block* block;
            int nextChild;
        };
        PtrArray<Step> path(compiler_->passArena());
        const auto descend = [&](Block* block) {
            Enter(block);
            path.push_back({block, 0});
        };
        descend(entry);
        while (!path.empty()) {
            Step& step = path.back();
            if (step.nextChild == step.block->domChildren.size()) {
                Leave(path.pop().block);
            } else if (Block* child = step.block->domChildren[step.nextChild++];
                       !child->IsSubrEntry()) {
                descend(child);
            }
        }
    }

private:
    void Enter(Block* block) {
        block->domDepth = block->idom ? block->idom->domDepth + 1 : 0;
        // The phis of a subroutine's entry are on the stacks already.
        if (!block->IsSubrEntry()) {
            for (IrInstruction* inst : block->insts) Rename(inst, block);
        }
        if (auto* call = BlockAs<CallBlock>(block)) FollowCall(call);
        if (auto* exit = BlockAs<SubrExitBlock>(block)) NoteResults(exit);
        for (Block* succ : block->succs) {
            if (!succ->IsSubrEntry()) FillPhis(succ, block);
        }
    }

    static void Leave(Block* block) {
        if (const auto* call = BlockAs<CallBlock>(block)) BlockPopRegs(call->callee->exitBlock);
        BlockPopRegs(block);
    }

    void Rename(IrInstruction* inst, Block* block) {
        if (!inst->is(Op::Phi)) {
            for (int i = 1; i <= inst->srcCount; ++i) {
                if (!inst->def(i)) Resolve(inst, i, block);
            }
        }
        VReg* reg = inst->dest().reg;
        if (!reg) return;
        if (inst->dstCount > 0) VRegSetDestLocation(reg, inst);
        BlockAddRegs(block, reg, InstEnsureValueRecord(inst, compiler_));
    }

    void Resolve(IrInstruction* inst, int i, Block* block) {
        VReg* reg = inst->operand(i).reg;
        if (const ValueRecord* value = reg ? VRegMaterialize(reg, block, compiler_) : nullptr) {
            InstAddUse(inst, i, value->inst, false, compiler_);
        } else if (i == inst->srcCount && inst->has(InstFlag::PreviousValue)) {
            // An index register has no earlier value to keep.
            InstDropPreviousValue(inst, false, compiler_);
        } else {
            CompilerAbort(compiler_, Status::BadProgram);
        }
    }

    void FillPhis(Block* join, Block* pred) {
        const int source = BlockFindPred1(join, pred);
        for (IrInstruction* phi = join->beginInst->Next(); phi->is(Op::Phi); phi = phi->Next()) {
            ValueRecord* value = VRegMaterialize(phi->dest().reg, pred, compiler_);
            InstAddUse(phi, source, value->inst, false, compiler_);
            ValueListSet(phi, source, value);
        }
    }

    // Asking for a register on either side of a call is what makes its phi and its copy.
    void FollowCall(CallBlock* call) {
        SubrEntryBlock* callee = call->callee;
        const int context = BlockFindChild(callee, call);
        ForEachBlockOf(callee, [context](Block* block) { block->callContext = context; });

        call->ctxFlag = true;
        for (VReg* reg : Parameters(callee)) VRegMaterialize(reg, callee, compiler_);
        if (!callee->flags.has(BlockFlag::RegionMark)) {
            BlockRegionMark(callee);
            RenameRoutine(callee);
        }
        call->ctxFlag = false;

        BlockReleaseRegs(callee->exitBlock);
        for (VReg* reg : Results(callee)) VRegMaterialize(reg, BlockSucc(call, 0), compiler_);
    }

    void NoteResults(SubrExitBlock* exit) {
        for (VReg* reg : Results(exit->entryBlock)) {
            BlockAddRegs(exit, reg, VRegMaterialize(reg, exit, compiler_));
        }
        BlockRegisterLiveRegs(exit);
    }

    Compiler* compiler_;
};

void StartExportLists(Cfg* cfg) {
    Arena* arena = cfg->compiler->irArena();
    cfg->exportComponentList = PtrArrayNew<ExportComponentRecord*>(arena);
    for (auto** list : {&cfg->generalExportList, &cfg->colourExportList, &cfg->fogExportList}) {
        *list = PtrArrayNew<ExportRecord*>(arena);
    }
}

void PackExportLists(Cfg* cfg) {
    RenumberExportRegisters(cfg, ExportClass::Colour, cfg->colourExportList);
    if (!CompilerOption(cfg->compiler, Option::PackExports)) return;
    PackExports(cfg, ExportClass::General, cfg->generalExportList);
    if (cfg->compiler->target->TargetSsaRenameFlagB()) {
        PackExports(cfg, ExportClass::Colour, cfg->colourExportList);
    }
}

// List order meets a definition before its uses, but for those through phis and returns.
void NumberValues(Cfg* cfg) {
    Compiler* compiler = cfg->compiler;
    const bool packs = compiler->target->TargetSsaRenameFlagA(cfg);
    if (packs) StartExportLists(cfg);
    ForEachInstruction(cfg, [&](IrInstruction* inst) {
        ValueRecord* record = InstEnsureValueRecord(inst, compiler);
        if (CompilerOption(compiler, Option::ValueNumbering)) {
            ValueSimplifyOperands(record);
            ValueRecordCommit(record);
        }
        if (packs) ClassifyExport(cfg, record);
    });
    if (packs) PackExportLists(cfg);
}

}  // namespace

void RenameSsaValues(Cfg* cfg) {
    Compiler* compiler = cfg->compiler;
    compiler->target->TargetSsaHookA(compiler);
    Renamer(cfg).RenameRoutine(cfg->entryBlock);
    cfg->flags.set(CfgFlag::Ssa);
    CfgRecountUses(cfg);
    NumberValues(cfg);
    compiler->target->TargetSsaHookB(compiler);
}

void RunSsaBuild(Cfg* cfg) {
    BuildDominatorTree(cfg);
    const int stamp = ++cfg->stamp;
    for (SubrEntryBlock* entry : cfg->subroutines) SummariseSubroutine(entry, stamp);
    PhiPlacement(cfg).Run();
    cfg->globalValues = nullptr;

    RenameSsaValues(cfg);
    CfgDropRegisters(cfg);
    CfgRecountUses(cfg);
    CfgBlockLevels(cfg);
    cfg->compiler->target->TargetSsaHook(cfg);
}

}  // namespace k17::sc
