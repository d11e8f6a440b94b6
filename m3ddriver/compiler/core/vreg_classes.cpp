// The constructors and hooks of the register classes, but for the thread ids.
#include "core/vreg_classes.h"

#include "core/ir.h"
#include "core/value_record.h"
#include "model/target.h"
#include "rewrite/rewrite.h"

namespace k17::sc {
namespace {

constexpr int kAddressExportRegister = 32;
// Keeps apart the locations of the special kinds, whose numbers overlap.
constexpr int kSpecialKindShift = 16;

IrInstruction* NewDefinition(Op op, VReg* reg, Compiler* compiler) {
    IrInstruction* inst = InstCreate(op, compiler);
    InstSetOperand(inst, 0, reg);
    VRegAddDef(reg, inst);
    return inst;
}

void ReadRegister(IrInstruction* inst, int i, VReg* reg, Swizzle select) {
    InstSetOperand(inst, i, reg);
    inst->operand(i).select = select;
    VRegAddUser(reg, i, inst);
}

ValueRecord* Materialized(IrInstruction* inst, Block* at, Compiler* compiler) {
    ValueRecord* record = ValueRecordInit(inst, compiler);
    if (CompilerOption(compiler, Option::ValueNumbering)) {
        ValueSimplifyOperands(record);
        ValueRecordCommit(record);
    }
    at->AddDeclaration(inst);
    VRegSetDestLocation(inst->dest().reg, inst);
    return record;
}

void CheckConstantLimit(RegKind kind, int number, Compiler* compiler) {
    const Target& target = *compiler->target;
    if (kind == RegKind::C && number >= target.floatConstantCount) {
        CompilerAbort(compiler, Status::FloatConstantLimit);
    }
    if (kind == RegKind::B && number >= target.boolConstantCount) {
        CompilerAbort(compiler, Status::BoolConstantLimit);
    }
    if (IsOneOf(kind, RegKind::I, RegKind::KI) && number >= target.intConstantCount) {
        CompilerAbort(compiler, Status::IntConstantLimit);
    }
}

void RecordName(IrInstruction* inst, const VReg* reg) {
    inst->classData.decl.kind = reg->kind;
    inst->classData.decl.index = reg->number;
}

// An export of `value` to `reg` that writes nothing yet, and is not placed.
IrInstruction* NewExport(VReg* reg, VReg* value, Compiler* compiler) {
    IrInstruction* inst =
        NewDefinition(compiler->target->TargetDefaultLoadOpcode(compiler), reg, compiler);
    inst->dest().mask = WriteMask::None();
    RecordName(inst, reg);
    ReadRegister(inst, 1, value, Swizzle::Identity());
    return inst;
}

void SetDefaultSemantics(IrInstruction* inst, const VReg* reg) {
    for (int c = 0; c < kComponents; ++c) {
        InstSetFieldByType(inst, c, OpcodeTableE(reg->kind), reg->number);
    }
}

// The export takes x of its value, whatever the program writes.
void ExportScalar(IrInstruction* inst, WriteMask mask) {
    inst->operand(1).select = Swizzle::Splat(kX);
    inst->dest().mask = mask;
}

void MarkExported(IrInstruction* exportInst, WriteMask written) {
    exportInst->dest().mask =
        MaskUnion(exportInst->dest().mask, MaskFromCompSet(MaskFromWriteMask(written)));
}

// Among the declarations: the instruction that first names the register may be in place already.
void CopyParameter(VReg* reg, int index, Swizzle select, Cfg* cfg) {
    VReg* parameter = CfgParameterDecl(cfg, index)->dest().reg;
    IrInstruction* copy = InstBuildUnary(Op::Move, reg, WriteMask::All(), parameter, select, cfg);
    cfg->entryBlock->AddDeclaration(copy);
    CfgRegisterInst(cfg, copy);
}

void CopyTargetParameter(VReg* reg, int (Target::*query)(Swizzle*, Compiler*), Compiler* compiler) {
    Swizzle select = Swizzle::Identity();
    const int index = (compiler->target->*query)(&select, compiler);
    CopyParameter(reg, index, select, compiler->cfg);
}

}  // namespace

// Constants.

VRegConst::VRegConst(int n, RegKind k, int v, Compiler* compiler)
    : VReg(n, k, v, compiler), slot(n) {
    location = n;
    ++compiler->constRegCounter;
    if (k == RegKind::I && CompilerOption(compiler, Option::LoopConstantsInSlots)) {
        slot = compiler->target->TargetAllocConstant(RegKind::KI, kLoopConstantComponents, -1,
                                                     false, compiler);
        kiRedirect = true;
    } else {
        CheckConstantLimit(k, n, compiler);
    }
    compiler->cfg->entryBlock->AddDeclaration(NewDefinition(Op::ConstantLoad, this, compiler));
    compiler->target->TargetReserveRegister(k, n, compiler);
}

ValueRecord* VRegConst::MaterializeDef(Block* at, Compiler* compiler) {
    return Materialized(NewDefinition(Op::ConstantLoad, this, compiler), at, compiler);
}

VReg* VRegConst::Redirect(WriteMask, Cfg* cfg) {
    Compiler* compiler = cfg->compiler;
    Target* target = compiler->target;
    if (kind != RegKind::K || target->TargetConstantsDirect()) return nullptr;
    const auto& components = FirstDef()->classData.literal.components;
    if (std::ranges::find(components, LiteralTag::Reference, &TypedConstant::tag) ==
        components.end()) {
        return nullptr;
    }

    target->TargetNoteConstantBufferLoad();
    if (loadReg) return loadReg;
    loadReg = VRegNewTemp(cfg->regTable);
    const int buffer = target->TargetConstantBufferRegister(compiler);
    if (buffer >= target->TargetConstantBufferLimit())
        CompilerAbort(compiler, Status::ResourceLimit);
    IrInstruction* load = NewDefinition(Op::ConstantBufferLoad, loadReg, compiler);
    ReadRegister(load, 1, GetVReg(cfg->regTable, RegKind::cb, buffer), Swizzle::Identity());
    ReadRegister(load, 2, this, Swizzle::Identity());
    BlockAppendInst(cfg->entryBlock, load);
    return loadReg;
}

ValueRecord* VRegIcb::MaterializeDef(Block* at, Compiler* compiler) {
    const PtrArray<std::uint32_t>& data = compiler->cfg->immediateBuffer;
    IrInstruction* load = NewDefinition(Op::ConstantLoad, this, compiler);
    for (int c = 0; c < kComponents; ++c) {
        const std::int64_t word = std::int64_t{number} * kComponents + c;
        const bool inside = word >= 0 && word < data.size();
        load->classData.literal.components[c] = {LiteralTag::Integer,
                                                 inside ? data[static_cast<int>(word)] : 0};
        load->classData.literal.setKnown(c, true);
    }
    return Materialized(load, at, compiler);
}

VRegVx::VRegVx(int n, RegKind k, int v, Compiler* compiler) : VReg(n, k, v, compiler) {
    location = n;
}

ValueRecord* VRegVx::MaterializeDef(Block* at, Compiler* compiler) {
    IrInstruction* load = NewDefinition(Op::InputLoad, this, compiler);
    load->classData.auxWord = number;
    return Materialized(load, at, compiler);
}

// Temporaries.

VRegTemp::VRegTemp(int n, RegKind k, int v, Compiler* compiler) : VReg(n, k, v, compiler) {
    location = tempNumber = compiler->tempCounter++;
}

ValueRecord* VRegTemp::MaterializeDef(Block* at, Compiler* compiler) {
    if (kind != RegKind::V) return VRegDefaultValue(compiler->cfg, at, this);
    IrInstruction* load = compiler->target->TargetCreateInputLoad(number, compiler);
    InstSetOperand(load, 0, this);
    load->dest().mask = WriteMask::All();
    VRegAddDef(this, load);
    return Materialized(load, at, compiler);
}

VRegSr::VRegSr(int n, RegKind k, int v, Compiler* compiler) : VReg(n, k, v, compiler) {
    location = n;
}

ValueRecord* VRegSr::MaterializeDef(Block* at, Compiler* compiler) {
    return Materialized(NewDefinition(Op::ConstantWindow, this, compiler), at, compiler);
}

// Exports and inputs.

VRegExport::VRegExport(int n, RegKind k, int v, Compiler* compiler) : VReg(n, k, v, compiler) {
    Cfg* cfg = compiler->cfg;
    Target* target = compiler->target;
    valueReg = VRegNewTemp(cfg->regTable);
    exportInst = NewExport(this, valueReg, compiler);
    SetDefaultSemantics(exportInst, this);
    BlockPrependInst(cfg->exitBlock, exportInst);

    switch (k) {
    case RegKind::EP:
        cfg->epExport = exportInst;
        break;
    case RegKind::ES:
        cfg->esSeen = true;
        cfg->esExport = exportInst;
        break;
    case RegKind::EF:
        cfg->efSeen = true;
        cfg->efExport = exportInst;
        break;
    case RegKind::EZ:
    case RegKind::EZLE:
    case RegKind::EZGE:
        ExportScalar(cfg->ezExport = exportInst, target->TargetOutputComponentMaskA());
        break;
    case RegKind::OMSK:
        ExportScalar(cfg->omskExport = exportInst, target->TargetOutputComponentMaskB());
        break;
    case RegKind::EZS:
        ExportScalar(cfg->ezsExport = exportInst, target->TargetOutputComponentMaskC());
        break;
    case RegKind::EC:
        target->TargetNoteVReg(exportInst);
        if (n == 0) cfg->ecExport = exportInst;
        break;
    case RegKind::EPSFOG:
        target->TargetRecordEpsFogInst(exportInst);
        ExportScalar(exportInst, WriteMask::All());
        break;
    default:
        break;
    }
}

VReg* VRegExport::Redirect(WriteMask written, Cfg*) {
    using enum RegKind;
    if (!IsOneOf(kind, EZ, EZLE, EZGE, EZS, OMSK)) MarkExported(exportInst, written);
    return valueReg;
}

VRegInput::VRegInput(int n, RegKind k, int v, Compiler* compiler) : VReg(n, k, v, compiler) {
    Cfg* cfg = compiler->cfg;
    if (cfg->stage == Stage::Pixel) {
        if (RegKindHasFlag0(k)) {
            tempNumber = compiler->tempCounter++;
            location = n;
        }
        declInst = NewDefinition(Op::InputDecl, this, compiler);
        RecordName(declInst, this);
        cfg->entryBlock->AddDeclaration(declInst);
    } else if (ProgramIsVertexLike(cfg)) {
        valueReg = VRegNewTemp(cfg->regTable);
        loadInst = NewExport(this, valueReg, compiler);
        SetDefaultSemantics(loadInst, this);
        if (k == RegKind::INFOG)
            ExportScalar(loadInst, compiler->target->TargetInputComponentMask());
        BlockAppendInst(cfg->exitBlock, loadInst);
    }
}

VReg* VRegInput::Redirect(WriteMask written, Cfg* cfg) {
    if (cfg->stage == Stage::Geometry) {
        VReg* memory = GetVReg(cfg->regTable, RegKind::MEM, 0);
        valueReg = VRegNewTemp(cfg->regTable);
        loadInst = NewDefinition(Op::ExportPrevious, memory, cfg->compiler);
        loadInst->dest().mask = written;
        loadInst->srcCount = 2;
        RecordName(loadInst, this);
        ReadRegister(loadInst, 1, valueReg, Swizzle::Identity());
        ReadRegister(loadInst, 2, memory, Swizzle::Splat(kX));
    } else if (loadInst && kind != RegKind::INFOG) {
        MarkExported(loadInst, written);
    }
    return valueReg ? valueReg : this;
}

IrInstruction* VRegInput::InputComponentLoad(RegKind loadKind, int loadNumber, Cfg* cfg) {
    Compiler* compiler = cfg->compiler;
    if (!loadInst || !compiler->target->TargetIlOpcodeCheckA(cfg, compiler) ||
        !IsRelIndexKindGroup(cfg->regTable, loadKind)) {
        return nullptr;
    }
    if (!componentLoads) componentLoads = PtrArrayNew<IrInstruction*>(compiler->irArena());
    for (IrInstruction* earlier : *componentLoads) {
        if (earlier->classData.decl.kind == loadKind && earlier->classData.decl.index == loadNumber)
            return earlier;
    }

    IrInstruction* load =
        NewExport(VRegCreate(cfg->regTable, loadKind, loadNumber), valueReg, compiler);
    BlockAppendInst(cfg->exitBlock, load);
    loadInst->operand(1).select = Swizzle::Identity();
    if (loadKind == RegKind::RTA) cfg->rtaExport = load;
    if (loadKind == RegKind::VPA) cfg->vpaExport = load;
    componentLoads->push_back(load);
    return load;
}

// Hardware parameters.

VRegParam::VRegParam(int n, RegKind k, int v, Compiler* compiler) : VReg(n, k, v, compiler) {
    RegPoolMarkUsed(compiler->cfg, n);
    location = n;
    vflags.set(VRegFlag::FixedLocation);
}

IrInstruction* CfgParameterDecl(Cfg* cfg, int index) {
    // Making the register checks the index against the register file.
    VReg* parameter = GetVReg(cfg->regTable, RegKind::P, index);
    IrInstruction*& decl = *PtrArrayAt(&cfg->paramDecls, index);
    if (decl) return decl;

    decl = NewDefinition(Op::PredicateScratch, parameter, cfg->compiler);
    VRegSetDestLocation(parameter, decl);
    EntryBlock* entry = cfg->entryBlock;
    BlockPrependInst(entry, decl);
    // What is declared later may read the parameter.
    if (entry->declMark == entry->beginInst) entry->declMark = decl;
    return decl;
}

VRegParamCopy::VRegParamCopy(int n, RegKind k, int v, Compiler* compiler)
    : VRegTemp(n, k, v, compiler) {
    CopyParameter(this, n, Swizzle::Identity(), compiler->cfg);
}

VRegPrim::VRegPrim(int n, RegKind k, int v, Compiler* compiler) : VRegTemp(n, k, v, compiler) {
    CopyTargetParameter(this, &Target::TargetQuadRegisterIndex, compiler);
}

VRegGsInstance::VRegGsInstance(int n, RegKind k, int v, Compiler* compiler)
    : VRegTemp(n, k, v, compiler) {
    CopyTargetParameter(this, &Target::TargetKindAIndex, compiler);
}

VRegDomain::VRegDomain(int n, RegKind k, int v, Compiler* compiler) : VRegTemp(n, k, v, compiler) {
    CopyTargetParameter(this, &Target::TargetKindBIndex, compiler);

    // The third barycentric coordinate is 1 - (x + y).
    Cfg* cfg = compiler->cfg;
    IrInstruction* sum = InstBuildBinary(Op::Add, this, WriteMask::Only(kZ), this,
                                         Swizzle::Splat(kX), this, Swizzle::Splat(kY), cfg);
    IrInstruction* rest =
        InstBuildUnary(Op::Add, this, WriteMask::Only(kZ), this, Swizzle::Splat(kZ), cfg);
    rest->operand(1).mods.set(Modifier::Negate);
    SetOperandImmediateF32(rest, cfg, 2, 1.0f, 1.0f, 1.0f, 1.0f);
    for (IrInstruction* inst : {sum, rest}) {
        BlockInsertAfter(cfg->entryBlock, defs.back(), inst);
        CfgRegisterInst(cfg, inst);
    }
}

VRegOcpId::VRegOcpId(int n, RegKind k, int v, Compiler* compiler) : VRegTemp(n, k, v, compiler) {
    CopyTargetParameter(this, &Target::TargetKindCIndex, compiler);
}

// Index registers.

VRegBufferIndex::VRegBufferIndex(int n, RegKind k, int v, Compiler* compiler)
    : VRegIndexed(n, k, v, compiler) {
    location = n;
}

VRegCli::VRegCli(int n, RegKind k, int v, Compiler* compiler) : VRegRelIndex(n, k, v, compiler) {
    location = compiler->cliCounter++;
}

VRegTri::VRegTri(int n, RegKind k, int v, Compiler* compiler) : VRegRelIndex(n, k, v, compiler) {
    location = compiler->triCounter++;
}

VRegVli::VRegVli(int n, RegKind k, int v, Compiler* compiler) : VRegRelIndex(n, k, v, compiler) {
    location = compiler->vliCounter++;
}

VRegOli::VRegOli(int n, RegKind k, int v, Compiler* compiler) : VRegRelIndex(n, k, v, compiler) {
    location = compiler->oliCounter++;
}

VRegLoop::VRegLoop(int n, RegKind k, int v, Compiler* compiler) : VReg(n, k, v, compiler) {
    location = n;
}

// Resources and memory.

VRegMisc::VRegMisc(int n, RegKind k, int v, Compiler* compiler) : VReg(n, k, v, compiler) {
    location = n + (static_cast<int>(k) << kSpecialKindShift);
}

ValueRecord* VRegMisc::MaterializeDef(Block* at, Compiler* compiler) {
    return Materialized(NewDefinition(Op::PredicateScratch, this, compiler), at, compiler);
}

VRegAddr::VRegAddr(int n, RegKind k, int v, Compiler* compiler) : VReg(n, k, v, compiler) {
    vflags.set(VRegFlag::FixedLocation);
    location = kAddressExportRegister;
}

VRegMem::VRegMem(int n, RegKind k, int v, Compiler* compiler) : VReg(n, k, v, compiler) {
    location = n;
    vflags.set(VRegFlag::FixedLocation);
    Cfg* cfg = compiler->cfg;
    if (cfg->stage != Stage::Geometry || k == RegKind::SMB) return;

    // Reads the end of the chain of writes, which keeps them all alive.
    IrInstruction* end = NewExport(this, this, compiler);
    ExportScalar(end, WriteMask::Only(kX));
    CfgAddInst(cfg, end);
    BlockAppendInst(cfg->exitBlock, end);
}

ValueRecord* VRegMem::MaterializeDef(Block* at, Compiler* compiler) {
    IrInstruction* decl = NewDefinition(Op::ConstantWindow, this, compiler);
    decl->flags0.clear(InstFlag::NoIssueSlot);
    return Materialized(decl, at, compiler);
}

}  // namespace k17::sc
