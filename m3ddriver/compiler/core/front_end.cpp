// From the IL tokens to the graph that SSA construction starts from: translation, and the pieces
// that each stage adds to the program.
#include <bit>

#include "backend/backend.h"
#include "core/inst_result.h"
#include "core/ir.h"
#include "core/pipeline.h"
#include "frontend/frontend.h"
#include "model/opcode_properties.h"
#include "model/target.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

// Vertex fetches that start no further than this into an element can share one memory access.
constexpr int kFetchGroupSpan = 8;

void AddDefaultColourExport(Cfg* cfg) {
    Compiler* compiler = cfg->compiler;
    IrInstruction* colour = InstCreate(Op::Export, compiler);
    colour->dest().kind = colour->classData.decl.kind = RegKind::EC;
    colour->dest().number = colour->classData.decl.index = 0;
    colour->dest().mask = WriteMask::All();
    SetOperandImmediateF32(colour, cfg, 1, 0.0f, 0.0f, 0.0f, 0.0f);
    compiler->target->TargetNoteVReg(colour);
    AppendTranslatedInst(cfg, colour, cfg->exitBlock);
    cfg->ecExport = colour;
}

void InsertRegistered(Cfg* cfg, IrInstruction* inst, IrInstruction* before) {
    BlockInsertBefore(before->block, before, inst);
    CfgRegisterInst(cfg, inst);
}

void SplitOff(Cfg* cfg, IrInstruction* exportInst, WriteMask mask) {
    IrInstruction* part = InstNew(exportInst, cfg->compiler);
    part->dest().mask = mask;
    InsertRegistered(cfg, part, exportInst);
    CfgAddInst(cfg, part);
}

void SplitOffColour(Cfg* cfg, IrInstruction* exportInst) {
    using enum RegKind;
    const WriteMask mask = exportInst->dest().mask;
    const WriteMask colour = MaskRestrict(mask, ~CompSet::Only(kW));
    if (IsOneOf(exportInst->dest().kind, EP, ES, MEM) ||
        TargetOpIsScalar(exportInst->op(), cfg->compiler) || !DestWritesW(exportInst) ||
        CompSetFromMask(colour).empty()) {
        return;
    }
    SplitOff(cfg, exportInst, colour);
    exportInst->dest().mask = WriteMask::Only(kW);
}

void SplitIntoComponents(Cfg* cfg, IrInstruction* exportInst) {
    if (exportInst->dest().kind == RegKind::ES) return;
    WriteMask& mask = exportInst->dest().mask;
    while (OperandMaskCount(exportInst) > 1) {
        const CompSet first = CompSet::Only(MaskFirstWritten(mask));
        SplitOff(cfg, exportInst, MaskRestrict(mask, first));
        mask = MaskRestrict(mask, ~first);
    }
}

bool IsGroupableFetch(const IrInstruction* inst) {
    using enum RegKind;
    return inst->live() && inst->is(OpClass::VertexFetch) &&
           IsOneOf(inst->operand(1).kind, BARY_HOS, PRIM, QUAD, SI);
}

struct ElementSpan {
    int start;
    int end;
};

ElementSpan SpanOf(const IrInstruction* fetch) {
    int position, offset, size;
    InstDefaultSwizzle(fetch, &position, &offset, &size);
    return {position, position + size};
}

// Whether the fetch can move up to just behind `anchor` without changing what anything reads.
bool CanHoist(const IrInstruction* fetch, const IrInstruction* anchor) {
    for (const IrInstruction* crossed = fetch->Prev(); crossed != anchor;
         crossed = crossed->Prev()) {
        if (crossed->dest().reg == fetch->operand(1).reg) return false;
        for (int i = 0; i <= crossed->srcCount; ++i) {
            if (crossed->operand(i).reg == fetch->dest().reg) return false;
        }
    }
    return true;
}

// The head of a group writes the group's register, and a copy behind it stands for its result.
IrInstruction* OpenFetchGroup(Cfg* cfg, IrInstruction* head, VReg* group) {
    VReg* result = head->dest().reg;
    IrInstruction* copy =
        InstBuildUnary(Op::SetIndex, result, head->dest().mask, group, Swizzle::Identity(), cfg);
    VRegRemoveDef(result, head);
    InstSetOperand(head, 0, group);
    head->dest().mask = WriteMask::All();
    VRegAddDef(group, head);
    head->classData.fetch.partner = copy;
    BlockInsertAfter(head->block, head, copy);
    CfgRegisterInst(cfg, copy);
    return copy;
}

// Takes the members of the first fetch's group out of the list.
void FormFetchGroup(Cfg* cfg, PtrArray<IrInstruction*>* fetches) {
    IrInstruction* head = fetches->front();
    PtrArrayRemoveAt(fetches, 0);
    VReg* group = GetVReg(cfg->regTable, RegKind::MFN, 0);
    IrInstruction* copy = OpenFetchGroup(cfg, head, group);
    const int start = SpanOf(head).start;
    head->classData.fetch.groupSpan = SpanOf(head).end - start;

    const IrOperand index = head->operand(1);
    for (int i = 0; i < fetches->size();) {
        IrInstruction* member = (*fetches)[i];
        const int span = SpanOf(member).end - start;
        if (member->operand(1).kind != index.kind || member->operand(1).select != index.select ||
            span > kFetchGroupSpan || !CanHoist(member, copy)) {
            ++i;
            continue;
        }
        PtrArrayRemoveAt(fetches, i);
        ListUnlink(member);
        BlockInsertAfter(copy->block, copy, member);
        InstAppendSource(member, group);
        VRegAddUser(group, member->srcCount, member);
        head->classData.fetch.groupSpan = std::max(head->classData.fetch.groupSpan, span);
    }
}

