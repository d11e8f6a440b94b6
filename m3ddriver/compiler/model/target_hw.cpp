// This GPU's limits and capabilities, its constant registers, and the facts that it reports about a
// program.
#include "model/target_hw.h"

#include "core/client_records.h"
#include "core/ir.h"
#include "model/hardware_model.h"
#include "model/hazard_tracker.h"
#include "model/opcode_info.h"

namespace k17::sc {
namespace {

constexpr Capability kCapabilities[] = {
    Capability::PackLiterals, Capability::BaseProfile,           Capability::VertexFetch,
    Capability::FoldMoves,    Capability::ComponentwiseSampling, Capability::ExpandDepthStencil,
    Capability::Predication,
};

// Beyond those that every target has.
constexpr Option kOptions[] = {
    Option::LowerInputs, Option::TargetRuleA, Option::MarkBarrierFeeders, Option::TargetRuleB,
    Option::TargetRuleC, Option::TargetRuleD, Option::IntegerKillRewrite,
};

constexpr std::uint32_t kPixelMode = 2;

// Which vectors a vertex program exports beside its position.
enum class VertexMode : std::uint32_t {
    PositionOnly = 0,
    PointSize = 2,
    EdgeFlag = 3,
    Kill = 4,
    PointSizeAndKill = 5,
    EdgeFlagAndKill = 6,
    Multipass = 7,
};

VertexMode ChooseVertexMode(bool pointSize, bool kill, bool edgeFlag, bool multipass) {
    if (multipass)
        return pointSize || kill || edgeFlag ? VertexMode::PositionOnly : VertexMode::Multipass;
    if (pointSize && edgeFlag) return VertexMode::PositionOnly;
    if (pointSize) return kill ? VertexMode::PointSizeAndKill : VertexMode::PointSize;
    if (edgeFlag) return kill ? VertexMode::EdgeFlagAndKill : VertexMode::EdgeFlag;
    return kill ? VertexMode::Kill : VertexMode::PositionOnly;
}

int TopRegister(const Cfg* cfg) {
    return std::max(RegPoolCountUsedInClass(cfg, kTempClass) - 1, 0);
}

}  // namespace

TargetHw::TargetHw(bool fullSetUp, Compiler* owner) : compiler(owner) {
    schedIssueDefault = 1;
    exportAllocThreshold = 3;
    boolConstantCount = 256;
    intConstantCount = 32;
    floatConstantCount = 256;
    programSizeLimit = kMaxProgramUnits;
    loopDepthLimit = 4;
    loopLimit = 32;
    schedNodeLimit = 1024;

    TargetResetOptions();
    for (Option option : kOptions) TargetSetOption(option);
    for (Capability capability : kCapabilities)
        capabilityFlags |= static_cast<std::uint32_t>(capability);

    compiler->target = this;
    if (fullSetUp) CompleteSetUp();
}

void TargetHw::CompleteSetUp() {
    TargetCreateMachineModels(compiler);
    TargetLoadOpcodeTable();
    TargetCopyOpcodeTable(compiler);
}

void TargetHw::TargetCreateMachineModels(Compiler* owner) {
    machineModel =
        new (CompilerAllocOrAbort(owner, sizeof(MachineModelAll))) MachineModelAll(owner);
    hazardTracker = new (CompilerAllocOrAbort(owner, sizeof(HazardTrackerHw))) HazardTrackerHw;
}

void TargetHw::TargetLoadOpcodeTable() { ilTranslation = kIlTranslationTable; }

const OpcodeProperties* TargetHw::TargetOpcodeTableInfo(std::size_t* bytes) {
    *bytes = kHwOpcodeRows * sizeof(OpcodeProperties);
    return HwOpcodeInfoTable();
}

void TargetHw::TargetBeginCompile(Compiler* owner) {
    pixelExportSeen = pixelRegisterBump = vertexWritesEs = vertexFlagB = vertexWritesEf = false;
    pixelExportRegister = outputDeclCount = 0;
    epsFogInst = nullptr;
    cursorsAtTop_ = false;
    Target::TargetBeginCompile(owner);
}

// Vertex programs take their constants from the bottom, pixel programs from the top.
int TargetHw::TakeScratchConstant(Stage stage) {
    if (stage == Stage::Vertex && scratchCursor <= lastScratchConstant) return scratchCursor++;
    if (stage == Stage::Pixel && scratchCursor >= firstScratchConstant) return scratchCursor--;
    return -1;
}

int TargetHw::TakeFlowConstant(RegKind kind, Stage stage) {
    const bool downward = stage == Stage::Pixel;
    if (downward && !std::exchange(cursorsAtTop_, true)) {
        intCursor = intConstantCount - 1;
        boolCursor = boolConstantCount - 1;
    }
    const d3dm_compile_input* input = CompilerStageInput(compiler);
    const int step = downward ? -1 : 1;
    return kind == RegKind::KI ? TakeConstant(input->freeIntConstants, &intCursor, step)
                               : TakeConstant(input->freeBoolConstants, &boolCursor, step);
}

int TargetHw::TargetAllocConstant(RegKind kind, int, int wanted, bool mayFail, Compiler* owner) {
    const Stage stage = owner->cfg->stage;
    int found = -1;
    if (kind == RegKind::K) {
        found = wanted >= 0 && wanted < kBuiltinLiteralCount ? wanted : TakeScratchConstant(stage);
    } else if (IsOneOf(kind, RegKind::KI, RegKind::KB) &&
               IsOneOf(stage, Stage::Vertex, Stage::Pixel)) {
        found = TakeFlowConstant(kind, stage);
    } else {
        return wanted;
    }
    if (found < 0 && !mayFail) CompilerAbort(owner, Status::OutOfConstants);
    return found;
}

void TargetHw::TargetReportProgramInfo(int, Compiler* owner) {
    const Cfg* cfg = owner->cfg;
    d3dm_program_output* output = CompilerStageInfo(owner);
    vertexWritesEf |= cfg->efSeen;
    TargetFinishRegisterCount(owner);

    if (cfg->stage != Stage::Vertex) {
        PixelResults& results = output->pixel;
        if (pixelRegisterBump) results.registerCount = TopRegister(cfg) + 1;
        results.exportCount = cfg->exportCount;
        results.exportSeen = pixelExportSeen;
        results.reserved = 0;
        results.mode = kPixelMode;
        results.exportRegister = pixelExportRegister;
        results.registerBump = pixelRegisterBump;
        return;
    }

    vertexWritesEs |= cfg->esExport && cfg->esSeen;
    vertexFlagB |= cfg->esExport && cfg->vertexKillSeen;
    VertexResults& results = output->vertex;
    results.outputCount = outputDeclCount;
    results.exportCount = cfg->exportCount;
    results.mode = static_cast<std::uint32_t>(
        ChooseVertexMode(vertexWritesEs, vertexFlagB, vertexWritesEf, cfg->positionToMemory));
    results.positionToMemory = cfg->positionToMemory;
}

void TargetHw::TargetFinishRegisterCount(Compiler* owner) {
    d3dm_program_output* output = CompilerStageInfo(owner);
    (owner->cfg->stage == Stage::Vertex ? output->vertex.registerCount
                                        : output->pixel.registerCount) = TopRegister(owner->cfg);
}

WriteMask TargetHw::TargetInputComponentMask() { return WriteMask::Only(kX); }
WriteMask TargetHw::TargetOutputComponentMaskA() { return WriteMask::Only(kX); }

void TargetHw::TargetMarkEpsFogInst(Cfg* cfg) {
    if (epsFogInst && cfg->ecExport) cfg->ecExport->flags0.set(InstFlag::ExportDest);
}

bool TargetHw::TargetInstQualifies(IrInstruction* inst) {
    return !InstIsKind31To34Or45(inst) && !InstIsKind38(inst) && !InstIsLookedThrough(inst) &&
           !inst->is(Op::Lit, Op::SetIndex);
}

bool TargetHw::TargetLoopInstCheck(IrInstruction* inst, Block*) {
    return inst->is(Op::IfZeroTest) && inst->def(1) && inst->def(1)->info->IsFloatSetCompare();
}

}  // namespace k17::sc
