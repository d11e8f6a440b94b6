// The client's five calls, and the life of a handle.
#include "core/client.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "core/compiler.h"
#include "model/target.h"

namespace k17::sc {
namespace {

bool HasRequiredCallbacks(const ClientCallbacks& table) {
    return table.allocate && table.free && table.query && table.open && table.close &&
           table.write && table.read;
}

int ProgramLimit(int requested) {
    return requested <= 0 || requested > kMaxProgramUnits ? kMaxProgramUnits : requested;
}

void CompilerHandleSetup(CompilerHandle* handle, const ClientCallbacks& table) {
    handle->free = table.free;
    handle->user = table.user;
    handle->clientWordA = table.clientWordA;
    handle->clientWordB = table.clientWordB;
    handle->allocateOut = table.allocateOut;

    void* memory = table.allocate(table.user, sizeof(Compiler));
    if (!memory) return;
    Compiler* compiler = handle->compiler = CompilerInit(memory, table);
    if (compiler->status != Status::Ok) return;

    handle->version = table.version;
    const bool supported = table.version == kInterfaceVersion;
    try {
        CompilerConfigure(compiler, !supported);
    } catch (const CompileAborted&) {
        return;
    }
    if (!supported) {
        compiler->status = Status::BadVersion;
        return;
    }
    compiler->holder->stage1Target->programSizeLimit = ProgramLimit(table.pixelProgramLimit);
    compiler->holder->stage0Target->programSizeLimit = ProgramLimit(table.vertexProgramLimit);
}

bool CompilerHandleUsable(const CompilerHandle* handle) {
    return handle->compiler && handle->compiler->status != Status::OutOfMemory;
}

void CompilerHandleTeardown(CompilerHandle* handle) {
    if (handle->compiler) {
        CompilerFreeState(handle->compiler, true);
        handle->free(handle->user, handle->compiler);
    }
    handle->free(handle->user, handle);
}

Status CompilerCompileInternal(CompilerHandle* handle, const d3dm_compile_input* input,
                               d3dm_program_output* output) {
    if (!handle->compiler) return Status::OutOfMemory;
    if (handle->compiler->status == Status::BadVersion) return Status::BadVersion;
    handle->inputs.fill(input);
    handle->outputs.fill(output);
    const Status status = CompilerRun(handle->compiler, output, input, handle);
    handle->inputs.fill(nullptr);
    handle->outputs.fill(nullptr);
    return status;
}

struct StatusResult {
    Status status;
    CompileResult result;
};

// Every other status reaches the client as CompileResult::Failed.
constexpr StatusResult kResultOfStatus[] = {
    {Status::Ok, CompileResult::Ok},
    {Status::ResourceLimit, CompileResult::ResourceLimit},
    {Status::OutOfMemory, CompileResult::OutOfMemory},
    {Status::OutOfRegisters, CompileResult::OutOfRegisters},
    {Status::BadSampler, CompileResult::BadSampler},
    {Status::LoopsTooDeep, CompileResult::LoopsTooDeep},
    {Status::BoolConstantLimit, CompileResult::BoolConstantLimit},
    {Status::FloatConstantLimit, CompileResult::FloatConstantLimit},
    {Status::IntConstantLimit, CompileResult::IntConstantLimit},
    {Status::SchedulerLimit, CompileResult::SchedulerLimit},
    {Status::BadVersion, CompileResult::BadVersion},
    {Status::BadProgram, CompileResult::BadProgram},
    {Status::UnsupportedCondition, CompileResult::UnsupportedCondition},
    {Status::UnsupportedIndexing, CompileResult::UnsupportedIndexing},
    {Status::NoPosition, CompileResult::NoPosition},
    {Status::NoInputSlot, CompileResult::NoInputSlot},
    {Status::UnsupportedOpcode, CompileResult::UnsupportedOpcode},
    {Status::UnsupportedOperand, CompileResult::UnsupportedOperand},
    {Status::OutOfInputRegisters, CompileResult::OutOfInputRegisters},
    {Status::UnsupportedDeclaration, CompileResult::UnsupportedDeclaration},
};

}  // namespace

CompileResult CompilerMapStatus(Status status) {
    const auto* row = std::ranges::find(kResultOfStatus, status, &StatusResult::status);
    return row == std::end(kResultOfStatus) ? CompileResult::Failed : row->result;
}

CompilerHandle* CompilerCreate(const ClientCallbacks* callbacks, const void* init, std::uint32_t) {
    if (!callbacks || !HasRequiredCallbacks(*callbacks) || !init) return nullptr;
    void* memory = callbacks->allocate(callbacks->user, sizeof(CompilerHandle));
    if (!memory) return nullptr;

    auto* handle = new (memory) CompilerHandle{};
    CompilerHandleSetup(handle, *callbacks);
    if (CompilerHandleUsable(handle)) return handle;
    CompilerHandleTeardown(handle);
    return nullptr;
}

CompileResult CompilerDestroy(CompilerHandle* handle) {
    if (!handle) return CompileResult::BadArgument;
    CompilerHandleTeardown(handle);
    return CompileResult::Ok;
}

CompileResult CompilerCompile(CompilerHandle* handle, const d3dm_compile_input* input,
                              d3dm_program_output* output) {
    if (!handle || !input || !output || !input->tokens) return CompileResult::BadArgument;
    return CompilerMapStatus(CompilerCompileInternal(handle, input, output));
}

std::uint32_t CompilerQueryVersion(std::uint32_t requested) {
    return requested == kInterfaceRequest ? kInterfaceVersion : 0;
}

CompilerHandle* CompilerQueryPassthrough(CompilerHandle* handle, const void*, std::size_t,
                                         LineWriter) {
    return handle;
}

}  // namespace k17::sc
