// The last pass: drives the assembler over the blocks, and checks the image against the target's
// limits.
#include "backend/backend.h"
#include "backend/emit/emit_support.h"
#include "model/target.h"

namespace k17::sc {
namespace {

// Answers the last block that was consumed.
Block* EmitBlock(EmitState* state, Block* block) {
    if (auto* header = BlockAs<IfHeaderBlock>(block)) {
        bool isContinue = false;
        if (IfHeaderIsCondJump(header, &isContinue) &&
            BlockVisitCondJump(header, state, &isContinue)) {
            return header->footer;
        }
    }
    auto* opener = BlockAs<IfHeaderBlock>(BlockPred(block, 0));
    if (opener && opener->elseBlock == block) state->assembler->AsmElse(opener);
    state->assembler->AsmBlock(block);
    return block;
}

}  // namespace

void EmitStateInit(EmitState* state, Cfg* cfg) {
    Compiler* compiler = cfg->compiler;
    state->compiler = compiler;
    state->cfg = cfg;
    ArenaArrayInit(&state->pendingJumps, compiler->passArena());
    ArenaArrayInit(&state->loopStarts, compiler->passArena());
    ArenaArrayInit(&state->loopBodies, compiler->passArena());
    state->assembler = compiler->target->TargetCreateAssembler(compiler);
    state->assembler->AsmInit(state, compiler);
}

void EmitStateRelease(EmitState* state) {
    ArenaDelete(state->assembler);
    *state = {};
}

void AccumulateStats(Cfg* cfg, EmitState* state) {
    static_assert(std::tuple_size_v<decltype(cfg->statistics)> == EmitState::kCounters);
    for (std::size_t i = 0; i < state->counters.size(); ++i)
        cfg->statistics[i] += state->counters[i];
    state->assembler->AsmHookEnd();
}

void EmitProgram(Cfg* cfg, int* lengthSlot, int stageIndex) {
    Compiler* compiler = cfg->compiler;
    EmitState state;
    EmitStateInit(&state, cfg);
    Assembler* assembler = state.assembler;

    assembler->AsmBegin();
    for (Block* block = cfg->blocks.first(); block; block = EmitBlock(&state, block)->Next()) {
    }
    assembler->AsmFinish();
    AccumulateStats(cfg, &state);

    for (const Block* block : cfg->blocks) {
        if (block->loopDepth > compiler->target->loopDepthLimit) {
            CompilerAbort(compiler, Status::LoopsTooDeep);
        }
    }
    if (assembler->AsmIsTooLong()) CompilerAbort(compiler, Status::ProgramTooLong);
    CompilerRetryPolicy(&compiler->retry, Status::Ok);
    if (compiler->retry.retryRequested) CompilerAbort(compiler, Status::Retry);

    assembler->AsmWriteOutput(lengthSlot, stageIndex);
    EmitStateRelease(&state);
}

}  // namespace k17::sc
