// Turns an export into writes of the export register by the instructions that produce its value,
// with moves where a producer cannot. Use counts are left untouched throughout: they say what a
// producer fed before lowering began.
#include <algorithm>

#include "core/inst_result.h"
#include "core/ir.h"
#include "core/pipeline.h"
#include "model/opcode_info.h"
#include "model/target.h"
#include "rewrite/rewrite.h"

namespace k17::sc {
namespace {

struct ExportRegister {
    RegKind kind;
    int number;
};

ExportRegister RegisterOf(const IrInstruction* exportInst) {
    return {exportInst->dest().kind, exportInst->dest().number};
}

Swizzle PlanOf(const IrInstruction* exportInst) {
    return Swizzle::From([&](int k) {
        switch (exportInst->dest().mask[k]) {
        case Write::Result:
            return exportInst->operand(1).select[k];
        case Write::Zero:
            return kSelectZero;
        case Write::One:
            return kSelectOne;
        default:
            return kUnused;
        }
    });
}

WriteMask MaskOfPlan(Swizzle plan) {
    return WriteMask::From([&](int k) {
        if (plan.uses(k)) return Write::Result;
        return plan[k] == kSelectZero  ? Write::Zero
               : plan[k] == kSelectOne ? Write::One
                                       : Write::Keep;
    });
}

Swizzle SelectorsOfPlan(Swizzle plan) {
    return SwizzleRestrictToMask(plan, CompSetFromMask(MaskOfPlan(plan)));
}

CompSet ComponentsSetTo(WriteMask mask, Write write) {
    return CompSet::From([&](int k) { return mask[k] == write; });
}

void WriteExport(Cfg* cfg, IrInstruction* inst, ExportRegister reg, IrInstruction* finalInst) {
    InstSetDeclaredDest(inst, cfg, reg.kind, reg.number);
    InstAppendSourceDef(inst, finalInst, cfg->compiler);
}

void WriteZeros(Cfg* cfg, IrInstruction* move, CompSet components) {
    move->operand(1).select = Swizzle::Identity();
    SetOperandImmediateF32(move, cfg, 1, 0.0f, 0.0f, 0.0f, 0.0f);
    move->dest().mask =
        MaskUnion(MaskRestrict(move->dest().mask, ~components), MaskFromCompSet(components));
}

// An export word cannot both zero some components and keep others.
CompSet ZerosThatNeedAMove(const IrInstruction* inst) {
    return DestIsPartial(inst) ? ComponentsSetTo(inst->dest().mask, Write::Zero) : CompSet::None();
}

void SplitOffZeros(Cfg* cfg, IrInstruction* inst, IrInstruction* finalInst) {
    const CompSet zeros = ZerosThatNeedAMove(inst);
    if (zeros.empty()) return;
    IrInstruction* move = InstCreate(Op::Move, cfg->compiler);
    move->dest().mask = WriteMask::None();
    WriteExport(cfg, move, RegisterOf(inst), finalInst);
    WriteZeros(cfg, move, zeros);
    inst->dest().mask = MaskRestrict(inst->dest().mask, ~zeros);
    BlockInsertAfter(inst->block, inst, move);
}

IrInstruction* LaterOf(IrInstruction* source, IrInstruction* finalInst) {
    if (!finalInst) return source;
    if (source->block == finalInst->block)
        return InstDominates(source, finalInst) ? finalInst : source;
    return source->block->flags.has(BlockFlag::AfterAllocation) ? source : finalInst;
}

void PlaceBehind(IrInstruction* where, IrInstruction* move) {
    if (auto* loop = BlockAs<LoopHeaderBlock>(where->block)) {
        BlockInsertAfterPhis(loop->postFooter, move);
    } else if (where->is(Op::Phi)) {
        BlockInsertAfterPhis(where->block, move);
    } else {
        BlockInsertAfter(where->block, where, move);
    }
}

class ExportLowering {
public:
    ExportLowering(Cfg* cfg, IrInstruction* finalInst, ExportRegister reg)
        : cfg_(cfg),
          compiler_(cfg->compiler),
          finalInst_(finalInst),
          reg_(reg),
          pending_(compiler_->passArena()) {}

