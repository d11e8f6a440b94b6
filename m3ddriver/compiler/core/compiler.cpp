// The compiler object's life, the attempts of a compile, aborts and the retry policy.
#include "core/compiler.h"

#include <new>

#include "core/client_records.h"
#include "core/pipeline.h"
#include "frontend/frontend.h"
#include "model/target_hw.h"
#include "rewrite/rewrite.h"

namespace k17::sc {
namespace {

[[noreturn]] void Leave(Compiler* compiler, Status status) {
    compiler->status = status;
    throw CompileAborted{};
}

void DropInitialTarget(Compiler* compiler) {
    if (compiler->target) TargetDestroy(compiler->target, compiler);
    compiler->target = nullptr;
}

// Aborts for a stage that is unknown or has no target.
Stage StageOfInput(Compiler* compiler, const CompileInput& input) {
    const std::optional<Stage> stage = CompileInputStage(input, *compiler->holder);
    if (!stage) CompilerAbort(compiler, Status::BadProgram);
    return *stage;
}

void RunAttempt(Compiler* compiler, d3dm_program_output* output, const d3dm_compile_input* input) {
    CompilerReset(compiler);
    CompileOptions(compiler, input->optionBits);
    auto* program = ArenaNew<CompileInput>(compiler->compileArena(),
                                           IlProgram(input->tokens, input->tokenCount), compiler);
    compiler->output = output;
    output->version = compiler->handle->version;
    output->stage = StageOfInput(compiler, *program);
    CompilerRunPasses(compiler, program);
    CompileInputRelease(program);
}

// Each of these gives something up for the next attempt, and answers false when nothing is left.

bool UnrollLess(RetryState* retry) {
    if (retry->largestUnrollProduct <= 0) return false;
    retry->unrollBudget = retry->largestUnrollProduct - 1;
    return true;
}

bool Switch(bool* feature, bool to) { return std::exchange(*feature, to) != to; }

bool ShortenProgram(RetryState* retry) {
    return UnrollLess(retry) || Switch(&retry->inlineSubroutines, false);
}

bool UseFewerRegisters(RetryState* retry) {
    if (Switch(&retry->forceRegisterMode, true)) {
        retry->forbidRegisterMode = false;
        return true;
    }
    if (ShortenProgram(retry)) return true;
    return retry->compiler->target->has(Capability::IndexedTemps) &&
           (Switch(&retry->spillInputs, true) || Switch(&retry->indexedTempFallback, true));
}

bool AvoidSpills(RetryState* retry) {
    const bool anythingLeft = !retry->forceRegisterMode || retry->placeTempArrays ||
                              retry->inlineSubroutines || retry->largestUnrollProduct > 0;
    if (retry->largestSpillCount <= 0 || !anythingLeft) return false;
    retry->forceRegisterMode = true;
    retry->forbidRegisterMode = retry->placeTempArrays = retry->inlineSubroutines = false;
    retry->unrollBudget = 0;
    return true;
}

bool AdjustForRetry(RetryState* retry, Status status) {
    switch (status) {
    case Status::Ok:
        return AvoidSpills(retry);
    case Status::OutOfRegisters:
        return UseFewerRegisters(retry);
    case Status::ProgramTooLong:
        return ShortenProgram(retry);
    case Status::OutOfConstants:
        return Switch(&retry->constantHungryPasses, false);
    default:
        return false;
    }
}

}  // namespace

Compiler* CompilerInit(void* memory, const ClientCallbacks& callbacks) {
    auto* compiler = new (memory) Compiler;
    compiler->client = callbacks;
    compiler->retry.compiler = compiler;
    try {
        compiler->target =
            new (CompilerAllocOrAbort(compiler, sizeof(TargetHw))) TargetHw(false, compiler);
        CompilerReset(compiler);
        CompilerBeginProgram(compiler);
    } catch (const CompileAborted&) {
        // The status tells the caller.
    }
    return compiler;
}

void CompilerConfigure(Compiler* compiler, bool dropOnly) {
    DropInitialTarget(compiler);
    if (dropOnly) return;
    void* memory = CompilerAllocOrAbort(compiler, sizeof(TargetHolder));
    try {
        compiler->holder = new (memory) TargetHolder(compiler);
    } catch (const CompileAborted&) {
        compiler->target = nullptr;
        CompilerFree(compiler, memory);
        throw;
    }
    compiler->target = compiler->holder->stage0Target;
}

void CompilerEnsureArena(Compiler* compiler, ArenaId id) {
    Arena*& arena = compiler->arenas[static_cast<int>(id)];
    if (!arena) arena = new (CompilerAllocOrAbort(compiler, sizeof(Arena))) Arena{compiler};
}

void CompilerReset(Compiler* compiler) {
    compiler->status = Status::Ok;
    compiler->programLength = {};
    compiler->microcodeBuffer = {};
    for (ArenaId id : {ArenaId::Compile, ArenaId::Ir, ArenaId::Pass}) {
        CompilerEnsureArena(compiler, id);
    }
    CompilerSetDefaults(compiler);
}

void CompilerBeginProgram(Compiler* compiler) {
    static_cast<ProgramCounters&>(*compiler) = {};
    ValueInitHashKeys(compiler);
}

void CompilerFreeState(Compiler* compiler, bool alsoTarget) {
    if (alsoTarget) {
        if (compiler->holder) {
            TargetHolderDtor(compiler->holder, compiler);
            CompilerFree(compiler, std::exchange(compiler->holder, nullptr));
            compiler->target = nullptr;
        }
        DropInitialTarget(compiler);
    }
    for (Arena*& arena : compiler->arenas) {
        if (!arena) continue;
        ArenaFreeAll(arena);
        CompilerFree(compiler, std::exchange(arena, nullptr));
    }
    compiler->cfg = nullptr;
}

Status CompilerRun(Compiler* compiler, d3dm_program_output* output, const d3dm_compile_input* input,
                   CompilerHandle* handle) {
    compiler->handle = handle;
    compiler->retry = {compiler};
    do {
        if (std::exchange(compiler->retry.retryRequested, false)) OutputResetResults(output);
        try {
            RunAttempt(compiler, output, input);
        } catch (const CompileAborted&) {
            // The abort has set the status and consulted the retry policy.
        } catch (const std::bad_alloc&) {
            // The standard library's few containers run out as the arenas do, and no exception
            // leaves a compile.
            compiler->status = Status::OutOfMemory;
            compiler->retry.retryRequested = false;
        }
        compiler->programLength = {};
        compiler->microcodeBuffer = {};
        compiler->output = nullptr;
        CompilerFreeState(compiler, false);
    } while (compiler->retry.retryRequested);
    return compiler->status;
}

void* CompilerTargetQuery(Compiler* compiler, std::size_t size, int programIndex) {
    return compiler->microcodeBuffer[programIndex] =
               compiler->target->TargetAlloc(size, programIndex, compiler);
}

void CompilerAbort(Compiler* compiler, Status status) {
    if (status != Status::Retry) CompilerRetryPolicy(&compiler->retry, status);
    Leave(compiler, status);
}

void* CompilerAllocOrAbort(Compiler* compiler, std::size_t size) {
    if (void* memory = compiler->client.allocate(compiler->client.user, size)) return memory;
    compiler->retry.retryRequested = false;
    Leave(compiler, Status::OutOfMemory);
}

void CompilerFree(Compiler* compiler, void* block) {
    compiler->client.free(compiler->client.user, block);
}

void RetryStateInit(RetryState* retry) {
    const Compiler* compiler = retry->compiler;
    retry->forceRegisterMode = CompilerOption(compiler, Option::ForceRegisterMode);
    retry->forbidRegisterMode = CompilerOption(compiler, Option::ForbidRegisterMode);
    retry->inlineSubroutines = CompilerOption(compiler, Option::InlineSubroutines);
    retry->constantHungryPasses = true;
    retry->indexedTempFallback = !CompilerOption(compiler, Option::NoIndexedTempFallback);
    retry->spillInputs = CompilerOption(compiler, Option::SpillInputs);
    retry->placeTempArrays = CompilerOption(compiler, Option::PlaceTempArrays);
    retry->largestUnrollProduct = 0;
    retry->largestSpillCount = 0;
    retry->unrollBudget = compiler->target->unrollInstructionLimit;
}

void CompilerRetryPolicy(RetryState* retry, Status status) {
    retry->retryRequested =
        retry->attempts < retry->compiler->limits.retryLimit && AdjustForRetry(retry, status);
    if (!retry->retryRequested) return;
    ++retry->attempts;
    retry->largestUnrollProduct = 0;
    retry->largestSpillCount = 0;
}

}  // namespace k17::sc
