// The fixed order of the passes that turn a token program into microcode.
#include "backend/backend.h"
#include "core/ir.h"
#include "core/pipeline.h"
#include "frontend/frontend.h"
#include "model/opcode_info.h"
#include "model/target.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

constexpr std::uint32_t kIlTemporaries = 65536;

void StartUseLists(Cfg* cfg) {
    cfg->flags.set(CfgFlag::UseLists);
    CfgRecountUses(cfg);
}

// Enough for whatever token may name a temporary. Clearing room for all of them would take longer
// than compiling a typical program.
std::uint32_t TemporaryBound(const CompileInput& input, int index) {
    if ((input.stageFlags & kStageFlagChained) != 0) return kIlTemporaries;
    std::uint32_t bound = 1;
    for (const il::Token token : input.Program(index)) {
        if (il::TypeOf(token) == il::RegisterType::Temp)
            bound = std::max(bound, il::reg::kNumber.get(token) + 1);
    }
    return bound;
}

void Translate(Cfg* cfg, const CompileInput& input, int index) {
    Compiler* compiler = cfg->compiler;
    SparseSet writtenTemps;
    ArenaListCtor(&writtenTemps, TemporaryBound(input, index), compiler->passArena());
    IlReader* reader = IlReaderCreate(input.Program(index), &writtenTemps, compiler);
    if ((input.stageFlags & kStageFlagChained) != 0) {
        IlReaderSetNext(reader, input.Program(index + 1));
    }
    if (compiler->retry.attempts == 0) {
        RetryStateInit(&compiler->retry);
        compiler->target->TargetPassHook();
    }
    compiler->target->TargetBeginCompile(compiler);
    CfgBuildFromIl(cfg, reader);
    IlReaderDtor(reader);
}

void Optimise(Cfg* cfg) {
    Compiler* compiler = cfg->compiler;
    const auto on = [compiler](Option option) { return CompilerOption(compiler, option); };

    if (on(Option::LiveMarking)) {
        RunPhiChannelSplit(cfg);
        RunLiveMarking(cfg);
    }
    if (on(Option::ChannelRemap)) RunChannelRemap(cfg);
    if (on(Option::SharedSourceMerge)) RunSharedSourceMerge(cfg);
    StartUseLists(cfg);
    if (on(Option::SourceForwarding)) RunSourceForwarding(cfg);
    if (on(Option::OutputOrdering)) RunOutputOrdering(cfg, 0);
    AssignConstantSlots(cfg, compiler);
    if (ProgramIsVertexLike(cfg) || cfg->stage == Stage::Geometry) RunOutputDependenceMarking(cfg);

    cfg->flags.set(CfgFlag::OutputLowering);
    CfgFinalizeOutputs(cfg);
    if (on(Option::LatePasses)) RunLatePasses(cfg);
    cfg->flags.clear(CfgFlag::UseLists);
    CfgLowerOutputsPerTarget(cfg);
    if (on(Option::SimplifyCfg)) SimplifyCfg(cfg);

    if (on(Option::InstructionPacking)) {
        RunLiveMarking(cfg);
        StartUseLists(cfg);
        if (on(Option::OutputOrdering)) RunOutputOrdering(cfg, 0);
        RunInstructionPacking(cfg);
        cfg->flags.clear(CfgFlag::UseLists);
        CfgRecountUses(cfg);
    }
    CfgFinalize(cfg);
}

void TargetFinishProgram(Cfg* cfg) { cfg->compiler->target->TargetFinishProgram(cfg->compiler); }

void Emit(Cfg* cfg, int index) {
    Compiler* compiler = cfg->compiler;
    AssignLiteralSlots(cfg, compiler);
    cfg->flags.set(CfgFlag::LiteralSlotsAssigned);
    TargetProgramHook(cfg);
    TargetFinishProgram(cfg);
    CfgInsertBarriers(cfg);
    EmitProgram(cfg, &compiler->programLength[index], index);
}

void CompileProgram(Compiler* compiler, const CompileInput& input, int index) {
    compiler->programIndex = index;
    CompilerBeginProgram(compiler);
    Cfg* cfg = CfgNew(compiler);

    Translate(cfg, input, index);
    CfgReleasePassArena(cfg);
    for (auto* pass : {RunSsaBuild, Optimise, RunScheduler, RunSsaExit, RunRegisterAssignment}) {
        pass(cfg);
        CfgReleasePassArena(cfg);
    }
    Emit(cfg, index);
    CfgReleasePassArena(cfg);

    compiler->target->TargetReportProgramInfo(index, compiler);
    compiler->target->TargetWriteProgramInterface(compiler->output,
                                                  compiler->microcodeBuffer[index], compiler);
    CfgDtor(cfg);
    ArenaFreeAll(compiler->irArena());
    ArenaFreeAll(compiler->passArena());
}

// The input that a multiplication by a constant, or a scaled or clamped move, starts from.
IrInstruction* ForwardedInput(const IrInstruction* inst) {
    const auto isInput = [](const IrInstruction* def) {
        return def && def->is(OpClass::InputDecl);
    };
    if (inst->is(Op::Mul)) {
        if (isInput(inst->def(1)) && InstIsConstant(inst->def(2))) return inst->def(1);
        if (isInput(inst->def(2)) && InstIsConstant(inst->def(1))) return inst->def(2);
    } else if (inst->is(OpClass::Move) && (inst->shift != 0 || inst->clamp)) {
        if (isInput(inst->def(1))) return inst->def(1);
    }
    return nullptr;
}

}  // namespace

void CfgReleasePassArena(Cfg* cfg) {
    for (Block* block : cfg->blocks) {
        for (IrInstruction* inst : block->insts) {
            inst->uses = nullptr;
            inst->valueRecords = nullptr;
        }
    }
    ArenaFreeAll(cfg->compiler->passArena());
}

void CompilerRunPasses(Compiler* compiler, CompileInput* input) {
    for (Arena* arena : compiler->arenas) {
        arena->freeLastEnabled = compiler->options.has(Option::ArenaFreeLast);
    }
    OpcodeTableInit();
    for (int index = input->programCount - 1; index >= 0; --index) {
        CompileProgram(compiler, *input, index);
    }
}

// Drops the multiplication or clamp, and so changes the result: no client bit turns it on.
void RunSourceForwarding(Cfg* cfg) {
    if (cfg->stage != Stage::Pixel) return;
    ForEachInstruction(cfg, [cfg](IrInstruction* inst) {
        IrInstruction* input = ForwardedInput(inst);
        if (!input) return;
        for (int u = inst->uses->size() - 1; u >= 0; --u) {
            IrInstruction* user = (*inst->uses)[u];
            int source = 1;
            while (user->def(source) != inst) ++source;
            InstAddUse(user, source, input, true, cfg->compiler);
        }
    });
}

}  // namespace k17::sc