    void Run(IrInstruction* producer, Swizzle plan) {
        pending_.push_back({producer, plan});
        while (!pending_.empty()) {
            const Request request = pending_.pop();
            Lower(request.producer, request.plan);
        }
    }

private:
    struct Request {
        IrInstruction* producer;
        Swizzle plan;
    };

    bool CanWrite(IrInstruction* producer, Swizzle plan) const {
        return CfgExportCanRead(producer, plan, compiler_);
    }

    void ExportByMove(IrInstruction* source, Swizzle plan) {
        if (plan == Swizzle::None()) return;
        CfgMakeExportMove(cfg_, source, finalInst_, reg_.kind, reg_.number, plan);
    }

    void Lower(IrInstruction* producer, Swizzle plan) {
        if (producer->is(OpClass::Anchor)) {
            // Undefined components need no write; the constants of the plan still do.
            return ExportByMove(producer,
                                SwizzleRestrictToMask(plan, ~CompSetFromMask(MaskOfPlan(plan))));
        }
        if (producer->is(OpClass::Gather) && CanWrite(producer, plan)) {
            producer = HoistThroughDef(producer, compiler_);
        }

        // What its previous value has to supply, and what it supplies itself.
        IrInstruction* previous = producer->previousValue();
        const CompSet passed = CompSet::From(
            [&](int k) { return plan.uses(k) && !DestWritesComponent(producer, plan[k]); });
        const Swizzle own = SwizzleRestrictToMask(plan, ~passed);

        if (SelectorsOfPlan(own) == Swizzle::None() || !CanWrite(producer, own)) {
            return ExportByMove(producer, plan);
        }
        if (producer->is(Op::Phi)) return LowerPhi(producer, plan, own);
        if (previous) {
            if (!passed.empty())
                pending_.push_back({previous, SwizzleRestrictToMask(plan, passed)});
            InstDropPreviousValue(producer, false, compiler_);
        }
        // A definer in another block may run on paths where the copy does not.
        if (InstIsPlainTemp(producer) && producer->def(1)->block == producer->block &&
            CanWrite(producer->def(1), own)) {
            pending_.push_back({producer->def(1), own});
            InstRemove(producer, false, compiler_);
        } else {
            RewriteAsExport(producer, own);
        }
    }

    void LowerPhi(IrInstruction* phi, Swizzle plan, Swizzle own) {
        for (int i = 1; i <= phi->srcCount; ++i) {
            if (phi->def(i)->is(Op::Phi) || !CanWrite(phi->def(i), own))
                return ExportByMove(phi, plan);
        }
        for (int i = 1; i <= phi->srcCount; ++i) pending_.push_back({phi->def(i), own});
        InstRemove(phi, false, compiler_);
    }

    void RewriteAsExport(IrInstruction* producer, Swizzle plan) {
        const Swizzle selectors = SelectorsOfPlan(plan);
        if (OpInfoCanFold(compiler_, producer)) {
            for (int i = InstFixedSourceCount(producer); i >= 1; --i) {
                producer->operand(i).select =
                    SwizzleCompose(producer->operand(i).select, selectors);
            }
        }
        WriteExport(cfg_, producer, reg_, finalInst_);
        producer->dest().mask = MaskOfPlan(plan);
        SplitOffZeros(cfg_, producer, finalInst_);

        if (producer->is(OpClass::Move) && InstIsPlainCopy(producer) &&
            InstIsConstant(producer->def(1)) && TargetEncodesOnes()) {
            CfgFoldExportScale(cfg_, producer);
        }
    }

    bool TargetEncodesOnes() const {
        constexpr float kOnes[] = {1.0f, 1.0f, 1.0f, 1.0f};
        std::uint32_t encoding = 0;
        return compiler_->target->TargetLiteralMatch(kOnes, &encoding, Swizzle::Identity(),
                                                     compiler_);
    }

    Cfg* cfg_;
    Compiler* compiler_;
    IrInstruction* finalInst_;
    ExportRegister reg_;
    PtrArray<Request> pending_;
};

// For an export whose value comes through the copies of relatively indexed outputs: those copies,
// and the phis and selects above them, are made to write the export register. Meanwhile `aux` holds
// the components of a value that are not in that register yet.
class ChainLowering {
public:
    ChainLowering(Cfg* cfg, IrInstruction* exportInst)
        : cfg_(cfg),
          compiler_(cfg->compiler),
          reg_(RegisterOf(exportInst)),
          exported_(WrittenLanes(exportInst)),
          patches_(compiler_->passArena()) {}