void PrepareControlFlow(Cfg* cfg) {
    LowerBreaksToIfs(cfg);
    OrderSubroutines(cfg);
    LoopRestructure(cfg);
    LoopFlatten(cfg);
    if (CompilerOption(cfg->compiler, Option::UnrollLoops)) UnrollLoops(cfg);
}

}  // namespace

void CfgBuildFromIl(Cfg* cfg, IlReader* reader) {
    Compiler* compiler = cfg->compiler;
    Target* target = compiler->target;
    CfgSetUp(cfg);
    target->TargetLoadBuiltinLiterals(reader, compiler);
    TranslateIl(cfg, reader);
    target->TargetStageExpansions(static_cast<int>(cfg->stage), compiler);

    if (IsOneOf(cfg->stage, Stage::Vertex, Stage::Geometry, Stage::Domain)) {
        target->TargetLowerStageOutputs(cfg->epExport, cfg, compiler);
    } else if (cfg->stage == Stage::Pixel) {
        CfgPixelPrologue(cfg);
    }
    CfgSplitExports(cfg);
    PrepareControlFlow(cfg);

    CfgExpandIndexedOutputs(cfg);
    CfgAssignIndexRangesC(cfg);
    CfgAssignIndexRangesB(cfg);
    CfgAssignIndexRangesA(cfg);
    CfgApplyIndexBases(cfg);
    if (cfg->stage == Stage::Pixel) target->TargetPixelLateHook(compiler);
    MarkGlobalValues(cfg);
}

void CfgCheckPositionExport(Target*, IrInstruction* position, Cfg* cfg, Compiler* compiler) {
    if (!position) CompilerAbort(compiler, Status::NoPosition);
    if (!DestIsPartial(position)) return;

    const WriteMask missing = MaskFromCompSet(~WrittenLanes(position));
    IrInstruction* fill =
        InstBuildUnary(Op::Move, position->operand(1).reg, missing, nullptr, {}, cfg);
    SetOperandImmediateF32(fill, cfg, 1, 0.0f, 0.0f, 0.0f, 1.0f);
    BlockPrependInst(position->block, fill);
    CfgRegisterInst(cfg, fill);
    position->dest().mask = WriteMask::All();
}

void CfgPixelPrologue(Cfg* cfg) {
    Target* target = cfg->compiler->target;
    if (cfg->ezsExport) {
        if (target->has(Capability::ExpandDepthStencil)) CfgPixelEzsExpand(cfg);
    } else if (!cfg->ecExport && !cfg->otherExport && !cfg->omskExport && !cfg->ezExport) {
        AddDefaultColourExport(cfg);
    }
    target->TargetFrontEndResult();
}

void CfgPixelEzsExpand(Cfg* cfg) {
    constexpr auto kJustOverHalf = std::bit_cast<float>(0x3F000001u);
    constexpr auto kJustUnderOne = std::bit_cast<float>(0x3F7FFFFFu);
    IrInstruction* exportInst = cfg->ezsExport;
    IrOperand& source = exportInst->operand(1);

    // Each step takes its constant from x of a literal whose other components are 0.
    const auto step = [&](Op op, VReg* a, Swizzle select, float constant) {
        IrInstruction* inst =
            InstBuildUnary(op, VRegNewTemp(cfg->regTable), WriteMask::All(), a, select, cfg);
        SetOperandImmediateF32(inst, cfg, 2, constant, 0.0f, 0.0f, 0.0f);
        return inst;
    };
    IrInstruction* floor = step(Op::Max, source.reg, source.select, kJustOverHalf);
    IrInstruction* scaled = step(Op::Mul, source.reg, source.select, kJustUnderOne);
    floor->clamp = scaled->clamp = true;
    IrInstruction* sum = step(Op::MulAdd, floor->dest().reg, Swizzle::Splat(kX), kJustUnderOne);
    InstSetOperand(sum, 3, scaled->dest().reg);
    sum->operand(3).select = Swizzle::Splat(kX);
    for (IrInstruction* inst : {floor, scaled, sum}) InsertRegistered(cfg, inst, exportInst);

    VRegRemoveUse(source.reg, exportInst);
    InstSetOperand(exportInst, 1, sum->dest().reg);
    VRegAddUser(source.reg, 1, exportInst);
}

void CfgSplitExports(Cfg* cfg) {
    const bool alphaApart = CompilerOption(cfg->compiler, Option::SplitAlphaExports);
    if (!alphaApart && !CompilerOption(cfg->compiler, Option::SplitExportsPerComponent)) return;
    for (IrInstruction* inst : cfg->exitBlock->insts) {
        if (!inst->live() || !InstIsExport(inst)) continue;
        alphaApart ? SplitOffColour(cfg, inst) : SplitIntoComponents(cfg, inst);
    }
}

void CfgLowerInputs(Cfg* cfg) {
    PtrArray<IrInstruction*> fetches(cfg->compiler->passArena());
    for (Block* block : cfg->blocks) {
        for (IrInstruction* inst : block->insts) {
            if (IsGroupableFetch(inst)) fetches.push_back(inst);
        }
        while (!fetches.empty()) FormFetchGroup(cfg, &fetches);
    }
}

void CfgDropRegisters(Cfg* cfg) {
    ForEachInstruction(cfg, [](IrInstruction* inst) {
        if (inst->is(Op::Phi)) return;
        for (int i = 1; i <= inst->srcCount; ++i) {
            IrOperand& source = inst->operand(i);
            source.reg = nullptr;
            source.number = -1;
            source.kind = RegKind::None;
        }
    });
    cfg->flags.set(CfgFlag::RegistersDropped);
}

}  // namespace k17::sc
