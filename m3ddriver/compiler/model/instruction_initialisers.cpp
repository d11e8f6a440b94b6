// What a new instruction gets from its opcode besides the operand counts.
#include "core/ir.h"
#include "model/opcode_table.h"
#include "model/target.h"

namespace k17::sc {
namespace {

int Offset(const IrInstruction* inst, Op first) {
    return static_cast<int>(inst->op()) - static_cast<int>(first);
}

void BecomeVariant(IrInstruction* inst, const OpcodeInfo& variant) {
    inst->info = &variant;
    inst->srcCount = variant.srcCount;
}

void NameRegisterZero(IrOperand& operand, RegKind kind) {
    operand.number = 0;
    operand.kind = kind;
}

void InitMarker(IrInstruction* inst, Compiler*) {
    inst->flags0.set(InstFlag::NoIssueSlot, InstFlag::NotEncoded);
}

void InitSideEffect(IrInstruction* inst, Compiler* compiler) {
    inst->flags0.set(InstFlag::Keep);
    CfgAddInst(compiler->cfg, inst);
}

void InitCondition(IrInstruction* inst, Compiler* compiler) {
    inst->flags0.set(InstFlag::Control);
    InitSideEffect(inst, compiler);
}

void InitControl(IrInstruction* inst, Compiler* compiler) {
    InitMarker(inst, compiler);
    InitCondition(inst, compiler);
}

void InitControlMarker(IrInstruction* inst, Compiler* compiler) {
    InitMarker(inst, compiler);
    inst->flags0.set(InstFlag::Control, InstFlag::Keep);
}

void InitSecondSlot(IrInstruction* inst, Compiler*) { inst->classData.slotNumber = 1; }

void InitSideEffectInSecondSlot(IrInstruction* inst, Compiler* compiler) {
    InitSideEffect(inst, compiler);
    InitSecondSlot(inst, compiler);
}

void InitTextureFetch(IrInstruction* inst, Compiler* compiler) {
    inst->classData.slotNumber = -1;
    NameRegisterZero(inst->dest(), RegKind::R);
    NameRegisterZero(inst->operand(1), RegKind::R);
    inst->classData.sampler = ArenaNew<SamplerRecord>(compiler->irArena());
    if (inst->is(Op::SampleComponentwise)) inst->flags0.set(InstFlag::Control);
}

void InitVertexFetch(IrInstruction* inst, Compiler* compiler) {
    compiler->cfg->inputLoads.push_back(inst);
    NameRegisterZero(inst->dest(), RegKind::R);
    NameRegisterZero(inst->operand(1), RegKind::SI);
}

template <RegKind kind>
void InitDefinition(IrInstruction* inst, Compiler* compiler) {
    InitMarker(inst, compiler);
    NameRegisterZero(inst->dest(), kind);
}

void InitConstantLoad(IrInstruction* inst, Compiler* compiler) {
    InitDefinition<RegKind::C>(inst, compiler);
    inst->classData.slotNumber = -1;
    CfgAddOutput(compiler->cfg, inst);
}

void InitInputLoad(IrInstruction* inst, Compiler* compiler) {
    InitDefinition<RegKind::V>(inst, compiler);
    if (CompilerOption(compiler, Option::KeepInputLoads))
        inst->flags0.set(InstFlag::Control, InstFlag::Keep);
}

void InitPhi(IrInstruction* inst, Compiler* compiler) {
    InitMarker(inst, compiler);
    ++compiler->cfg->phiCount;
}

void InitGather(IrInstruction* inst, Compiler* compiler) {
    InitMarker(inst, compiler);
    for (int i = 1; i <= kComponents; ++i) inst->operand(i).select = Swizzle::None();
}

void DeclareNothing(IrInstruction* inst) {
    inst->classData.decl.kind = RegKind::U;
    for (int c = 0; c < kComponents; ++c) InstSetFieldByType(inst, c, Semantic::kGeneric, 0);
}

void InitInputDecl(IrInstruction* inst, Compiler* compiler) {
    InitMarker(inst, compiler);
    DeclareNothing(inst);
}

void InitExport(IrInstruction* inst, Compiler* compiler) {
    inst->flags0.set(InstFlag::Keep, InstFlag::ExportDest);
    DeclareNothing(inst);
    if (compiler->cfg->stage != Stage::Geometry) CfgAddInst(compiler->cfg, inst);
}

// Writes nothing until the program writes the output's components.
void InitExportMove(IrInstruction* inst, Compiler* compiler) {
    InitExport(inst, compiler);
    inst->dest().mask = WriteMask::None();
}

void InitLit(IrInstruction* inst, Compiler* compiler) {
    if (compiler->target->TargetOpcodeInfoFlag(compiler))
        BecomeVariant(inst, TheOpcodeTable().unaryLit);
}

void InitFetchAlu(IrInstruction* inst, Compiler* compiler) {
    if (compiler->target->has(Capability::BinaryFetchAlu)) {
        BecomeVariant(inst, TheOpcodeTable().binaryFetchAlu[Offset(inst, Op::FetchAluA)]);
    }
}

void InitPredicateSet(IrInstruction* inst, Compiler* compiler) {
    if (compiler->target->has(Capability::BinaryPredicateSet)) {
        BecomeVariant(inst, TheOpcodeTable().binaryPredicateSet[Offset(inst, Op::PredSetE)]);
    }
}

void InitLoad(IrInstruction* inst, Compiler* compiler) {
    if (compiler->target->TargetOpcodeInfoQuery()) BecomeVariant(inst, TheOpcodeTable().loadC);
    if (compiler->target->has(Capability::IndexedTempRange))
        BecomeVariant(inst, TheOpcodeTable().loadB);
}

void InitStore(IrInstruction* inst, Compiler* compiler) {
    if (compiler->target->has(Capability::IndexedTempRange))
        BecomeVariant(inst, TheOpcodeTable().storeB);
}

}  // namespace

// The instruction arrives with its class data cleared and the identity as its component map.
void OpcodeInfo::InitInstruction(IrInstruction* inst, Compiler* compiler) const {
    if (dstCount >= 0) {
        inst->dstCount = dstCount;
        inst->srcCount = srcCount;
    }
    if (hooks.initialise) hooks.initialise(inst, compiler);
}

void InstallInitialisers(OpcodeTable& table) {
    using enum Op;
    const auto use = [&](auto initialise, OpList opcodes) {
        table.Install(opcodes, &OpcodeInfo::Hooks::initialise, initialise);
    };

    for (OpcodeInfo& info : table.entries) {
        if (IsOneOf(info.classId, OpClass::TextureFetch, OpClass::TextureFetchMulti))
            info.hooks.initialise = InitTextureFetch;
        if (info.classId == OpClass::VertexFetch) info.hooks.initialise = InitVertexFetch;
        if (IsOneOf(info.classId, OpClass::VectorKill, OpClass::ScalarKill))
            info.hooks.initialise = InitSideEffect;
    }
    use(InitSideEffect,
        {ResourceReturn, {ResourceStoreA, ResourceStoreL}, {ResourceCounterA, ResourceCounterC}});
    use(InitSideEffectInSecondSlot, {ResourceStoreM});
    use(InitSecondSlot, {ResourceStoreN});
    use(InitMarker, {{LoopValue, Anchor},
                     {BlockBegin, BlockEnd},
                     {AllocPosition, AllocParameter},
                     {CombineUnaryA, CombineUnaryB},
                     ConstantWindow,
                     MemoryDefinition});
    use(InitDefinition<RegKind::R>, {PredicateScratch});
    use(InitDefinition<RegKind::SMI>, {TempArrayDefinition});
    use(InitConstantLoad, {ConstantLoad});
    use(InitInputLoad, {InputLoad});
    use(InitPhi, {Phi});
    use(InitGather, {Gather});
    use(InitInputDecl, {InputDecl});
    use(InitExport, {ExportPrevious});
    use(InitExportMove, {Export, ExportS});
    use(InitControl, {LoopCounter, LoopSetup, IfRegister});
    use(InitControlMarker, {CfCall, CfReturn, ReturnA, ReturnB});
    use(InitCondition, {IfCompare, IfZeroTest, Synchronise, JumpTable});
    use(InitFetchAlu, {{FetchAluA, FetchAluBS}});
    use(InitLit, {Lit});
    use(InitPredicateSet, {{PredSetE, PredSetGe}});
    use(InitLoad, {Load});
    use(InitStore, {Store});
}

}  // namespace k17::sc