    // Answers the components that the export itself still has to write.
    CompSet Run(IrInstruction* value) {
        Walk(value);
        while (!patches_.empty()) Patch(patches_.pop());
        return exported_ & value->aux;
    }

private:
    struct Source {
        IrInstruction* user;
        int index;
    };

    static int FirstFollowedSource(const IrInstruction* inst) {
        if (inst->is(Op::Phi)) return 1;
        if (InstIsSampleOpcode(inst)) return 2;
        return inst->has(InstFlag::PreviousValue) ? inst->srcCount : inst->srcCount + 1;
    }

    void Walk(IrInstruction* value) {
        const int stamp = ++cfg_->stamp;
        PtrArray<Source> path(compiler_->passArena());
        const auto enter = [&](IrInstruction* inst) {
            if (!inst || inst->visitMark == stamp) return;
            inst->visitMark = stamp;
            inst->aux = WrittenLanes(inst);
            path.push_back({inst, FirstFollowedSource(inst)});
        };
        enter(value);
        while (!path.empty()) {
            Source& top = path.back();
            if (top.index > top.user->srcCount) {
                Finish(path.pop().user);
            } else {
                enter(top.user->def(top.index++));
            }
        }
    }

    void Claim(IrInstruction* inst) {
        InstSetDeclaredDest(inst, cfg_, reg_.kind, reg_.number);
        inst->aux = CompSet::None();
    }

    void Finish(IrInstruction* inst) {
        const CompSet written = WrittenLanes(inst);
        const auto isPending = [&](int i) {
            return inst->def(i) && !(inst->def(i)->aux & written).empty();
        };
        const auto isPartlyExported = [&](int i) {
            return inst->def(i) && !(written & ~inst->def(i)->aux).empty();
        };

        if (InstIsOutputA(inst)) {
            Claim(inst);
            if (inst->previousValue() && isPending(inst->srcCount))
                patches_.push_back({inst, inst->srcCount});
            return;
        }
        if (inst->is(Op::Phi)) {
            int source = 1;
            while (source <= inst->srcCount && !isPartlyExported(source)) ++source;
            if (source > inst->srcCount) return;
            Claim(inst);
            for (int i = 1; i <= inst->srcCount; ++i) {
                if (isPending(i)) patches_.push_back({inst, i});
            }
            return;
        }
        if (InstIsSampleOpcode(inst) && (isPartlyExported(2) || isPartlyExported(3))) {
            ExpandConditionalSelect(inst, isPartlyExported(2) ? 2 : 3, compiler_);
            Claim(inst);
            patches_.push_back({inst, 3});
        }
        if (const IrInstruction* previous = inst->previousValue()) {
            inst->aux = written | previous->aux;
            if (previous->dest().kind == reg_.kind) InstDropPreviousValue(inst, false, compiler_);
        }
    }

    // Moves a value that a claimed instruction merges into the export register first.
    void Patch(Source source) {
        IrInstruction* user = source.user;
        IrInstruction* def = user->def(source.index);
        if (def->dest().kind == reg_.kind || def->is(OpClass::Anchor)) return;

        IrInstruction* move = InstCreate(Op::Move, compiler_);
        InstAddUse(move, 1, def, false, compiler_);
        InstSetDeclaredDest(move, cfg_, reg_.kind, reg_.number);
        move->dest().mask = MaskFromCompSet(exported_ & def->aux);
        OperandRestrictToRead(move, 1, cfg_);
        InstAddUse(user, source.index, move, false, compiler_);

        if (InstIsOutputA(user)) {
            def->is(Op::Phi) ? BlockInsertAfterPhis(def->block, move)
                             : BlockInsertAfter(def->block, def, move);
        } else if (user->is(Op::Phi)) {
            BlockAppendInst(BlockPhiSourceBlock(user->block, source.index), move);
        } else {
            BlockInsertBefore(user->block, user, move);
        }
    }

    Cfg* cfg_;
    Compiler* compiler_;
    ExportRegister reg_;
    CompSet exported_;
    PtrArray<Source> patches_;
};

bool IsPlainExport(const IrInstruction* inst) {
    return !inst->has(InstFlag::Control) && inst->dstCount <= 1 && InstFixedSourceCount(inst) > 0 &&
           (InstIsExport(inst) || inst->is(OpClass::Move)) && !InstOperandModified(inst, 1) &&
           !inst->clamp && inst->shift == 0;
}

}  // namespace

void CfgLowerExport(Cfg* cfg, IrInstruction* finalInst, IrInstruction* exportInst) {
    Compiler* compiler = cfg->compiler;
    const Swizzle plan = PlanOf(exportInst);
    WriteMask& mask = exportInst->dest().mask;
    if (!ComponentsSetTo(mask, Write::Zero).empty()) {
        std::ranges::replace(mask.lanes, Write::Keep, Write::One);
    }

    if (!IsPlainExport(exportInst) || !CfgExportCanRead(exportInst->def(1), plan, compiler)) {
        if (finalInst) InstAppendSourceDef(exportInst, finalInst, compiler);
        return;
    }
    ExportLowering(cfg, finalInst, RegisterOf(exportInst)).Run(exportInst->def(1), plan);
    InstRemove(exportInst, false, compiler);
}

void CfgLowerExportChain(Cfg* cfg, IrInstruction* finalInst, IrInstruction* exportInst) {
    const CompSet remaining = ChainLowering(cfg, exportInst).Run(exportInst->def(1));
    if (remaining.empty()) return InstRemove(exportInst, false, cfg->compiler);
    exportInst->dest().mask = MaskRestrict(exportInst->dest().mask, remaining);
    OperandRestrictToRead(exportInst, 1, cfg);
    CfgLowerExport(cfg, finalInst, exportInst);
}

IrInstruction* CfgMakeExportMove(Cfg* cfg, IrInstruction* source, IrInstruction* finalInst,
                                 RegKind kind, int number, Swizzle plan) {
    IrInstruction* move = InstCreate(Op::Move, cfg->compiler);
    InstAddUse(move, 1, source, false, cfg->compiler);
    WriteExport(cfg, move, {kind, number}, finalInst);
    move->dest().mask = MaskOfPlan(plan);
    move->operand(1).select = SelectorsOfPlan(plan);
    PlaceBehind(LaterOf(source, finalInst), move);

    const CompSet zeros = ZerosThatNeedAMove(move);
    if (!zeros.empty() && move->operand(1).select == Swizzle::None()) {
        WriteZeros(cfg, move, zeros);
    } else {
        SplitOffZeros(cfg, move, finalInst);
    }
    return move;
}

bool CfgExportCanRead(IrInstruction* producer, Swizzle plan, Compiler* compiler) {
    const Cfg* cfg = compiler->cfg;
    if (producer->is(OpClass::Gather)) {
        if (!InstHasOneUse(producer, cfg) || !TryFoldIntoMultiplyAdd(producer, compiler))
            return false;
        producer = producer->def(1);
    }
    // An indexed read may look at a fixed register, and a constant component would be lost.
    if (!InstWritesAllocatable(producer) || producer->has(InstFlag::PhysicalDest) ||
        InstWritesConstantComponent(producer)) {
        return false;
    }
    return InstHasOneUse(producer, cfg) && compiler->target->TargetInstQualifies(producer) &&
           producer->block->flags.has(BlockFlag::AfterAllocation) &&
           (SwizzleIsIdentityWhereUsed(SelectorsOfPlan(plan)) ||
            CfgProducerFits(producer, compiler));
}

// Its components can be rearranged, or they are all the same.
bool CfgProducerFits(IrInstruction* producer, Compiler* compiler) {
    const Op op = producer->op();
    return OpInfoCanFold(compiler, producer) || TargetOpFlag8(op, compiler) ||
           (TargetOpIsScalar(op, compiler) && !TargetOpFlagWord(op, compiler));
}

void CfgFoldExportScale(Cfg* cfg, IrInstruction* inst) {
    TypedConstant value;
    if (!OperandLiteralValues(inst, 1, inst->dest().mask, &value) ||
        value.tag != LiteralTag::Float) {
        return;
    }
    const int shift = OutputScaleIndex(value.value);
    if (shift == kNoOutputScale || !cfg->compiler->target->TargetOutputShiftInRange(shift)) return;
    inst->operand(1).select = Swizzle::Identity();
    SetOperandImmediateF32(inst, cfg, 1, 1.0f, 1.0f, 1.0f, 1.0f);
    inst->shift = shift;
}

}  // namespace k17::sc
